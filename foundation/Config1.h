/*
 * Declares the settings store and the descriptors it reads by. Each simple setting is a constexpr
 * (section, key, default) in namespace config1, and TConfig1 maps every getter to Read(descriptor)
 * and every simple setter to WriteDef(descriptor), so reader and writer share one default by
 * construction. FTP sites and user commands are records kept under numbered keys with a count,
 * read and written field by field through their structs. Each archiver DLL has a section named
 * after its file, with defaults from ArchiverDefaults. All state lives in the TMemIniFileEx base,
 * setters change only that memory copy, and the one store is reached through Config1 once
 * SetConfig1 has installed it.
 */
#pragma once
// The application settings: base path + ".ini", held in memory for the whole
// run. The main program only reads it (and writes App/Version); the settings
// library writes it through write-or-delete with the defaults given here, so
// a key is in the file only while it differs from its default.
//
// Every key is a constant of namespace config1 (section, key, default); the
// getters read through them and the writers must pass the same default.
#include "foundation/ColorText.h"
#include "foundation/IniFileEx.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

// Literal pointers keep each descriptor constexpr. Section and key become QString through Latin-1
// when read or written, and def is both the read fallback and what WriteDef compares against.
struct IntSetting {
    const char* section;
    const char* key;
    // ReadCount(IntSetting) ignores def, so FtpCount's default takes part only in SetFtpCount's
    // write-or-delete.
    int def;
};
// Same shape for a bool key; ReadBool and WriteBoolDef receive def directly.
struct BoolSetting {
    const char* section;
    const char* key;
    bool def;
};
struct StringSetting {
    const char* section;
    const char* key;
    // UTF-16 so that defaults can hold text outside Latin-1, such as the full-width font names
    // below. It is read with QString::fromUtf16 up to the terminating zero.
    const char16_t* def;
};
// The default is a colour text; the setter compares colour texts.
struct ColorSetting {
    const char* section;
    const char* key;
    // Latin-1 colour text: a table name such as "clWindow" or an integer text such as
    // "0x00404000".
    const char* def;
};

