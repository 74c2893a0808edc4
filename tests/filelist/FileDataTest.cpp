/*
 * Checks FileData, the record a listing keeps for each entry, and the order in which
 * SortDisplayOrder shows entries. The first tests cover how a name splits into stem and extension,
 * how a local find record, a remote Unix record or a path on disk fills a record, and how a mode
 * string becomes octal. The sort tests build entries through the same FindData path a local
 * listing uses, sort pointers to them and read the names back. The NameCollation test checks
 * CompareNames, its case-ignoring form and the weight strings a sort is keyed on against each
 * other. FormatFileSize's units and truncation are checked near the end.
 */
#include "filelist/core/FileData.h"
#include "filelist/core/FormatFileSize.h"
#include "filelist/core/NameCollation.h"
#include "platform/NativeName.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <random>

using namespace kelnor;

namespace {

// Builds an entry the way a local listing does, from a platform::FindData record. The attribute is
// the directory value when dir is set and the normal-file value otherwise. Size and time default
// to zero, so tests that sort only by name need not give them.
FileData Entry(const QString& name, bool dir, std::uint64_t size = 0, FILETIME64 time = 0)
{
    platform::FindData fd;
    fd.Name = name;
    fd.Attributes = dir ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
    fd.Size = size;
    fd.LastWriteTime = time;
    return FileData(fd);
}

// Sorts pointers rather than the entries, so the vector keeps its insertion order and the same
// entries can be sorted again by another type. type is a plain int so that values outside the sort
// types can be passed in.
QStringList Sorted(std::vector<FileData>& entries, int type)
{
    std::vector<FileData*> order;
    for (FileData& e : entries) order.push_back(&e);
    SortDisplayOrder(order, type);
    QStringList names;
    for (FileData* e : order) names << e->GetName();
    return names;
}

// Every entry is a plain file, so the folders-first rule plays no part and only the name collation
// decides the order.
std::vector<FileData> Files(const QStringList& names)
{
    std::vector<FileData> entries;
    for (const QString& n : names) entries.push_back(Entry(n, false));
    return entries;
}

// Takes its list by value, so the caller's expected list is left as it is. Used as the expected
// result of each descending order, so descending must be the exact mirror of ascending, ties
// included.
QStringList Reversed(QStringList list)
{
    std::reverse(list.begin(), list.end());
    return list;
}

// Names a collation has to tell apart: case, width, kana type and size,
// voicing, accents (precomposed and as a joining mark), marks alone,
// symbols, digits of several forms, kanji, prefixes of each other.
QStringList Confusable()
{
    QStringList names = {
    "a", "A", "ａ", "Ａ", "ab", "aB", "a b", "a-b", "a_b", "a.b", "é", "e\u0301", "e", "E", "É", "f",
    "あ", "ア", "ｱ", "ぁ", "ァ", "ｧ", "か", "が", "カ", "ガ", "ｶ", "ｶﾞ", "か\u3099", "ゕ", "ヵ", "ー", "かー",
    "1", "１", "①", "¹", "10", "9", "~t", "_x", "\u0301", "\u0301a", "山", "愛", "漢字", "丼", "𠮷", "ß", "ss",
    "Σ", "σ", "ς", "ǅ", "Ǆ", "ǆ", "", "z", "Z"};
    // A byte of a name that is no UTF-8, as the platform reads it.
    names << QString(QChar(0xdc81)) << QStringLiteral("a") + QChar(0xdc81);
    return names;
}

} // namespace

TEST(FileData, SetNameSplitsAtTheLastDot)
{
    // A leading "." marks a hidden name and starts no extension.
    struct Case {
        const char* name;
        const char* stem;
        const char* ext;
    } cases[] = {
        {"archive.tar.gz", "archive.tar", ".gz"}, {".profile", ".profile", ""}, {"README", "README", ""},
        {"name.", "name", "."},                   {"..", "..", ""},            {"a.b c", "a", ".b c"},
        {".X11-unix", ".X11-unix", ""},           {".config.bak", ".config", ".bak"},
        {"日本語.テキスト", "日本語", ".テキスト"},
    };
    // For each case, both views of the split and the full name are read back, so a split that
    // drops or moves a character fails. For example, "archive.tar.gz" splits only at its last dot
    // into "archive.tar" and ".gz", and "name." keeps the lone dot as its extension.
    for (const Case& c : cases) {
        FileData e;
        e.SetName(QString::fromUtf8(c.name));
        // Streaming the case's name into the expectation makes a failing case name itself in the
        // output.
        EXPECT_EQ(e.Stem().toString(), QString::fromUtf8(c.stem)) << c.name;
        EXPECT_EQ(e.Extension().toString(), QString::fromUtf8(c.ext)) << c.name;
        EXPECT_EQ(e.GetName(), QString::fromUtf8(c.name));
    }
}

