#pragma once
// Listing parsers: the lines of a LIST reply (Unix "ls -l" and DOS styles)
// and of an MLSD reply (facts, then the name), each turned into an
// FtpListItem. Pure functions over bytes: names stay in the server's bytes
// (Latin-1, one character per byte) until the connection decodes them.
// A name is every byte after the blank that separates it from the date (or
// after the fixed column of a DOS listing): its own leading and trailing
// blanks stay, so two entries never read as one name.
//
// Entries whose name is empty, ".", "..", or holds "/" or NUL are dropped:
// such a name could never be one entry of a folder, and a later step might
// otherwise turn it into a path outside the folder.
//
// A listing does not always tell an entry's name: a server sends a line
// break inside a name as it is, and a link line "a -> b -> c" may be the
// link "a" or the link "a -> b". Each item says how far its name can be
// trusted (FtpListedName); a command that changes anything is sent only for
// an Exact one, since for the others it could act on another entry. A line
// that may be the rest of a name cuts the name before it; an entry's own
// line (its permissions first) in a form no parser reads does not.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QExplicitlySharedDataPointer>
#include <QSharedData>
#include <QString>
#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum TIdDirItemType : std::uint8_t { ditFile, ditDirectory, ditSymbolicLink };

// How far a listing vouches for an item's name.
enum class FtpListedName : std::uint8_t {
    Exact,
    Shared,    // another entry of the same listing carries it too
    Cut,       // a line that is no entry follows: perhaps the rest of a
               // name that holds a line break
    LinkArrow, // a link line with more than one " -> ": where the link's
               // own name ends is not told (LinkTarget holds the rest); or
               // an MLSD link line whose target may end at more than one "; "
};

// The texts of an item that repeat from line to line (permission, owner,
// group) and the rare link target. Items with the same texts share one
// block, so an item of a long listing costs its name and 56 bytes.
struct FtpListItemTexts : QSharedData {
    QString PermissionDisplay;
    QString OwnerName;
    QString GroupName;
    QString LinkTarget;

    // A new block, not yet shared.
    static FtpListItemTexts* Make(const QString& permission, const QString& owner, const QString& group,
                                  const QString& linkTarget = QString());
};

struct FtpListItem {
    QString FileName;          // as listed; decoded by TFtpEx::ListDir
    std::int64_t Size = 0;     // -1: the listing gave none (MLSD without a size fact)
    // The listed time as calendar fields (Qt::UTC only as a container).
    // Unix and DOS listings give the server's clock; MLSD gives UTC, which
    // ModifiedIsUtc records.
    QDateTime ModifiedDate;
    // Null: every text empty.
    QExplicitlySharedDataPointer<const FtpListItemTexts> Texts;
    bool ModifiedIsUtc = false;
    TIdDirItemType ItemType = ditFile;
    // Unix items: the ten-character permission text ("drwxr-xr-x") and the
    // owner and group; other items: the permission text they give, or empty.
    bool IsUnixItem = false;
    FtpListedName NameIs = FtpListedName::Exact;

    const QString& PermissionDisplay() const { return Texts ? Texts->PermissionDisplay : NoText(); }
    const QString& OwnerName() const { return Texts ? Texts->OwnerName : NoText(); }
    const QString& GroupName() const { return Texts ? Texts->GroupName : NoText(); }
    const QString& LinkTarget() const { return Texts ? Texts->LinkTarget : NoText(); }
    // Texts of this item's own.
    void SetTexts(const QString& permission, const QString& owner, const QString& group,
                  const QString& linkTarget = QString());

private:
    static const QString& NoText();
};
using FtpListItems = std::vector<FtpListItem>;