namespace config1 {
// Log
inline constexpr IntSetting LogDebug{"Log", "Debug", 0};
// A plain int read back as stored. TConfig1 neither relates Max to BuffMax nor limits either.
inline constexpr IntSetting LogMax{"Log", "Max", 1024};
inline constexpr IntSetting LogBuffMax{"Log", "BuffMax", 512};
inline constexpr IntSetting LogFontSize{"Log", "FontSize", 9};
// The full-width default is why StringSetting holds char16_t. A file without this key gets exactly
// this text.
inline constexpr StringSetting LogFontName{"Log", "FontName", u"ＭＳ Ｐゴシック"};
// Names resolve to system colours: "clWindowText" reads as kSystemColor | 8, a value whose high
// byte is 0xFF.
inline constexpr ColorSetting LogFontColor{"Log", "FontColor", "clWindowText"};
inline constexpr ColorSetting LogColor{"Log", "Color", "clWindow"};
inline constexpr ColorSetting LogGlassFontColor{"Log", "GlassFontColor", "clWhite"};
// App
inline constexpr IntSetting GlassAlphaBlendVal{"App", "GlassAlphaBlendVal", 150};
inline constexpr IntSetting GlassAlphaBlendHeader{"App", "GlassAlphaBlendHeader", 150};
inline constexpr IntSetting GlassAlphaBlendList{"App", "GlassAlphaBlendList", 150};
inline constexpr IntSetting GlassAlphaBlendLog{"App", "GlassAlphaBlendLog", 150};
inline constexpr IntSetting GlassAlphaBlendFunc{"App", "GlassAlphaBlendFunc", 150};
inline constexpr IntSetting GlassAlphaBlendFooter{"App", "GlassAlphaBlendFooter", 150};
inline constexpr BoolSetting SaveConfig2{"App", "SaveConfig2", true};
inline constexpr BoolSetting GlassMode{"App", "GlassMode", true};
inline constexpr BoolSetting GlassBoost{"App", "GlassBoost", false};
inline constexpr BoolSetting GlassBoostScrollBarHide{"App", "GlassBoostScrollBarHide", false};
inline constexpr BoolSetting ToolBar{"App", "ToolBar", true};
inline constexpr BoolSetting ToolBarFlat{"App", "ToolBarFlat", true};
inline constexpr BoolSetting PathHistory{"App", "PathHistory", true};
inline constexpr BoolSetting FuncButton{"App", "FuncButton", true};
inline constexpr BoolSetting FuncButtonFlat{"App", "FuncButtonFlat", false};
// With an empty default, SetVersion("") deletes App/Version and an absent key reads as empty.
inline constexpr StringSetting Version{"App", "Version", u""};
inline constexpr StringSetting TempDir{"App", "TempDir", u""};
inline constexpr ColorSetting GlassColor{"App", "GlassColor", "clBlack"};
// Spelled in ColorToString's own form, so storing 0x40 yields the same text and removes the key.
inline constexpr ColorSetting GlassColorHeader{"App", "GlassColorHeader", "0x00000040"};
// The same colour as GlassColor's default, clBlack, but kept as its own key: changing GlassColor
// leaves this one at its default.
inline constexpr ColorSetting GlassColorList{"App", "GlassColorList", "clBlack"};
// In 0x00BBGGRR order this is blue 0x40, green 0x40, red 0. No table name has this value, so
// ColorToString gives back this exact text.
inline constexpr ColorSetting GlassColorLog{"App", "GlassColorLog", "0x00404000"};
inline constexpr ColorSetting GlassColorFunc{"App", "GlassColorFunc", "0x00004000"};
inline constexpr ColorSetting GlassColorFooter{"App", "GlassColorFooter", "0x00000000"};
// Thread
inline constexpr BoolSetting ThreadSync{"Thread", "ThreadSync", false};
// FileOperation
inline constexpr BoolSetting SelectLastHistory{"FileOperation", "SelectLastHistory", false};
inline constexpr BoolSetting ForceMakeDir{"FileOperation", "ForceMakeDir", false};
// Editor
// An empty program: the desktop's application for text files.
inline constexpr StringSetting EditorPath{"Editor", "Path", u""};
// The double quotes belong to the stored text, so only the same text with its quotes counts as the
// default and deletes the key.
inline constexpr StringSetting EditorParam{"Editor", "Param", u"\"$(CUR_PATHFNAME2)\""};
// FileViewer
inline constexpr StringSetting FileViewerPath{"FileViewer", "Path", u""};
inline constexpr StringSetting FileViewerParam{"FileViewer", "Param", u"\"$(CUR_PATHFNAME2)\""};
// ExtRun
inline constexpr StringSetting ExtRunExt{"ExtRun", "Ext", u".exe;.bat;.com;.desktop"};
// List
inline constexpr IntSetting ListCountLeft{"List", "CountLeft", 2};
inline constexpr IntSetting ListCountRight{"List", "CountRight", 2};
// Read back as stored, with no bound applied by TConfig1.
inline constexpr IntSetting ListHistoryMax{"List", "HistoryMax", 50};
inline constexpr IntSetting ListFontSize{"List", "FontSize", 11};
inline constexpr BoolSetting ListDrawImage{"List", "DrawImage", true};
inline constexpr BoolSetting ListOverlap{"List", "Overlap", true};
inline constexpr BoolSetting ListIconOverlay{"List", "IconOverlay", true};
inline constexpr BoolSetting ListIconDraft{"List", "IconDraft", false};
inline constexpr BoolSetting ListSelNoAutoUpdate{"List", "SelNoAutoUpdate", true};
inline constexpr BoolSetting ListForceUNCPath{"List", "ForceUNCPath", false};
// The seven ListField flags and the eight GetHeaderName captions share column names; FName alone
// has a caption but no flag.
inline constexpr BoolSetting ListFieldFSize{"List", "FieldFSize", true};
inline constexpr BoolSetting ListFieldFDate{"List", "FieldFDate", true};
inline constexpr BoolSetting ListFieldMetaMachine{"List", "FieldMetaMachine", true};
inline constexpr BoolSetting ListFieldMetaChar{"List", "FieldMetaChar", true};
inline constexpr BoolSetting ListFieldFMode{"List", "FieldFMode", true};
inline constexpr BoolSetting ListFieldFOwnerName{"List", "FieldFOwnerName", true};
inline constexpr BoolSetting ListFieldFGroupName{"List", "FieldFGroupName", false};
inline constexpr StringSetting ListFontName{"List", "FontName", u"ＭＳ Ｐゴシック"};
// A semicolon list like ExtRun/Ext, but TConfig1 returns it as one raw text, neither split nor
// deduplicated.
inline constexpr StringSetting ListMetaPEFmtExt{"List", "MetaPEFmtExt", u".exe;.dll;.com;.ocx;.msi;.sys;.tlb;.cpl;.acm;.ax;.drv;.iec;.ime;.ocx;.rll;.rs;.scr;.tmp;.tsp;.des;.tsr;.ftp"};
inline constexpr ColorSetting ListColorSelectedTab{"List", "ColorSelectedTab", "clBtnFace"};
inline constexpr ColorSetting ListColorUnselectedTab{"List", "ColorUnselectedTab", "clWindow"};
inline constexpr ColorSetting ListColorLine{"List", "ColorLine", "clRed"};
inline constexpr ColorSetting ListColorBack{"List", "ColorBack", "clWhite"};
inline constexpr ColorSetting ListColorFont{"List", "ColorFont", "clBlack"};
inline constexpr ColorSetting ListColorSystemFont{"List", "ColorSystemFont", "clPurple"};
inline constexpr ColorSetting ListColorHiddenFont{"List", "ColorHiddenFont", "clBlue"};
inline constexpr ColorSetting ListColorReadOnlyFont{"List", "ColorReadOnlyFont", "clGreen"};
inline constexpr ColorSetting ListColorSelectedBack{"List", "ColorSelectedBack", "clBlue"};
inline constexpr ColorSetting ListColorSelectedFont{"List", "ColorSelectedFont", "clWhite"};
inline constexpr ColorSetting ListColorVirtualLine{"List", "ColorVirtualLine", "clWhite"};
// In 0x00BBGGRR order clSkyBlue 0xF0CAA6 is blue 0xF0, green 0xCA, red 0xA6.
inline constexpr ColorSetting ListColorVirtualBack{"List", "ColorVirtualBack", "clSkyBlue"};
inline constexpr ColorSetting ListColorRemoteLine{"List", "ColorRemoteLine", "clWhite"};
inline constexpr ColorSetting ListColorRemoteBack{"List", "ColorRemoteBack", "clMoneyGreen"};
// Glass keys have defaults of their own and are never derived from the plain List colours.
// GlassColorLine and ColorLine are both clRed, while GlassColorFont is clWhite where ColorFont is
// clBlack.
inline constexpr ColorSetting ListGlassColorLine{"List", "GlassColorLine", "clRed"};
inline constexpr ColorSetting ListGlassColorFont{"List", "GlassColorFont", "clWhite"};
inline constexpr ColorSetting ListGlassColorSystemFont{"List", "GlassColorSystemFont", "clMaroon"};
inline constexpr ColorSetting ListGlassColorHiddenFont{"List", "GlassColorHiddenFont", "clSkyBlue"};
inline constexpr ColorSetting ListGlassColorReadOnlyFont{"List", "GlassColorReadOnlyFont", "clLime"};
inline constexpr ColorSetting ListGlassColorSelectedBack{"List", "GlassColorSelectedBack", "clBlue"};
inline constexpr ColorSetting ListGlassColorSelectedFont{"List", "GlassColorSelectedFont", "clWhite"};
inline constexpr ColorSetting ListGlassColorVirtualLine{"List", "GlassColorVirtualLine", "clSkyBlue"};
inline constexpr ColorSetting ListGlassColorRemoteLine{"List", "GlassColorRemoteLine", "clMoneyGreen"};
// GraphicViewer
inline constexpr IntSetting GraphicViewerDisplay{"GraphicViewer", "Display", 0};
inline constexpr IntSetting GraphicViewerSlideShowType{"GraphicViewer", "SlideShowType", 1};
inline constexpr IntSetting GraphicViewerGdiPlusIPMode{"GraphicViewer", "GdiPlusIPMode", 7};
inline constexpr BoolSetting GraphicViewerAutoFormResize{"GraphicViewer", "AutoFormResize", true};
inline constexpr BoolSetting GraphicViewerAutoImgResize{"GraphicViewer", "AutoImgResize", false};
inline constexpr BoolSetting GraphicViewerGdiPlus{"GraphicViewer", "GdiPlus", false};
inline constexpr BoolSetting GraphicViewerSPIEnabled{"GraphicViewer", "SPIEnabled", true};
inline constexpr BoolSetting GraphicViewerSPIPathSusie{"GraphicViewer", "SPIPathSusie", true};
// A macro text that TConfig1 stores and returns unexpanded.
inline constexpr StringSetting GraphicViewerSPIPath{"GraphicViewer", "SPIPath", u"$(VESK)"};
inline constexpr ColorSetting GraphicViewerColorBack{"GraphicViewer", "ColorBack", "clBlack"};
// Archiver
inline constexpr StringSetting ArchiverPriority{"Archiver", "Priority", u"7-ZIP32.DLL,UNZIP32.DLL,ZIP32J.DLL,TAR32.DLL,UNGCA32.DLL,CAB32.DLL,UNARJ32J.DLL,UNRAR32.DLL,UNLHA32.DLL,YZ1.DLL"};
// Gogo
inline constexpr BoolSetting GogoEnabled{"Gogo", "Enabled", true};
inline constexpr StringSetting GogoPath{"Gogo", "Path", u""};
// FTP
inline constexpr IntSetting FtpCount{"FTP", "Count", 0};
inline constexpr StringSetting FtpAnonymousPass{"FTP", "AnonymousPass", u"visitor@hub12"};
// User
inline constexpr IntSetting UserCount{"User", "Count", 0};
// SoftUpdate
inline constexpr IntSetting SoftUpdateHttpProxy{"SoftUpdate", "HttpProxy", 0};
inline constexpr IntSetting SoftUpdateHttpProxyPort{"SoftUpdate", "HttpProxyPort", 8080};
inline constexpr BoolSetting SoftUpdateHttpProxyLocalDirect{"SoftUpdate", "HttpProxyLocalDirect", false};
inline constexpr StringSetting SoftUpdateHttpUserAgent{"SoftUpdate", "HttpUserAgent", u"vesk2 updater"};
inline constexpr StringSetting SoftUpdateHttpProxyServer{"SoftUpdate", "HttpProxyServer", u""};
inline constexpr StringSetting SoftUpdateCaldixUrl{"SoftUpdate", "CaldixUrl", u"https://archiver-dll.example.org/lib/arc/caldix.exe"};
inline constexpr StringSetting SoftUpdateVeskUrl{"SoftUpdate", "VeskUrl", u"https://vesk2.example.org/vesk2/index.html"};
} // namespace config1

