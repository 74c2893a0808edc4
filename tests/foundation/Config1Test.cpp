/*
 * Tests TConfig1, the settings store read from an INI-style file, through tables that pair each
 * getter with its section, key and default. The tables check that a missing file gives every
 * default and that each getter reads only its own key, in any letter case. They also check that
 * damaged or mistyped values fall back to defaults with one log line naming the file, section, key
 * and text. Further tests cover colour text conversion both ways and to QColor, FTP site and user
 * command records with their counts and refusals, archiver priorities, reloads racing worker
 * reads, and replacing the process-wide store. Every test works on the fixture's Path, and the
 * process-wide store is cleared after each test.
 */
#include "foundation/Config1.h"
#include "foundation/widgets/ColorPaint.h"
#include "foundation/PasswordScramble.h"

#include "LogTestUtil.h"
#include "SettingsTestUtil.h"
#include "foundation/Config2.h"
#include "platform/NativeName.h"

#include <QColor>

#include <atomic>
#include <functional>
#include <iterator>
#include <set>
#include <thread>

namespace {

// Each row holds a getter as a pointer to a const member function, called as (c.*get)(), with the
// section and key it should read and the value it must give when that key is absent.
struct IntCase {
    int (TConfig1::*get)() const;
    const char* section;
    const char* key;
    int def;
};
struct BoolCase {
    bool (TConfig1::*get)() const;
    const char* section;
    const char* key;
    bool def;
};
struct StringCase {
    QString (TConfig1::*get)() const;
    const char* section;
    const char* key;
    // A UTF-16 literal, so Japanese defaults compare exactly after QString::fromUtf16.
    const char16_t* def;
};
struct ColorCase {
    TColor (TConfig1::*get)() const;
    const char* section;
    const char* key;
    TColor def;
};

// Every key of the settings file with the default its getter must give.
const IntCase kIntCases[] = {
    {&TConfig1::GetLogDebug, "Log", "Debug", 0},
    {&TConfig1::GetLogMax, "Log", "Max", 1024},
    {&TConfig1::GetLogBuffMax, "Log", "BuffMax", 512},
    {&TConfig1::GetLogFontSize, "Log", "FontSize", 9},
    {&TConfig1::GetGlassAlphaBlendVal, "App", "GlassAlphaBlendVal", 150},
    {&TConfig1::GetGlassAlphaBlendHeader, "App", "GlassAlphaBlendHeader", 150},
    {&TConfig1::GetGlassAlphaBlendList, "App", "GlassAlphaBlendList", 150},
    {&TConfig1::GetGlassAlphaBlendLog, "App", "GlassAlphaBlendLog", 150},
    {&TConfig1::GetGlassAlphaBlendFunc, "App", "GlassAlphaBlendFunc", 150},
    {&TConfig1::GetGlassAlphaBlendFooter, "App", "GlassAlphaBlendFooter", 150},
    {&TConfig1::GetListCountLeft, "List", "CountLeft", 2},
    {&TConfig1::GetListCountRight, "List", "CountRight", 2},
    {&TConfig1::GetListHistoryMax, "List", "HistoryMax", 50},
    {&TConfig1::GetListFontSize, "List", "FontSize", 11},
    {&TConfig1::GetGraphicViewerDisplay, "GraphicViewer", "Display", 0},
    {&TConfig1::GetGraphicViewerSlideShowType, "GraphicViewer", "SlideShowType", 1},
    {&TConfig1::GetGraphicViewerGdiPlusIPMode, "GraphicViewer", "GdiPlusIPMode", 7},
    {&TConfig1::GetSoftUpdateHttpProxy, "SoftUpdate", "HttpProxy", 0},
    {&TConfig1::GetSoftUpdateHttpProxyPort, "SoftUpdate", "HttpProxyPort", 8080},
};

// The per-key flip test writes the opposite of def, so each default here must be the one the
// getter really gives; otherwise the flipped key would read as unchanged.
const BoolCase kBoolCases[] = {
    {&TConfig1::GetSaveConfig2, "App", "SaveConfig2", true},
    {&TConfig1::GetGlassMode, "App", "GlassMode", true},
    {&TConfig1::GetGlassBoost, "App", "GlassBoost", false},
    {&TConfig1::GetGlassBoostScrollBarHide, "App", "GlassBoostScrollBarHide", false},
    {&TConfig1::GetToolBar, "App", "ToolBar", true},
    {&TConfig1::GetToolBarFlat, "App", "ToolBarFlat", true},
    {&TConfig1::GetPathHistory, "App", "PathHistory", true},
    {&TConfig1::GetFuncButton, "App", "FuncButton", true},
    {&TConfig1::GetFuncButtonFlat, "App", "FuncButtonFlat", false},
    {&TConfig1::GetThreadSync, "Thread", "ThreadSync", false},
    {&TConfig1::GetSelectLastHistory, "FileOperation", "SelectLastHistory", false},
    {&TConfig1::GetForceMakeDir, "FileOperation", "ForceMakeDir", false},
    {&TConfig1::GetListDrawImage, "List", "DrawImage", true},
    {&TConfig1::GetListOverlap, "List", "Overlap", true},
    {&TConfig1::GetListIconOverlay, "List", "IconOverlay", true},
    {&TConfig1::GetListIconDraft, "List", "IconDraft", false},
    {&TConfig1::GetListSelNoAutoUpdate, "List", "SelNoAutoUpdate", true},
    {&TConfig1::GetListForceUNCPath, "List", "ForceUNCPath", false},
    {&TConfig1::GetListFieldFSize, "List", "FieldFSize", true},
    {&TConfig1::GetListFieldFDate, "List", "FieldFDate", true},
    {&TConfig1::GetListFieldMetaMachine, "List", "FieldMetaMachine", true},
    {&TConfig1::GetListFieldMetaChar, "List", "FieldMetaChar", true},
    {&TConfig1::GetListFieldFMode, "List", "FieldFMode", true},
    {&TConfig1::GetListFieldFOwnerName, "List", "FieldFOwnerName", true},
    {&TConfig1::GetListFieldFGroupName, "List", "FieldFGroupName", false},
    {&TConfig1::GetGraphicViewerAutoFormResize, "GraphicViewer", "AutoFormResize", true},
    {&TConfig1::GetGraphicViewerAutoImgResize, "GraphicViewer", "AutoImgResize", false},
    {&TConfig1::GetGraphicViewerGdiPlus, "GraphicViewer", "GdiPlus", false},
    {&TConfig1::GetGraphicViewerSPIEnabled, "GraphicViewer", "SPIEnabled", true},
    {&TConfig1::GetGraphicViewerSPIPathSusie, "GraphicViewer", "SPIPathSusie", true},
    {&TConfig1::GetGogoEnabled, "Gogo", "Enabled", true},
    {&TConfig1::GetSoftUpdateHttpProxyLocalDirect, "SoftUpdate", "HttpProxyLocalDirect", false},
};

// MetaPEFmtExt lists .ocx twice, and DefaultMetaPEExtensionsHoldOcxTwice pins the item count at
// 22.
const StringCase kStringCases[] = {
    {&TConfig1::GetLogFontName, "Log", "FontName", u"ＭＳ Ｐゴシック"},
    {&TConfig1::GetVersion, "App", "Version", u""},
    {&TConfig1::GetTempDir, "App", "TempDir", u""},
    {&TConfig1::GetEditorPath, "Editor", "Path", u""},
    {&TConfig1::GetEditorParam, "Editor", "Param", u"\"$(CUR_PATHFNAME2)\""},
    {&TConfig1::GetFileViewerPath, "FileViewer", "Path", u""},
    {&TConfig1::GetFileViewerParam, "FileViewer", "Param", u"\"$(CUR_PATHFNAME2)\""},
    {&TConfig1::GetListFontName, "List", "FontName", u"ＭＳ Ｐゴシック"},
    {&TConfig1::GetListMetaPEFmtExt, "List", "MetaPEFmtExt", u".exe;.dll;.com;.ocx;.msi;.sys;.tlb;.cpl;.acm;.ax;.drv;.iec;.ime;.ocx;.rll;.rs;.scr;.tmp;.tsp;.des;.tsr;.ftp"},
    {&TConfig1::GetGraphicViewerSPIPath, "GraphicViewer", "SPIPath", u"$(VESK)"},
    {&TConfig1::GetGogoPath, "Gogo", "Path", u""},
    {&TConfig1::GetFtpAnonymousPass, "FTP", "AnonymousPass", u"visitor@hub12"},
    {&TConfig1::GetSoftUpdateHttpUserAgent, "SoftUpdate", "HttpUserAgent", u"vesk2 updater"},
    {&TConfig1::GetSoftUpdateHttpProxyServer, "SoftUpdate", "HttpProxyServer", u""},
    {&TConfig1::GetSoftUpdateCaldixUrl, "SoftUpdate", "CaldixUrl", u"https://archiver-dll.example.org/lib/arc/caldix.exe"},
    {&TConfig1::GetSoftUpdateVeskUrl, "SoftUpdate", "VeskUrl", u"https://vesk2.example.org/vesk2/index.html"},
};

// Numeric defaults are 0x00BBGGRR values. ColoursPaintAsRgbOrSystemColours shows this: 0x00FF8000
// paints as red 0, green 128, blue 255.
const ColorCase kColorCases[] = {
    {&TConfig1::GetLogFontColor, "Log", "FontColor", clWindowText},
    {&TConfig1::GetLogColor, "Log", "Color", clWindow},
    {&TConfig1::GetLogGlassFontColor, "Log", "GlassFontColor", clWhite},
    {&TConfig1::GetGlassColor, "App", "GlassColor", clBlack},
    {&TConfig1::GetGlassColorHeader, "App", "GlassColorHeader", TColor(0x00000040)},
    {&TConfig1::GetGlassColorList, "App", "GlassColorList", clBlack},
    {&TConfig1::GetGlassColorLog, "App", "GlassColorLog", TColor(0x00404000)},
    {&TConfig1::GetGlassColorFunc, "App", "GlassColorFunc", TColor(0x00004000)},
    {&TConfig1::GetGlassColorFooter, "App", "GlassColorFooter", TColor(0x00000000)},
    {&TConfig1::GetListColorSelectedTab, "List", "ColorSelectedTab", clBtnFace},
    {&TConfig1::GetListColorUnselectedTab, "List", "ColorUnselectedTab", clWindow},
    {&TConfig1::GetListColorLine, "List", "ColorLine", clRed},
    {&TConfig1::GetListColorBack, "List", "ColorBack", clWhite},
    {&TConfig1::GetListColorFont, "List", "ColorFont", clBlack},
    {&TConfig1::GetListColorSystemFont, "List", "ColorSystemFont", clPurple},
    {&TConfig1::GetListColorHiddenFont, "List", "ColorHiddenFont", clBlue},
    {&TConfig1::GetListColorReadOnlyFont, "List", "ColorReadOnlyFont", clGreen},
    {&TConfig1::GetListColorSelectedBack, "List", "ColorSelectedBack", clBlue},
    {&TConfig1::GetListColorSelectedFont, "List", "ColorSelectedFont", clWhite},
    {&TConfig1::GetListColorVirtualLine, "List", "ColorVirtualLine", clWhite},
    {&TConfig1::GetListColorVirtualBack, "List", "ColorVirtualBack", clSkyBlue},
    {&TConfig1::GetListColorRemoteLine, "List", "ColorRemoteLine", clWhite},
    {&TConfig1::GetListColorRemoteBack, "List", "ColorRemoteBack", clMoneyGreen},
    {&TConfig1::GetListGlassColorLine, "List", "GlassColorLine", clRed},
    {&TConfig1::GetListGlassColorFont, "List", "GlassColorFont", clWhite},
    {&TConfig1::GetListGlassColorSystemFont, "List", "GlassColorSystemFont", clMaroon},
    {&TConfig1::GetListGlassColorHiddenFont, "List", "GlassColorHiddenFont", clSkyBlue},
    {&TConfig1::GetListGlassColorReadOnlyFont, "List", "GlassColorReadOnlyFont", clLime},
    {&TConfig1::GetListGlassColorSelectedBack, "List", "GlassColorSelectedBack", clBlue},
    {&TConfig1::GetListGlassColorSelectedFont, "List", "GlassColorSelectedFont", clWhite},
    {&TConfig1::GetListGlassColorVirtualLine, "List", "GlassColorVirtualLine", clSkyBlue},
    {&TConfig1::GetListGlassColorRemoteLine, "List", "GlassColorRemoteLine", clMoneyGreen},
    {&TConfig1::GetGraphicViewerColorBack, "GraphicViewer", "ColorBack", clBlack},
};

// Tests install a process-wide store with SetConfig1, so TearDown clears it and no test sees
// another's store.
class Config1Test : public SettingsFileTest {
protected:
    void TearDown() override { SetConfig1(nullptr); }
};

TEST_F(Config1Test, EveryGetterGivesItsDefaultWithoutAFile)
{
    // No file has been written at Path yet, so every read falls back to its default.
    TConfig1 c(Path());
    for (const auto& k : kIntCases) EXPECT_EQ((c.*k.get)(), k.def) << k.section << "/" << k.key;
    for (const auto& k : kBoolCases) EXPECT_EQ((c.*k.get)(), k.def) << k.section << "/" << k.key;
    for (const auto& k : kStringCases)
        EXPECT_EQ((c.*k.get)(), QString::fromUtf16(k.def)) << k.section << "/" << k.key;
    for (const auto& k : kColorCases) EXPECT_EQ((c.*k.get)(), k.def) << k.section << "/" << k.key;
    EXPECT_EQ(c.GetFtpCount(), 0);
    EXPECT_EQ(c.GetUserCount(), 0);
    // The list font default is checked again against explicit UTF-8 bytes, independent of how the
    // table's u-literal was encoded in the source.
    EXPECT_EQ(c.GetListFontName(), QString::fromUtf8("\xEF\xBC\xAD\xEF\xBC\xB3 \xEF\xBC\xB0\xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83\xE3\x82\xAF"));
}

// One file holding a distinct value for every key: each getter must read its
// own key (and not a neighbour's), with the key names in any letter case.
TEST_F(Config1Test, EveryGetterReadsItsOwnKey)
{
    // Sections are upper-cased and keys lower-cased, so a getter that matched case exactly would
    // read nothing.
    QMap<QString, QStringList> sections;
    auto put = [&](const char* sec, const char* key, const QString& value) {
        sections[QString(sec).toUpper()] << QString(key).toLower() + "=" + value;
    };
    // n runs across all three tables, so every value in the file is distinct. The 19 ints get 5000
    // to 5018, the 16 strings text19 to text34, and the colours start from 0x10000 + 35.
    int n = 0;
    for (const auto& k : kIntCases) put(k.section, k.key, QString::number(5000 + n++));
    for (const auto& k : kStringCases) put(k.section, k.key, QString("text%1").arg(n++));
    // arg with base 16 writes 0x10000 + 35 as $10023, the $ hex form StringToColor accepts, as the
    // "$FF" case shows.
    for (const auto& k : kColorCases) put(k.section, k.key, QString("$%1").arg(0x10000 + n++, 0, 16));
    QString text;
    // QMap keeps one entry per upper-cased section, so each section header is written once with
    // all its keys beneath it.
    for (auto it = sections.begin(); it != sections.end(); ++it)
        text += "[" + it.key() + "]\n" + it.value().join("\n") + "\n";
    WriteFile(Path(), text);

    TConfig1 c(Path());
    // n is restarted so the expected values follow the same sequence the file was written with.
    n = 0;
    for (const auto& k : kIntCases) EXPECT_EQ((c.*k.get)(), 5000 + n++) << k.section << "/" << k.key;
    for (const auto& k : kStringCases)
        EXPECT_EQ((c.*k.get)(), QString("text%1").arg(n++)) << k.section << "/" << k.key;
    for (const auto& k : kColorCases) EXPECT_EQ((c.*k.get)(), 0x10000 + n++) << k.section << "/" << k.key;
}

TEST_F(Config1Test, EveryBoolGetterReadsOnlyItsOwnKey)
{
    // Each pass writes a file holding one bool key set opposite to its default, then checks that
    // only that getter changes. This catches two getters that share a key.
    for (const auto& flipped : kBoolCases) {
        SCOPED_TRACE(std::string(flipped.section) + "/" + flipped.key);
        WriteFile(Path(), QString("[%1]\n%2=%3\n").arg(flipped.section, flipped.key).arg(flipped.def ? 0 : 1));
        TConfig1 c(Path());
        for (const auto& k : kBoolCases) EXPECT_EQ((c.*k.get)(), &k == &flipped ? !k.def : k.def) << k.key;
    }
}

TEST_F(Config1Test, UnparsableNumbersGiveTheDefault)
{
    // CountLeft=0 is kept as read, two falls back to 2, and 0x20 parses as hex to 32. yes and 2
    // both read as true, which is also their default.
    WriteFile(Path(), "[List]\nCountLeft=0\nCountRight=two\nHistoryMax=0x20\nDrawImage=yes\nOverlap=2\n");
    TConfig1 c(Path());
    EXPECT_EQ(c.GetListCountLeft(), 0); // the main window clamps, not the store
    EXPECT_EQ(c.GetListCountRight(), 2);
    EXPECT_EQ(c.GetListHistoryMax(), 32);
    EXPECT_TRUE(c.GetListDrawImage());
    EXPECT_TRUE(c.GetListOverlap());
}

struct ColorTextCase {
    const char* text;
    TColor color;
};

TEST_F(Config1Test, ColourTextsAreNamesOrIntegers)
{
    // Names match in any letter case, and numbers may be decimal, 0x hex or $ hex. clWindow
    // carries the 0xFF000000 flag, and clNone is 0x1FFFFFFF.
    const ColorTextCase cases[] = {
        {"clblack", clBlack},     {"0", clBlack},           {"0x00FF0000", clBlue},  {"$FF", clRed},
        {"CLBTNFACE", clBtnFace}, {"clWindow", TColor(0xFF000005u)}, {"16777215", clWhite},
        {"0x00404000", 0x404000}, {"clNone", 0x1FFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
    // An unknown name, an empty text, a name with trailing letters, and 0x with no digits all
    // throw EConvertError instead of giving a colour.
    for (const char* bad : {"xyz", "", "clBlackish", "0x"}) EXPECT_THROW(StringToColor(bad), EConvertError) << bad;
}

// A value that is not of its key's type (a hand edit, a damaged file) never
// ends the start nor a dialog: every typed read gives the key's default, and
// the log names the file, section, key and text once, however often the key
// is read. The settings file, its records, the state file and the store's
// own reads alike.
TEST_F(Config1Test, AValueNotOfItsTypeGivesTheDefaultAndIsNamedOnceInTheLog)
{
    struct Case {
        const char* section;
        const char* key;
        const char* text;
        const char* what;
        std::function<bool(const QString& file)> readsDefault;
    };
    // Each reads the key twice through one store: true when both gave the default.
    const auto config1 = [](auto read) {
        return [read](const QString& f) {
            const TConfig1 c(f);
            return read(c) && read(c);
        };
    };
    const auto store = [](auto read) {
        return [read](const QString& f) {
            const TMemIniFile c(f);
            return read(c) && read(c);
        };
    };
    // Each case writes one bad value, names the type wording the log line must carry, and says how
    // to check that the default came back.
    const Case cases[] = {
        {"List", "ColorLine", "xyz", "有効な色", config1([](const TConfig1& c) { return c.GetListColorLine() == clRed; })},
        {"Log", "FontColor", "#", "有効な色",
         config1([](const TConfig1& c) { return c.GetLogFontColor() == clWindowText; })},
        // A % in the text is shown as it stands.
        {"List", "CountLeft", "two%1", "有効な整数値", config1([](const TConfig1& c) { return c.GetListCountLeft() == 2; })},
        // A yes/no key names the values it takes.
        {"App", "GlassMode", "yes", "1(はい)か0(いいえ)", config1([](const TConfig1& c) { return c.GetGlassMode(); })},
        {"FTP", "0Passive", "on", "1(はい)か0(いいえ)",
         config1([](const TConfig1& c) { return !c.GetFtpSite(0).Passive; })},
        {"FTP", "0Port", "21a", "有効な整数値", config1([](const TConfig1& c) { return c.GetFtpSite(0).Port == 21; })},
        {"FTP", "Count", "many", "有効な整数値", config1([](const TConfig1& c) { return c.GetFtpCount() == 0; })},
        {"SelectFile", "ic0", "maybe", "1(はい)か0(いいえ)",
         [](const QString& f) {
             // The select-file history is read only up to its Count, so Count is set to 1 through
             // the store before the bad ic0 record at index 0 is read.
             TConfig2 c(f);
             c.WriteInteger(QStringLiteral("SelectFile"), QStringLiteral("Count"), 1);
             // The expected default is taken from DefaultSelectCriteria, so the check follows that
             // value instead of a fixed one.
             const bool def = DefaultSelectCriteria.FileIgnoreCase;
             return c.GetSelectFileHistory().at(0).Criteria.FileIgnoreCase == def
                    && c.GetSelectFileHistory().at(0).Criteria.FileIgnoreCase == def;
         }},
        {"DeskTop", "Left", "0x", "有効な整数値",
         [](const QString& f) {
             // GetLeft takes its fallback as an argument. 0x has no digits and must give back the
             // 7 passed in.
             const TConfig2 c(f);
             return c.GetLeft(7) == 7 && c.GetLeft(7) == 7;
         }},
        {"S", "F", "1.5.2", "有効な数値", store([](const TMemIniFile& c) { return c.ReadFloat("S", "F", 2.5) == 2.5; })},
        {"S", "D", "2024-13-45", "有効な日付",
         store([](const TMemIniFile& c) { return c.ReadDate("S", "D", TDateTime(3)) == TDateTime(3); })},
        {"S", "T", "25:00", "有効な時刻",
         store([](const TMemIniFile& c) { return c.ReadTime("S", "T", TDateTime(0.5)) == TDateTime(0.5); })},
        {"S", "DT", "soon", "有効な日時",
         store([](const TMemIniFile& c) { return c.ReadDateTime("S", "DT", TDateTime(4)) == TDateTime(4); })},
    };
    // Each case gets its own file, bad1.ini, bad2.ini and so on, so the file name in each log line
    // is that case's own.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        const QString file = Path(QStringLiteral("bad%1.ini").arg(++n));
        WriteFile(file, QStringLiteral("[%1]\n%2=%3\n").arg(QLatin1String(c.section), QLatin1String(c.key),
                                                             QString::fromUtf8(c.text)));
        // The log capture starts after the file is written and before the two reads, so only the
        // reads' lines are compared.
        CapturedLog log;
        EXPECT_TRUE(c.readsDefault(file));
        // The expected line is built from the file path, section, key, raw text and type wording.
        // It must be the only line logged.
        const QString line = QStringLiteral("設定ファイル ") + file + QStringLiteral(" の [") + c.section
                             + QStringLiteral("] ") + c.key + u'=' + QString::fromUtf8(c.text) + QStringLiteral(" は")
                             + QString::fromUtf8(c.what) + QStringLiteral("ではありません。既定値を使います");
        EXPECT_EQ(log.Lines(), QStringList{line});
    }
}

TEST_F(Config1Test, ColoursAreWrittenAsNamesOrUpperCaseHex)
{
    // Named colours are written by name. Other values are written as 0x and eight upper-case hex
    // digits, including flagged values such as 0x80000005 that have no name.
    EXPECT_EQ(ColorToString(clBlack), "clBlack");
    EXPECT_EQ(ColorToString(clSkyBlue), "clSkyBlue");
    EXPECT_EQ(ColorToString(clWindowText), "clWindowText");
    EXPECT_EQ(ColorToString(0x404000), "0x00404000");
    EXPECT_EQ(ColorToString(0xabcdef), "0x00ABCDEF");
    EXPECT_EQ(ColorToString(TColor(0x80000005u)), "0x80000005");
    // Every written form, including clNone, clDefault and a negative value, parses back to the
    // same TColor.
    for (TColor c : {clBlack, clBtnFace, TColor(0x123456), clNone, clDefault, TColor(-2)})
        EXPECT_EQ(StringToColor(ColorToString(c)), c);
}

TEST_F(Config1Test, ColoursPaintAsRgbOrSystemColours)
{
    // TColor keeps blue in its third byte. 0x00FF8000 has blue FF, green 80 and red 00, so it
    // paints as (0, 128, 255).
    EXPECT_EQ(ColorToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(0x00FF8000), QColor(0, 128, 255));
    EXPECT_EQ(ColorToQColor(clMoneyGreen), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_EQ(ColorToQColor(clWindow), QColor(255, 255, 255)); // no application: classic values
    EXPECT_EQ(ColorToQColor(clBtnFace), QColor(0xF0, 0xF0, 0xF0));
    // clNone paints fully transparent, while clDefault gives an invalid QColor.
    EXPECT_EQ(ColorToQColor(clNone).alpha(), 0);
    EXPECT_FALSE(ColorToQColor(clDefault).isValid());
}

TEST_F(Config1Test, BlackFooterGlassColourIsStoredByNameAndReadsBackBlack)
{
    TConfig1 c(Path());
    // The footer's black is written as the text clBlack and reads back black. GlassColor and the
    // header, given values equal to their default text, get no key at all.
    c.WriteDef(config1::GlassColorFooter, clBlack);
    EXPECT_EQ(c.ReadString("App", "GlassColorFooter", ""), "clBlack");
    EXPECT_EQ(c.GetGlassColorFooter(), clBlack);
    c.WriteDef(config1::GlassColor, clBlack); // equal to its default text
    EXPECT_FALSE(c.ValueExists("App", "GlassColor"));
    c.WriteDef(config1::GlassColorHeader, TColor(0x40));
    EXPECT_FALSE(c.ValueExists("App", "GlassColorHeader"));
}

TEST_F(Config1Test, SetVersionWritesOnlyANonEmptyVersionAndDoesNotSave)
{
    WriteFile(Path(), "[App]\nVersion=1.0\n");
    TConfig1 c(Path());
    EXPECT_EQ(c.GetVersion(), "1.0");
    // SetVersion changes the value in memory only; the file on disk keeps 1.0 until UpdateFile
    // writes it.
    c.SetVersion("2.0.1");
    EXPECT_EQ(c.GetVersion(), "2.0.1");
    EXPECT_EQ(ReadText(Path()), "[App]\nVersion=1.0\n");
    c.UpdateFile();
    EXPECT_EQ(ReadText(Path()), "[App]\nVersion=2.0.1\n");
    // After an empty version the key no longer exists in the store.
    c.SetVersion("");
    EXPECT_FALSE(c.ValueExists("App", "Version"));
}

TEST_F(Config1Test, ExtRunListIgnoresCaseAndQuotes)
{
    TConfig1 c(Path());
    QStringList exts;
    // With no file the default list comes back in sorted order.
    c.GetExtRunExt(exts);
    EXPECT_EQ(exts, QStringList({".bat", ".com", ".desktop", ".exe"}));
    EXPECT_TRUE(exts.contains(".EXE", Qt::CaseInsensitive));

    // Entries are split on ; and trimmed, and quotes are removed while the inner space stays. .py
    // is dropped as a case-insensitive duplicate of the earlier .PY. The expected order puts .my
    // ext before .PY, so the sort ignores case.
    WriteFile(Path(), "[ExtRun]\nExt=.sh; .PY;\".my ext\";.py\n");
    c.Reload();
    c.GetExtRunExt(exts);
    EXPECT_EQ(exts, QStringList({".my ext", ".PY", ".sh"}));
}

TEST_F(Config1Test, DefaultMetaPEExtensionsHoldOcxTwice)
{
    TConfig1 c(Path());
    // Splitting on ; gives 22 items, and .ocx is not de-duplicated.
    const QStringList items = c.GetListMetaPEFmtExt().split(';');
    EXPECT_EQ(items.size(), 22);
    EXPECT_EQ(items.count(".ocx"), 2);
}

TEST_F(Config1Test, ArchiverPriorityAndSettings)
{
    TConfig1 c(Path());
    // folders starts with a stale entry to show that GetArchiverPriority replaces the list instead
    // of appending to it.
    QStringList names, folders{"stale"};
    c.GetArchiverPriority(names);
    EXPECT_EQ(names.size(), 10);
    EXPECT_EQ(names.first(), "7-ZIP32.DLL");
    EXPECT_EQ(names.last(), "YZ1.DLL");

    WriteFile(Path(), "[Archiver]\nPriority=tar32.dll,YZ1.DLL,OTHER.DLL\n"
                      "[TAR32.DLL]\nPath=$(VESK)\\arc\nTypeAnsi=1\n");
    c.Reload();
    // Names keep the case written in the file. Each folder is the Path from that library's own
    // section, found here as [TAR32.DLL] for tar32.dll, or $(VESK) when there is no section.
    c.GetArchiverPriority(names, &folders);
    EXPECT_EQ(names, QStringList({"tar32.dll", "YZ1.DLL", "OTHER.DLL"}));
    EXPECT_EQ(folders, QStringList({"$(VESK)\\arc", "$(VESK)", "$(VESK)"}));

    // The section is found without regard to case, the defaults only by the exact name.
    const ArchiverSetting tar = c.GetArchiverSetting("tar32.dll");
    // For tar32.dll the exact-name default lookup misses, so FindFirstType2 is false even though
    // TAR32.DLL's built-in default has it on.
    EXPECT_FALSE(tar.FindFirstType2);
    EXPECT_TRUE(tar.TypeAnsi);
    EXPECT_TRUE(c.GetArchiverSetting("TAR32.DLL").FindFirstType2);
    EXPECT_TRUE(c.GetArchiverSetting("YZ1.DLL").FindFirstType2);
    EXPECT_FALSE(c.GetArchiverSetting("OTHER.DLL").FindFirstType2);
}

TEST_F(Config1Test, ArchiverDefaultsTable)
{
    ASSERT_EQ(ArchiverDefaults().size(), 10u);
    std::set<QString> type2;
    for (const auto& [name, s] : ArchiverDefaults()) {
        EXPECT_FALSE(s.TypeAnsi);
        EXPECT_EQ(s.Path, "$(VESK)");
        if (s.FindFirstType2) type2.insert(name);
    }
    EXPECT_EQ(type2, (std::set<QString>{"TAR32.DLL", "UNGCA32.DLL", "YZ1.DLL"}));
    // The lookup is by exact name: Ungca32.dll misses UNGCA32.DLL and gets the plain default.
    EXPECT_EQ(GetDefaultArchiverSetting("Ungca32.dll").FindFirstType2, false);
}

TEST_F(Config1Test, FtpSitesFollowCountAndUnscrambleTheirPassword)
{
    // The file says Count=2 but also holds a record 2, which is never read. 0Pass holds the
    // scrambled form made by ScramblePassword, and GetFtpSite undoes it.
    WriteFile(Path(), QString("[FTP]\nCount=2\n0Name=home\n0Server=ftp.local\n0Port=2121\n0User=me\n"
                              "0Pass=%1\n0InitDir=/pub\n0Passive=1\n0AsciiTransferExt=.txt\n0UseMLST=1\n"
                              "0ListOpt=-a\n0ServerEncording=EUC-JP\n0TZone=+0900\n0ReadTimeOut=5\n"
                              "0MdtmLocal=1\n0ShareSession=1\n1Name=second\n1Pass=A\n2Name=third\n")
                          .arg(ScramblePassword(QString::fromUtf8("pä＄s"))));
    TConfig1 c(Path());
    ASSERT_EQ(c.GetFtpCount(), 2);
    const FtpSite s = c.GetFtpSite(0);
    EXPECT_EQ(s.Name, "home");
    EXPECT_EQ(s.Server, "ftp.local");
    EXPECT_EQ(s.Port, 2121);
    EXPECT_EQ(s.User, "me");
    EXPECT_EQ(s.Pass, QString::fromUtf8("pä＄s"));
    EXPECT_EQ(s.InitDir, "/pub");
    EXPECT_TRUE(s.Passive);
    EXPECT_EQ(s.AsciiTransferExt, ".txt");
    EXPECT_TRUE(s.UseMLST);
    EXPECT_EQ(s.ListOpt, "-a");
    EXPECT_EQ(s.ServerEncording, "EUC-JP");
    EXPECT_EQ(s.TZone, "+0900");
    EXPECT_EQ(s.ReadTimeOut, 5);
    EXPECT_TRUE(s.MdtmLocal);
    EXPECT_TRUE(s.ShareSession);
    EXPECT_EQ(c.GetFtpSite(1).Pass, ""); // a single stored character

    // An index with no record gives a site built from defaults alone.
    const FtpSite beyond = c.GetFtpSite(7);
    EXPECT_EQ(beyond.Name, "(unknown)");
    EXPECT_EQ(beyond.Port, 21);
    EXPECT_EQ(beyond.AsciiTransferExt, ".txt;.html;.htm;.cgi;.pl");
    EXPECT_EQ(beyond.ListOpt, "-alL");
    EXPECT_EQ(beyond.ReadTimeOut, 30);
    EXPECT_FALSE(beyond.Passive);
    EXPECT_EQ(beyond.Pass, "");
}

// The settings file keeps texts with bytes that are not UTF-8 (a site's
// folder as its server names it, a command on an old disk) exactly, and its
// other Japanese texts stay Japanese.
TEST_F(Config1Test, SiteAndCommandTextsKeepTheirBytes)
{
    const QString folder = platform::FromNativeName("/pub/\x95\x5C\x8E\xA6"); // 表示 in Shift_JIS
    // Both texts carry bytes that are not UTF-8. After UpdateFile and a fresh TConfig1 they must
    // still equal what FromNativeName gave.
    const QString command = platform::FromNativeName("/opt/caf\xE9/run $(CUR_PATHFNAME2)");
    {
        TConfig1 c(Path());
        FtpSite site;
        site.Name = QString::fromUtf8("日本語サイト");
        site.InitDir = folder;
        // Records past Count are not read back, so each count is set before its record is stored.
        c.SetFtpCount(1);
        c.SetFtpSite(0, site);
        c.SetUserCount(1);
        c.SetUserCommand(0, {QStringLiteral("ActionUser0"), QString::fromUtf8("実行"), command});
        c.UpdateFile();
    }
    TConfig1 back(Path());
    EXPECT_EQ(back.GetFtpSite(0).Name, QString::fromUtf8("日本語サイト"));
    EXPECT_EQ(back.GetFtpSite(0).InitDir, folder);
    EXPECT_EQ(back.GetUserCommand(0).Name, QString::fromUtf8("実行"));
    EXPECT_EQ(back.GetUserCommand(0).About, command);
}

// A refused port or time-out says whether it is out of range or no whole
// number, and which numbers are allowed.
TEST_F(Config1Test, RefusedNumbersSayWhy)
{
    struct Case {
        const char* text;
        bool port;
        const char* said;
    };
    // The out-of-range cases are too large, zero, negative with a leading space, and a number past
    // any int. The no-whole-number cases are trailing letters, empty, a lone minus and a fraction.
    // Each message quotes the input exactly, spaces included.
    const Case cases[] = {
        {"70000", true, "'70000' は範囲外の値です(ポートは1～65535)"},
        {"0", true, "'0' は範囲外の値です(ポートは1～65535)"},
        {" -21", true, "' -21' は範囲外の値です(ポートは1～65535)"},
        {"99999999999999999999", true, "'99999999999999999999' は範囲外の値です(ポートは1～65535)"},
        {"21a", true, "'21a' は有効な整数値ではありません(ポートは1～65535)"},
        {"", true, "'' は有効な整数値ではありません(ポートは1～65535)"},
        {"-", true, "'-' は有効な整数値ではありません(ポートは1～65535)"},
        {"0", false, "'0' は範囲外の値です(受信タイムアウトは1～2147483秒)"},
        {"1.5", false, "'1.5' は有効な整数値ではありません(受信タイムアウトは1～2147483秒)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        EXPECT_EQ(c.port ? FtpPortRefusal(text) : FtpReadTimeOutRefusal(text), QString::fromUtf8(c.said));
    }
}

// A stored time-out no connection can use (0 ends every wait at once, a
// negative one none, one past 2147483 s overflows as milliseconds) reads as
// the default; the bounds themselves are kept.
TEST_F(Config1Test, FtpSiteTimeOutsAConnectionCannotUseReadAsTheDefault)
{
    struct Case {
        const char* stored;
        int read;
    };
    // The bounds 1 and 2147483 are kept as stored, while 0, -1 and 2147484 read as the default 30.
    const Case cases[] = {{"0", 30}, {"-1", 30}, {"2147484", 30}, {"1", 1}, {"2147483", 2147483}};
    QString file = QStringLiteral("[FTP]\nCount=%1\n").arg(std::size(cases));
    // Each case gets a record of its own: Count is the number of cases and &c - cases is the
    // index, so for example record 2 holds 2147484.
    for (const Case& c : cases) file += QStringLiteral("%1ReadTimeOut=%2\n").arg(&c - cases).arg(c.stored);
    WriteFile(Path(), file);
    TConfig1 config(Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(config.GetFtpSite(static_cast<int>(&c - cases)).ReadTimeOut, c.read);
    }
}

TEST_F(Config1Test, UserCommandsAndCountsAreCapped)
{
    // Count=99999999 is capped at kMaxRecordCount and a negative count reads as zero. Record 1 has
    // no keys, so its fields are empty.
    WriteFile(Path(), "[User]\nCount=99999999\n0ActionName=ActionUser0\n0Name=Edit\n0About=$(CUR_PATHFNAME2)\n"
                      "[FTP]\nCount=-3\n");
    TConfig1 c(Path());
    EXPECT_EQ(c.GetUserCount(), kMaxRecordCount);
    EXPECT_EQ(c.GetFtpCount(), 0);
    const UserCommand u = c.GetUserCommand(0);
    EXPECT_EQ(u.ActionName, "ActionUser0");
    EXPECT_EQ(u.Name, "Edit");
    EXPECT_EQ(u.About, "$(CUR_PATHFNAME2)");
    EXPECT_EQ(c.GetUserCommand(1).ActionName, "");
}

TEST_F(Config1Test, HeaderCaptionsAreFixed)
{
    EXPECT_EQ(TConfig1::GetHeaderNameFName(), QString::fromUtf8("ﾌｧｲﾙ名"));
    EXPECT_EQ(TConfig1::GetHeaderNameFSize(), QString::fromUtf8("ｻｲｽﾞ"));
    EXPECT_EQ(TConfig1::GetHeaderNameFDate(), QString::fromUtf8("更新日時"));
    EXPECT_EQ(TConfig1::GetHeaderNameMetaMachine(), "M");
    EXPECT_EQ(TConfig1::GetHeaderNameMetaChar(), "C");
    EXPECT_EQ(TConfig1::GetHeaderNameFMode(), QString::fromUtf8("属性"));
    EXPECT_EQ(TConfig1::GetHeaderNameFOwnerName(), QString::fromUtf8("ｵｰﾅｰ"));
    EXPECT_EQ(TConfig1::GetHeaderNameFGroupName(), QString::fromUtf8("ｸﾞﾙｰﾌﾟ"));
}

TEST_F(Config1Test, DamagedOrTruncatedFilesGiveDefaultsWithoutCrashing)
{
    // full is a valid file. The damaged list cuts it short, breaks its sections, or replaces it
    // with bytes that are not text.
    QByteArray full = "[List]\nCountLeft=4\nFontSize=12\n[App]\nGlassMode=0\n[FTP]\nCount=1\n0Name=x\n";
    QByteArray garbage;
    // A fixed byte pattern, (i*131+7) mod 256, so every run feeds the same bytes.
    for (int i = 0; i < 4096; ++i) garbage += char((i * 131 + 7) % 256);
    const QByteArray damaged[] = {
        garbage,
        full.left(9),                        // "[List]\nCo"
        full.left(22),                       // "...CountLeft=4\nFontSiz"
        QByteArray("[List\nCountLeft=4\n"), // section never closed
        QByteArray("\xFF\xFE[\0L\0", 6),     // UTF-16 cut inside a character
        QByteArray("\xEF\xBB\xBF"),
        QByteArray("=\n[]\n=\n[\n]\n;[List]\nCountLeft=4"),
        QByteArray(1 << 20, '['),
    };
    for (const QByteArray& bytes : damaged) {
        WriteRaw(Path(), bytes);
        TConfig1 c(Path());
        // FontSize=12 and GlassMode=0 lie beyond every cut and are absent from every other damaged
        // text, so their defaults must hold.
        EXPECT_EQ(c.GetListFontSize(), 11);
        EXPECT_TRUE(c.GetGlassMode());
        for (const auto& k : kIntCases) {
            // CountLeft is skipped because some damaged texts still hold CountLeft=4; every other
            // int key must keep its default.
            if (QString(k.key) == "CountLeft") continue;
            EXPECT_EQ((c.*k.get)(), k.def) << k.key;
        }
        for (const auto& k : kBoolCases) EXPECT_EQ((c.*k.get)(), k.def) << k.key;
        for (const auto& k : kColorCases) EXPECT_EQ((c.*k.get)(), k.def) << k.key;
        EXPECT_EQ(c.GetFtpCount(), 0);
    }
}

TEST_F(Config1Test, WorkersReadWhileTheGuiThreadReloads)
{
    WriteFile(Path(), "[FileOperation]\nForceMakeDir=1\n[List]\nFontName=Mono\n");
    TConfig1 c(Path());
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    // The worker reads two keys the file sets away from their defaults, so any read against an
    // empty or half-built store counts as wrong.
    std::thread worker([&] {
        while (!stop) {
            if (!c.GetForceMakeDir() || c.GetListFontName() != "Mono") ++wrong;
        }
    });
    // 300 reloads on this thread race the worker's reads.
    for (int i = 0; i < 300; ++i) c.Reload();
    stop = true;
    worker.join();
    // A reload rebuilds the store under the lock: no reader ever sees it empty
    // or half-built.
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(Config1Test, ProcessWideStoreCanBeReplaced)
{
    // Each test starts with no store installed, because TearDown clears any store left behind.
    EXPECT_EQ(Config1(), nullptr);
    SetConfig1(std::make_unique<TConfig1>(Path()));
    ASSERT_NE(Config1(), nullptr);
    EXPECT_EQ(Config1()->GetLogMax(), 1024);
    SetConfig1(nullptr);
    EXPECT_EQ(Config1(), nullptr);
}

} // namespace
