#include "ftp/FtpPaneListing.h"

#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/VersionInfo.h"
#include "ftp/FtpAddress.h"
#include "ftp/FtpSiteRules.h"
#include "filelist/core/ListPaths.h"
#include "foundation/PathUtil.h"
#include "platform/FileTime.h"

#include <QDateTime>
#include <algorithm>
#include <iterator>

namespace {

void WriteError(const std::exception& e)
{
    if (TLog* log = OperationLog()) log->Error(e);
}

void WriteInfo(const QString& text)
{
    if (TLog* log = OperationLog()) log->Info(text);
}

} // namespace

void MakeFtpEntry(const FtpListItem& item, std::int64_t timeZoneMinutes, kelnor::FileData& out)
{
    out = kelnor::FileData();
    out.SetName(item.FileName);
    out.size = static_cast<std::uint64_t>(std::max<std::int64_t>(0, item.Size));
    FILETIME64 time = 0;
    if (item.ModifiedDate.isValid()) {
        time = platform::FileTimeFromDateTime(item.ModifiedDate);
        if (!item.ModifiedIsUtc) time = FileTimeMinusMinutes(time, timeZoneMinutes);
    }
    out.lastWrite = time;
    // Unix items: the type letter of the listing is replaced below, "-" for
    // files; other items keep the text they give, cut to fifteen characters.
    const QString& perm = item.PermissionDisplay();
    QString mode = item.IsUnixItem ? QLatin1Char('-') + perm.mid(1, 9) : perm.left(15);
    const QChar letter = item.ItemType == ditDirectory ? u'd' : item.ItemType == ditSymbolicLink ? u'l' : QChar();
    if (!letter.isNull()) {
        if (mode.isEmpty()) mode = letter;
        else mode[0] = letter;
    }
    // Mostly the listed text itself: then shared, not held twice.
    if (mode == perm) mode = perm;
    out.attributes = mode.startsWith(u'd') ? kelnor::FILE_ATTRIBUTE_DIRECTORY : kelnor::FILE_ATTRIBUTE_NORMAL;
    out.SetRemoteTexts(mode, item.IsUnixItem ? item.OwnerName() : QString(),
                       item.IsUnixItem ? item.GroupName() : QString());
}

FtpConnectionPtr MakeFtpConnection()
{
    return FtpConnectionPtr(new TFtpEx, FtpConnectionCloser{[](TFtpEx* c) noexcept {
                                c->Disconnect();
                                delete c;
                            }});
}

TFtpPaneListing::TFtpPaneListing(FtpConnectionPtr& connection, AskConnect ask)
    : FtpConnection(connection), ask_(std::move(ask))
{
}