// One FTP site: section FTP, keys i + field name.
struct FtpSite {
    // GetFtpSite gives "(unknown)" for a site whose Name key is absent, which includes any index
    // at or beyond the count.
    QString Name = QStringLiteral("(unknown)");
    QString Server;
    // Read back as stored. Unlike ReadTimeOut, GetFtpSite does not range-check it; IsFtpPort is
    // the test for it.
    int Port = 21;
    QString User;
    QString Pass; // plain in memory, scrambled in the file
    QString InitDir;
    bool Passive = false;
    // A semicolon-separated extension list, stored and returned as one text.
    QString AsciiTransferExt = QStringLiteral(".txt;.html;.htm;.cgi;.pl");
    bool UseMLST = false;
    QString ListOpt = QStringLiteral("-alL");
    // The key is spelled "ServerEncording" in GetFtpSite, SetFtpSite and kFtpSiteFields alike. All
    // three must change together, or files already written stop matching.
    QString ServerEncording;
    QString TZone;
    // In seconds. A stored value outside 1 to kMaxFtpReadTimeOut reads back as this 30.
    int ReadTimeOut = 30;
    bool MdtmLocal = false;
    bool ShareSession = false;
};

// The ports and read time-outs (seconds) a connection can use: a time-out of
// 0 would end every wait at once and a negative one none, and above
// kMaxFtpReadTimeOut seconds it no longer fits in milliseconds.
inline constexpr int kMaxFtpReadTimeOut = 2147483;
// 1 to 65535 inclusive: 0 and 65536 are refused.
inline constexpr bool IsFtpPort(int port) { return port >= 1 && port <= 65535; }
// The top bound times 1000 is 2147483000, under INT_MAX 2147483647, whereas 2147484 would give
// 2147484000 and overflow an int of milliseconds.
inline constexpr bool IsFtpReadTimeOut(int seconds) { return seconds >= 1 && seconds <= kMaxFtpReadTimeOut; }
// What a port or time-out field refused says: the text, whether it is out of
// range or no whole number at all, and the numbers allowed.
QString FtpPortRefusal(const QString& text);
// Same wording rule as FtpPortRefusal: " 5000000 " gets the out-of-range wording, while "12s" or
// "" gets the not-an-integer one.
QString FtpReadTimeOutRefusal(const QString& text);

