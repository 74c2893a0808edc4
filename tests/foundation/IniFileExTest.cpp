/*
 * Tests TMemIniFileEx, an in-memory INI store read from a path and saved only by UpdateFile, and
 * TIniFileEx, whose writes reach the file at once. The cases cover case-insensitive names that
 * keep their first spelling, key and section order, the parsing of comments and stray lines, where
 * comments stand after a save, exact round trips of values with edge blanks and quotes, and the
 * typed readers and writers. They also cover the Def writers, which delete a key equal to its
 * default, and how saving treats encoding, line ends, links and file modes. Paths and file helpers
 * come from the SettingsFileTest fixture.
 */
#include "foundation/IniFileEx.h"
#include "foundation/ValueText.h"
#include "platform/Exception.h"

#include "SettingsTestUtil.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cmath>
#include <limits>

using platform::TextEncoding;

namespace {

// NaN never compares equal, so the Def writers write a NaN value even when the default is also
// NaN.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

class IniFileExTest : public SettingsFileTest {};

TEST_F(IniFileExTest, MissingFileIsAnEmptyStoreAndNotCreated)
{
    // A missing path gives an empty store whose reads return the default; nothing is created until
    // UpdateFile.
    TMemIniFileEx ini(Path());
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());
    EXPECT_EQ(ini.ReadString("A", "b", "def"), "def");
    EXPECT_FALSE(Exists(Path()));
}

TEST_F(IniFileExTest, NamesIgnoreCaseAndKeepTheirFirstSpelling)
{
    WriteFile(Path(), "[Log]\nFontName=Mono\n");
    TMemIniFileEx ini(Path());
    EXPECT_EQ(ini.ReadString("LOG", "fontname", ""), "Mono");
    // Writing with other spellings updates the existing key in place, and GetText shows the first
    // spellings "Log" and "FontName" are kept.
    ini.WriteString("log", "FONTNAME", "Sans");
    EXPECT_TRUE(ini.ValueExists("Log", "FontName"));
    EXPECT_TRUE(ini.SectionExists("lOg"));
    EXPECT_EQ(ini.GetText(), "[Log]\nFontName=Sans\n");
}

TEST_F(IniFileExTest, NewKeysAppendToTheirSectionAndNewSectionsToTheFile)
{
    WriteFile(Path(), "[A]\nz=1\na=2\n[B]\nk=3\n");
    TMemIniFileEx ini(Path());
    // A new key goes to the end of its section, a rewritten key keeps its place, and a new section
    // follows the existing ones.
    ini.WriteString("A", "m", "4");
    ini.WriteString("A", "z", "9"); // in place
    ini.WriteString("C", "x", "5");
    QStringList keys;
    ini.ReadSection("A", keys);
    EXPECT_EQ(keys, QStringList({"z", "a", "m"}));
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"A", "B", "C"}));
    QStringList values;
    ini.ReadSectionValues("A", values);
    EXPECT_EQ(values, QStringList({"z=9", "a=2", "m=4"}));
}

TEST_F(IniFileExTest, ParsingSkipsCommentsBlankAndStrayLinesAndMergesRepeats)
{
    // Lines before any section, comments, blank lines, a line without "=" and a line with an empty
    // name are all dropped. Blanks around names and values are trimmed. For a repeated key the
    // first value wins, and "[s]" merges into "S".
    WriteFile(Path(), "stray=1\r\n; comment\r\n\r\n[S]\r\n  key = value with blanks  \r\nnoequals\r\n"
                      "=nokey\r\nkey=second\r\n[s]\r\nother=2\r\n");
    TMemIniFileEx ini(Path());
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"S"}));
    QStringList values;
    ini.ReadSectionValues("S", values);
    EXPECT_EQ(values, QStringList({"key=value with blanks", "other=2"}));
}

// A damaged line that opens like a section but ends in a quoted value is
// no key: kept, its value written back unquoted would close it as a section
// and the keys after it would be read in that one.
TEST_F(IniFileExTest, ADamagedSectionLineNeverTakesTheKeysAfterIt)
{
    WriteFile(Path(), "[S]\nkey=1\n[odd=\"\"a]\"\nafter=2\n");
    TMemIniFileEx ini(Path());
    // Saved unchanged and read by a fresh store, so the check covers what UpdateFile writes for
    // the damaged line.
    ini.UpdateFile();
    TMemIniFileEx back(Path());
    QStringList sections;
    back.ReadSections(sections);
    EXPECT_EQ(sections, QStringList({"S"}));
    QStringList values;
    back.ReadSectionValues("S", values);
    EXPECT_EQ(values, QStringList({"key=1", "after=2"}));
}