void TFtpPaneListing::RemoteFindFirst(const QString& scheme, QString& user, QString& host, QString& path,
                                      kelnor::UNIX_FIND_DATA* record, bool& found)
{
    if (scheme != QLatin1String("ftp")) return;
    RemoteIndex = 0;
    QString hostName;
    int port = 0;
    SplitFtpHostPort(host, hostName, port);
    const bool reuse = FtpConnection && FtpConnection->Connected() && FtpConnection->Host == hostName &&
                       FtpConnection->Port == (port ? port : 21) && FtpConnection->Username == UrlDecode(user) &&
                       !path.isEmpty();
    if (!reuse) {
        DropFtpConnection();
        FtpConnectSettings s;
        if (!ask_(hostName, port, user, path, s)) return;
        // The pane's address keeps a port other than 21, so going on from
        // it finds this connection again.
        host = JoinFtpHostPort(s.Host, s.Port & 0xFFFF);
        user = s.User;
        path = s.Dir;
        try {
            FtpConnection = MakeFtpConnection();
            TFtpEx& c = *FtpConnection;
            c.Host = s.Host;
            c.Port = s.Port & 0xFFFF;
            c.Username = UrlDecode(user);
            c.Password = s.Password;
            c.Passive = s.Passive;
            c.ReadTimeout = s.ReadTimeoutSeconds * 1000;
            c.SetServerEncoding(s.Encoding);
            c.UseMLIS = s.UseMLST;
            c.ListOpt = s.ListOpt;
            c.SetAsciiExtensions(s.AsciiExt);
            c.TimeZoneMinutes = s.TimeZoneMinutes;
            c.MdtmLocal = s.MdtmLocal;
            c.ShareSession = s.ShareSession;
            c.Connect();
            WriteInfo(c.SystemDesc);
            WriteInfo(c.LoginMsg.Text.join(QStringLiteral("\r\n")));
        } catch (const std::exception& e) {
            WriteError(e);
            FtpConnection.reset();
            return;
        }
    }
    TFtpEx& c = *FtpConnection;
    try {
        if (!path.isEmpty()) c.ChangeDirEx(path);
        c.ListDir(true);
        path = c.GetCurrentDir();
    } catch (const FtpTransportError& e) {
        // The connection stays; one that lost its step has closed itself.
        WriteError(e);
        return;
    } catch (const std::exception& e) {
        WriteError(e);
        FtpConnection.reset();
        return;
    }
    // Listings never carry ".." (the parsers drop it): the pane's own parent
    // entry comes first.
    kelnor::SetUnixFindText(record->name, QStringLiteral(".."));
    kelnor::SetUnixFindText(record->mode, QStringLiteral("d?????????"));
    kelnor::SetUnixFindText(record->owner, QString());
    kelnor::SetUnixFindText(record->group, QString());
    record->size = 0;
    record->time = platform::FileTimeFromDateTime(QDateTime::currentDateTimeUtc());
    found = true;
}

void TFtpPaneListing::Open(const QString& path, kelnor::ListingPlace& place)
{
    pending_ = false;
    QString scheme, user, host, serverPath;
    bool found = false;
    if (kelnor::ParseFtpUrl(path, scheme, user, host, serverPath))
        RemoteFindFirst(scheme, user, host, serverPath, &record_, found);
    if (!found) throw Exception(kelnor::CannotListText(path));
    pending_ = true;
    serverPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
    place = kelnor::ListingPlace();
    place.path = place.folder = scheme + QStringLiteral("://") + user + QLatin1Char('@') + host + serverPath;
    place.innerPath = place.innerFolder = serverPath;
    place.scheme = scheme;
    place.host = host;
    place.user = user;
}

bool TFtpPaneListing::Next(kelnor::FileData& entry)
{
    if (pending_) {
        // The pane's own up entry.
        pending_ = false;
        entry = kelnor::FileData();
        entry.AssignRemote(record_);
        return true;
    }
    if (!FtpConnection) return false;
    const FtpListItems& listing = FtpConnection->DirectoryListing;
    while (RemoteIndex < static_cast<int>(listing.size())) {
        const FtpListItem& item = listing[static_cast<size_t>(RemoteIndex++)];
        // Names from a listing become paths of the pane and, through the
        // backends, of local copies: only plain names.
        if (!IsPlainName(item.FileName)) continue;
        MakeFtpEntry(item, FtpConnection->TimeZoneMinutes, entry);
        ShareTexts(item, entry);
        return true;
    }
    return false;
}

void TFtpPaneListing::ShareTexts(const FtpListItem& item, kelnor::FileData& entry)
{
    // The block, the type and the kind of item make the texts.
    for (const SharedTexts& s : shared_) {
        if (s.made && s.block == item.Texts && s.type == item.ItemType && s.unix == item.IsUnixItem) {
            entry.ShareTexts(s.entry);
            return;
        }
    }
    shared_[nextShared_] = SharedTexts{item.Texts, item.ItemType, item.IsUnixItem, true, entry};
    nextShared_ = (nextShared_ + 1) % shared_.size();
}

void TFtpPaneListing::Close() noexcept
{
    pending_ = false;
    shared_ = {};
}

std::optional<QString> TFtpPaneListing::FolderLeft(const kelnor::ListingPlace& from,
                                                   const kelnor::ListingPlace& to) const
{
    if (CombinePath(from.innerFolder, QStringLiteral(".."), u'/') != to.innerFolder) return std::nullopt;
    return kelnor::ExtractUnixFileName(from.innerFolder);
}