// Per archiver DLL: section named after the DLL file.
struct ArchiverSetting {
    // ArchiverDefaults sets this true only for TAR32.DLL, UNGCA32.DLL and YZ1.DLL.
    bool FindFirstType2 = false;
    // False in every table entry, and since writes are write-or-delete, a TypeAnsi key in the file
    // means a value other than false.
    bool TypeAnsi = false;
    // Also the fallback for a DLL outside ArchiverDefaults. GetArchiverPriority passes it on with
    // the macro unexpanded.
    QString Path = QStringLiteral("$(VESK)");
};

// One user command: section User, keys i + field name.
struct UserCommand {
    // GetUserCommand reads all three fields with empty defaults, matching these empty members.
    QString ActionName;
    QString Name;
    QString About;
};

// The ten known archiver DLLs with their default settings, in table order.
const std::vector<std::pair<QString, ArchiverSetting>>& ArchiverDefaults();
// The entry whose name equals dllName exactly (case counts), else the
// fallback setting. Reads no file.
ArchiverSetting GetDefaultArchiverSetting(const QString& dllName);

// Adds typed access to the in-memory ini file it derives from. Every value lives in the base, and
// the descriptors here only fix section, key and default, so reads and writes made through base
// methods on the same keys are seen here too.
class TConfig1 : public TMemIniFileEx {
public:
    // Reads the file at once; a missing file gives every default.
    explicit TConfig1(const QString& fileName) : TMemIniFileEx(fileName) {}
    // Never saves.
    ~TConfig1() override = default;

