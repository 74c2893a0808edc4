#pragma once
// One pane tab: the path strip at the top, the file-list view in the middle
// and a two-panel status bar (location or selection, on-line state). The
// frame gives the view its archive and FTP listing sources; what the status
// bar says of a location, the source that listed it answers.
// The frame knows nothing of the window that holds it: it reports upward
// only through the callbacks below, which its creator sets.
#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class QAction;
class TFtpPaneListing;
class QLabel;
class QStatusBar;
class TStatusPanel;
namespace kelnor {
class TFileListView;
}

class TArchiveListing;

class TFrameFileList : public QFrame {
    Q_OBJECT
public:
    // contextActions: the view's context menu (the window's file actions).
    explicit TFrameFileList(QWidget* parent, const QList<QAction*>& contextActions = {});
    ~TFrameFileList() override;

    kelnor::TFileListView* FileList = nullptr;
    int Tag = 0;   // the index of the frame's tab
    // The folder shown when none was stored (ends in "/").
    QString DefaultFolder;

    // After the view changed folder and after SyncTo.
    std::function<void(TFrameFileList*)> OnPathChanged;
    // After every folder change, with the new path: the window's history.
    std::function<void(const QString& path)> OnPushPathHistory;
    // After every selection change: whether anything is selected.
    std::function<void(bool anySelected)> OnSelectionChanged;
    // A double click on the view: the window's open action.
    std::function<void()> OnOpen;

    void ApplyConfig(bool apply, bool loadPath);
    void SaveState(bool save);
    void UpdateDiskStatus();
    void UpdateOnlineState();
    void SyncTo(TFrameFileList* other);
    // Goes to the address of saved FTP site number site with that site's
    // settings, even where an earlier site has the same server and user: a
    // connection made for another site or a typed address is not reused.
    void GoToFtpSite(int site, const QString& address);
    void SetActive(bool active);
    bool IsActive() const { return active_; }

    // Handlers of the view's OnCurPath and OnSelect.
    void FileListCurPath();
    void FileListSelect();

    QLabel* LabelPath = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    // The status bar's panels.
    enum : int { StatusLocation = 0, StatusOnline = 1 };
    QString StatusText(int panel) const;
    // The view's source of FTP folders, which owns the pane's connection
    // (the FTP commands borrow it).
    TFtpPaneListing& FtpListing() const { return *ftpListing_; }

private:
    void SetStatusText(int panel, const QString& text);
    // The path bar in the colours of the pane's state.
    void PaintPathBar();
    // The view's sources of folders inside archives and on FTP servers.
    std::shared_ptr<TArchiveListing> archiveListing_;
    std::shared_ptr<TFtpPaneListing> ftpListing_;
    TStatusPanel* panels_[2] = {nullptr, nullptr};
    bool active_ = true;
    // The saved site GoToFtpSite goes to, while it does; -1 otherwise.
    int pickedFtpSite_ = -1;
    QColor activeColor_, activeFontColor_, inactiveColor_, inactiveFontColor_;
};