// Comment lines are the user's: saved again, each stands where it stood
// among the keys that remain, whatever was written, added or deleted.
TEST_F(IniFileExTest, CommentLinesStayInTheirPlaces)
{
    WriteFile(Path(), "; head\n[A]\n; before a\na=1\n; before b\nb=2\n; before c\nc=3\n; after c\n"
                      "[B]\n; only a comment\n[C]\nx=1\n");
    TMemIniFileEx ini(Path());
    ini.DeleteKey("A", "b");
    ini.WriteString("A", "a", "9");
    ini.WriteString("A", "d", "4");
    ini.EraseSection("C");
    ini.UpdateFile();
    QFile f(Path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The deleted key's line goes but the comment above it stays, and the rewritten "a" keeps its
    // place. New "d" comes after the section's trailing comment. A blank line separates sections,
    // erased C vanishes with its keys, and B, holding only a comment, stays.
    EXPECT_EQ(f.readAll().toStdString(), "; head\n[A]\n; before a\na=9\n; before b\n; before c\nc=3\n; after c\nd=4\n\n"
                                         "[B]\n; only a comment\n");
}

// Saved and read again by a fresh store (a restart), every value is the text
// written: a bulk-rename rule " " -> "_" must not come back with an empty
// search text, nor " - " as "-".
TEST_F(IniFileExTest, ValuesReadBackExactlyWhateverTheyBeginOrEndWith)
{
    const QString values[] = {
        QStringLiteral(" "),         QStringLiteral(" - "),          QStringLiteral("  lead"),
        QStringLiteral("trail\t"),   QStringLiteral("\u3000wide"),   QStringLiteral("\""),
        QStringLiteral("\"\""),       QStringLiteral("\" x \""),      QStringLiteral("\"quoted\""),
        QStringLiteral("\"\"x\"\""),  QStringLiteral("\"prog\" \"%s\""), QStringLiteral("a \"b\" c"),
        QStringLiteral(""),          QStringLiteral("plain"),
    };
    {
        TMemIniFileEx ini(Path());
        // Indexes serve as key names, so a failure message names the value that broke.
        for (size_t i = 0; i < std::size(values); ++i)
            ini.WriteString("ChgFName", QString::number(i), values[i]);
        ini.UpdateFile();
    }
    TMemIniFileEx back(Path());
    for (size_t i = 0; i < std::size(values); ++i)
        EXPECT_EQ(back.ReadString("ChgFName", QString::number(i), "<missing>"), values[i]) << i;
}

// Lines written by hand or by an earlier version read as they always did;
// only a quoted text with a blank or a quote at an edge inside loses its quotes.
TEST_F(IniFileExTest, HandWrittenValuesReadAsWritten)
{
    struct Case {
        const char* line;
        QString value;
    };
    // The first two cases show blanks outside the text are trimmed on read, while quotes around
    // text without inner edge blanks are kept.
    const Case cases[] = {
        {"k =  value with blanks  ", QStringLiteral("value with blanks")},
        {"k = \"a\" ", QStringLiteral("\"a\"")},
        {"k=\"prog\" \"%s\"", QStringLiteral("\"prog\" \"%s\"")},
        {"k=\"\"", QStringLiteral("\"\"")},
        {"k=\"", QStringLiteral("\"")},
        {"k=\" - \"", QStringLiteral(" - ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteFile(Path(), QStringLiteral("[S]\n") + QString::fromUtf8(c.line) + u'\n');
        TMemIniFileEx ini(Path());
        EXPECT_EQ(ini.ReadString("S", "k", "<missing>"), c.value);
        // Saving it again gives a line that reads the same.
        ini.UpdateFile();
        // Read back by a fresh store, this shows the writer adds quotes only where the value would
        // otherwise read differently.
        EXPECT_EQ(TMemIniFileEx(Path()).ReadString("S", "k", "<missing>"), c.value);
    }
    // A value that reads back as it stands is written so, as before.
    TMemIniFileEx ini(Path());
    ini.WriteString("S", "k", QStringLiteral("\"prog\" \"%s\""));
    EXPECT_EQ(ini.GetText(), QStringLiteral("[S]\nk=\"prog\" \"%s\"\n"));
}

TEST_F(IniFileExTest, LineBreaksInValuesCannotInjectKeys)
{
    TMemIniFileEx ini(Path());
    // Each line break is written as a blank, so the text after it cannot start a section or key
    // line; the value reads back with each "\n" turned into " ".
    ini.WriteString("History", "0", "/tmp/a\n[App]\nSaveConfig2=0");
    ini.UpdateFile();
    TMemIniFileEx back(Path());
    EXPECT_FALSE(back.SectionExists("App"));
    EXPECT_EQ(back.ReadString("History", "0", ""), "/tmp/a [App] SaveConfig2=0");
}

TEST_F(IniFileExTest, SubSectionsAreListedOnce)
{
    // With a parent, ReadSections lists each first path component below "a" once, matched ignoring
    // case ("A\c\d" gives "c"). "ab" is not below "a", and "a\b\e" adds nothing beyond "b".
    WriteFile(Path(), "[a]\nk=1\n[a\\b]\nk=1\n[A\\c\\d]\nk=1\n[ab]\nk=1\n[a\\b\\e]\nk=1\n");
    TMemIniFileEx ini(Path());
    QStringList subs;
    ini.ReadSections("a", subs);
    EXPECT_EQ(subs, QStringList({"b", "c"}));
}

struct IntCase {
    const char* text;
    int expected; // with default -7
};

TEST_F(IniFileExTest, IntegerAndBoolTextsReadByTheValueRule)
{
    // Hex may start with 0x, 0X or $. Decimal beyond the int range falls to the default, while hex
    // up to 32 bits wraps ($FFFFFFFF reads as -1). Trailing text, a prefix without digits,
    // fractions, words and empty text all give the default -7.
    const IntCase cases[] = {
        {"31", 31},          {"-31", -31},      {"0x1F", 31},        {"0X1f", 31},       {"$1F", 31},
        {"$FFFFFFFF", -1},   {"0x80000005", int(0x80000005u)},       {"2147483647", 2147483647},
        {"2147483648", -7},  {"-2147483648", std::numeric_limits<int>::min()},
        {"0x100000000", -7}, {"abc", -7},       {"", -7},            {"12abc", -7},      {"0x", -7},
        {"$", -7},           {"1.5", -7},       {"yes", -7},
    };
    QString text = "[S]\n";
    // All cases share one file as keys k0, k1 and so on.
    for (size_t i = 0; i < std::size(cases); ++i) text += QString("k%1=%2\n").arg(i).arg(cases[i].text);
    WriteFile(Path(), text);
    TMemIniFileEx ini(Path());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].text);
        EXPECT_EQ(ini.ReadInteger("S", QString("k%1").arg(i), -7), cases[i].expected);
    }
}

