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

class QWidget;
namespace kelnor {
class TFileListView;
}

// The detailed copy, move and delete options dialog.
struct PreOptionRequest {
    int Mode = 0;                       // 0 copy, 1 move, 2 delete (chooser only), 3 detailed delete
    FindCriteria Criteria;
    CopyOptions Copy;
    MoveOptions Move;
    DeleteOptions Delete;
    int DeleteIndex = 0;                // in and out: 0 "削除(&D)", 1 "ゴミ箱移動(&B)"
};

// The find-and-select dialog.
struct FindRequest {
    int Mode = 0;                       // 0 selection, 1 file search
    FindCriteria Criteria;
    QString FilePatternText;            // preset text of the pattern box (empty: none)
    int SelectMode = 0;                 // in and out (selection mode)
};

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
    // The clipboard form: 1 OK with index set (0 name, 1 path, 2 item path).
    virtual int ClipboardOpt(int& index);
    // The go-to-path dialog over the FTP sites ("name=ftp://...") and the
    // path history: 1 OK with path set.
    virtual int LogDisk(const QStringList& sites, const QStringList& history, QString& path);
};

// The dialogs in use; never null (the real ones unless a test installed
// its own).
ActionDialogs& MainDialogs();
// Installs d (not owned; null restores the real ones); returns the previous.
ActionDialogs* SetMainDialogs(ActionDialogs* d);
