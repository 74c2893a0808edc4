#pragma once
// "Log Disk": the go-to-path dialog. The user types a path, picks one from
// the path history, picks a folder with the folder picker, picks a saved FTP
// site or asks for a new FTP connection ("ftp://"). After OK the caller reads
// LabeledEditPath and sends the active pane there; Cancel and the
// clear-history button leave the pane where it was.
#include "controls/DialogForm.h"

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;

class TFormLogDisk : public DialogForm {
    Q_OBJECT
public:
    // ftpSites: one line per site, its name, "=" and its address.
    // history: the path history, newest first. clearHistory: the main
    // window's action that ButtonClearHistory runs (may be null).
    TFormLogDisk(QWidget* owner, const QStringList& ftpSites, const QStringList& history,
                 QAction* clearHistory = nullptr);

    QPushButton* ButtonSelectDir;
    QListWidget* ListBoxHistory;
    QSplitter* Splitter;
    QTreeWidget* ListViewFtp;
    QPushButton* ButtonFtp;
    QLabel* LabelPath;
    QLineEdit* LabeledEditPath;
    QPushButton* ButtonClearHistory;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    QString Path() const;
    // The index of the FTP site the user picked, while the path is still
    // its address; -1 for a path typed or taken from elsewhere.
    int PickedFtpSite() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ListBoxHistoryClick();
    void ListViewFtpSelectItem(QTreeWidgetItem* item);
    void ButtonSelectDirClick();
    void ButtonFtpClick();

    int pickedFtpSite_ = -1;
};
