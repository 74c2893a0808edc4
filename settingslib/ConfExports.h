#pragma once
// The entry points of the settings library libvesk2_conf.so. The main
// program loads it from its own folder for one call at a time with
// RTLD_NODELETE (the library's Qt code must stay mapped while Qt may reach
// it) and binds these plain C names.
//
// Each call runs one modal dialog on the caller's GUI thread over the host
// window and returns when it closes. Strings are zero-terminated UTF-16;
// the caller owns everything it passes and keeps it unchanged for the call.
// No exception leaves a call: a failure is written to the Qt message log
// ("vesk2_conf: ...") and gives the result 0 (Config also shows it).
class QWidget;

extern "C" {

// One command of the key-list window: action name, caption, hint, category,
// and its shortcuts as display texts joined as comma text (primary first).
// A null string reads as empty.
struct ConfKeyBindRecord {
    const char16_t* ActionName;
    const char16_t* Caption;
    const char16_t* Hint;
    const char16_t* Category;
    const char16_t* ShortCuts;
};

// The settings dialog over iniPath. *pageIndex: in, the page to open (out
// of range: the first); out, the page showing when OK was pressed, written
// only when the result has bit 0. Result: 0 cancelled or failed; 1 saved;
// 0x81 saved and a restart is needed for some change.
int Config(QWidget* host, const char16_t* iniPath, int* pageIndex);

// The key-binding editor over the key file, listing the commands of the
// command list the host has just written. Result as for Config.
int KeyConfig(QWidget* host, const char16_t* keyFilePath, const char16_t* commandListPath);

// The read-only key list of count records (0 or less: an empty list).
// Result: the window's modal result (2 when closed), 0 on failure.
int ShowKeyBind(QWidget* host, const ConfKeyBindRecord* keyBinds, int count);

} // extern "C"

using ConfConfigProc = int (*)(QWidget*, const char16_t*, int*);
using ConfKeyConfigProc = int (*)(QWidget*, const char16_t*, const char16_t*);
using ConfShowKeyBindProc = int (*)(QWidget*, const ConfKeyBindRecord*, int);

// The library as the program names it ("NAME.DLL" is libname.so).
inline constexpr char16_t kConfLibraryName[] = u"vesk2_conf.dll";

// Bits of the results of Config and KeyConfig.
inline constexpr int kConfSaved = 0x01;
inline constexpr int kConfRestart = 0x80;
