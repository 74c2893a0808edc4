// The writing half of the settings store: every setter against the main
// program's getter, and the record writers.
#include "foundation/Config1.h"
#include "foundation/ColorText.h"
#include "foundation/PasswordScramble.h"

#include "SettingsTestUtil.h"

#include <sys/stat.h>

namespace {

// One row per integer setting: the section and key, the default the setter compares with, and
// member pointers to the setter and getter. A loop can then drive every setting the same way, as
// (c.*s.set)(v) and (obj->*s.get)().
struct IntSetter {
    const char* section;
    const char* key;
    int def;
    void (TConfig1::*set)(int);
    int (TConfig1::*get)() const;
};
// Same shape for bool settings. The test gets the one non-default value by negating def.
struct BoolSetter {
    const char* section;
    const char* key;
    bool def;
    void (TConfig1::*set)(bool);
    bool (TConfig1::*get)() const;
};
// def is UTF-16 text because some defaults are not Latin-1, such as the full-width font name. The
// test turns it into a QString with fromUtf16.
struct StringSetter {
    const char* section;
    const char* key;
    const char16_t* def;
    void (TConfig1::*set)(const QString&);
    QString (TConfig1::*get)() const;
};
// def stays text rather than a TColor. The test converts it with StringToColor and also compares
// ColorToString of the result with it, and that comparison decides whether the default is removed
// or written.
struct ColorSetter {
    const char* section;
    const char* key;
    const char16_t* def; // the colour text the setter compares with
    void (TConfig1::*set)(TColor);
    TColor (TConfig1::*get)() const;
};

// Every setter of the settings dialogs, with the section, key and default
// the settings file format fixes for it.
const IntSetter kIntSetters[] = {
    {"Log", "Max", 1024, &TConfig1::SetLogMax, &TConfig1::GetLogMax},
    {"Log", "FontSize", 9, &TConfig1::SetLogFontSize, &TConfig1::GetLogFontSize},
    {"App", "GlassAlphaBlendVal", 150, &TConfig1::SetGlassAlphaBlendVal, &TConfig1::GetGlassAlphaBlendVal},
    {"App", "GlassAlphaBlendHeader", 150, &TConfig1::SetGlassAlphaBlendHeader, &TConfig1::GetGlassAlphaBlendHeader},
    {"App", "GlassAlphaBlendList", 150, &TConfig1::SetGlassAlphaBlendList, &TConfig1::GetGlassAlphaBlendList},
    {"App", "GlassAlphaBlendLog", 150, &TConfig1::SetGlassAlphaBlendLog, &TConfig1::GetGlassAlphaBlendLog},
    {"App", "GlassAlphaBlendFunc", 150, &TConfig1::SetGlassAlphaBlendFunc, &TConfig1::GetGlassAlphaBlendFunc},
    {"App", "GlassAlphaBlendFooter", 150, &TConfig1::SetGlassAlphaBlendFooter, &TConfig1::GetGlassAlphaBlendFooter},
    {"List", "CountLeft", 2, &TConfig1::SetListCountLeft, &TConfig1::GetListCountLeft},
    {"List", "CountRight", 2, &TConfig1::SetListCountRight, &TConfig1::GetListCountRight},
    {"List", "HistoryMax", 50, &TConfig1::SetListHistoryMax, &TConfig1::GetListHistoryMax},
    {"List", "FontSize", 11, &TConfig1::SetListFontSize, &TConfig1::GetListFontSize},
    {"GraphicViewer", "Display", 0, &TConfig1::SetGraphicViewerDisplay, &TConfig1::GetGraphicViewerDisplay},
    {"GraphicViewer", "SlideShowType", 1, &TConfig1::SetGraphicViewerSlideShowType, &TConfig1::GetGraphicViewerSlideShowType},
    {"GraphicViewer", "GdiPlusIPMode", 7, &TConfig1::SetGraphicViewerGdiPlusIPMode, &TConfig1::GetGraphicViewerGdiPlusIPMode},
    {"FTP", "Count", 0, &TConfig1::SetFtpCount, &TConfig1::GetFtpCount},
    {"SoftUpdate", "HttpProxy", 0, &TConfig1::SetSoftUpdateHttpProxy, &TConfig1::GetSoftUpdateHttpProxy},
    {"SoftUpdate", "HttpProxyPort", 8080, &TConfig1::SetSoftUpdateHttpProxyPort, &TConfig1::GetSoftUpdateHttpProxyPort},
};
// 31 bool rows. With 18 int, 16 string and 33 colour rows they make the 98 the first test checks,
// so a row added to any table must be counted there too.
const BoolSetter kBoolSetters[] = {
    {"App", "SaveConfig2", true, &TConfig1::SetSaveConfig2, &TConfig1::GetSaveConfig2},
    {"App", "GlassMode", true, &TConfig1::SetGlassMode, &TConfig1::GetGlassMode},
    {"App", "GlassBoost", false, &TConfig1::SetGlassBoost, &TConfig1::GetGlassBoost},
    {"App", "ToolBar", true, &TConfig1::SetToolBar, &TConfig1::GetToolBar},
    {"App", "ToolBarFlat", true, &TConfig1::SetToolBarFlat, &TConfig1::GetToolBarFlat},
    {"App", "PathHistory", true, &TConfig1::SetPathHistory, &TConfig1::GetPathHistory},
    {"App", "FuncButton", true, &TConfig1::SetFuncButton, &TConfig1::GetFuncButton},
    {"App", "FuncButtonFlat", false, &TConfig1::SetFuncButtonFlat, &TConfig1::GetFuncButtonFlat},
    {"Thread", "ThreadSync", false, &TConfig1::SetThreadSync, &TConfig1::GetThreadSync},
    {"FileOperation", "SelectLastHistory", false, &TConfig1::SetSelectLastHistory, &TConfig1::GetSelectLastHistory},
    {"FileOperation", "ForceMakeDir", false, &TConfig1::SetForceMakeDir, &TConfig1::GetForceMakeDir},
    {"List", "DrawImage", true, &TConfig1::SetListDrawImage, &TConfig1::GetListDrawImage},
    {"List", "Overlap", true, &TConfig1::SetListOverlap, &TConfig1::GetListOverlap},
    {"List", "IconOverlay", true, &TConfig1::SetListIconOverlay, &TConfig1::GetListIconOverlay},
    {"List", "IconDraft", false, &TConfig1::SetListIconDraft, &TConfig1::GetListIconDraft},
    {"List", "SelNoAutoUpdate", true, &TConfig1::SetListSelNoAutoUpdate, &TConfig1::GetListSelNoAutoUpdate},
    {"List", "ForceUNCPath", false, &TConfig1::SetListForceUNCPath, &TConfig1::GetListForceUNCPath},
    {"List", "FieldFSize", true, &TConfig1::SetListFieldFSize, &TConfig1::GetListFieldFSize},
    {"List", "FieldFDate", true, &TConfig1::SetListFieldFDate, &TConfig1::GetListFieldFDate},
    {"List", "FieldMetaMachine", true, &TConfig1::SetListFieldMetaMachine, &TConfig1::GetListFieldMetaMachine},
    {"List", "FieldMetaChar", true, &TConfig1::SetListFieldMetaChar, &TConfig1::GetListFieldMetaChar},
    {"List", "FieldFMode", true, &TConfig1::SetListFieldFMode, &TConfig1::GetListFieldFMode},
    {"List", "FieldFOwnerName", true, &TConfig1::SetListFieldFOwnerName, &TConfig1::GetListFieldFOwnerName},
    {"List", "FieldFGroupName", false, &TConfig1::SetListFieldFGroupName, &TConfig1::GetListFieldFGroupName},
    {"GraphicViewer", "AutoFormResize", true, &TConfig1::SetGraphicViewerAutoFormResize, &TConfig1::GetGraphicViewerAutoFormResize},
    {"GraphicViewer", "AutoImgResize", false, &TConfig1::SetGraphicViewerAutoImgResize, &TConfig1::GetGraphicViewerAutoImgResize},
    {"GraphicViewer", "GdiPlus", false, &TConfig1::SetGraphicViewerGdiPlus, &TConfig1::GetGraphicViewerGdiPlus},
    {"GraphicViewer", "SPIEnabled", true, &TConfig1::SetGraphicViewerSPIEnabled, &TConfig1::GetGraphicViewerSPIEnabled},
    {"GraphicViewer", "SPIPathSusie", true, &TConfig1::SetGraphicViewerSPIPathSusie, &TConfig1::GetGraphicViewerSPIPathSusie},
    {"Gogo", "Enabled", true, &TConfig1::SetGogoEnabled, &TConfig1::GetGogoEnabled},
    {"SoftUpdate", "HttpProxyLocalDirect", false, &TConfig1::SetSoftUpdateHttpProxyLocalDirect, &TConfig1::GetSoftUpdateHttpProxyLocalDirect},
};
// GetExtRunExtText is the text form of the ExtRun getter, so that row compares strings like the
// others. An empty def such as TempDir's is still a default: setting it removes the key.
const StringSetter kStringSetters[] = {
    {"Log", "FontName", u"ＭＳ Ｐゴシック", &TConfig1::SetLogFontName, &TConfig1::GetLogFontName},
    {"App", "TempDir", u"", &TConfig1::SetTempDir, &TConfig1::GetTempDir},
    {"Editor", "Path", u"", &TConfig1::SetEditorPath, &TConfig1::GetEditorPath},
    {"Editor", "Param", u"\"$(CUR_PATHFNAME2)\"", &TConfig1::SetEditorParam, &TConfig1::GetEditorParam},
    {"FileViewer", "Path", u"", &TConfig1::SetFileViewerPath, &TConfig1::GetFileViewerPath},
    {"FileViewer", "Param", u"\"$(CUR_PATHFNAME2)\"", &TConfig1::SetFileViewerParam, &TConfig1::GetFileViewerParam},
    {"ExtRun", "Ext", u".exe;.bat;.com;.desktop", &TConfig1::SetExtRunExt, &TConfig1::GetExtRunExtText},
    {"List", "FontName", u"ＭＳ Ｐゴシック", &TConfig1::SetListFontName, &TConfig1::GetListFontName},
    {"List", "MetaPEFmtExt", u".exe;.dll;.com;.ocx;.msi;.sys;.tlb;.cpl;.acm;.ax;.drv;.iec;.ime;.ocx;.rll;.rs;.scr;.tmp;.tsp;.des;.tsr;.ftp", &TConfig1::SetListMetaPEFmtExt, &TConfig1::GetListMetaPEFmtExt},
    {"GraphicViewer", "SPIPath", u"$(VESK)", &TConfig1::SetGraphicViewerSPIPath, &TConfig1::GetGraphicViewerSPIPath},
    {"Gogo", "Path", u"", &TConfig1::SetGogoPath, &TConfig1::GetGogoPath},
    {"FTP", "AnonymousPass", u"visitor@hub12", &TConfig1::SetFtpAnonymousPass, &TConfig1::GetFtpAnonymousPass},
    {"SoftUpdate", "HttpUserAgent", u"vesk2 updater", &TConfig1::SetSoftUpdateHttpUserAgent, &TConfig1::GetSoftUpdateHttpUserAgent},
    {"SoftUpdate", "HttpProxyServer", u"", &TConfig1::SetSoftUpdateHttpProxyServer, &TConfig1::GetSoftUpdateHttpProxyServer},
    {"SoftUpdate", "CaldixUrl", u"https://archiver-dll.example.org/lib/arc/caldix.exe", &TConfig1::SetSoftUpdateCaldixUrl, &TConfig1::GetSoftUpdateCaldixUrl},
    {"SoftUpdate", "VeskUrl", u"https://vesk2.example.org/vesk2/index.html", &TConfig1::SetSoftUpdateVeskUrl, &TConfig1::GetSoftUpdateVeskUrl},
};
// Defaults are either colour names or 0x followed by eight hex digits. The setters compare the
// text of the new colour with this text, not the numbers.
const ColorSetter kColorSetters[] = {
    {"Log", "FontColor", u"clWindowText", &TConfig1::SetLogFontColor, &TConfig1::GetLogFontColor},
    {"Log", "Color", u"clWindow", &TConfig1::SetLogColor, &TConfig1::GetLogColor},
    {"Log", "GlassFontColor", u"clWhite", &TConfig1::SetLogGlassFontColor, &TConfig1::GetLogGlassFontColor},
    {"App", "GlassColor", u"clBlack", &TConfig1::SetGlassColor, &TConfig1::GetGlassColor},
    {"App", "GlassColorHeader", u"0x00000040", &TConfig1::SetGlassColorHeader, &TConfig1::GetGlassColorHeader},
    {"App", "GlassColorList", u"clBlack", &TConfig1::SetGlassColorList, &TConfig1::GetGlassColorList},
    {"App", "GlassColorLog", u"0x00404000", &TConfig1::SetGlassColorLog, &TConfig1::GetGlassColorLog},
    {"App", "GlassColorFunc", u"0x00004000", &TConfig1::SetGlassColorFunc, &TConfig1::GetGlassColorFunc},
    {"App", "GlassColorFooter", u"0x00000000", &TConfig1::SetGlassColorFooter, &TConfig1::GetGlassColorFooter},
    {"List", "ColorSelectedTab", u"clBtnFace", &TConfig1::SetListColorSelectedTab, &TConfig1::GetListColorSelectedTab},
    {"List", "ColorUnselectedTab", u"clWindow", &TConfig1::SetListColorUnselectedTab, &TConfig1::GetListColorUnselectedTab},
    {"List", "ColorLine", u"clRed", &TConfig1::SetListColorLine, &TConfig1::GetListColorLine},
    {"List", "ColorBack", u"clWhite", &TConfig1::SetListColorBack, &TConfig1::GetListColorBack},
    {"List", "ColorFont", u"clBlack", &TConfig1::SetListColorFont, &TConfig1::GetListColorFont},
    {"List", "ColorSystemFont", u"clPurple", &TConfig1::SetListColorSystemFont, &TConfig1::GetListColorSystemFont},
    {"List", "ColorHiddenFont", u"clBlue", &TConfig1::SetListColorHiddenFont, &TConfig1::GetListColorHiddenFont},
    {"List", "ColorReadOnlyFont", u"clGreen", &TConfig1::SetListColorReadOnlyFont, &TConfig1::GetListColorReadOnlyFont},
    {"List", "ColorSelectedBack", u"clBlue", &TConfig1::SetListColorSelectedBack, &TConfig1::GetListColorSelectedBack},
    {"List", "ColorSelectedFont", u"clWhite", &TConfig1::SetListColorSelectedFont, &TConfig1::GetListColorSelectedFont},
    {"List", "ColorVirtualLine", u"clWhite", &TConfig1::SetListColorVirtualLine, &TConfig1::GetListColorVirtualLine},
    {"List", "ColorVirtualBack", u"clSkyBlue", &TConfig1::SetListColorVirtualBack, &TConfig1::GetListColorVirtualBack},
    {"List", "ColorRemoteLine", u"clWhite", &TConfig1::SetListColorRemoteLine, &TConfig1::GetListColorRemoteLine},
    {"List", "ColorRemoteBack", u"clMoneyGreen", &TConfig1::SetListColorRemoteBack, &TConfig1::GetListColorRemoteBack},
    {"List", "GlassColorLine", u"clRed", &TConfig1::SetListGlassColorLine, &TConfig1::GetListGlassColorLine},
    {"List", "GlassColorFont", u"clWhite", &TConfig1::SetListGlassColorFont, &TConfig1::GetListGlassColorFont},
    {"List", "GlassColorSystemFont", u"clMaroon", &TConfig1::SetListGlassColorSystemFont, &TConfig1::GetListGlassColorSystemFont},
    {"List", "GlassColorHiddenFont", u"clSkyBlue", &TConfig1::SetListGlassColorHiddenFont, &TConfig1::GetListGlassColorHiddenFont},
    {"List", "GlassColorReadOnlyFont", u"clLime", &TConfig1::SetListGlassColorReadOnlyFont, &TConfig1::GetListGlassColorReadOnlyFont},
    {"List", "GlassColorSelectedBack", u"clBlue", &TConfig1::SetListGlassColorSelectedBack, &TConfig1::GetListGlassColorSelectedBack},
    {"List", "GlassColorSelectedFont", u"clWhite", &TConfig1::SetListGlassColorSelectedFont, &TConfig1::GetListGlassColorSelectedFont},
    {"List", "GlassColorVirtualLine", u"clSkyBlue", &TConfig1::SetListGlassColorVirtualLine, &TConfig1::GetListGlassColorVirtualLine},
    {"List", "GlassColorRemoteLine", u"clMoneyGreen", &TConfig1::SetListGlassColorRemoteLine, &TConfig1::GetListGlassColorRemoteLine},
    {"GraphicViewer", "ColorBack", u"clBlack", &TConfig1::SetGraphicViewerColorBack, &TConfig1::GetGraphicViewerColorBack},
};

// Section and key names in the tables are plain ASCII, so a Latin-1 conversion keeps them
// unchanged.
QString L1(const char* s)
{
    return QString::fromLatin1(s);
}

// Fixture helpers over the settings file at Path(): seeding, presence and raw-text checks, and a
// save-then-reopen round trip.
class Config1WritersTest : public SettingsFileTest {
protected:
    // A file in which every key of the tables holds a value that is not its
    // default, so that a removal shows.
    void SeedEveryKey()
    {
        QString text;
        auto add = [&text](const char* section, const char* key) {
            // Each key gets its own section header, so a section appears once per key it holds,
            // e.g. "[Log]\nMax=seed\n[Log]\nFontSize=seed\n". The value "seed" differs from every
            // default in the tables.
            text += QStringLiteral("[%1]\n%2=seed\n").arg(L1(section), L1(key));
        };
        for (const auto& c : kIntSetters) add(c.section, c.key);
        for (const auto& c : kBoolSetters) add(c.section, c.key);
        for (const auto& c : kStringSetters) add(c.section, c.key);
        for (const auto& c : kColorSetters) add(c.section, c.key);
        WriteFile(Path(), text);
    }
    bool Has(const TConfig1& c, const char* section, const char* key) const
    {
        return c.ValueExists(L1(section), L1(key));
    }
    QString Stored(const TConfig1& c, const char* section, const char* key) const
    {
        return c.ReadString(L1(section), L1(key), QStringLiteral("<none>"));
    }
    // Saves and reads the file back with a store of its own, as the main
    // program does after the dialog.
    std::unique_ptr<TConfig1> SaveAndReload(TConfig1& c) const
    {
        // Writes the in-memory values to the file; without it, the reopened store would see only
        // the old contents.
        c.UpdateFile();
        // A fresh store reads only the file, so the checks that follow test what was written, not
        // what c holds in memory.
        return std::make_unique<TConfig1>(Path());
    }
};

} // namespace

