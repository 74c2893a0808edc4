// The pane's listing of one folder inside an archive over entry names and
// sizes that come from the bytes: the first line is the folder's pattern, the
// others the entries as a library reports them. Whatever the names say, a
// delivered entry is a plain name (or the way out, "..", first), a folder
// comes at most once, also where the listing breaks off, and a folder a
// whole listing shows opens.
#include "FakeArchiver.h"
#include "archive/ArchiveListing.h"
#include "foundation/PathUtil.h"

#include <QSet>

#include <cstddef>
#include <cstdint>
#include <exception>

namespace {

struct Fed {
    QStringList entries;
    std::int64_t size = 0;
};

// The names delivered for the folder, through the library's own wildcard or
// through masks; nothing for a folder that cannot be listed. The folders
// among them go to folders, when given.
QStringList List(const Fed& fed, const QString& inner, bool masks, QSet<QString>* folders = nullptr)
{
    // Handed to the listing when it looks for an archiver; a pattern that
    // leads out of the archive never gets that far.
    auto owned = std::make_unique<FakeArchiver>();
    FakeArchiver* fake = owned.get();
    fake->dllName = masks ? QStringLiteral("TAR32.DLL") : QStringLiteral("FAKE.DLL");
    for (const QString& line : fed.entries) {
        fake->entries.append(line);
        // The line's length picks attributes and a size, some above 4 GiB.
        fake->attributes[line] = (line.size() % 3 == 0) ? 0x10 : 0x01;
        fake->sizes[line] = static_cast<std::uint64_t>(line.size()) << 31;
    }
    fake->method = QStringLiteral("Fuzz");
    fake->arcFileSize = fed.size;
    TArchiveListing listing([&owned](const QString&) { return std::unique_ptr<TArchiver>(std::move(owned)); });
    kelnor::ListingPlace place;
    try {
        listing.Open(FakeArchiveFile() + QLatin1Char('/') + inner, place);
    } catch (const std::exception&) {
        return {}; // nothing to list, a pattern that leads out of the archive, a mask no pattern
    }
    QStringList names;
    QSet<QString> seen;
    QSet<QString>& folderNames = folders ? *folders : seen;
    kelnor::FileData e;
    try {
        while (listing.Next(e)) {
            const bool up = names.isEmpty() && e.GetName() == QStringLiteral("..");
            if (!up && !IsPlainName(e.GetName()))
                __builtin_trap();
            if (e.IsDirectory() && !up) {
                if (folderNames.contains(e.GetName()))
                    __builtin_trap();
                folderNames.insert(e.GetName());
            }
            names.append(e.GetName());
        }
    } catch (const std::exception&) {
        // A listing may break off (a mask too costly to match): what came
        // before it stands.
    }
    listing.Close();
    QString detail;
    if (!listing.LastDetail(FakeArchiveFile(), detail))
        __builtin_trap();
    return names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList lines = text.split(u'\n');
    const QString inner = lines.takeFirst();
    Fed fed;
    fed.entries = lines.mid(0, 4096);
    fed.size = static_cast<std::int64_t>(size);
    QSet<QString> folders;
    const QStringList direct = List(fed, inner, false, &folders);
    const QStringList masked = List(fed, inner, true);
    // A folder listed whole ("*" after it) gives the same entries either way,
    // whatever its name holds: only the wildcard is a pattern.
    const QString wildcard = inner.mid(inner.lastIndexOf(u'/') + 1);
    const bool whole = wildcard == QStringLiteral("*") || wildcard.isEmpty();
    if (whole && direct != masked)
        __builtin_trap();
    // What opens is what was listed: each folder (a few) lists at least its
    // way out.
    if (!whole)
        return 0;
    const QString prefix = inner.left(inner.lastIndexOf(u'/') + 1);
    int opened = 0;
    for (const QString& name : direct.mid(1)) {
        if (!folders.contains(name) || ++opened > 8)
            continue;
        if (List(fed, prefix + name + QStringLiteral("/*"), false).isEmpty())
            __builtin_trap();
    }
    return 0;
}