    // A value that does not read as its type (a colour text that is neither
    // a colour name nor an integer, say) gives the key's default, and is
    // named in the operation log (TCustomIniFile).
    // Log
    int GetLogDebug() const { return Read(config1::LogDebug); }
    // Each getter is one Read call, and a missing key gives the descriptor's default, e.g. 1024
    // for LogMax.
    int GetLogMax() const { return Read(config1::LogMax); }
    int GetLogBuffMax() const { return Read(config1::LogBuffMax); }
    int GetLogFontSize() const { return Read(config1::LogFontSize); }
    QString GetLogFontName() const { return Read(config1::LogFontName); }
    TColor GetLogFontColor() const { return Read(config1::LogFontColor); }
    TColor GetLogColor() const { return Read(config1::LogColor); }
    TColor GetLogGlassFontColor() const { return Read(config1::LogGlassFontColor); }
    // App
    int GetGlassAlphaBlendVal() const { return Read(config1::GlassAlphaBlendVal); }
    int GetGlassAlphaBlendHeader() const { return Read(config1::GlassAlphaBlendHeader); }
    int GetGlassAlphaBlendList() const { return Read(config1::GlassAlphaBlendList); }
    int GetGlassAlphaBlendLog() const { return Read(config1::GlassAlphaBlendLog); }
    int GetGlassAlphaBlendFunc() const { return Read(config1::GlassAlphaBlendFunc); }
    int GetGlassAlphaBlendFooter() const { return Read(config1::GlassAlphaBlendFooter); }
    bool GetSaveConfig2() const { return Read(config1::SaveConfig2); }
    bool GetGlassMode() const { return Read(config1::GlassMode); }
    bool GetGlassBoost() const { return Read(config1::GlassBoost); }
    bool GetGlassBoostScrollBarHide() const { return Read(config1::GlassBoostScrollBarHide); }
    bool GetToolBar() const { return Read(config1::ToolBar); }
    bool GetToolBarFlat() const { return Read(config1::ToolBarFlat); }
    bool GetPathHistory() const { return Read(config1::PathHistory); }
    bool GetFuncButton() const { return Read(config1::FuncButton); }
    bool GetFuncButtonFlat() const { return Read(config1::FuncButtonFlat); }
    // Empty until SetVersion stores a non-empty text.
    QString GetVersion() const { return Read(config1::Version); }
    QString GetTempDir() const { return Read(config1::TempDir); }
    // Colour getters return TColor, so a stored name such as clBtnFace comes back as kSystemColor
    // | 15, not as an RGB value.
    TColor GetGlassColor() const { return Read(config1::GlassColor); }
    TColor GetGlassColorHeader() const { return Read(config1::GlassColorHeader); }
    TColor GetGlassColorList() const { return Read(config1::GlassColorList); }
    TColor GetGlassColorLog() const { return Read(config1::GlassColorLog); }
    TColor GetGlassColorFunc() const { return Read(config1::GlassColorFunc); }
    TColor GetGlassColorFooter() const { return Read(config1::GlassColorFooter); }
    // Thread
    bool GetThreadSync() const { return Read(config1::ThreadSync); }
    // FileOperation
    bool GetSelectLastHistory() const { return Read(config1::SelectLastHistory); }
    bool GetForceMakeDir() const { return Read(config1::ForceMakeDir); }
    // Editor
    QString GetEditorPath() const { return Read(config1::EditorPath); }
    // Returned with the quotes the default holds; the getter expands no macro.
    QString GetEditorParam() const { return Read(config1::EditorParam); }
    // FileViewer
    QString GetFileViewerPath() const { return Read(config1::FileViewerPath); }
    QString GetFileViewerParam() const { return Read(config1::FileViewerParam); }
    // ExtRun: GetExtRunExt below
    // List
    int GetListCountLeft() const { return Read(config1::ListCountLeft); }
    int GetListCountRight() const { return Read(config1::ListCountRight); }
    int GetListHistoryMax() const { return Read(config1::ListHistoryMax); }
    int GetListFontSize() const { return Read(config1::ListFontSize); }
    bool GetListDrawImage() const { return Read(config1::ListDrawImage); }
    bool GetListOverlap() const { return Read(config1::ListOverlap); }
    bool GetListIconOverlay() const { return Read(config1::ListIconOverlay); }
    bool GetListIconDraft() const { return Read(config1::ListIconDraft); }
    bool GetListSelNoAutoUpdate() const { return Read(config1::ListSelNoAutoUpdate); }
    bool GetListForceUNCPath() const { return Read(config1::ListForceUNCPath); }
    bool GetListFieldFSize() const { return Read(config1::ListFieldFSize); }
    bool GetListFieldFDate() const { return Read(config1::ListFieldFDate); }
    bool GetListFieldMetaMachine() const { return Read(config1::ListFieldMetaMachine); }
    bool GetListFieldMetaChar() const { return Read(config1::ListFieldMetaChar); }
    bool GetListFieldFMode() const { return Read(config1::ListFieldFMode); }
    bool GetListFieldFOwnerName() const { return Read(config1::ListFieldFOwnerName); }
    bool GetListFieldFGroupName() const { return Read(config1::ListFieldFGroupName); }
    QString GetListFontName() const { return Read(config1::ListFontName); }
    // Returned as the raw semicolon text; unlike GetExtRunExt it is not split.
    QString GetListMetaPEFmtExt() const { return Read(config1::ListMetaPEFmtExt); }
    TColor GetListColorSelectedTab() const { return Read(config1::ListColorSelectedTab); }
    TColor GetListColorUnselectedTab() const { return Read(config1::ListColorUnselectedTab); }
    TColor GetListColorLine() const { return Read(config1::ListColorLine); }
    TColor GetListColorBack() const { return Read(config1::ListColorBack); }
    TColor GetListColorFont() const { return Read(config1::ListColorFont); }
    TColor GetListColorSystemFont() const { return Read(config1::ListColorSystemFont); }
    TColor GetListColorHiddenFont() const { return Read(config1::ListColorHiddenFont); }
    TColor GetListColorReadOnlyFont() const { return Read(config1::ListColorReadOnlyFont); }
    TColor GetListColorSelectedBack() const { return Read(config1::ListColorSelectedBack); }
    TColor GetListColorSelectedFont() const { return Read(config1::ListColorSelectedFont); }
    TColor GetListColorVirtualLine() const { return Read(config1::ListColorVirtualLine); }
    TColor GetListColorVirtualBack() const { return Read(config1::ListColorVirtualBack); }
    TColor GetListColorRemoteLine() const { return Read(config1::ListColorRemoteLine); }
    TColor GetListColorRemoteBack() const { return Read(config1::ListColorRemoteBack); }
    TColor GetListGlassColorLine() const { return Read(config1::ListGlassColorLine); }
    TColor GetListGlassColorFont() const { return Read(config1::ListGlassColorFont); }
    TColor GetListGlassColorSystemFont() const { return Read(config1::ListGlassColorSystemFont); }
    TColor GetListGlassColorHiddenFont() const { return Read(config1::ListGlassColorHiddenFont); }
    TColor GetListGlassColorReadOnlyFont() const { return Read(config1::ListGlassColorReadOnlyFont); }
    TColor GetListGlassColorSelectedBack() const { return Read(config1::ListGlassColorSelectedBack); }
    TColor GetListGlassColorSelectedFont() const { return Read(config1::ListGlassColorSelectedFont); }
    TColor GetListGlassColorVirtualLine() const { return Read(config1::ListGlassColorVirtualLine); }
    TColor GetListGlassColorRemoteLine() const { return Read(config1::ListGlassColorRemoteLine); }
    // GraphicViewer
    int GetGraphicViewerDisplay() const { return Read(config1::GraphicViewerDisplay); }
    int GetGraphicViewerSlideShowType() const { return Read(config1::GraphicViewerSlideShowType); }
    // The raw int is returned; TConfig1 gives it no meaning or range.
    int GetGraphicViewerGdiPlusIPMode() const { return Read(config1::GraphicViewerGdiPlusIPMode); }
    bool GetGraphicViewerAutoFormResize() const { return Read(config1::GraphicViewerAutoFormResize); }
    bool GetGraphicViewerAutoImgResize() const { return Read(config1::GraphicViewerAutoImgResize); }
    bool GetGraphicViewerGdiPlus() const { return Read(config1::GraphicViewerGdiPlus); }
    bool GetGraphicViewerSPIEnabled() const { return Read(config1::GraphicViewerSPIEnabled); }
    bool GetGraphicViewerSPIPathSusie() const { return Read(config1::GraphicViewerSPIPathSusie); }
    QString GetGraphicViewerSPIPath() const { return Read(config1::GraphicViewerSPIPath); }
    TColor GetGraphicViewerColorBack() const { return Read(config1::GraphicViewerColorBack); }
    // Archiver: GetArchiverPriority and GetArchiverSetting below
    // Gogo
    bool GetGogoEnabled() const { return Read(config1::GogoEnabled); }
    QString GetGogoPath() const { return Read(config1::GogoPath); }
    // FTP
    // Counts are capped at kMaxRecordCount; a negative one reads as 0.
    int GetFtpCount() const { return ReadCount(config1::FtpCount); }
    QString GetFtpAnonymousPass() const { return Read(config1::FtpAnonymousPass); }
    // User
    int GetUserCount() const { return ReadCount(config1::UserCount); }
    // SoftUpdate
    int GetSoftUpdateHttpProxy() const { return Read(config1::SoftUpdateHttpProxy); }
    int GetSoftUpdateHttpProxyPort() const { return Read(config1::SoftUpdateHttpProxyPort); }
    bool GetSoftUpdateHttpProxyLocalDirect() const { return Read(config1::SoftUpdateHttpProxyLocalDirect); }
    QString GetSoftUpdateHttpUserAgent() const { return Read(config1::SoftUpdateHttpUserAgent); }
    QString GetSoftUpdateHttpProxyServer() const { return Read(config1::SoftUpdateHttpProxyServer); }
    QString GetSoftUpdateCaldixUrl() const { return Read(config1::SoftUpdateCaldixUrl); }
    QString GetSoftUpdateVeskUrl() const { return Read(config1::SoftUpdateVeskUrl); }

