/*
 * Typed getters, and for window state setters, over the foundation's INI store: each getter reads
 * one key of a fixed section and gives a built-in default when the key is missing or unreadable.
 * MainConfig1 holds the look, layout and user-command options, MainConfig2 the window geometry,
 * the path history and named paths, and MainConfigKey the key bindings. Colours are stored as
 * hexadecimal text and decoded by one private helper. Nothing is cached, so every call reads the
 * store again.
 */
#pragma once
// Temporary stand-in for the settings objects of the foundation until they
// are in the tree: the few getters the main window reads, with the same names
// and defaults, over the foundation's INI store. Goes away when
// foundation/Config1.h and Config2.h land.
#include "foundation/IniFileEx.h"

#include <QColor>

// One user command as three strings from the User section; a missing key leaves its field empty.
struct UserCommandEntry {
    QString ActionName;
    QString Name;
    QString About;
};

// Read-only view of the main options; the default in each getter is what the window gets when the
// file lacks that key.
class MainConfig1 : public TMemIniFileEx {
public:
    using TMemIniFileEx::TMemIniFileEx;
    int GetLogDebug() const { return ReadInteger("Log", "Debug", 0); }
    int GetLogMax() const { return ReadInteger("Log", "Max", 1024); }
    int GetLogBuffMax() const { return ReadInteger("Log", "BuffMax", 512); }
    QString GetLogFontName() const { return ReadString("Log", "FontName", QStringLiteral("ＭＳ Ｐゴシック")); }
    int GetLogFontSize() const { return ReadInteger("Log", "FontSize", 9); }
    QColor GetLogFontColor() const { return Color("Log", "FontColor", QColor(Qt::black)); }
    QColor GetLogColor() const { return Color("Log", "Color", QColor(Qt::white)); }
    QColor GetLogGlassFontColor() const { return Color("Log", "GlassFontColor", QColor(Qt::white)); }
    bool GetGlassMode() const { return ReadBool("App", "GlassMode", true); }
    bool GetGlassBoost() const { return ReadBool("App", "GlassBoost", false); }
    bool GetGlassBoostScrollBarHide() const { return ReadBool("App", "GlassBoostScrollBarHide", false); }
    int GetGlassAlphaBlendVal() const { return ReadInteger("App", "GlassAlphaBlendVal", 150); }
    QColor GetGlassColor() const { return Color("App", "GlassColor", QColor(Qt::black)); }
    // part is appended to the key, so part "Log" reads key "GlassAlphaBlendLog" in section App,
    // defaulting to 150.
    int GetGlassAlphaBlend(const char* part) const { return ReadInteger("App", QStringLiteral("GlassAlphaBlend") + QLatin1String(part), 150); }
    QColor GetGlassColorPart(const char* part, QColor def) const { return Color("App", QStringLiteral("GlassColor") + QLatin1String(part), def); }
    QColor GetListColorSelectedTab() const { return Color("List", "ColorSelectedTab", QColor(0xF0, 0xF0, 0xF0)); }
    QColor GetListColorUnselectedTab() const { return Color("List", "ColorUnselectedTab", QColor(Qt::white)); }
    bool GetSaveConfig2() const { return ReadBool("App", "SaveConfig2", true); }
    bool GetToolBar() const { return ReadBool("App", "ToolBar", true); }
    bool GetToolBarFlat() const { return ReadBool("App", "ToolBarFlat", true); }
    bool GetPathHistory() const { return ReadBool("App", "PathHistory", true); }
    bool GetFuncButton() const { return ReadBool("App", "FuncButton", true); }
    bool GetFuncButtonFlat() const { return ReadBool("App", "FuncButtonFlat", false); }
    int GetListCountLeft() const { return ReadInteger("List", "CountLeft", 2); }
    int GetListCountRight() const { return ReadInteger("List", "CountRight", 2); }
    QString GetTempDir() const { return ReadString("App", "TempDir", QString()); }
    int GetListHistoryMax() const { return ReadInteger("List", "HistoryMax", 50); }
    int GetUserCount() const { return ReadInteger("User", "Count", 0); }
    // Keys carry the index as a prefix, so i = 3 reads "3ActionName", "3Name" and "3About" from
    // section User; i is not checked against GetUserCount().
    UserCommandEntry GetUserCommand(int i) const
    {
        const QString n = QString::number(i);
        return {ReadString("User", n + "ActionName", {}), ReadString("User", n + "Name", {}),
                ReadString("User", n + "About", {})};
    }
    QString GetListFontName() const { return ReadString("List", "FontName", QStringLiteral("ＭＳ Ｐゴシック")); }
    int GetListFontSize() const { return ReadInteger("List", "FontSize", 11); }

private:
    // Only text starting with a lowercase "0x" is parsed, as hexadecimal 0x00BBGGRR; an empty
    // value, decimal text, "0X" or digits that fail to parse all give def. Example: "0x00FF8000"
    // gives red 0x00, green 0x80, blue 0xFF. Bits above the low 24 are dropped, so the colour is
    // always opaque.
    QColor Color(const char* section, const QString& key, QColor def) const
    {
        const QString text = ReadString(QLatin1String(section), key, QString());
        bool ok = false;
        const uint v = text.startsWith(QLatin1String("0x")) ? text.mid(2).toUInt(&ok, 16) : 0;
        if (!ok)
            return def;
        return QColor(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); // 0x00BBGGRR
    }
    // Lets the getters pass a plain key literal.
    QColor Color(const char* section, const char* key, QColor def) const { return Color(section, QLatin1String(key), def); }
};

// Window geometry, path history and named paths; unlike MainConfig1 it also writes, and the
// geometry getters take their default from the caller.
class MainConfig2 : public TMemIniFileEx {
public:
    using TMemIniFileEx::TMemIniFileEx;
    int GetLeft(int def) const { return ReadInteger("DeskTop", "Left", def); }
    int GetTop(int def) const { return ReadInteger("DeskTop", "Top", def); }
    int GetWidth(int def) const { return ReadInteger("DeskTop", "Width", def); }
    int GetHeight(int def) const { return ReadInteger("DeskTop", "Height", def); }
    int GetStatusHeight(int def) const { return ReadInteger("DeskTop", "StatusHeight", def); }
    void SetLeft(int v) { WriteInteger("DeskTop", "Left", v); }
    void SetTop(int v) { WriteInteger("DeskTop", "Top", v); }
    void SetWidth(int v) { WriteInteger("DeskTop", "Width", v); }
    void SetHeight(int v) { WriteInteger("DeskTop", "Height", v); }
    void SetStatusHeight(int v) { WriteInteger("DeskTop", "StatusHeight", v); }
    // History entries are keyed by their index as decimal text ("0", "1", ...) in section History;
    // a missing index reads as an empty string.
    QString GetHistory(int i) const { return ReadString("History", QString::number(i), {}); }
    void SetHistory(int i, const QString& v) { WriteString("History", QString::number(i), v); }
    void DeleteHistory(int i) { DeleteKey("History", QString::number(i)); }
    QString GetPath(const QString& key, const QString& def) const { return ReadString("Path", key, def); }
    void SetPath(const QString& key, const QString& v) { WriteString("Path", key, v); }
};

// The action's name is the key in section KeyBind; an unbound action reads as an empty string.
class MainConfigKey : public TMemIniFileEx {
public:
    using TMemIniFileEx::TMemIniFileEx;
    QString ReadKey(const QString& action) const { return ReadString("KeyBind", action, {}); }
};