TEST_F(IniFileExTest, BoolIsReadAsAnInteger)
{
    WriteFile(Path(), "[S]\ntwo=2\nzero=0\nyes=yes\nhex=0x10\ntrue=true\n");
    TMemIniFileEx ini(Path());
    // Any nonzero integer is true and zero is false. Text that is no integer ("yes", "true")
    // returns the default, which is why "yes" follows it both ways.
    EXPECT_TRUE(ini.ReadBool("S", "two", false));
    EXPECT_FALSE(ini.ReadBool("S", "zero", true));
    EXPECT_TRUE(ini.ReadBool("S", "yes", true));
    EXPECT_FALSE(ini.ReadBool("S", "yes", false));
    EXPECT_TRUE(ini.ReadBool("S", "hex", false));
    EXPECT_FALSE(ini.ReadBool("S", "true", false)); // only numbers count
    // WriteBool stores the integers 1 and 0, so ReadBool and ReadInteger read it back alike.
    ini.WriteBool("S", "w", true);
    ini.WriteBool("S", "f", false);
    EXPECT_EQ(ini.ReadString("S", "w", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "f", ""), "0");
}

TEST_F(IniFileExTest, FloatsDatesAndTimesReadBackWhatWasWritten)
{
    TMemIniFileEx ini(Path());
    // A date-time counts days, and its fraction is the time of day; 1.0 / 86400 is one second.
    const TDateTime when = 45000.5 + 1.0 / 86400; // 2023-03-15 12:00:01
    ini.WriteFloat("S", "f", 0.1);
    ini.WriteFloat("S", "big", -1.25e300);
    ini.WriteFloat("S", "nan", kNaN);
    ini.WriteDateTime("S", "dt", when);
    ini.WriteDate("S", "d", when);
    ini.WriteTime("S", "t", when);
    // A negative value is written and read back exactly.
    ini.WriteDateTime("S", "old", -1.25); // 1899-12-29 06:00
    ini.WriteString("S", "bad", "soon");
    ini.UpdateFile();
    TMemIniFileEx back(Path());
    EXPECT_EQ(back.ReadFloat("S", "f", 0), 0.1);
    EXPECT_EQ(back.ReadFloat("S", "big", 0), -1.25e300);
    EXPECT_TRUE(std::isnan(back.ReadFloat("S", "nan", 0)));
    EXPECT_DOUBLE_EQ(back.ReadDateTime("S", "dt", 0), when);
    EXPECT_EQ(back.ReadString("S", "dt", ""), "2023/03/15 12:00:01");
    // ReadDate gives whole days and ReadTime only the fraction, so 0.5 + 1.0 / 86400 is noon plus
    // one second.
    EXPECT_EQ(back.ReadDate("S", "d", 0), 45000.0);
    EXPECT_DOUBLE_EQ(back.ReadTime("S", "t", 0), 0.5 + 1.0 / 86400);
    EXPECT_DOUBLE_EQ(back.ReadDateTime("S", "old", 0), -1.25);
    // Text that is neither a number nor a date returns the given default.
    EXPECT_EQ(back.ReadFloat("S", "bad", 2.5), 2.5);
    EXPECT_EQ(back.ReadDateTime("S", "bad", 3.0), 3.0);
    EXPECT_EQ(back.ReadDateTime("S", "d", 0), 45000.0); // a date alone is a date-time
}