    // ExtRun/Ext split at ";" (and blanks) into list, sorted, duplicates
    // dropped, without regard to case; look extensions up with
    // list.contains(ext, Qt::CaseInsensitive).
    void GetExtRunExt(QStringList& list) const;
    // ExtRun/Ext as one text, as the settings dialog edits it.
    QString GetExtRunExtText() const { return Read(config1::ExtRunExt); }
    // Archiver/Priority split at ","; with folders, the Path of each name's
    // archiver setting (macros kept), so folders[i] belongs to names[i].
    void GetArchiverPriority(QStringList& names, QStringList* folders = nullptr) const;
    // The section name is dllName as given. Defaults come from an exact, case-sensitive match in
    // ArchiverDefaults, so "unlha32.dll" gets ArchiverSetting{} rather than the UNLHA32.DLL entry.
    ArchiverSetting GetArchiverSetting(const QString& dllName) const;
    // An index at or beyond the count reads as the defaults; so does a
    // time-out a connection cannot use (IsFtpReadTimeOut).
    FtpSite GetFtpSite(int index) const;
    // Reads the index's three keys under User with empty defaults; the index is not compared with
    // GetUserCount.
    UserCommand GetUserCommand(int index) const;

    // Fixed captions of the file-list columns.
    static QString GetHeaderNameFName();
    // Static and independent of the file, so these work even before SetConfig1 installs a store.
    static QString GetHeaderNameFSize();
    static QString GetHeaderNameFDate();
    static QString GetHeaderNameMetaMachine();
    static QString GetHeaderNameMetaChar();
    static QString GetHeaderNameFMode();
    static QString GetHeaderNameFOwnerName();
    static QString GetHeaderNameFGroupName();

    // App/Version by write-or-delete; the caller saves with UpdateFile.
    void SetVersion(const QString& version) { WriteDef(config1::Version, version); }

