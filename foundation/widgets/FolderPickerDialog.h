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
// Every look at the file system (the listing, the check of each link that
// may lead to a folder, the check of a folder typed or chosen before it is
// opened or returned) runs on a thread of its own, so a hung or slow mount
// never freezes the window: the list shows what came once the listing has
// ended, and Esc and Cancel end at once. The names are sorted on the
// listing's thread too, and the list is a model over them, so a folder of
// 100,000 subfolders costs the window one short turn. A look the picker no longer wants
// is dropped: its thread stops at its next entry, or, held in the kernel by
// a mount that never answers, ends when the kernel lets it go, touching
// nothing of the dialog. Links that lead to folders are listed and entered
// as the file list enters them. GUI thread only.
#include "foundation/widgets/FolderUse.h"

#include <QDialog>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class OneLineRows;
class QListView;
class QPushButton;
class QTimer;

class FolderPickerDialog : public QDialog {
    Q_OBJECT
public:
    // title empty: "フォルダの選択"; comment empty: no text above the list;
    // folder empty or no folder: the home folder.
    FolderPickerDialog(QWidget* owner, const QString& title, const QString& comment, const QString& folder,
                       FolderUse use = FolderUse::Any);
    ~FolderPickerDialog() override;

    // The folder accepted, without trailing "/" (the root stays "/").
    QString Chosen() const { return chosen_; }
    // The folder whose subfolders are listed.
    QString Current() const { return current_; }
    // Lists folder (also while an earlier listing runs, which is dropped):
    // its subfolders, ".." first unless it is the root, once the listing
    // has ended. When fallback is given and folder is no folder, fallback is
    // listed instead, and becomes Current().
    void OpenFolder(const QString& folder, const QString& fallback = QString());
    // Whether every look the picker began has ended: the listing of
    // Current() and the check of a folder typed or chosen.
    bool Idle() const;

    QLabel* LabelComment;
    QLineEdit* EditPath;
    // One row per subfolder (".." first); DisplayRole shows the name on
    // one line, Qt::UserRole holds it as it is ("" for "..").
    QListView* ListFolders;
    QLabel* LabelStatus;
    QPushButton* ButtonOk;
    QPushButton* ButtonCancel;

    // OK: the folder in the edit is returned once a check on its own
    // thread says it is one; for FolderUse::OneLineSetting a path that
    // holds a line break is refused first, saying why.
    void accept() override;
    // Any end drops the looks still running.
    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Listing;
    struct Check;
    // What a check of a typed path leads to once it says "a folder".
    enum class Then { Accept, Open };

    void Poll();
    void StartCheck(const QString& path, Then then);
    void CheckDone(const Check& check);
    void DropLooks();
    void ItemChosen(const QModelIndex& row);
    void ItemEntered(const QModelIndex& row);
    QString PathOf(const QModelIndex& row) const;
    bool Refused(const QString& path);

    FolderUse use_;
    QString current_;
    QString chosen_;
    OneLineRows* rows_ = nullptr;
    std::shared_ptr<Listing> listing_; // shared with the thread that reads
    std::shared_ptr<Check> check_;     // likewise
    QTimer* poll_;
};
