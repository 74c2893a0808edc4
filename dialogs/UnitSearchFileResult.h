#pragma once
// Modeless list of a search's hits; a click on a hit opens its folder in the
// target list with the cursor on the file. The window frees itself when
// closed, and stops acting once the target list is gone.
#include "dialogs/FileListTarget.h"

#include <QStringList>
#include <QWidget>

class QListWidget;
class QPushButton;
class QWidget;

class TFormSearchFileResult : public QWidget {
    Q_OBJECT
public:
    TFormSearchFileResult(QWidget* owner, kelnor::TFileListView* targetList);
    // The same over any list that answers GoToFile (tests).
    TFormSearchFileResult(QWidget* owner, FileListTarget target);

    // One row per path: a line break in a name is shown as a mark
    // (OneLineName), and a click goes to the path itself.
    void SetLines(const QStringList& paths);

    QListWidget* ListBoxFiles;
    QWidget* Panel1;
    QPushButton* ButtonClose;

public slots:
    void ListBoxFilesClick();
    void ButtonCloseClick();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    FileListTarget TargetList;
};