    // The writing half, used by the settings dialogs. Every simple setter is
    // write-or-delete against the default its getter reads with, so a key
    // holding its default is absent from the file. Only the memory copy
    // changes; the caller saves once with UpdateFile.
    // Log
    void SetLogMax(int v) { WriteDef(config1::LogMax, v); }
    void SetLogFontName(const QString& v) { WriteDef(config1::LogFontName, v); }
    void SetLogFontSize(int v) { WriteDef(config1::LogFontSize, v); }
    // A colour without a name, such as kSystemColor | 25, is stored as "0xFF000019", while
    // clBtnFace is stored as "clBtnFace".
    void SetLogFontColor(TColor v) { WriteDef(config1::LogFontColor, v); }
    void SetLogColor(TColor v) { WriteDef(config1::LogColor, v); }
    void SetLogGlassFontColor(TColor v) { WriteDef(config1::LogGlassFontColor, v); }
    // App
    void SetSaveConfig2(bool v) { WriteDef(config1::SaveConfig2, v); }
    void SetGlassMode(bool v) { WriteDef(config1::GlassMode, v); }
    void SetGlassBoost(bool v) { WriteDef(config1::GlassBoost, v); }
    // Written as given; no range for a blend value is checked here.
    void SetGlassAlphaBlendVal(int v) { WriteDef(config1::GlassAlphaBlendVal, v); }
    void SetGlassColor(TColor v) { WriteDef(config1::GlassColor, v); }
    void SetGlassAlphaBlendHeader(int v) { WriteDef(config1::GlassAlphaBlendHeader, v); }
    void SetGlassColorHeader(TColor v) { WriteDef(config1::GlassColorHeader, v); }
    void SetGlassAlphaBlendList(int v) { WriteDef(config1::GlassAlphaBlendList, v); }
    void SetGlassColorList(TColor v) { WriteDef(config1::GlassColorList, v); }
    void SetGlassAlphaBlendLog(int v) { WriteDef(config1::GlassAlphaBlendLog, v); }
    void SetGlassColorLog(TColor v) { WriteDef(config1::GlassColorLog, v); }
    void SetGlassAlphaBlendFunc(int v) { WriteDef(config1::GlassAlphaBlendFunc, v); }
    void SetGlassColorFunc(TColor v) { WriteDef(config1::GlassColorFunc, v); }
    void SetGlassAlphaBlendFooter(int v) { WriteDef(config1::GlassAlphaBlendFooter, v); }
    void SetGlassColorFooter(TColor v) { WriteDef(config1::GlassColorFooter, v); }
    void SetToolBar(bool v) { WriteDef(config1::ToolBar, v); }
    void SetToolBarFlat(bool v) { WriteDef(config1::ToolBarFlat, v); }
    void SetPathHistory(bool v) { WriteDef(config1::PathHistory, v); }
    void SetFuncButton(bool v) { WriteDef(config1::FuncButton, v); }
    void SetFuncButtonFlat(bool v) { WriteDef(config1::FuncButtonFlat, v); }
    // An empty text equals the default and deletes the key.
    void SetTempDir(const QString& v) { WriteDef(config1::TempDir, v); }
    // Thread
    void SetThreadSync(bool v) { WriteDef(config1::ThreadSync, v); }
    // FileOperation
    void SetSelectLastHistory(bool v) { WriteDef(config1::SelectLastHistory, v); }
    void SetForceMakeDir(bool v) { WriteDef(config1::ForceMakeDir, v); }
    // Editor
    void SetEditorPath(const QString& v) { WriteDef(config1::EditorPath, v); }
    void SetEditorParam(const QString& v) { WriteDef(config1::EditorParam, v); }
    // FileViewer
    void SetFileViewerPath(const QString& v) { WriteDef(config1::FileViewerPath, v); }
    void SetFileViewerParam(const QString& v) { WriteDef(config1::FileViewerParam, v); }
    // ExtRun
    void SetExtRunExt(const QString& v) { WriteDef(config1::ExtRunExt, v); }
    // List
    void SetListColorSelectedTab(TColor v) { WriteDef(config1::ListColorSelectedTab, v); }
    void SetListColorUnselectedTab(TColor v) { WriteDef(config1::ListColorUnselectedTab, v); }
    void SetListCountLeft(int v) { WriteDef(config1::ListCountLeft, v); }
    void SetListCountRight(int v) { WriteDef(config1::ListCountRight, v); }
    void SetListHistoryMax(int v) { WriteDef(config1::ListHistoryMax, v); }
    void SetListFontName(const QString& v) { WriteDef(config1::ListFontName, v); }
    void SetListFontSize(int v) { WriteDef(config1::ListFontSize, v); }
    void SetListColorLine(TColor v) { WriteDef(config1::ListColorLine, v); }
    void SetListColorBack(TColor v) { WriteDef(config1::ListColorBack, v); }
    void SetListColorFont(TColor v) { WriteDef(config1::ListColorFont, v); }
    void SetListColorSystemFont(TColor v) { WriteDef(config1::ListColorSystemFont, v); }
    void SetListColorHiddenFont(TColor v) { WriteDef(config1::ListColorHiddenFont, v); }
    void SetListColorReadOnlyFont(TColor v) { WriteDef(config1::ListColorReadOnlyFont, v); }
    void SetListColorSelectedBack(TColor v) { WriteDef(config1::ListColorSelectedBack, v); }
    void SetListColorSelectedFont(TColor v) { WriteDef(config1::ListColorSelectedFont, v); }
    void SetListColorVirtualLine(TColor v) { WriteDef(config1::ListColorVirtualLine, v); }
    void SetListColorVirtualBack(TColor v) { WriteDef(config1::ListColorVirtualBack, v); }
    void SetListColorRemoteLine(TColor v) { WriteDef(config1::ListColorRemoteLine, v); }
    void SetListColorRemoteBack(TColor v) { WriteDef(config1::ListColorRemoteBack, v); }
    void SetListGlassColorLine(TColor v) { WriteDef(config1::ListGlassColorLine, v); }
    void SetListGlassColorFont(TColor v) { WriteDef(config1::ListGlassColorFont, v); }
    void SetListGlassColorSystemFont(TColor v) { WriteDef(config1::ListGlassColorSystemFont, v); }
    void SetListGlassColorHiddenFont(TColor v) { WriteDef(config1::ListGlassColorHiddenFont, v); }
    void SetListGlassColorReadOnlyFont(TColor v) { WriteDef(config1::ListGlassColorReadOnlyFont, v); }
    void SetListGlassColorSelectedBack(TColor v) { WriteDef(config1::ListGlassColorSelectedBack, v); }
    void SetListGlassColorSelectedFont(TColor v) { WriteDef(config1::ListGlassColorSelectedFont, v); }
    void SetListGlassColorVirtualLine(TColor v) { WriteDef(config1::ListGlassColorVirtualLine, v); }
    void SetListGlassColorRemoteLine(TColor v) { WriteDef(config1::ListGlassColorRemoteLine, v); }
    void SetListDrawImage(bool v) { WriteDef(config1::ListDrawImage, v); }
    void SetListOverlap(bool v) { WriteDef(config1::ListOverlap, v); }
    void SetListIconOverlay(bool v) { WriteDef(config1::ListIconOverlay, v); }
    void SetListIconDraft(bool v) { WriteDef(config1::ListIconDraft, v); }
    void SetListSelNoAutoUpdate(bool v) { WriteDef(config1::ListSelNoAutoUpdate, v); }
    void SetListForceUNCPath(bool v) { WriteDef(config1::ListForceUNCPath, v); }
    void SetListFieldFSize(bool v) { WriteDef(config1::ListFieldFSize, v); }
    void SetListFieldFDate(bool v) { WriteDef(config1::ListFieldFDate, v); }
    void SetListFieldMetaMachine(bool v) { WriteDef(config1::ListFieldMetaMachine, v); }
    void SetListFieldMetaChar(bool v) { WriteDef(config1::ListFieldMetaChar, v); }
    void SetListFieldFMode(bool v) { WriteDef(config1::ListFieldFMode, v); }
    void SetListFieldFOwnerName(bool v) { WriteDef(config1::ListFieldFOwnerName, v); }
    void SetListFieldFGroupName(bool v) { WriteDef(config1::ListFieldFGroupName, v); }
    void SetListMetaPEFmtExt(const QString& v) { WriteDef(config1::ListMetaPEFmtExt, v); }
    // GraphicViewer
    void SetGraphicViewerColorBack(TColor v) { WriteDef(config1::GraphicViewerColorBack, v); }
    void SetGraphicViewerAutoFormResize(bool v) { WriteDef(config1::GraphicViewerAutoFormResize, v); }
    void SetGraphicViewerAutoImgResize(bool v) { WriteDef(config1::GraphicViewerAutoImgResize, v); }
    void SetGraphicViewerDisplay(int v) { WriteDef(config1::GraphicViewerDisplay, v); }
    void SetGraphicViewerSlideShowType(int v) { WriteDef(config1::GraphicViewerSlideShowType, v); }
    void SetGraphicViewerGdiPlus(bool v) { WriteDef(config1::GraphicViewerGdiPlus, v); }
    void SetGraphicViewerGdiPlusIPMode(int v) { WriteDef(config1::GraphicViewerGdiPlusIPMode, v); }
    void SetGraphicViewerSPIEnabled(bool v) { WriteDef(config1::GraphicViewerSPIEnabled, v); }
    void SetGraphicViewerSPIPathSusie(bool v) { WriteDef(config1::GraphicViewerSPIPathSusie, v); }
    // Writing exactly "$(VESK)" deletes the key, since that macro text is the default.
    void SetGraphicViewerSPIPath(const QString& v) { WriteDef(config1::GraphicViewerSPIPath, v); }
    // Gogo
    void SetGogoEnabled(bool v) { WriteDef(config1::GogoEnabled, v); }
    void SetGogoPath(const QString& v) { WriteDef(config1::GogoPath, v); }
    // FTP
    // Also removes every key of the sites at or above count, so a deleted
    // site leaves neither its server nor its scrambled password behind.
    void SetFtpCount(int count);
    void SetFtpAnonymousPass(const QString& v) { WriteDef(config1::FtpAnonymousPass, v); }
    // SoftUpdate
    void SetSoftUpdateHttpUserAgent(const QString& v) { WriteDef(config1::SoftUpdateHttpUserAgent, v); }
    void SetSoftUpdateHttpProxy(int v) { WriteDef(config1::SoftUpdateHttpProxy, v); }
    void SetSoftUpdateHttpProxyServer(const QString& v) { WriteDef(config1::SoftUpdateHttpProxyServer, v); }
    // Write-or-delete against 8080. The value is not checked against IsFtpPort or any range here.
    void SetSoftUpdateHttpProxyPort(int v) { WriteDef(config1::SoftUpdateHttpProxyPort, v); }
    void SetSoftUpdateHttpProxyLocalDirect(bool v) { WriteDef(config1::SoftUpdateHttpProxyLocalDirect, v); }
    void SetSoftUpdateCaldixUrl(const QString& v) { WriteDef(config1::SoftUpdateCaldixUrl, v); }
    void SetSoftUpdateVeskUrl(const QString& v) { WriteDef(config1::SoftUpdateVeskUrl, v); }
    // Archiver
    // Archiver/Priority as comma text; only the default list, in its order
    // and case, removes the key.
    void SetArchiverPriority(const QStringList& names);
    // Each field write-or-delete against the DLL's entry of the defaults
    // table (the fallback entry for a name not in it).
    void SetArchiverSetting(const QString& dllName, const ArchiverSetting& setting);
    // FTP sites and user commands are records: their keys are written
    // whatever the value. The password is stored scrambled.
    void SetFtpSite(int index, const FtpSite& site);
    // User/Count is written also when 0. Keys above the count stay; the
    // readers stop at Count.
    void SetUserCount(int count);
    // Writes all three keys under User. GetUserCount counts the record only if SetUserCount covers
    // its index.
    void SetUserCommand(int index, const UserCommand& command);

    // Each overload converts section and key as Latin-1 and hands the descriptor's default to the
    // matching base reader.
    int Read(const IntSetting& s) const;
    bool Read(const BoolSetting& s) const;
    QString Read(const StringSetting& s) const;
    // Passes the default as text, parsed like a stored value by ReadColor.
    TColor Read(const ColorSetting& s) const;
    using TMemIniFileEx::ReadCount;
    // Forwards only section and key to the base ReadCount; the descriptor's def is not passed.
    int ReadCount(const IntSetting& s) const;
    // Write-or-delete against the key's own default (colours as their text).
    void WriteDef(const IntSetting& s, int value);
    void WriteDef(const BoolSetting& s, bool value);
    void WriteDef(const StringSetting& s, const QString& value);
    // The comparison is between texts, ColorToString's output and the default as spelled in the
    // descriptor, not between colour values.
    void WriteDef(const ColorSetting& s, TColor value);
};

// The process-wide settings store. The main window installs it at start-up
// and removes it (nullptr) at shut-down; tests install their own.
TConfig1* Config1();
// Replacing destroys the previous store without saving it, and any pointer got from Config1 before
// then no longer points to a live object. Passing nullptr empties the slot.
void SetConfig1(std::unique_ptr<TConfig1> config);