// Two passes over the same file. First each setter gets its default and the seeded key must
// vanish. Then each gets a non-default value, which must be stored in its text form and read back
// unchanged.
TEST_F(Config1WritersTest, EverySetterRemovesItsDefaultAndWritesAnythingElse)
{
    // 18 + 31 + 16 + 33 rows. This catches a row added to or dropped from a table without the
    // count being updated.
    EXPECT_EQ(std::size(kIntSetters) + std::size(kBoolSetters) + std::size(kStringSetters) + std::size(kColorSetters),
              98u);
    // Seeding first makes removal visible: without it, an absent key would pass even if the setter
    // never deleted anything.
    SeedEveryKey();
    {
        TConfig1 c(Path());
        for (const auto& s : kIntSetters) (c.*s.set)(s.def);
        for (const auto& s : kBoolSetters) (c.*s.set)(s.def);
        for (const auto& s : kStringSetters) (c.*s.set)(QString::fromUtf16(s.def));
        // Colours go through StringToColor, so the setter gets the number while the table keeps
        // the text.
        for (const auto& s : kColorSetters) (c.*s.set)(StringToColor(QString::fromUtf16(s.def)));
        const auto back = SaveAndReload(c);
        for (const auto& s : kIntSetters) {
            SCOPED_TRACE(std::string(s.section) + "/" + s.key);
            EXPECT_FALSE(Has(*back, s.section, s.key));
            // With the key gone, the getter must fall back to the same default, so setter and
            // getter agree on it.
            EXPECT_EQ((back.get()->*s.get)(), s.def);
        }
        for (const auto& s : kBoolSetters) {
            SCOPED_TRACE(std::string(s.section) + "/" + s.key);
            EXPECT_FALSE(Has(*back, s.section, s.key));
            EXPECT_EQ((back.get()->*s.get)(), s.def);
        }
        for (const auto& s : kStringSetters) {
            SCOPED_TRACE(std::string(s.section) + "/" + s.key);
            EXPECT_FALSE(Has(*back, s.section, s.key));
            EXPECT_EQ((back.get()->*s.get)(), QString::fromUtf16(s.def));
        }
        for (const auto& s : kColorSetters) {
            SCOPED_TRACE(std::string(s.section) + "/" + s.key);
            // This is the colour the setter actually got. For the footer, its text is a name and
            // not the table's "0x00000000", so that key is written.
            const TColor def = StringToColor(QString::fromUtf16(s.def));
            // Black has a name, so its text never equals the number text
            // "0x00000000": that default is written, never removed.
            if (ColorToString(def) != QString::fromUtf16(s.def))
                EXPECT_EQ(Stored(*back, s.section, s.key), ColorToString(def));
            else
                EXPECT_FALSE(Has(*back, s.section, s.key));
            // Whether the key was written or removed, the getter yields the default colour.
            EXPECT_EQ((back.get()->*s.get)(), def);
        }
    }
    {
        // Reopens the file left by the first pass, where the keys are already gone or hold default
        // colours.
        TConfig1 c(Path());
        // Adding 7 moves every int off its default. For example, HttpProxyPort 8080 becomes 8087
        // and is stored as "8087".
        for (const auto& s : kIntSetters) (c.*s.set)(s.def + 7);
        for (const auto& s : kBoolSetters) (c.*s.set)(!s.def);
        // Case counts: the default in capitals is another value.
        for (const auto& s : kStringSetters) (c.*s.set)(QString::fromUtf16(s.def).toUpper() + QStringLiteral("x"));
        // One colour with no name for every row. It is stored as 0x and eight hex digits.
        for (const auto& s : kColorSetters) (c.*s.set)(0x00123456);
        const auto back = SaveAndReload(c);
        for (const auto& s : kIntSetters) {
            SCOPED_TRACE(std::string(s.section) + "/" + s.key);
            // Ints are stored in decimal.
            EXPECT_EQ(Stored(*back, s.section, s.key), QString::number(s.def + 7));
            EXPECT_EQ((back.get()->*s.get)(), s.def + 7);
        }
        for (const auto& s : kBoolSetters) {
            SCOPED_TRACE(std::string(s.section) + "/" + s.key);
            // Bools are stored as 1 and 0, so a flipped true default reads back as "0".
            EXPECT_EQ(Stored(*back, s.section, s.key), s.def ? QStringLiteral("0") : QStringLiteral("1"));
            EXPECT_EQ((back.get()->*s.get)(), !s.def);
        }
        for (const auto& s : kStringSetters) {
            SCOPED_TRACE(std::string(s.section) + "/" + s.key);
            // Empty defaults become "x", and ".exe;.bat;.com;.desktop" becomes
            // ".EXE;.BAT;.COM;.DESKTOPx", so every value differs from its default.
            const QString value = QString::fromUtf16(s.def).toUpper() + QStringLiteral("x");
            EXPECT_EQ(Stored(*back, s.section, s.key), value);
            EXPECT_EQ((back.get()->*s.get)(), value);
        }
        for (const auto& s : kColorSetters) {
            SCOPED_TRACE(std::string(s.section) + "/" + s.key);
            EXPECT_EQ(Stored(*back, s.section, s.key), QStringLiteral("0x00123456"));
            EXPECT_EQ((back.get()->*s.get)(), 0x00123456);
        }
    }
    // After UpdateFile, the file's permission bits must be exactly 0600: readable and writable by
    // its owner only.
    struct stat st {};
    ASSERT_EQ(::stat(Path().toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// The setters compare text, not colour values. 0x40 prints as "0x00000040", the header default, so
// that key is removed. clBlack prints by name, which differs from the footer default text, so it
// is written. clWindowText matches its named default. There is no save: the checks read c's
// in-memory values.
TEST_F(Config1WritersTest, ColourDefaultsCompareAsText)
{
    TConfig1 c(Path());
    c.SetGlassColorHeader(0x40);
    c.SetGlassColorFooter(clBlack);
    c.SetLogFontColor(clWindowText);
    EXPECT_FALSE(c.ValueExists(QStringLiteral("App"), QStringLiteral("GlassColorHeader")));
    EXPECT_EQ(c.ReadString(QStringLiteral("App"), QStringLiteral("GlassColorFooter"), QString()),
              QStringLiteral("clBlack"));
    EXPECT_FALSE(c.ValueExists(QStringLiteral("Log"), QStringLiteral("FontColor")));
}

// Covers the priority list under the Archiver section and the per-DLL sections, which are named by
// the DLL file name.
TEST_F(Config1WritersTest, ArchiverPriorityAndPerArchiverSettings)
{
    TConfig1 c(Path());
    const QString def = QStringLiteral(
        "7-ZIP32.DLL,UNZIP32.DLL,ZIP32J.DLL,TAR32.DLL,UNGCA32.DLL,CAB32.DLL,UNARJ32J.DLL,UNRAR32.DLL,UNLHA32.DLL,YZ1.DLL");
    // The priority list is stored as the names joined by commas. The default list removes the key,
    // and the comparison is case-sensitive, so the same names in lower case are written.
    c.SetArchiverPriority(def.split(u','));
    EXPECT_FALSE(c.ValueExists(QStringLiteral("Archiver"), QStringLiteral("Priority")));
    c.SetArchiverPriority(def.toLower().split(u','));
    EXPECT_EQ(c.ReadString(QStringLiteral("Archiver"), QStringLiteral("Priority"), QString()), def.toLower());
    // An empty list still leaves the key present, and it reads back as no names at all.
    c.SetArchiverPriority({});
    EXPECT_TRUE(c.ValueExists(QStringLiteral("Archiver"), QStringLiteral("Priority")));
    QStringList names;
    c.GetArchiverPriority(names);
    EXPECT_TRUE(names.isEmpty());
    // Names need not be known or free of spaces; their order and text come back as given.
    c.SetArchiverPriority({QStringLiteral("UNLHA32.DLL"), QStringLiteral("my arc.dll")});
    c.GetArchiverPriority(names);
    EXPECT_EQ(names, QStringList({QStringLiteral("UNLHA32.DLL"), QStringLiteral("my arc.dll")}));

    // stored holds the three keys of the DLL's section, in the order FindFirstType2, TypeAnsi,
    // Path, joined with spaces. Each is "-" when its key is absent.
    struct Case {
        const char* dll;
        ArchiverSetting setting;
        const char* stored; // FindFirstType2, TypeAnsi, Path; "-" for no key
    };
    // Defaults differ per DLL: TAR32's defaults leave nothing written, while FindFirstType2 true
    // is written for UNLHA32. DLL names and paths compare case-sensitively, so "unlha32.dll" takes
    // the fallback defaults, and "$(vesk)" differs from "$(VESK)" and is written.
    const Case cases[] = {
        // TAR32 finds with the second method by default.
        {"TAR32.DLL", {true, false, QStringLiteral("$(VESK)")}, "- - -"},
        {"TAR32.DLL", {false, true, QStringLiteral("/opt/arc")}, "0 1 /opt/arc"},
        {"UNLHA32.DLL", {true, false, QStringLiteral("$(VESK)")}, "1 - -"},
        // Not in the table, or only in another case: the fallback entry.
        {"unlha32.dll", {false, false, QStringLiteral("$(VESK)")}, "- - -"},
        {"OTHER.DLL", {true, false, QStringLiteral("$(vesk)")}, "1 - $(vesk)"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.dll);
        // A fresh store for each case. The reads come from w itself, without a save.
        TConfig1 w(Path());
        const QString dll = L1(k.dll);
        // The DLL name is the section name, as the reads below show.
        w.SetArchiverSetting(dll, k.setting);
        QStringList got;
        for (const char* key : {"FindFirstType2", "TypeAnsi", "Path"})
            got << w.ReadString(dll, L1(key), QStringLiteral("-"));
        EXPECT_EQ(got.join(u' '), L1(k.stored));
        // Reading back must give the setting as given, whether its keys were written or left to
        // the per-DLL defaults.
        const ArchiverSetting back = w.GetArchiverSetting(dll);
        EXPECT_EQ(back.FindFirstType2, k.setting.FindFirstType2);
        EXPECT_EQ(back.TypeAnsi, k.setting.TypeAnsi);
        EXPECT_EQ(back.Path, k.setting.Path);
    }
}

TEST_F(Config1WritersTest, FtpSitesRoundTripWithScrambledPasswords)
{
    // An ASCII password, one that is not Latin-1, and an empty one. Site 1 also gets its listed
    // fields set off their defaults.
    const QString passwords[] = {QStringLiteral("secret"), QStringLiteral("日本語のパス"), QString()};
    {
        TConfig1 c(Path());
        c.SetFtpCount(3);
        for (int i = 0; i < 3; ++i) {
            FtpSite s;
            s.Name = QStringLiteral("site %1").arg(i);
            s.Server = QStringLiteral("127.0.0.%1").arg(i + 1);
            s.Pass = passwords[i];
            if (i == 1) {
                s.Port = 2121;
                s.Passive = true;
                s.ServerEncording = QStringLiteral("EUC-JP");
                s.ReadTimeOut = 5;
                s.ShareSession = true;
            }
            c.SetFtpSite(i, s);
        }
        c.UpdateFile();
    }
    // The raw file must not hold either non-empty password as plain text.
    const QString text = ReadText(Path());
    for (const QString& p : passwords) {
        if (!p.isEmpty()) {
            EXPECT_FALSE(text.contains(p)) << text.toStdString();
        }
    }
    // The reader's defaults are written too: records hold every field.
    EXPECT_TRUE(text.contains(QStringLiteral("0Port=21")));
    EXPECT_TRUE(text.contains(QStringLiteral("0ListOpt=-alL")));
    // An empty password is written as an empty value; either line ending is accepted.
    EXPECT_TRUE(text.contains(QStringLiteral("2Pass=\r\n")) || text.contains(QStringLiteral("2Pass=\n")));

    TConfig1 back(Path());
    // Stops the test on a wrong count, before the three records are read.
    ASSERT_EQ(back.GetFtpCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FtpSite s = back.GetFtpSite(i);
        EXPECT_EQ(s.Name, QStringLiteral("site %1").arg(i));
        EXPECT_EQ(s.Pass, passwords[i]);
        // A scrambled password is twice as long as its UTF-8 byte count plus one. "secret" has 6
        // bytes and gives 14 characters; the Japanese one has 18 bytes and gives 38. An empty
        // password stays empty.
        EXPECT_EQ(back.ReadString(QStringLiteral("FTP"), QStringLiteral("%1Pass").arg(i), QString()).size(),
                  passwords[i].isEmpty() ? 0 : 2 * (1 + passwords[i].toUtf8().size()));
    }
    // Only site 1 had these fields set, so these checks show that non-default values survive the
    // round trip.
    const FtpSite s1 = back.GetFtpSite(1);
    EXPECT_EQ(s1.Port, 2121);
    EXPECT_TRUE(s1.Passive);
    EXPECT_EQ(s1.ServerEncording, QStringLiteral("EUC-JP"));
    EXPECT_EQ(s1.ReadTimeOut, 5);
    EXPECT_TRUE(s1.ShareSession);
}

TEST_F(Config1WritersTest, FewerFtpSitesLeaveNothingOfTheDeletedOnes)
{
    // The seeded count is 5, with records at indexes 3 and 4 and a stray record at index 12.
    WriteFile(Path(), QStringLiteral("[FTP]\nCount=5\nAnonymousPass=me@host\n3Name=old\n3Pass=@0A1\n4Server=x\n"
                                     "4ShareSession=1\n12Name=stray\nNotes=kept\n"));
    TConfig1 c(Path());
    // Lowering the count to 3 removes every key whose index prefix is 3 or more, including 12Name
    // above the old count. It keeps Count, AnonymousPass and the unrelated Notes, in file order.
    c.SetFtpCount(3);
    QStringList keys;
    c.ReadSection(QStringLiteral("FTP"), keys);
    EXPECT_EQ(keys, QStringList({QStringLiteral("Count"), QStringLiteral("AnonymousPass"), QStringLiteral("Notes")}));
    // A count of 0 is the FTP default, so the Count key itself is removed.
    c.SetFtpCount(0);
    c.ReadSection(QStringLiteral("FTP"), keys);
    EXPECT_EQ(keys, QStringList({QStringLiteral("AnonymousPass"), QStringLiteral("Notes")}));
}

TEST_F(Config1WritersTest, UserCommandsAreRecordsWithTheirCountAlwaysWritten)
{
    WriteFile(Path(), QStringLiteral("[User]\nCount=3\n2ActionName=ActionUser2\n2Name=old\n2About=x\n"));
    TConfig1 c(Path());
    // Unlike the FTP count, the User count key stays even at zero.
    c.SetUserCount(0);
    EXPECT_EQ(c.ReadString(QStringLiteral("User"), QStringLiteral("Count"), QString()), QStringLiteral("0"));
    c.SetUserCount(2);
    c.SetUserCommand(0, {QStringLiteral("ActionUser0"), QStringLiteral("編集"), QStringLiteral("gedit $(CUR_FNAME)")});
    // A command with empty fields still writes its keys, so 1Name exists even though it is empty.
    c.SetUserCommand(1, {QStringLiteral("ActionUser1"), QString(), QString()});
    const auto back = SaveAndReload(c);
    EXPECT_EQ(back->GetUserCount(), 2);
    EXPECT_EQ(back->GetUserCommand(0).Name, QStringLiteral("編集"));
    EXPECT_EQ(back->GetUserCommand(0).About, QStringLiteral("gedit $(CUR_FNAME)"));
    // The record written for index 1 is present after the save, even with nothing in it.
    EXPECT_TRUE(back->ValueExists(QStringLiteral("User"), QStringLiteral("1Name")));
    // Above the count: left for the readers to ignore.
    EXPECT_EQ(back->ReadString(QStringLiteral("User"), QStringLiteral("2Name"), QString()), QStringLiteral("old"));
}