TEST_F(IniFileExTest, WriteOrDeleteRemovesAKeyEqualToItsDefault)
{
    WriteFile(Path(), "[S]\ns=x\ni=5\nb=1\nf=2.5\n");
    TMemIniFileEx ini(Path());
    // Each value equals its default, so the existing key is removed instead of rewritten; the
    // section is left with no keys, and Modified reports the change.
    ini.WriteStringDef("S", "s", "def", "def");
    ini.WriteIntegerDef("S", "i", 3, 3);
    ini.WriteBoolDef("S", "b", false, false);
    ini.WriteFloatDef("S", "f", 1.5, 1.5);
    QStringList keys;
    ini.ReadSection("S", keys);
    EXPECT_TRUE(keys.isEmpty());
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.ReadInteger("S", "i", 3), 3);
}

TEST_F(IniFileExTest, WriteOrDeleteOfAMissingDefaultKeyLeavesTheStoreUnmodified)
{
    WriteFile(Path(), "[S]\nother=1\n");
    TMemIniFileEx ini(Path());
    // No key exists to remove, even where the section is missing, so Modified stays false and the
    // text is unchanged.
    ini.WriteStringDef("S", "s", "", "");
    ini.WriteIntegerDef("Missing", "i", 0, 0);
    ini.WriteDateTimeDef("S", "d", 1.0, 1.0);
    EXPECT_FALSE(ini.Modified());
    EXPECT_EQ(ini.GetText(), "[S]\nother=1\n");
}

TEST_F(IniFileExTest, WriteOrDeleteWritesWhatDiffers)
{
    TMemIniFileEx ini(Path());
    // Strings compare exactly: "ABC" against "abc", and "0x00000000" against "clBlack", are both
    // written.
    ini.WriteStringDef("S", "case", "ABC", "abc");
    ini.WriteStringDef("S", "colour", "0x00000000", "clBlack");
    ini.WriteIntegerDef("S", "i", -4, 4);
    ini.WriteBoolDef("S", "b", true, false);
    // NaN never matches its default, so "nan" is written; a number against a NaN default is
    // written too.
    ini.WriteFloatDef("S", "nan", kNaN, kNaN);
    ini.WriteFloatDef("S", "nandef", 1.0, kNaN);
    ini.WriteDateDef("S", "d", 2.0, 1.0);
    // 0.25 of a day is written as "06:00:00".
    ini.WriteTimeDef("S", "t", 0.25, 0.5);
    ini.WriteDateTimeDef("S", "dt", 2.25, 2.0);
    EXPECT_TRUE(ini.Modified());
    EXPECT_EQ(ini.GetText(), "[S]\ncase=ABC\ncolour=0x00000000\ni=-4\nb=1\nnan=nan\nnandef=1\n"
                             "d=1900/01/01\nt=06:00:00\ndt=1900/01/01 06:00:00\n");
}