TEST(FileData, FindDataFillsEveryFieldAndResetsTheRest)
{
    FileData e = Entry(QStringLiteral("x.txt"), false, 5, 7);
    // Sets every piece of per-entry state AssignFindData is expected to clear, so that a record
    // refilled for another entry would show any state carried over.
    e.selected = true;
    e.iconIndex = 3;
    e.metaDone = true;
    e.SetPeTexts(QStringLiteral("x64"), QStringLiteral("DLL"));
    platform::FindData fd;
    fd.Name = QStringLiteral("y.dat");
    fd.Attributes = FILE_ATTRIBUTE_HIDDEN;
    // A size past 32 bits, 2^40 + 3, so a size cut to 32 bits would read back as 3 and fail.
    fd.Size = (std::uint64_t(1) << 40) + 3;
    fd.LastWriteTime = 99;
    e.AssignFindData(fd);
    EXPECT_EQ(e.GetName(), QStringLiteral("y.dat"));
    EXPECT_EQ(e.size, fd.Size);
    EXPECT_EQ(e.lastWrite, 99u);
    EXPECT_TRUE(e.IsHidden());
    EXPECT_FALSE(e.selected);
    // -1 is the icon index an entry has before its icon is known; the view's paint test waits for
    // it to become 0 or more.
    EXPECT_EQ(e.iconIndex, -1);
    EXPECT_FALSE(e.metaDone);
    EXPECT_TRUE(e.PeMachine().isEmpty());
    EXPECT_TRUE(e.PeCharacteristics().isEmpty());
}

TEST(FileData, RemoteRecordsMarkOnlyDFoldersAsFolders)
{
    // One record is reused for every case, so each field it reads is written again inside the loop
    // before AssignRemote.
    auto rec = std::make_unique<UNIX_FIND_DATA>();
    struct Case {
        const char* mode;
        std::uint32_t attr;
    } cases[] = {{"drwxr-xr-x", 0x10}, {"lrwxrwxrwx", 0x80}, {"-rw-r--r--", 0x80}, {"", 0x80}};
    for (const Case& c : cases) {
        SetUnixFindText(rec->mode, QString::fromLatin1(c.mode));
        SetUnixFindText(rec->owner, QStringLiteral("alice"));
        SetUnixFindText(rec->group, QStringLiteral("staff"));
        // The name "pub.d" splits as any name does, into stem "pub" and extension ".d", whatever
        // the entry's type.
        SetUnixFindText(rec->name, QStringLiteral("pub.d"));
        rec->size = 42;
        rec->time = 1234;
        FileData e;
        e.AssignRemote(*rec);
        EXPECT_EQ(e.attributes, c.attr) << c.mode;
        EXPECT_EQ(e.Mode(), QString::fromLatin1(c.mode));
        EXPECT_EQ(e.Owner(), QStringLiteral("alice"));
        EXPECT_EQ(e.Group(), QStringLiteral("staff"));
        EXPECT_EQ(e.Stem().toString(), QStringLiteral("pub"));
        EXPECT_EQ(e.size, 42u);
        EXPECT_EQ(e.lastWrite, 1234u);
    }
}

TEST(FileData, ModeStringToOctal)
{
    struct Case {
        const char* mode;
        const char* octal;
    } cases[] = {
        {"drwxr-xr-x", "0755"}, {"-rw-r--r--", "0644"}, {"drwsr-xr-x", "4755"}, {"-rwSr--r--", "4644"},
        {"-rwxr-sr-x", "2755"}, {"-rw-r-Sr--", "2644"}, {"-rw-r-lr--", "2644"}, {"drwxrwxrwt", "1777"},
        {"drwxrwxrwT", "1776"}, {"-rwsr-sr-t", "7755"},
        // No permissions to read: a listing without Unix modes, a link, letters out of place.
        {"", "0000"}, {"d", "0000"}, {"-rw", "0000"}, {"lrwxrwxrwx", "0000"}, {"-rwtr--r--", "0000"},
        {"-rws?-----", "0000"}};
    // Worked cases: in "drwsr-xr-x" the "s" in the owner's execute slot adds setuid to an
    // executable owner, giving 4755; in "-rwSr--r--" the capital "S" is setuid without execute,
    // giving 4644. In "drwxrwxrwT" the "T" is sticky without others' execute, giving 1776. A mode
    // that is too short, a link, a "t" in the owner's slot or an unknown letter gives "0000".
    for (const Case& c : cases) {
        FileData e;
        // Only the mode text matters here; owner and group are left empty.
        e.SetRemoteTexts(QString::fromLatin1(c.mode), {}, {});
        EXPECT_EQ(ModeStringToOctal(e), QString::fromLatin1(c.octal)) << c.mode;
    }
}

