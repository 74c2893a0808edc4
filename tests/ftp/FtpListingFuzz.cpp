// libFuzzer target: any bytes as a LIST and as an MLSD reply, and as the
// lines of a STAT reply about one path.
#include "ftp/FtpListing.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const bool mlsd : {false, true}) {
        const FtpListItems items = ftplisting::ParseListing(bytes, mlsd, QDate(2024, 1, 1));
        for (const FtpListItem& item : items) {
            if (!ftplisting::IsAcceptableName(item.FileName)) std::abort();
            // -1 is the one size that says the listing gave none.
            if (item.Size < -1) std::abort();
        }
        // Fed in pieces as a data connection delivers it: the same items.
        const qsizetype piece = size > 0 ? 1 + data[0] % 61 : 1;
        ftplisting::ListingParser parser(mlsd, QDate(2024, 1, 1));
        FtpListItems pieces;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            parser.Add(QByteArrayView(bytes).sliced(at, std::min(piece, bytes.size() - at)), pieces);
        parser.Finish(pieces);
        ftplisting::MarkSharedNames(pieces);
        if (pieces.size() != items.size()) std::abort();
        for (size_t i = 0; i < items.size(); ++i) {
            const FtpListItem& a = items[i];
            const FtpListItem& b = pieces[i];
            if (a.FileName != b.FileName || a.Size != b.Size || a.ModifiedDate != b.ModifiedDate
                || a.ItemType != b.ItemType || a.PermissionDisplay() != b.PermissionDisplay()
                || a.OwnerName() != b.OwnerName() || a.GroupName() != b.GroupName() || a.LinkTarget() != b.LinkTarget()
                || a.NameIs != b.NameIs)
                std::abort();
        }
    }
    // Link names taken from the MLSD reading of the same bytes stay names
    // of one entry each.
    FtpListItems listed = ftplisting::ParseListing(bytes, false, QDate(2024, 1, 1));
    ftplisting::TakeMachineNames(listed, ftplisting::ParseListing(bytes, true, QDate(2024, 1, 1)),
                                 [](const QString& piece) { return piece; });
    for (const FtpListItem& item : listed)
        if (!ftplisting::IsAcceptableName(item.FileName)) std::abort();
    // A STAT reply of a path named by its first line: what it gives carries
    // that path's last part, an acceptable name.
    QList<QByteArray> lines = bytes.split('\n');
    const QByteArray path = lines.value(0);
    FtpListItem stat;
    if (ftplisting::ParseStatEntry(lines, path, QDate(2024, 1, 1), stat)
        && (!ftplisting::IsAcceptableName(stat.FileName) || stat.FileName.toLatin1() != path.mid(path.lastIndexOf('/') + 1)))
        std::abort();
    return 0;
}