TEST_F(IniFileExTest, DirectFileWriteOrDeleteReachesTheFileAtOnce)
{
    // Each Def call writes the file before returning, as ReadText shows; setting i back to its
    // default removes that line.
    TIniFileEx ini(Path());
    ini.WriteIntegerDef("S", "i", 7, 0);
    EXPECT_EQ(ReadText(Path()), "[S]\ni=7\n");
    ini.WriteStringDef("S", "s", "ABC", "abc");
    ini.WriteIntegerDef("S", "i", 0, 0);
    EXPECT_EQ(ReadText(Path()), "[S]\ns=ABC\n");
    // Section and key names are matched ignoring case, so section "s" with key "S" finds the "S"
    // section's key "s".
    EXPECT_EQ(ini.ReadString("s", "S", ""), "ABC");
    ini.WriteFloatDef("S", "f", kNaN, kNaN);
    EXPECT_TRUE(std::isnan(TIniFileEx(Path()).ReadFloat("S", "f", 0)));
    // Erasing the only section leaves the file text empty.
    ini.EraseSection("S");
    EXPECT_EQ(ReadText(Path()), "");
}

TEST_F(IniFileExTest, ReloadDropsUnsavedChangesAndFollowsTheFile)
{
    WriteFile(Path(), "[S]\nk=disk\n");
    TMemIniFileEx ini(Path());
    ini.WriteString("S", "k", "memory");
    ini.WriteString("T", "new", "1");
    // Reload rereads the file, dropping unsaved writes and clearing Modified; once the file is
    // removed, reloading gives an empty store.
    ini.Reload();
    EXPECT_EQ(ini.ReadString("S", "k", ""), "disk");
    EXPECT_FALSE(ini.SectionExists("T"));
    EXPECT_FALSE(ini.Modified());

    QFile::remove(Path());
    ini.Reload();
    QStringList sections;
    ini.ReadSections(sections);
    EXPECT_TRUE(sections.isEmpty());
}

TEST_F(IniFileExTest, DestroyingAStoreNeverWritesTheFile)
{
    const QByteArray original = "[S]\nk=1\n";
    WriteRaw(Path(), original);
    {
        TMemIniFileEx ini(Path());
        ini.WriteString("S", "k", "2");
        ini.EraseSection("S");
    }
    // The store was changed and then destroyed without UpdateFile, and the file's bytes are as
    // they were.
    EXPECT_EQ(ReadRaw(Path()), original);
    { TMemIniFileEx ini(Path("new.ini")); ini.WriteString("S", "k", "2"); }
    EXPECT_FALSE(Exists(Path("new.ini")));
}

