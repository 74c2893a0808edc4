// The pane's listing of one folder inside an archive over entry names and
// sizes that come from the bytes: the first line is the folder's pattern, the
// others the entries as a library reports them. Whatever the names say, a
// delivered entry is a plain name (or the way out, "..", first), and a
// folder comes at most once.
#include "FakeArchiver.h"
#include "archive/ArchiveListing.h"
#include "foundation/PathUtil.h"

#include <QSet>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QStringList lines = text.split(u'\n');
    const QString inner = lines.takeFirst();
    // Handed to the listing when it looks for an archiver; a pattern that
    // leads out of the archive never gets that far.
    auto owned = std::make_unique<FakeArchiver>();
    FakeArchiver* fake = owned.get();
    for (qsizetype i = 0; i < lines.size() && i < 4096; ++i) {
        fake->entries.append(lines[i]);
        // The line's length picks attributes and a size, some above 4 GiB.
        fake->attributes[lines[i]] = (lines[i].size() % 3 == 0) ? 0x10 : 0x01;
        fake->sizes[lines[i]] = static_cast<std::uint64_t>(lines[i].size()) << 31;
    }
    fake->method = QStringLiteral("Fuzz");
    fake->arcFileSize = static_cast<std::int64_t>(size);
    TArchiveListing listing([&owned](const QString&) { return std::unique_ptr<TArchiver>(std::move(owned)); });
    kelnor::ListingPlace place;
    try {
        listing.Open(FakeArchiveFile() + QLatin1Char('/') + inner, place);
    } catch (const Exception&) {
        return 0; // nothing to list, or a pattern that leads out of the archive
    }
    QSet<QString> folders;
    bool first = true;
    kelnor::FileData e;
    while (listing.Next(e)) {
        const bool up = first && e.GetName() == QStringLiteral("..");
        if (!up && !IsPlainName(e.GetName()))
            __builtin_trap();
        if (e.IsDirectory()) {
            if (folders.contains(e.GetName()))
                __builtin_trap();
            folders.insert(e.GetName());
        }
        first = false;
    }
    listing.Close();
    QString detail;
    if (!listing.LastDetail(FakeArchiveFile(), detail))
        __builtin_trap();
    return 0;
}