TEST(FileData, LoadFromPathFindsHiddenEntriesAndNotMissingOnes)
{
    QTemporaryDir dir;
    const QString hidden = dir.path() + "/.secret.cfg";
    // The file is made with POSIX open through ToNativeName, so the name on disk is exactly the
    // native form of the QString.
    const int fd = ::open(platform::ToNativeName(hidden).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    ::close(fd);
    FileData e;
    // The leading dot is enough for LoadFromPath to mark the entry hidden.
    ASSERT_TRUE(FileData::LoadFromPath(hidden, e));
    EXPECT_EQ(e.GetName(), QStringLiteral(".secret.cfg"));
    EXPECT_EQ(e.size, 3u);
    EXPECT_TRUE(e.IsHidden());
    // The same record is loaded again, now from a folder, so every field is filled afresh.
    ASSERT_TRUE(FileData::LoadFromPath(dir.path(), e));
    EXPECT_TRUE(e.IsDirectory());
    FileData untouched = Entry(QStringLiteral("keep"), false);
    // On a missing path LoadFromPath returns false and leaves the record it was given as it was,
    // which the name "keep" shows.
    EXPECT_FALSE(FileData::LoadFromPath(dir.path() + "/missing", untouched));
    EXPECT_EQ(untouched.GetName(), QStringLiteral("keep"));
}

// Every order: ".." first, folders before files, then the key.
TEST(FileData, SortOrders)
{
    std::vector<FileData> entries;
    entries.push_back(Entry("b.a", false, 30, 300));
    entries.push_back(Entry("dirB", true, 5, 100));
    entries.push_back(Entry("a.b", false, 10, 200));
    // The parent entry has the latest time, yet it still comes first in each of the nine cases,
    // including the newest-first order.
    entries.push_back(Entry("..", true, 0, 999));
    entries.push_back(Entry("A.txt", false, 10, 100));
    entries.push_back(Entry("dirA", true, 7, 200));
    entries.push_back(Entry("c", false, 20, 200));
    FileData fileNamedUp = Entry("..", false, 1, 1); // no folder bit: sorts like any file
    entries.push_back(fileNamedUp);

    struct Case {
        FileSortType type;
        QStringList expected;
    } cases[] = {
        {fstNone, {"..", "dirB", "dirA", "b.a", "a.b", "A.txt", "c", ".."}},
        {fstNameSmall, {"..", "dirA", "dirB", "..", "a.b", "A.txt", "b.a", "c"}},
        {fstNameBig, {"..", "dirB", "dirA", "c", "b.a", "A.txt", "a.b", ".."}},
        {fstExtSmall, {"..", "dirA", "dirB", "..", "c", "b.a", "a.b", "A.txt"}},
        {fstExtBig, {"..", "dirB", "dirA", "A.txt", "a.b", "b.a", "c", ".."}},
        {fstSizeSmall, {"..", "dirB", "dirA", "..", "a.b", "A.txt", "c", "b.a"}},
        {fstSizeBig, {"..", "dirA", "dirB", "b.a", "c", "A.txt", "a.b", ".."}},
        {fstDateSmall, {"..", "dirB", "dirA", "..", "A.txt", "a.b", "c", "b.a"}},
        {fstDateBig, {"..", "dirA", "dirB", "b.a", "c", "a.b", "A.txt", ".."}},
    };
    // Worked case for fstSizeSmall: folders dirB (5) then dirA (7), then files ".." (1), a.b and
    // A.txt tied at 10, c (20), b.a (30). The tie is broken by name, a.b before A.txt, and
    // fstSizeBig mirrors all of it. Under fstNone each group keeps its insertion order. Sorted
    // re-sorts from insertion order on each call.
    for (const Case& c : cases) EXPECT_EQ(Sorted(entries, c.type), c.expected) << "sort type " << c.type;
}

// Hidden names have no extension, so they sort with the names that have none.
TEST(FileData, ExtensionOrderKeepsDotFilesWithNamesWithoutExtension)
{
    std::vector<FileData> entries{Entry("a.txt", false), Entry(".zshrc", false), Entry(".config.bak", false),
                                  Entry("b", false), Entry(".X11-unix", false)};
    // ".X11-unix", ".zshrc" and "b" have no extension and sort by stem, case only breaking ties,
    // so "x" sorts before "z". Then ".config.bak" (".bak") comes before "a.txt" (".txt").
    EXPECT_EQ(Sorted(entries, fstExtSmall), (QStringList{".X11-unix", ".zshrc", "b", ".config.bak", "a.txt"}));
}

// Names in the order of the system's name collation: case, kana type and
// width only break ties; symbols, digits, then letters, kana and kanji.
TEST(FileData, NamesSortAsTheNameCollationOrdersThem)
{
    struct Case {
        const char* what;
        QStringList names;    // as listed
        QStringList expected; // by name, ascending
    };
    const Case cases[] = {
        {"kana type breaks ties", {"イ", "ア", "い", "あ"}, {"あ", "ア", "い", "イ"}},
        {"width breaks ties", {"b", "Ａ", "a"}, {"a", "Ａ", "b"}},
        {"symbols, digits, letters", {"b", "~t", "1", "_x", "a"}, {"_x", "~t", "1", "a", "b"}},
        {"a folder of each", {"あ", "い", "ア", "イ", "Ａ", "a", "b", "~t", "1", "_x"},
         {"_x", "~t", "1", "a", "Ａ", "b", "あ", "ア", "い", "イ"}},
        {"voicing, then kana type and width", {"ｶﾞ", "ガ", "キ", "カ", "が"}, {"カ", "が", "ガ", "ｶﾞ", "キ"}},
        {"voicing weighs less than the next letter", {"かき", "がか"}, {"がか", "かき"}},
        {"accents after the letters, case last", {"f", "é", "E", "e"}, {"e", "E", "é", "f"}},
        {"a joining accent as the precomposed one", {"é", "f", "e\u0301", "e"}, {"e", "e\u0301", "é", "f"}},
        {"case alone decides last", {"B", "a", "A", "b"}, {"a", "A", "b", "B"}},
        {"large kana first", {"ァ", "ぁ", "ア", "あ"}, {"あ", "ア", "ぁ", "ァ"}},
        {"Latin, kana, then kanji by reading", {"山", "やま", "愛", "ＹＡＭＡ", "漢字", "ヤマ"},
         {"ＹＡＭＡ", "やま", "ヤマ", "愛", "漢字", "山"}},
        {"digits by value in every form", {"9", "１０", "①", "10", "2"}, {"①", "10", "１０", "2", "9"}},
        {"a blank and symbols before letters", {"ab", "a_b", "a b"}, {"a b", "a_b", "ab"}},
    };
    // Each case is checked ascending and, through Reversed, descending. SCOPED_TRACE adds the
    // case's text to any failure. Worked case: in "がか" and "かき" the first letters differ only in
    // voicing, which weighs less than the second letters, so か before き puts "がか" first. In the
    // digits case "10" comes before "2", so digits are compared one by one, not as whole numbers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FileData> entries = Files(c.names);
        EXPECT_EQ(Sorted(entries, fstNameSmall), c.expected);
        EXPECT_EQ(Sorted(entries, fstNameBig), Reversed(c.expected));
    }
}