namespace ftplisting {

// One LIST line, Unix or DOS style. False for lines that are no entry
// ("total 12", also as ls heads it in other languages: "insgesamt 12",
// "合計 12" in UTF-8, Shift_JIS or EUC-JP; blanks; unreadable ones). today
// fixes the year of Unix dates given with a time instead of a year (the
// latest such date not more than two days after today). Unix dates:
// "Dec 14 10:00", "Dec 14  2024", the day first ("14 Dec 10:00",
// "14 déc. 2025"), German and French months ("Dez 14 10:00"; UTF-8 or
// Latin-1), Japanese ones ("12月 14 10:00", "12月 14日 10:00",
// "2025年 6月 1日"; UTF-8, Shift_JIS or EUC-JP), a full time with the year
// after it ("Dec 14 10:00:01 2026") and ISO dates.
// Owner and group are the two columns before the size, after the link
// count where the line has one.
bool ParseListLine(const QByteArray& line, const QDate& today, FtpListItem& out);
// One MLSD line ("type=file;size=3;modify=20240101120000; name"): the facts
// are read one by one, each "name=value;", and the name starts after the
// blank that follows the last, so a blank or a "; " inside a fact is never
// taken for its start. A link's target in its type fact
// ("type=OS.unix=slink:/a; b;size=3; name") may hold ";" and "; ": it runs
// to the ";" that other facts follow; where only the name follows, at more
// than one "; ", the name is the shortest reading and marked LinkArrow.
bool ParseMlsdLine(const QByteArray& line, FtpListItem& out);
// The entry a STAT reply gives of one path (lines: the reply's text lines
// as bytes, the first and the last the server's own words, "Status
// follows:" and "End of status"): a line between them that reads as an
// entry (ParseListLine, blanks before it taken off) named path's last
// part, as vsftpd names it, or path, as ProFTPD and Pure-FTPd name it
// (out then carries the last part). False unless it is the one entry the
// reply gives besides "." and "..": a folder's STAT lists what the folder
// holds.
bool ParseStatEntry(const QList<QByteArray>& lines, const QByteArray& path, const QDate& today, FtpListItem& out);
// A whole listing, split at CR LF or LF, its shared names marked.
FtpListItems ParseListing(const QByteArray& data, bool mlsd, const QDate& today);

// A listing parsed as it arrives: Add takes the next bytes (any split) and
// appends the items of every line they complete (an item waits for the
// line after it, which may mark it Cut); Finish parses a last line left
// without an end. The items are those ParseListing gives for all the bytes
// at once, but for the shared names it marks.
class ListingParser {
public:
    ListingParser(bool mlsd, const QDate& today);
    ~ListingParser();
    ListingParser(const ListingParser&) = delete;
    ListingParser& operator=(const ListingParser&) = delete;
    void Add(QByteArrayView bytes, FtpListItems& items);
    void Finish(FtpListItems& items);
    // The bytes of the longest line so far, one begun and not yet ended
    // included: the caller bounds it.
    qsizetype LongestLine() const { return std::max(longest_, tail_.size()); }
    // Lines that are no entry and that no parser could read: the first
    // kUnreadKept of them, each cut to kUnreadBytes, and how many in all.
    // (Headers such as "total 12", blank lines and MLSD's "." entries are
    // not among them.)
    static constexpr qsizetype kUnreadKept = 8;
    static constexpr qsizetype kUnreadBytes = 256;
    const QList<QByteArray>& UnreadLines() const;
    qsizetype UnreadCount() const;

private:
    struct State;
    void ParseLines(QByteArrayView lines, FtpListItems& items);
    std::unique_ptr<State> state_;
    QByteArray tail_;
    qsizetype longest_ = 0;
};
// The name rule above.
bool IsAcceptableName(const QString& name);

// Marks Shared every Exact item whose name another item carries too.
void MarkSharedNames(FtpListItems& items);

// A name as a server that folds names takes it: composed (NFC), case
// folded, without trailing blanks and dots. Names with one folded form are
// one entry on such a server.
QString FoldedName(const QString& name);

// Link lines of a LIST whose own name their line does not tell (LinkArrow)
// take the name the same folder's MLSD listing (machine) gives: the one
// reading of the line (up to one of its first sixteen " -> ") that machine
// holds and that no other item of listed carries. Where no reading or
// several remain, or the line holds more arrows, the item stays as it is. decode turns a piece of a link target (listed bytes,
// one character each) into a name as the connection decodes names.
void TakeMachineNames(FtpListItems& listed, const FtpListItems& machine,
                      const std::function<QString(const QString&)>& decode);

// Why no command that changes anything is sent for a name a listing names
// so; empty for an Exact one.
QString NameRefusal(FtpListedName listed);

} // namespace ftplisting