TEST_F(IniFileExTest, UpdateFileWritesEvenWhenUnchangedWithOwnerOnlyMode)
{
    TMemIniFileEx ini(Path());
    // Saving a store with no changes still creates the file, empty, with owner-only read and
    // write.
    ini.UpdateFile();
    ASSERT_TRUE(Exists(Path()));
    EXPECT_EQ(ReadRaw(Path()), QByteArray());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(IniFileExTest, UpdateFileToAnUnwritablePlaceThrows)
{
    TMemIniFileEx ini(Path("no/such/folder.ini"));
    ini.WriteString("S", "k", "1");
    // The folder does not exist, so the save throws OsError.
    EXPECT_THROW(ini.UpdateFile(), OsError);
}

struct EncodingCase {
    const char* name;
    QByteArray bytes; // of "[S]\nk=値\n"
    TextEncoding encoding;
};

TEST_F(IniFileExTest, SavingKeepsTheEncodingFoundOnReading)
{
    const QString body = QString::fromUtf8("[S]\nk=値\n");
    // UTF-8 without a byte order mark is reported as Ansi. Files with a mark keep their encoding,
    // and a save re-encodes the whole text in it, as EncodeText's output shows.
    const EncodingCase cases[] = {
        {"utf8 no bom", body.toUtf8(), TextEncoding::Ansi},
        {"utf8 bom", platform::EncodeText(body, TextEncoding::Utf8), TextEncoding::Utf8},
        {"utf16le bom", platform::EncodeText(body, TextEncoding::Utf16LE), TextEncoding::Utf16LE},
        {"utf16be bom", platform::EncodeText(body, TextEncoding::Utf16BE), TextEncoding::Utf16BE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw(Path(), c.bytes);
        TMemIniFileEx ini(Path());
        EXPECT_EQ(ini.Encoding(), c.encoding);
        EXPECT_EQ(ini.ReadString("S", "k", ""), QString::fromUtf8("値"));
        ini.WriteString("S", "k2", QString::fromUtf8("ｶﾅ"));
        ini.UpdateFile();
        const QString expected = QString::fromUtf8("[S]\nk=値\nk2=ｶﾅ\n");
        EXPECT_EQ(ReadRaw(Path()), platform::EncodeText(expected, c.encoding));
    }
}

TEST_F(IniFileExTest, ShiftJisFileIsReadAndANewFileIsWrittenAsUtf8)
{
    // "[S]\nk=表\n" in CP932.
    WriteRaw(Path(), QByteArray("[S]\nk=\x95\x5C\n"));
    TMemIniFileEx ini(Path());
    EXPECT_EQ(ini.ReadString("S", "k", ""), QString::fromUtf8("表"));

    TMemIniFileEx fresh(Path("fresh.ini"));
    // A new file is Ansi, and saving writes plain UTF-8 bytes of the text with no mark.
    EXPECT_EQ(fresh.Encoding(), TextEncoding::Ansi);
    fresh.WriteString("S", "k", QString::fromUtf8("表"));
    fresh.UpdateFile();
    EXPECT_EQ(ReadRaw(Path("fresh.ini")), QByteArray("[S]\nk=\xE8\xA1\xA8\n"));
}

TEST_F(IniFileExTest, SavingKeepsLineEndsAndBytesThatNoEncodingReads)
{
    struct Case {
        const char* name;
        QByteArray before, after; // j=1 changed to j=2
    };
    // Only the changed line differs after a save: CRLF endings, CP932 text and bytes that neither
    // encoding decodes come back as they were.
    const Case cases[] = {
        {"crlf utf-8", "[S]\r\nk=\xE5\x80\xA4\r\nj=1\r\n", "[S]\r\nk=\xE5\x80\xA4\r\nj=2\r\n"},
        {"lf cp932", "[S]\nk=\x95\x5C\nj=1\n", "[S]\nk=\x95\x5C\nj=2\n"},
        {"crlf cp932 with bytes of neither", "[S]\r\nk=\x95\x5C\xFF\x81\x20z\x80\r\nj=1\r\n",
         "[S]\r\nk=\x95\x5C\xFF\x81\x20z\x80\r\nj=2\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRaw(Path(), c.before);
        TMemIniFileEx ini(Path());
        ini.WriteString("S", "j", "2");
        ini.UpdateFile();
        EXPECT_EQ(ReadRaw(Path()), c.after);
    }
}

TEST_F(IniFileExTest, SettingsFileThatIsALinkIsWrittenThroughIt)
{
    // A dotfiles folder elsewhere holds the real file; the link stays.
    const QString real = Path("dotfiles-real.ini");
    WriteRaw(real, "[S]\nk=1\n");
    // The relative target resolves against the link's own folder; after the save lstat still shows
    // a link, and the new text is in the real file.
    ASSERT_EQ(::symlink("dotfiles-real.ini", Path("linked.ini").toUtf8().constData()), 0);
    TMemIniFileEx ini(Path("linked.ini"));
    ini.WriteString("S", "k", "2");
    ini.UpdateFile();
    struct stat st {};
    ASSERT_EQ(::lstat(Path("linked.ini").toUtf8().constData(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadRaw(real), QByteArray("[S]\nk=2\n"));
}

TEST_F(IniFileExTest, ReadOnlySettingsFileIsRefusedAndLeftAsItWas)
{
    WriteRaw(Path(), "[S]\nk=1\n");
    // The file is made read-only, so the save must fail with EACCES and leave both its bytes and
    // its mode 0444.
    ASSERT_EQ(::chmod(Path().toUtf8().constData(), 0444), 0);
    TMemIniFileEx ini(Path());
    ini.WriteString("S", "k", "2");
    try {
        ini.UpdateFile();
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const OsError& e) {
        EXPECT_EQ(e.Errno(), EACCES);
    }
    struct stat st {};
    ASSERT_EQ(::stat(Path().toUtf8().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_EQ(ReadRaw(Path()), QByteArray("[S]\nk=1\n"));
}

} // namespace