// Extensions first, each without regard to case, then stems; a difference
// in case alone decides last.
TEST(FileData, ExtensionsSortAsTheNameCollationOrdersThemThenStems)
{
    struct Case {
        const char* what;
        QStringList names;
        QStringList expected; // by extension, ascending
    };
    const Case cases[] = {
        {"kana type of the extension", {"y.い", "x.ア"}, {"x.ア", "y.い"}},
        {"case of the extension set aside for the stems", {"b.txt", "a.TXT", "c.Txt"}, {"a.TXT", "b.txt", "c.Txt"}},
        {"case decides last, over the whole name", {"A.txt", "a.TXT", "a.txt"}, {"a.txt", "a.TXT", "A.txt"}},
        {"width of the extension before the stems", {"a.ｔｘｔ", "b.txt"}, {"b.txt", "a.ｔｘｔ"}},
    };
    // Worked case: ".TXT", ".txt" and ".Txt" are one extension when case is ignored, so the stems
    // a, b, c decide. By contrast "a.ｔｘｔ" follows "b.txt", because the extension's width counts
    // before the stem is looked at.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<FileData> entries = Files(c.names);
        EXPECT_EQ(Sorted(entries, fstExtSmall), c.expected);
        EXPECT_EQ(Sorted(entries, fstExtBig), Reversed(c.expected));
    }
}

