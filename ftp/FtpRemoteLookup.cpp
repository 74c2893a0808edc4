#include "ftp/FtpRemoteLookup.h"

#include "foundation/PathUtil.h"
#include "ftp/DirSearchFtp.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpFindData.h"
#include "platform/Exception.h"

#include <algorithm>

namespace {

QString Parent(const QString& path) { return CombinePath(path, QStringLiteral(".."), u'/'); }

QString NameOf(const QString& path) { return path.mid(path.lastIndexOf(u'/') + 1); }

} // namespace

FtpRemoteLookup::Folder FtpRemoteLookup::ListFolder(const QString& folder)
{
    Folder names;
    try {
        TSearchRecFtp rec;
        ftpsearch::ListFolder(connection_, folder, rec);
        for (const FtpListItem& item : *rec.Items) {
            if (item.FileName == QLatin1String(".")) continue;
            platform::FindData fd;
            fd.Name = item.FileName;
            fd.Size = static_cast<std::uint64_t>(std::max<std::int64_t>(item.Size, 0));
            fd.CreationTime = fd.LastAccessTime = fd.LastWriteTime =
                ListItemFileTime(item, connection_->TimeZoneMinutes);
            if (item.ItemType == ditDirectory) fd.Attributes = platform::FILE_ATTRIBUTE_DIRECTORY;
            names.emplace(item.FileName, fd);
        }
    } catch (const FtpTransportError&) {
        throw;
    } catch (const Exception&) {
        // A folder that cannot be listed holds nothing a step could replace;
        // the step itself reports what is wrong with it.
    }
    return names;
}

bool FtpRemoteLookup::Find(const QString& path, platform::FindData& out)
{
    const QString name = NameOf(path);
    const std::int64_t size = connection_->SizeEx(path);
    if (size >= 0) {
        MakeFtpFindData(out, name, MdtmTimeText(*connection_, path), size, MdtmZoneShift(*connection_));
        return true;
    }
    const QString folder = Parent(path);
    auto cached = listed_.find(folder);
    if (cached == listed_.end()) cached = listed_.emplace(folder, ListFolder(folder)).first;
    const auto entry = cached->second.find(name);
    if (entry == cached->second.end()) return false;
    out = entry->second;
    // The listing's time is the server's clock to the minute at best; MDTM
    // is exact where the server has it.
    const QString text = MdtmTimeText(*connection_, path);
    if (!text.isEmpty())
        MakeFtpFindData(out, name, text, static_cast<std::int64_t>(out.Size), MdtmZoneShift(*connection_));
    return true;
}

bool FtpRemoteLookup::Exists(const QString& path)
{
    platform::FindData found;
    return Find(path, found);
}

void FtpRemoteLookup::Stored(const QString& path)
{
    const auto cached = listed_.find(Parent(path));
    if (cached == listed_.end()) return;
    platform::FindData fd;
    fd.Name = NameOf(path);
    cached->second[fd.Name] = fd;
}

void FtpRemoteLookup::Removed(const QString& path)
{
    const auto cached = listed_.find(Parent(path));
    if (cached != listed_.end()) cached->second.erase(NameOf(path));
}

std::int64_t FtpRemoteLookup::SizeNow(const QString& path)
{
    const std::int64_t size = connection_->SizeEx(path);
    if (size >= 0) return size;
    const Folder names = ListFolder(Parent(path));
    const auto entry = names.find(NameOf(path));
    if (entry == names.end() || (entry->second.Attributes & platform::FILE_ATTRIBUTE_DIRECTORY)) return -1;
    return static_cast<std::int64_t>(entry->second.Size);
}
