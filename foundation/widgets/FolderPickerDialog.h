#pragma once
// The program's own folder picker: a path edit over the list of the
// subfolders of one folder. Every name is the file system's own, read
// through the native-name pair, so a folder whose name is not UTF-8 (kept as
// U+DC80+byte) or holds a line break is listed, entered and returned as it
// is; a row shows such a name on one line (OneLineName), the path is kept
// exactly. The edit holds the folder OK returns: the open folder, or the
// subfolder chosen in the list, or what the user typed. Enter in the list,
// or a double click, opens a folder; Enter in the edit opens the folder
// typed there, and on the open folder itself is OK.
//
// A folder is listed a batch of entries per turn of the event loop, so a
// huge or slow folder never freezes the window; Esc and Cancel end at once.
// Links that lead to folders are listed and entered as the file list enters
// them. GUI thread only.
#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTimer;

namespace platform {
class DirectoryReader;
}

class FolderPickerDialog : public QDialog {
    Q_OBJECT
public:
    // title empty: "フォルダの選択"; comment empty: no text above the list;
    // folder empty or no folder: the home folder.
    FolderPickerDialog(QWidget* owner, const QString& title, const QString& comment, const QString& folder);
    ~FolderPickerDialog() override;

    // The folder accepted, without trailing "/" (the root stays "/").
    QString Chosen() const { return chosen_; }
    // The folder whose subfolders are listed.
    QString Current() const { return current_; }
    // Lists folder (also while an earlier listing runs): its subfolders
    // come in batches; ".." first unless it is the root.
    void OpenFolder(const QString& folder);
    // Whether the listing of Current() has ended.
    bool Listed() const;

    QLabel* LabelComment;
    QLineEdit* EditPath;
    QListWidget* ListFolders;
    QLabel* LabelStatus;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ReadBatch();
    void EndListing(const QString& status);
    void ItemChosen(QListWidgetItem* item);
    void ItemEntered(QListWidgetItem* item);
    QString PathOf(const QListWidgetItem* item) const;

    QString current_;
    QString chosen_;
    std::unique_ptr<platform::DirectoryReader> reader_;
    QStringList names_; // subfolders read so far, shown sorted when the listing ends
    QTimer* batch_;
};
