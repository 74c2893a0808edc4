#pragma once
// Modeless list of a search's hits; a click on a hit, or the keys that move
// to one (arrows, pages, Home, End, a typed letter) and Enter, open its
// folder in the target list with the cursor on the file. The list is a model
// over the paths, so 100,000 hits cost the window one short turn. The window
// frees itself when closed, and stops acting once the target list is gone.
#include "dialogs/FileListTarget.h"

#include <QStringList>
#include <QWidget>

class OneLineRows;
class QListView;
class QModelIndex;
class QPushButton;
class QWidget;

class TFormSearchFileResult : public QWidget {
    Q_OBJECT
public:
    TFormSearchFileResult(QWidget* owner, kelnor::TFileListView* targetList);
    // The same over any list that answers GoToFile (tests).
    TFormSearchFileResult(QWidget* owner, FileListTarget target);

    // One row per path: a line break in a name is shown as a mark
    // (foundation/widgets/OneLineNames.h), and a click goes to the path
    // itself (Qt::UserRole of the row).
    void SetLines(const QStringList& paths);

    QListView* ListBoxFiles;
    QWidget* Panel1;
    QPushButton* ButtonClose;

public slots:
    void ListBoxFilesClick();
    void ButtonCloseClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void GoTo(const QModelIndex& row);

    FileListTarget TargetList;
    OneLineRows* rows_ = nullptr;
};