// A strict order: only the same name compares equal, the order is
// transitive, the runs a sort is keyed on agree with the comparisons, and
// ignoring case only ever joins names.
TEST(NameCollation, OnlyTheSameNameComparesEqualAndTheOrderIsTransitive)
{
    const QStringList names = Confusable();
    // The compare functions may return any magnitude, so results are reduced to -1, 0 or 1 before
    // they are compared.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    auto weights = [](const QString& text) {
        std::u16string out;
        AppendNameWeights(out, text);
        return out;
    };
    auto looseWeights = [](const QString& text) {
        std::u16string out;
        AppendNameWeightsIgnoringCase(out, text);
        return out;
    };
    for (const QString& a : names) {
        for (const QString& b : names) {
            SCOPED_TRACE((a + u'|' + b).toStdString());
            const int ab = CompareNames(a, b);
            // Only identical strings may compare equal, so two different names always have one
            // fixed order. The sort test that shuffles its input depends on this.
            EXPECT_EQ(ab == 0, a == b);
            EXPECT_EQ(sign(ab), -sign(CompareNames(b, a)));
            const int loose = CompareNamesIgnoringCase(a, b);
            EXPECT_EQ(sign(loose), -sign(CompareNamesIgnoringCase(b, a)));
            // Where ignoring case still tells two names apart, the full comparison must agree with
            // it. Ignoring case may only join names, never reorder them.
            if (loose != 0) {
                EXPECT_EQ(sign(loose), sign(ab));
            }
            EXPECT_EQ(sign(looseWeights(a).compare(looseWeights(b))), sign(loose));
            // The full weight strings may tie where CompareNames does not, since a sort uses them
            // to key runs and compares within a run. Where the weights do differ, their order must
            // match CompareNames.
            const int keyed = sign(weights(a).compare(weights(b)));
            if (keyed != 0) {
                EXPECT_EQ(keyed, sign(ab));
            }
            // Transitivity is checked over every triple of names: whenever a < b and b < c, a < c
            // must hold too. The work grows with the cube of the list's length.
            for (const QString& c : names) {
                if (ab < 0 && CompareNames(b, c) < 0) {
                    EXPECT_LT(CompareNames(a, c), 0) << c.toStdString();
                }
            }
        }
    }
    // When case is ignored, full width and case both fold, so "Ａ.TXT" equals "ａ.txt". Katakana and
    // hiragana stay apart.
    EXPECT_EQ(CompareNamesIgnoringCase(QStringLiteral("Ａ.TXT"), QStringLiteral("ａ.txt")), 0);
    EXPECT_NE(CompareNamesIgnoringCase(QStringLiteral("ア"), QStringLiteral("あ")), 0);
}

// Names that tie on every step but the last come out in one order, whatever
// order the listing gave them in, in every sort type.
TEST(FileData, ASortGivesOneResultFromAnyStart)
{
    // Pieces that tie on all but their last collation step, so random names made of them collide
    // often.
    const QStringList units = {"a", "A", "ａ", "Ａ", "あ", "ア", "ｱ", "か", "が", "ﾞ", "\u0301", "e", "é",
                               "1", "１", "_", "~", ".", "山", "ー"};
    // A fixed seed makes every run build the same names and the same shuffles.
    std::mt19937 random(46);
    std::vector<FileData> entries;
    // 20000 names of one to six pieces. Every seventh entry is a folder, and sizes and times lie
    // in 0..2, so the size and date keys tie often and fall back to names.
    for (int i = 0; i < 20000; ++i) {
        QString name;
        const int length = 1 + static_cast<int>(random() % 6);
        for (int k = 0; k < length; ++k) name += units[static_cast<qsizetype>(random() % units.size())];
        entries.push_back(Entry(name, i % 7 == 0, random() % 3, FILETIME64(random() % 3)));
    }
    // The loop runs over every int from fstNameSmall to fstDateBig, so it relies on those sort
    // types having consecutive values.
    for (int type = fstNameSmall; type <= fstDateBig; ++type) {
        SCOPED_TRACE(type);
        std::vector<FileData*> order;
        for (FileData& e : entries) order.push_back(&e);
        QStringList first;
        // Two shuffles give two different starting orders. Each result must be sorted by the
        // comparator ComparatorFor returns for the same type, and both results must be the same.
        for (int start = 0; start < 2; ++start) {
            std::shuffle(order.begin(), order.end(), random);
            SortDisplayOrder(order, type);
            EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), ComparatorFor(type)));
            QStringList names;
            // A trailing "/" marks folders, so a folder and a file with the same name still tell
            // the two results apart.
            for (const FileData* e : order) names << e->GetName() + (e->IsDirectory() ? "/" : "");
            if (start == 0)
                first = names;
            else
                EXPECT_TRUE(names == first);
        }
    }
}

