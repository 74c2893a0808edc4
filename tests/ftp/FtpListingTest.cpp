// Listing parsers: Unix, DOS and MLSD lines as tables.
#include "ftp/FtpListing.h"
#include "ftp/FtpSiteRules.h"

#include "platform/Exception.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <ostream>

// Lets gtest print a QString as quoted text in failure messages, so a mismatched name is shown as
// readable characters.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Prints an FtpListedName as its integer value, so a NameIs mismatch in the pair comparisons below
// still shows which value each side held.
void PrintTo(FtpListedName n, std::ostream* os) { *os << "FtpListedName(" << int(n) << ')'; }

namespace {

// A fixed reading date makes the year guess for dates listed with a time repeatable. Traced with
// 2024-06-15: "Jun 14 10:00" stays in 2024, while "Dec 24 08:00" would land after tomorrow and so
// goes to 2023.
const QDate kToday(2024, 6, 15);

// One row of the ListLines table. When ok is false, the row only checks that the line is refused,
// and the other fields are never read.
struct ListCase {
    const char* line;
    bool ok;
    QString name;
    TIdDirItemType type;
    std::int64_t size;
    QString when; // "yyyy-MM-dd HH:mm:ss"
    QString perm;
    QString owner;
    QString group;
};

// Feeds single LIST lines in Unix-style and DOS-style forms to ParseListLine and checks every
// column the parser fills in.
TEST(FtpListing, ListLines)
{
    // A null QString compares equal to an empty one. So `none` matches the empty permission, owner
    // and group a DOS line yields, and the missing group of a four-column Unix line.
    const QString none;
    // Worked readings in this table: a device line "1,   3" gives the number after the comma as
    // its size. "1,234" in a DOS line gives 1234. "12:00AM" becomes 00:00, and a DOS time without
    // AM/PM is read as 24-hour. After a full "10:00:01" time only one year is taken, so "2026 2026
    // x" leaves "2026 x" as the name. The last seven rows must all be refused.
    const ListCase cases[] = {
        {"drwxr-xr-x   2 owner group       4096 Jan 10 12:34 folder", true, QStringLiteral("folder"), ditDirectory,
         4096, QStringLiteral("2024-01-10 12:34:00"), QStringLiteral("drwxr-xr-x"), QStringLiteral("owner"),
         QStringLiteral("group")},
        {"-rw-r--r--   1 owner group        123 Dec 24  2019 old file.txt", true, QStringLiteral("old file.txt"),
         ditFile, 123, QStringLiteral("2019-12-24 00:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("owner"),
         QStringLiteral("group")},
        // A time without a year later than tomorrow belongs to last year.
        {"-rw-r--r--   1 owner group        5 Dec 24 08:00 recent", true, QStringLiteral("recent"), ditFile, 5,
         QStringLiteral("2023-12-24 08:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("owner"),
         QStringLiteral("group")},
        {"lrwxrwxrwx   1 root  root          7 Mar  1 09:05 link -> target dir", true, QStringLiteral("link"),
         ditSymbolicLink, 7, QStringLiteral("2024-03-01 09:05:00"), QStringLiteral("lrwxrwxrwx"),
         QStringLiteral("root"), QStringLiteral("root")},
        // No group column.
        {"-rw-r--r-- 1 alice 42 Feb 29 23:59 leap", true, QStringLiteral("leap"), ditFile, 42,
         QStringLiteral("2024-02-29 23:59:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("alice"), none},
        // ACL mark, ISO dates, names with several blanks.
        {"-rw-r--r--+  1 u g 9 2023-05-06 07:08 a  b", true, QStringLiteral("a  b"), ditFile, 9,
         QStringLiteral("2023-05-06 07:08:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"crw-rw-rw-   1 root  root    1,   3 Jan  1 00:00 null", true, QStringLiteral("null"), ditFile, 3,
         QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("crw-rw-rw-"), QStringLiteral("root"),
         QStringLiteral("root")},
        {"-rw-r--r--   1 u g 10000000000 Jun  1  2020 huge", true, QStringLiteral("huge"), ditFile, 10000000000LL,
         QStringLiteral("2020-06-01 00:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"01-31-24  09:05PM       <DIR>          Program Files", true, QStringLiteral("Program Files"), ditDirectory,
         0, QStringLiteral("2024-01-31 21:05:00"), none, none, none},
        {"12-01-1999  12:00AM              1,234 midnight.txt", true, QStringLiteral("midnight.txt"), ditFile, 1234,
         QStringLiteral("1999-12-01 00:00:00"), none, none, none},
        {"06-15-24  13:30                  77 plain.dat", true, QStringLiteral("plain.dat"), ditFile, 77,
         QStringLiteral("2024-06-15 13:30:00"), none, none, none},
        // The blank before the name is the separator; any more are the name's
        // own, as is a tab or a trailing blank.
        {"-rw-r--r--   1 u g 1 Jun 30  2023  lead", true, QStringLiteral(" lead"), ditFile, 1,
         QStringLiteral("2023-06-30 00:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r--   1 u g 1 Jun 14 10:00   lead", true, QStringLiteral("  lead"), ditFile, 1,
         QStringLiteral("2024-06-14 10:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r--   1 u g 1 Jun 14 10:00 \ttab", true, QStringLiteral("\ttab"), ditFile, 1,
         QStringLiteral("2024-06-14 10:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r--   1 u g 1 2023-05-06 07:08  iso", true, QStringLiteral(" iso"), ditFile, 1,
         QStringLiteral("2023-05-06 07:08:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"lrwxrwxrwx   1 u g 1 Jun 14 10:00  ln -> t", true, QStringLiteral(" ln"), ditSymbolicLink, 1,
         QStringLiteral("2024-06-14 10:00:00"), QStringLiteral("lrwxrwxrwx"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r--   1 u g 1 Jun 14 10:00 trail ", true, QStringLiteral("trail "), ditFile, 1,
         QStringLiteral("2024-06-14 10:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"01-31-24  09:05PM       <DIR>           lead dir", true, QStringLiteral(" lead dir"), ditDirectory, 0,
         QStringLiteral("2024-01-31 21:05:00"), none, none, none},
        {"01-31-24  09:05PM                    5   lead", true, QStringLiteral("  lead"), ditFile, 5,
         QStringLiteral("2024-01-31 21:05:00"), none, none, none},
        {"01-31-24  09:05PM <DIR> short", true, QStringLiteral("short"), ditDirectory, 0,
         QStringLiteral("2024-01-31 21:05:00"), none, none, none},
        // No link count: the owner is the first column, the group the second.
        {"-rw-r--r-- alice staff 42 Feb 29 23:59 leap", true, QStringLiteral("leap"), ditFile, 42,
         QStringLiteral("2024-02-29 23:59:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("alice"),
         QStringLiteral("staff")},
        {"crw-rw-rw- root tty 4, 1 Jan  1 00:00 tty1", true, QStringLiteral("tty1"), ditFile, 1,
         QStringLiteral("2024-01-01 00:00:00"), QStringLiteral("crw-rw-rw-"), QStringLiteral("root"),
         QStringLiteral("tty")},
        // Months of a Japanese ls, in UTF-8, Shift_JIS and EUC-JP.
        {"-rw-r--r-- 1 u g 5 12\xe6\x9c\x88 14 10:00 ja utf8", true, QStringLiteral("ja utf8"), ditFile, 5,
         QStringLiteral("2023-12-14 10:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r-- 1 u g 5 12\xe6\x9c\x88 14  2025 ja year", true, QStringLiteral("ja year"), ditFile, 5,
         QStringLiteral("2025-12-14 00:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r-- 1 u g 5  1\x8c\x8e  3 08:00 ja sjis", true, QStringLiteral("ja sjis"), ditFile, 5,
         QStringLiteral("2024-01-03 08:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"drwxr-xr-x 2 u g 0 6\xb7\xee 1 2020 ja euc", true, QStringLiteral("ja euc"), ditDirectory, 0,
         QStringLiteral("2020-06-01 00:00:00"), QStringLiteral("drwxr-xr-x"), QStringLiteral("u"), QStringLiteral("g")},
        // The day with its sign, and the year first, as newer Japanese ls
        // write them.
        {"-rw-r--r-- 1 u g 5 12\xe6\x9c\x88 14\xe6\x97\xa5 10:00 ja day", true, QStringLiteral("ja day"), ditFile, 5,
         QStringLiteral("2023-12-14 10:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r-- 1 u g 5 2025\xe5\xb9\xb4  6\xe6\x9c\x88  1\xe6\x97\xa5 ja year first", true,
         QStringLiteral("ja year first"), ditFile, 5, QStringLiteral("2025-06-01 00:00:00"),
         QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r-- 1 u g 5 2023\x94\x4e 1\x8c\x8e 3\x93\xfa sjis year first", true,
         QStringLiteral("sjis year first"), ditFile, 5, QStringLiteral("2023-01-03 00:00:00"),
         QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"drwxr-xr-x 2 u g 0 6\xb7\xee 1\xc6\xfc 2020 euc day", true, QStringLiteral("euc day"), ditDirectory, 0,
         QStringLiteral("2020-06-01 00:00:00"), QStringLiteral("drwxr-xr-x"), QStringLiteral("u"), QStringLiteral("g")},
        // German and French months, UTF-8 or Latin-1, the French day first.
        {"-rw-r--r-- 1 u g 5 Dez 14 10:00 de", true, QStringLiteral("de"), ditFile, 5,
         QStringLiteral("2023-12-14 10:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r-- 1 u g 5 M\xc3\xa4r  3  2021 de utf8", true, QStringLiteral("de utf8"), ditFile, 5,
         QStringLiteral("2021-03-03 00:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r-- 1 u g 5 14 d\xc3\xa9" "c. 2025 fr", true, QStringLiteral("fr"), ditFile, 5,
         QStringLiteral("2025-12-14 00:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r-- 1 u g 5 3 f\xe9vr. 10:00 fr latin1", true, QStringLiteral("fr latin1"), ditFile, 5,
         QStringLiteral("2024-02-03 10:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        // The day before the month.
        {"-rw-r--r-- 1 u g 5 14 Dec 10:00 day first", true, QStringLiteral("day first"), ditFile, 5,
         QStringLiteral("2023-12-14 10:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r-- 1 u 100 12 14 Dec 2022 numeric group", true, QStringLiteral("numeric group"), ditFile, 12,
         QStringLiteral("2022-12-14 00:00:00"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("100")},
        // A full time with the year after it ("ls -T"); the name is what follows.
        {"-rw-r--r-- 1 u g 5 Dec 14 10:00:01 2026 name", true, QStringLiteral("name"), ditFile, 5,
         QStringLiteral("2026-12-14 10:00:01"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},
        {"-rw-r--r-- 1 u g 5 Dec 14 10:00:01 2026 2026 x", true, QStringLiteral("2026 x"), ditFile, 5,
         QStringLiteral("2026-12-14 10:00:01"), QStringLiteral("-rw-r--r--"), QStringLiteral("u"), QStringLiteral("g")},

        {"total 12", false, none, ditFile, 0, none, none, none, none},
        {"", false, none, ditFile, 0, none, none, none, none},
        {"-rw-r--r--   1 u g 5 Foo 10 12:34 badmonth", false, none, ditFile, 0, none, none, none, none},
        {"-rw-r--r--   1 u g 5 Feb 30 12:34 badday", false, none, ditFile, 0, none, none, none, none},
        {"-rw-r--r--   1 u g 5 2024\xe5\xb9\xb4 2\xe6\x9c\x88 30\xe6\x97\xa5 badday", false, none, ditFile, 0, none,
         none, none, none},
        {"13-45-24  09:05PM  <DIR>  baddate", false, none, ditFile, 0, none, none, none, none},
        {"01-01-24  13:05PM  <DIR>  badclock", false, none, ditFile, 0, none, none, none, none},
    };
    // Each row is parsed into a fresh FtpListItem, so nothing from an earlier row can leak into a
    // later check.
    for (const ListCase& c : cases) {
        // Puts the raw line into any failure message, so a failing row can be found among dozens
        // of similar ones.
        SCOPED_TRACE(c.line);
        FtpListItem item;
        // ASSERT_EQ returns from the whole test, not just this loop pass. The first row whose
        // accept or refuse result is wrong ends the test.
        ASSERT_EQ(ftplisting::ParseListLine(QByteArray(c.line), kToday, item), c.ok);
        // For a refused line the item's contents are left unchecked, since nothing promises what a
        // failed parse leaves in it.
        if (!c.ok) continue;
        EXPECT_EQ(item.FileName, c.name);
        EXPECT_EQ(item.ItemType, c.type);
        EXPECT_EQ(item.Size, c.size);
        // The date is compared through a fixed text pattern, so seconds count too. This is what
        // tells "10:00:01" from "10:00".
        EXPECT_EQ(item.ModifiedDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), c.when);
        EXPECT_EQ(item.PermissionDisplay(), c.perm);
        EXPECT_EQ(item.OwnerName(), c.owner);
        EXPECT_EQ(item.GroupName(), c.group);
        // A LIST line never carries a zone, so every date it gives must be marked as local, not
        // UTC. MLSD dates are the opposite.
        EXPECT_FALSE(item.ModifiedIsUtc);
    }
}

// A date listed with a time has no year: ls shows a time for the last six
// months, so it is the latest such date not after today, give or take a
// server clock that runs a little ahead, also across New Year.
TEST(FtpListing, DatesWithATimeTakeTheYearLsMeant)
{
    // One reading date paired with a year-less "Mon dd HH:mm" column and the ISO date it must
    // become.
    struct Case {
        QDate today;
        const char* date;
        QString when;
    };
    // Traced: on 2024-12-31, "Jan 1" is tomorrow and goes to 2025. On 2024-12-20, "Jan 3" would be
    // two weeks ahead, so it goes back to 2024-01-03. On 2024-06-15, "Jul 1" goes back to 2023. On
    // 2025-03-01, "Feb 29" can only be 2024-02-29.
    const Case cases[] = {
        {QDate(2024, 12, 31), "Jan  1 00:30", QStringLiteral("2025-01-01")},
        {QDate(2024, 12, 30), "Jan  1 00:30", QStringLiteral("2025-01-01")},
        {QDate(2024, 12, 31), "Dec 31 23:00", QStringLiteral("2024-12-31")},
        {QDate(2025, 1, 1), "Dec 31 23:00", QStringLiteral("2024-12-31")},
        {QDate(2025, 1, 2), "Jan  3 08:00", QStringLiteral("2025-01-03")},
        {QDate(2024, 12, 20), "Jan  3 08:00", QStringLiteral("2024-01-03")},
        {QDate(2024, 6, 15), "Jul  1 08:00", QStringLiteral("2023-07-01")},
        {QDate(2025, 3, 1), "Feb 29 08:00", QStringLiteral("2024-02-29")},
    };
    for (const Case& c : cases) {
        // The trace names both the listed date and the day it was read on, since the same date
        // text gives different years on different days.
        SCOPED_TRACE(std::string(c.date) + " read on " + c.today.toString(Qt::ISODate).toStdString());
        FtpListItem item;
        // Builds a full Unix line around the date text, with fixed columns and the name "name".
        // The year choice is then the only thing that varies.
        const QByteArray line = QByteArray("-rw-r--r-- 1 u g 1 ") + c.date + " name";
        ASSERT_TRUE(ftplisting::ParseListLine(line, c.today, item));
        // Only the date part is compared, because the year is what this test is about.
        EXPECT_EQ(item.ModifiedDate.date().toString(Qt::ISODate), c.when);
    }
}

// Checks ParseMlsdLine fact by fact: the type, the size, the modify time, and the mode turned into
// an ls-style permission text.
TEST(FtpListing, MlsdLines)
{
    // MLSD rows carry no owner or group here, so this table has fewer columns than ListCase.
    struct Case {
        const char* line;
        bool ok;
        QString name;
        TIdDirItemType type;
        std::int64_t size;
        QString when;
        QString perm;
    };
    // Traced: fact names match in any case ("Type", "Modify"). The ".123" fraction is dropped from
    // the time. cdir and pdir lines are refused. Month 13 in "20241345000000" leaves the date
    // invalid but the line accepted. Mode 3764 gives setgid on a group without execute, shown as
    // "S", and sticky on others without execute, shown as "T".
    const Case cases[] = {
        {"type=file;size=1024;modify=20240102030405;UNIX.mode=0644; report final.pdf", true,
         QStringLiteral("report final.pdf"), ditFile, 1024, QStringLiteral("2024-01-02 03:04:05"),
         QStringLiteral("-rw-r--r--")},
        {"Type=dir;Modify=20231231235959.123;perm=el; sub", true, QStringLiteral("sub"), ditDirectory, 0,
         QStringLiteral("2023-12-31 23:59:59"), QString()},
        {"type=OS.unix=slink:/etc;size=4; etc-link", true, QStringLiteral("etc-link"), ditSymbolicLink, 4, QString(),
         QString()},
        {"type=cdir; .", false, QString(), ditFile, 0, QString(), QString()},
        {"type=pdir; ..", false, QString(), ditFile, 0, QString(), QString()},
        // No size fact: a size nobody gave, not 0.
        {"type=file;modify=20241345000000; bad date", true, QStringLiteral("bad date"), ditFile, -1, QString(),
         QString()},
        {"nospace", false, QString(), ditFile, 0, QString(), QString()},
        {"type=dir;unix.mode=04755; setuid", true, QStringLiteral("setuid"), ditDirectory, 0, QString(),
         QStringLiteral("-rwsr-xr-x")},
        {"type=dir;unix.mode=3764; sticky", true, QStringLiteral("sticky"), ditDirectory, 0, QString(),
         QStringLiteral("-rwxrwSr-T")},
        // A link target with blanks in it: the name starts after the facts.
        {"type=OS.unix=slink:/srv/my dir;UNIX.owner=1000;UNIX.group=1000; lnk", true, QStringLiteral("lnk"),
         ditSymbolicLink, -1, QString(), QString()},
    };
    // Same loop shape as ListLines: ASSERT_EQ on the accept result ends the test at the first
    // wrong verdict.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FtpListItem item;
        ASSERT_EQ(ftplisting::ParseMlsdLine(QByteArray(c.line), item), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(item.FileName, c.name);
        EXPECT_EQ(item.ItemType, c.type);
        EXPECT_EQ(item.Size, c.size);
        // An invalid date is turned into an empty string before comparing. That way the "bad date"
        // row, whose expected `when` is empty, checks that no date was set.
        EXPECT_EQ(item.ModifiedDate.isValid() ? item.ModifiedDate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                              : QString(),
                  c.when);
        // ModifiedIsUtc must be true exactly when a modify fact was read as a valid date, since
        // MLSD times are UTC.
        EXPECT_EQ(item.ModifiedIsUtc, !c.when.isEmpty());
        EXPECT_EQ(item.PermissionDisplay(), c.perm);
        // Even a line with a UNIX.mode fact must not mark the item as a Unix listing item.
        EXPECT_FALSE(item.IsUnixItem);
    }
}

// Whole listings through ParseListing. Any entry whose name is ".", "..", holds a '/' or holds a
// NUL byte is dropped, and header lines give no item.
TEST(FtpListing, NamesThatCannotBeOneEntryAreDropped)
{
    // The listing mixes CRLF and bare LF endings, and holds a NUL byte inside one name, so the
    // length must be passed explicitly below.
    const char listing[] = "total 3\r\n"
                               "drwxr-xr-x 2 u g 0 Jan 1 00:00 .\r\n"
                               "drwxr-xr-x 2 u g 0 Jan 1 00:00 ..\r\n"
                               "-rw-r--r-- 1 u g 1 Jan 1 00:00 ../../etc/passwd\r\n"
                               "-rw-r--r-- 1 u g 1 Jan 1 00:00 a/b\r\n"
                               "-rw-r--r-- 1 u g 1 Jan 1 00:00 nul\0x\r\n"
                               "-rw-r--r-- 1 u g 1 Jan 1 00:00 kept\n"
                               "-rw-r--r-- 1 u g 1 Jan 1 00:00 \x93\xfa\x96\x7b\n";
    // `sizeof listing - 1` keeps the embedded NUL and the bytes after it. Building from the plain
    // char pointer would stop at the NUL.
    const FtpListItems items = ftplisting::ParseListing(QByteArray(listing, sizeof listing - 1), false, kToday);
    // Of seven lines only "kept" and the high-byte name survive. ".", "..", both slash names and
    // the NUL name are all dropped.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].FileName, QStringLiteral("kept"));
    // Bytes stay bytes until the connection decodes them.
    EXPECT_EQ(items[1].FileName, QString::fromLatin1("\x93\xfa\x96\x7b"));

    // The MLSD reading drops cdir, the pdir "..", and the slash name "x/y". That leaves one item.
    const FtpListItems mlsd = ftplisting::ParseListing(
        "type=cdir; .\r\ntype=file;size=1; ok\r\ntype=file;size=1; x/y\r\ntype=dir; ..\r\n", true, kToday);
    ASSERT_EQ(mlsd.size(), 1u);
    EXPECT_EQ(mlsd[0].FileName, QStringLiteral("ok"));
}

// A listing parsed as it arrives gives the items of the whole at once,
// wherever the pieces end: inside a line, between CR and LF, at a line's end.
TEST(FtpListing, PiecesGiveTheItemsOfTheWhole)
{
    // Four entries after a "total" header. The last line has no line end, so only Finish can
    // deliver it. The link line ends in a bare LF.
    const QByteArray unix = "total 3\r\n"
                            "-rw-r--r-- 1 u g 10 Jan 1 00:00 a.txt\r\n"
                            "drwxr-xr-x 2 u g 0 Jun 1 12:30 dir\r\n"
                            "lrwxrwxrwx 1 u g 4 Jan 1 2020 link -> a.txt\n"
                            "-rw-r--r-- 1 u g 3 Jan 1 00:00 last without end";
    // The MLSD listing also ends without a line end, which tests the same Finish path for the
    // other parser.
    const QByteArray mlsd = "type=file;size=3;modify=20240101120000; one\r\ntype=dir; two\r\ntype=file; three";
    for (const bool isMlsd : {false, true}) {
        const QByteArray& listing = isMlsd ? mlsd : unix;
        // The one-shot parse is the reference the piecewise runs must match item for item.
        const FtpListItems whole = ftplisting::ParseListing(listing, isMlsd, kToday);
        // Four Unix items, not five, because the "total" header gives none.
        ASSERT_EQ(whole.size(), isMlsd ? 3u : 4u);
        // A piece size of 1 splits every CR from its LF. Sizes 2, 7 and 40 cut lines at varied
        // points. `listing.size()` feeds everything in one Add.
        for (const qsizetype piece : {qsizetype(1), qsizetype(2), qsizetype(7), qsizetype(40), listing.size()}) {
            SCOPED_TRACE(piece);
            ftplisting::ListingParser parser(isMlsd, kToday);
            FtpListItems items;
            // The std::min keeps the last slice inside the buffer when the size is not a multiple
            // of the piece.
            for (qsizetype at = 0; at < listing.size(); at += piece)
                parser.Add(QByteArrayView(listing).sliced(at, std::min(piece, listing.size() - at)), items);
            // Finish is what emits the unterminated last line. Without it the counts below would
            // come up one short.
            parser.Finish(items);
            ASSERT_EQ(items.size(), whole.size());
            // Compares the fields a piece boundary could corrupt: name, size, date, type and link
            // target.
            for (size_t i = 0; i < items.size(); ++i) {
                EXPECT_EQ(items[i].FileName, whole[i].FileName);
                EXPECT_EQ(items[i].Size, whole[i].Size);
                EXPECT_EQ(items[i].ModifiedDate, whole[i].ModifiedDate);
                EXPECT_EQ(items[i].ItemType, whole[i].ItemType);
                EXPECT_EQ(items[i].LinkTarget(), whole[i].LinkTarget());
            }
        }
    }
}

// How far each item's name can be trusted: a name two entries share, one
// a line that is no entry follows (the rest of a name holding a line break,
// sent as it is), a link line with two " -> ". An entry's own line in a
// form no parser reads is no part of the name before it. Lines no parser
// reads are kept for the log; headers and a blank line at the end are not.
TEST(FtpListing, NamesTheListingCannotVouchForAreMarked)
{
    using N = FtpListedName;
    // `items` pairs each expected name with its NameIs mark. `unread` lists the lines the parser
    // keeps for the log.
    struct Case {
        const char* what;
        bool mlsd;
        QByteArray listing;
        std::vector<std::pair<QString, FtpListedName>> items;
        QList<QByteArray> unread;
    };
    // Traced: in the first case the link "x.txt -> y.txt -> z.txt" reads as "x.txt" and is marked
    // LinkArrow. The plain file x.txt then shares that name and becomes Shared. In the "Xyz" case
    // the unreadable line is logged, but "g" before it stays Exact. For lnk3 the slink fact is
    // last, so where the name starts is unclear, and it is marked LinkArrow.
    const Case cases[] = {
        {"link named with an arrow beside the file", false,
         "total 2\r\n-rw-r--r-- 1 u g 4 Jun 14 10:00 x.txt\r\n"
         "lrwxrwxrwx 1 u g 5 Jun 14 10:00 x.txt -> y.txt -> z.txt\r\n-rw-r--r-- 1 u g 4 Jun 14 10:00 b\r\n",
         {{QStringLiteral("x.txt"), N::Shared}, {QStringLiteral("x.txt"), N::LinkArrow}, {QStringLiteral("b"), N::Exact}},
         {}},
        {"line feed in a name", false,
         "-rw-r--r-- 1 u g 4 Jun 14 10:00 a\nb\r\n-rw-r--r-- 1 u g 4 Jun 14 10:00 a\r\n"
         "-rw-r--r-- 1 u g 4 Jun 14 10:00 c\r\n\r\n",
         {{QStringLiteral("a"), N::Cut}, {QStringLiteral("a"), N::Shared}, {QStringLiteral("c"), N::Exact}},
         {"b"}},
        {"line feed ending a name", false,
         "-rw-r--r-- 1 u g 4 Jun 14 10:00 e\n\r\n-rw-r--r-- 1 u g 4 Jun 14 10:00 f\r\n",
         {{QStringLiteral("e"), N::Cut}, {QStringLiteral("f"), N::Exact}},
         {}},
        {"an entry's line in a form not read", false,
         "-rw-r--r-- 1 u g 4 Jun 14 10:00 g\r\n-rw-r--r-- 1 u g 4 Xyz 14 10:00 h\r\n"
         "-rw-r--r-- 1 u g 4 Jun 14 10:00 i\r\n",
         {{QStringLiteral("g"), N::Exact}, {QStringLiteral("i"), N::Exact}},
         {"-rw-r--r-- 1 u g 4 Xyz 14 10:00 h"}},
        // A link's target holding "; " is no end of the facts; where only
        // the name can follow it, where the name begins is not told.
        {"MLSD link targets that hold \"; \"", true,
         "type=OS.unix=slink:/a; b;size=4; lnk\r\n"
         "modify=20240101000000;type=OS.unix=slink:target; a=b;c;size=13;UNIX.mode=0777; lnk2\r\n"
         "type=file;size=3; x; y\r\n"
         "size=4;type=OS.unix=slink:p; q; lnk3\r\n",
         {{QStringLiteral("lnk"), N::Exact},
          {QStringLiteral("lnk2"), N::Exact},
          {QStringLiteral("x; y"), N::Exact},
          {QStringLiteral("lnk3"), N::LinkArrow}},
         {}},
        {"line feed in an MLSD name", true,
         "type=file;size=1; a\nb\r\ntype=cdir; .\r\ntype=file;size=1; a\r\ntype=dir; d\r\ntype=cdir; .\r\n",
         {{QStringLiteral("a"), N::Cut}, {QStringLiteral("a"), N::Shared}, {QStringLiteral("d"), N::Exact}},
         {"b"}},
    };
    // Each case is checked twice: item marks through ParseListing, and logged lines through a
    // ListingParser of its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the name and its mark are gathered, so a failure shows the whole list side by side.
        const FtpListItems items = ftplisting::ParseListing(c.listing, c.mlsd, kToday);
        std::vector<std::pair<QString, FtpListedName>> got;
        for (const FtpListItem& item : items) got.emplace_back(item.FileName, item.NameIs);
        EXPECT_EQ(got, c.items);
        // UnreadLines and UnreadCount live only on a ListingParser, so the same bytes are parsed
        // again through one.
        ftplisting::ListingParser parser(c.mlsd, kToday);
        FtpListItems fed;
        // One Add holding the whole listing, then Finish, mirrors the one-shot parse.
        parser.Add(c.listing, fed);
        parser.Finish(fed);
        EXPECT_EQ(parser.UnreadLines(), c.unread);
        // With so few unread lines none are lost to the log cap, so the count must equal the kept
        // list's size.
        EXPECT_EQ(parser.UnreadCount(), c.unread.size());
    }
}

// The line ls heads a long listing with, in the languages servers run in,
// is no entry and no piece of a name: the entry before it keeps its name
// whole, and nothing is logged as unread.
TEST(FtpListing, TotalLinesInOtherLanguagesAreHeaders)
{
    // The headers include one with a comma and a unit ("1,5M"). Any of them must be recognised,
    // not logged.
    const QByteArray headers[] = {
        "total 12", "insgesamt 12", "\xE5\x90\x88\xE8\xA8\x88 12" /* UTF-8 */, "\x8D\x87\x8C\x76 12" /* Shift_JIS */,
        "\xB9\xE7\xB7\xD7 12" /* EUC-JP */, "total 1,5M", "totale 8",
    };
    for (const QByteArray& header : headers) {
        SCOPED_TRACE(header.toStdString());
        // The header appears again between "a" and "b". If it were taken for the rest of a name,
        // "a" would be marked Cut.
        const QByteArray listing = header + "\r\n-rw-r--r-- 1 u g 4 Jun 14 10:00 a\r\n" + header
                                   + "\r\n-rw-r--r-- 1 u g 4 Jun 14 10:00 b\r\n";
        ftplisting::ListingParser parser(false, kToday);
        FtpListItems items;
        parser.Add(listing, items);
        parser.Finish(items);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].FileName, QStringLiteral("a"));
        EXPECT_EQ(items[1].FileName, QStringLiteral("b"));
        // "a" staying Exact shows the second header was not read as a continuation of its name.
        EXPECT_EQ(items[0].NameIs, FtpListedName::Exact);
        EXPECT_EQ(parser.UnreadCount(), 0);
    }
}

// Lines no parser reads are counted past the few kept for the log.
TEST(FtpListing, UnreadLinesAreBoundedButCounted)
{
    QByteArray listing;
    for (int i = 0; i < 100; ++i) listing += "?? " + QByteArray(1000, 'x') + "\r\n";
    ftplisting::ListingParser parser(false, kToday);
    FtpListItems items;
    parser.Add(listing, items);
    parser.Finish(items);
    EXPECT_TRUE(items.empty());
    // All 100 unread lines are counted, even though only a few are kept.
    EXPECT_EQ(parser.UnreadCount(), 100);
    // The kept list stops at kUnreadKept entries, whatever the count.
    ASSERT_EQ(parser.UnreadLines().size(), ftplisting::ListingParser::kUnreadKept);
    // Each line is 1003 bytes long, so the first kept line's length equaling kUnreadBytes shows
    // that a long line is cut to that size. This holds only while kUnreadBytes is at most 1003.
    EXPECT_EQ(parser.UnreadLines().front().size(), ftplisting::ListingParser::kUnreadBytes);
}

// A link line "a -> b -> c" takes the name the MLSD listing of the same
// folder gives it, when just one reading is there and no other line has it.
TEST(FtpListing, LinkLinesTakeTheNameTheMlsdListingGives)
{
    // `name` and `target` are how the link's line must be split after the MLSD names are applied.
    // `named` is its resulting mark.
    struct Case {
        const char* what;
        QByteArray list;
        QByteArray mlsd;
        QString name;   // of the link
        QString target;
        FtpListedName named;
    };
    // A plain file whose name equals the link's shortest reading, used to make that reading taken.
    const QByteArray file = "-rw-r--r-- 1 u g 4 Jun 14 10:00 x.txt\r\n";
    const QByteArray link = "lrwxrwxrwx 1 u g 5 Jun 14 10:00 x.txt -> y.txt -> z.txt\r\n";
    // Traced: MLSD naming "x.txt -> y.txt" makes the link that name, with target "z.txt", and
    // Exact. With only "x.txt" in MLSD and no other line holding it, "x.txt" is Exact. If the file
    // line also holds it, or MLSD offers both readings, the link keeps "x.txt" marked LinkArrow.
    const Case cases[] = {
        {"the longer reading", file + link, "type=file; x.txt\r\ntype=file; x.txt -> y.txt\r\n",
         QStringLiteral("x.txt -> y.txt"), QStringLiteral("z.txt"), FtpListedName::Exact},
        {"the shorter reading", link, "type=file; x.txt\r\n", QStringLiteral("x.txt"),
         QStringLiteral("y.txt -> z.txt"), FtpListedName::Exact},
        {"the reading another line has", file + link, "type=file; x.txt\r\n", QStringLiteral("x.txt"),
         QStringLiteral("y.txt -> z.txt"), FtpListedName::LinkArrow},
        {"both readings", link, "type=file; x.txt\r\ntype=file; x.txt -> y.txt\r\n", QStringLiteral("x.txt"),
         QStringLiteral("y.txt -> z.txt"), FtpListedName::LinkArrow},
        {"three arrows", "lrwxrwxrwx 1 u g 5 Jun 14 10:00 a -> b -> c -> d\r\n", "type=file; a -> b -> c\r\n",
         QStringLiteral("a -> b -> c"), QStringLiteral("d"), FtpListedName::Exact},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpListItems listed = ftplisting::ParseListing(c.list, false, kToday);
        const FtpListItems machine = ftplisting::ParseListing(c.mlsd, true, kToday);
        // The callback hands each name piece back unchanged, so the readings are compared as the
        // raw listings give them.
        ftplisting::TakeMachineNames(listed, machine, [](const QString& piece) { return piece; });
        // The link line is last in every LIST text here, so back() is the link.
        const FtpListItem& l = listed.back();
        EXPECT_EQ(l.FileName, c.name);
        EXPECT_EQ(l.LinkTarget(), c.target);
        EXPECT_EQ(l.NameIs, c.named);
        EXPECT_EQ(l.ItemType, ditSymbolicLink);
    }
}

TEST(FtpSiteRules, TimeZoneTexts)
{
    struct Case {
        QString text;
        std::int64_t minutes;
    };
    // Traced: "-3:30" gives -(3×60+30) = -210, and "-0:30" gives -30, so the sign covers the
    // minutes too. "GMT 9" reads hours alone as 540. "GMT+9:00" without a blank and "GMT x" give
    // 0. Text after the offset, such as "(JST)", is ignored.
    const Case cases[] = {
        {QStringLiteral("GMT"), 0},
        {QStringLiteral("GMT -12:00"), -720},
        {QStringLiteral("GMT +12:00 "), 720},
        {QStringLiteral("GMT +9:00 (JST)"), 540},
        {QStringLiteral("GMT -3:30"), -210},
        {QStringLiteral("GMT +5:30"), 330},
        {QStringLiteral("GMT -0:30"), -30},
        {QStringLiteral("GMT 9"), 540},
        {QStringLiteral("GMT+9:00"), 0},
        {QStringLiteral("GMT x"), 0},
        {QStringLiteral("JST   +9:00"), 540},
    };
    // The text is streamed after a failed check, so the failing row is named.
    for (const Case& c : cases) EXPECT_EQ(TimeZoneTextToMinutes(c.text), c.minutes) << c.text.toStdString();
    // Empty: the client's own standard zone.
    const std::int64_t own = QTimeZone::systemTimeZone().standardTimeOffset(QDateTime::currentDateTime()) / 60;
    EXPECT_EQ(TimeZoneTextToMinutes(QString()), own);
}

TEST(FtpSiteRules, UrlDecodeOfTheUserPart)
{
    struct Case {
        QString text;
        QString want;
    };
    // "%40" becomes '@', '+' becomes a blank, "%%" becomes one '%'. Percent-escaped bytes are read
    // as UTF-8, so the three escapes give the one expected character. Characters that are already
    // non-ASCII pass through unchanged.
    const Case cases[] = {{QStringLiteral("alice"), QStringLiteral("alice")},
                          {QStringLiteral("me%40mail.example"), QStringLiteral("me@mail.example")},
                          {QStringLiteral("a+b"), QStringLiteral("a b")},
                          {QStringLiteral("100%%"), QStringLiteral("100%")},
                          {QStringLiteral("%E6%97%A5"), QStringLiteral("日")},
                          {QStringLiteral("日本"), QStringLiteral("日本")}};
    for (const Case& c : cases) EXPECT_EQ(UrlDecode(c.text), c.want) << c.text.toStdString();
    // An escape cut short ("%4" or a trailing '%') or with non-hex digits must throw Exception
    // rather than decode partly.
    for (const QString& bad : {QStringLiteral("%4"), QStringLiteral("%zz"), QStringLiteral("x%")})
        EXPECT_THROW(UrlDecode(bad), Exception) << bad.toStdString();
}

} // namespace
