#pragma once
// The dialogs the main window's actions open, behind one interface that
// tests replace (as UserQuestions does for the message boxes), so that no
// action test waits on a modal window. The base class shows the real
// dialogs; each call answers the dialog's modal result and fills the
// request with what was chosen.
#include "filelist/core/FileData.h"
#include "foundation/OperationOptions.h"

#include <QString>
#include <QStringList>

class QAction;
class QWidget;
class TFtpEx;
namespace kelnor {
class TFileListView;
}

// The detailed copy, move and delete options dialog.
struct PreOptionRequest {
    // The dialog's modes and the delete chooser's items, as the dialog
    // numbers them.
    enum : int { ModeCopy = 0, ModeMove = 1, ModeDelete = 2, ModeDeleteDetailed = 3 };
    enum : int { DeleteFiles = 0, DeleteToRecycleBin = 1 };

    int Mode = ModeCopy;                // ModeDelete shows the chooser only
    FindCriteria Criteria;
    CopyOptions Copy;
    MoveOptions Move;
    DeleteOptions Delete;
    int DeleteIndex = DeleteFiles;      // in and out: "削除(&D)" or "ゴミ箱移動(&B)"
};

// The find-and-select dialog.
struct FindRequest {
    enum : int { ModeSelect = 0, ModeSearch = 1 };
    // What a match does to an entry's selection; a non-match is unselected
    // only by SelectExact.
    enum : int { SelectToggle = 0, SelectOn = 1, SelectOff = 2, SelectExact = 3 };

    int Mode = ModeSelect;
    FindCriteria Criteria;
    QString FilePatternText;            // preset text of the pattern box (empty: none)
    int SelectMode = SelectToggle;      // in and out
};

// The clipboard dialog's forms, as it numbers its items.
enum ClipboardForm : int { cfFileName = 0, cfFullPath = 1, cfItemPath = 2 };

class ActionDialogs {
public:
    virtual ~ActionDialogs() = default;

    // 2 cancelled, else 1 or 14 (apply the choice to every case).
    virtual int PreOption(PreOptionRequest& r);
    // 1 OK or 2.
    virtual int Find(FindRequest& r);
    // The make-folder dialog over folder: 1 OK with name and inherit set.
    virtual int MakeDir(const QString& folder, QString& name, bool& inherit);
    // A one-line input box; false when cancelled.
    virtual bool InputQuery(const QString& caption, const QString& prompt, QString& value);
    // The sort dialog (owned by owner): 1 OK with sortType set.
    virtual int Sort(QWidget* owner, kelnor::FileSortType& sortType);
    // Incremental search on view until the dialog is closed.
    virtual void ISearch(kelnor::TFileListView* view, bool onlyFile, bool ignoreCase);
    // The clipboard form: 1 OK with index set (a ClipboardForm).
    virtual int ClipboardOpt(int& index);
    // The go-to-path dialog over the FTP sites ("name=ftp://...") and the
    // path history, with clearHistory behind its clear button: 1 OK with
    // path set, and ftpSite the index of the site picked for it (-1: none).
    virtual int LogDisk(const QStringList& sites, const QStringList& history, QString& path, int& ftpSite,
                        QAction* clearHistory = nullptr);
    // The FTP command tester on a pane's connection, modal.
    virtual void TestFtpCommand(TFtpEx* connection);
};

// The dialogs in use; never null (the real ones unless a test installed
// its own).
ActionDialogs& MainDialogs();
// Installs d (not owned; null restores the real ones); returns the previous.
ActionDialogs* SetMainDialogs(ActionDialogs* d);