TEST(FileData, AValueOutsideTheNineSortsNothing)
{
    std::vector<FileData> entries{Entry("b", false), Entry("a", false)};
    // 9 and -1 lie outside the sort types, and the entries keep the order they were given in.
    EXPECT_EQ(Sorted(entries, 9), (QStringList{"b", "a"}));
    EXPECT_EQ(Sorted(entries, -1), (QStringList{"b", "a"}));
}

TEST(FormatFileSize, UnitsAndTruncatedFractions)
{
    struct Case {
        std::uint64_t v;
        const char* text;
    } cases[] = {
        {0, "0"},
        {1023, "1023"},
        {1024, "1.000K"},
        {1025, "1.000K"},
        {1536, "1.500K"},
        {1048575, "1023.999K"},
        {1048576, "1.000M"},
        {1073741823, "1023.999M"},
        {5 * (std::uint64_t(1) << 40) + (std::uint64_t(1) << 39), "5.500T"},
        {std::uint64_t(1) << 50, "1.000P"},
        {~std::uint64_t(0), "15.999E"},
    };
    // Below 1024 the plain number is shown. From 1024 the unit steps through K, M, T, P and E with
    // three decimals, cut rather than rounded: 1025/1024 is 1.00097, giving "1.000K", and 1048575
    // gives "1023.999K", not "1024.000K". The largest uint64, one byte short of 16E, gives
    // "15.999E".
    for (const Case& c : cases) EXPECT_EQ(FormatFileSize(c.v), QString::fromLatin1(c.text)) << c.v;
}

TEST(FileData, SortedOrdersAgreeWithTheirComparatorsOnAMixedFolder)
{
    // Names that tie after folding, share long prefixes, differ only past the
    // stem, carry non-ASCII letters; folders, "..", equal sizes and times.
    const char* names[] = {"a.txt", "A.TXT", "b.txt", "file10.dat", "file1.dat", "file1.Dat", "file.tar.gz",
                           "Ärger.txt", "ärger.TXT", "Σ.h", "σ.h", "noext", "NOEXT2", ".hidden", "z", "日本.txt",
                           "ｆｕｌｌ.txt", "FULL.txt", "dir.d", "x.", "sub"};
    std::vector<FileData> entries;
    entries.push_back(Entry(QStringLiteral(".."), true));
    int i = 0;
    for (const char* n : names) {
        ++i;
        // With i counting from 1, every fifth name becomes a folder. Sizes i % 4 and times i % 3
        // make many entries tie on size and date.
        entries.push_back(Entry(QString::fromUtf8(n), i % 5 == 0, static_cast<std::uint64_t>(i % 4), FILETIME64(i % 3)));
    }
    for (int type = fstNameSmall; type <= fstDateBig; ++type) {
        SCOPED_TRACE(type);
        std::vector<FileData*> order;
        for (FileData& e : entries) order.push_back(&e);
        // The input is reversed before sorting, so a sort that left its input unchanged could not
        // pass.
        std::reverse(order.begin(), order.end());
        SortDisplayOrder(order, type);
        const FileCompare cmp = ComparatorFor(type);
        EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), cmp));
        // The parent entry was pushed first and reversed to the end, yet it must come out first in
        // every sort type.
        EXPECT_EQ(order.front()->GetName(), QStringLiteral(".."));
        EXPECT_EQ(order.size(), entries.size());
    }
}
