#pragma once
// Folder macros "$(NAME)" in settings and commands, and the selection macros
// of user commands. "$$" writes one "$".
//
// Expansion is one pass over the text: an inserted value is never scanned
// again for macros or escapes, so a file or folder name cannot bring in a
// macro of its own. Folder values are inserted as they are: the same texts
// serve as plain paths. Selection values are written as the caller says
// (MacroValues): for a text that becomes an argument list
// (platform/ArgumentList.h), outside quotes each name becomes one quoted
// argument and inside a quoted part of the text it is escaped for the quotes
// (several names close and reopen them), so a name with blanks, quotes or
// "$(" always reaches the program as one unchanged argument; for a text used
// as one value (a file, a path, a message) the cursor macros give the name
// or path as it is and a list gives each name in double quotes, one blank
// between.
//
// A macro whose value cannot be had on this platform ($(WIN), $(WIN_DRIVE),
// $(WIN_SYSTEM)) or whose pane is not given stays in the text as written.
#include <QString>
#include <QStringList>

class QObject;
class TFrameFileList; // a pane tab of the main window

// What the selection macros read of the panes; the main window implements
// it, tests give a fake. Errors (of a fetch, say) pass to the caller.
class IMacroPanes {
public:
    virtual ~IMacroPanes() = default;
    // Name of the entry under the frame's cursor.
    virtual QString GetCursorFileName(TFrameFileList* frame) = 0;
    // Full path of that entry in its location; with localCopy on an archive
    // or FTP pane, the path of a local copy fetched into the temporary folder.
    virtual QString GetCursorFilePath(TFrameFileList* frame, bool localCopy) = 0;
    // Appends the selected entries in display order; returns the list's length.
    virtual int GetSelectedNames(TFrameFileList* frame, QStringList& list) = 0;
    virtual int GetSelectedPaths(TFrameFileList* frame, QStringList& list, bool localCopy) = 0;
};

// The process-wide pane services (the main window sets itself; null: none).
void SetMacroPanes(IMacroPanes* panes);
IMacroPanes* MacroPanes();

// Folder macros and "$$". owner is the window for the shell (unused here).
// Throws what GetSpecialFolderPath throws.
QString ExpandFolderMacrosEx(QObject* owner, const QString& text);
QString ExpandFolderMacros(const QString& text);
enum class MacroValues {
    ArgumentList, // the text becomes an argument list (parameter lines)
    Plain,        // the text is one value: a file, a path, a message
};

// Folder macros, selection macros of the active and other pane (each may be
// null) and "$(CRLF)".
QString ExpandMacros(QObject* owner, const QString& text, TFrameFileList* active, TFrameFileList* other,
                     MacroValues values = MacroValues::ArgumentList);
