#pragma once
// One pane tab: the path strip at the top, the file-list view in the middle
// and a two-panel status bar (location or selection, on-line state).
#include <QColor>
#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QStatusBar;
class TStatusPanel;
class TFormMain;
namespace kelnor {
class TFileListView;
}

class TFrameFileList : public QFrame {
    Q_OBJECT
public:
    TFrameFileList(TFormMain* main, QWidget* parent);
    ~TFrameFileList() override;

    kelnor::TFileListView* FileList = nullptr;
    std::function<void(TFrameFileList*)> OnPathChanged;
    int Tag = 0;   // the index of the frame's tab

    void ApplyConfig(bool apply, bool loadPath);
    void SaveState(bool save);
    void UpdateDiskStatus();
    void UpdateOnlineState();
    void SyncTo(TFrameFileList* other);
    void SetActive(bool active);
    bool IsActive() const { return active_; }

    // Handlers of the view's OnCurPath and OnSelect.
    void FileListCurPath();
    void FileListSelect();

    QLabel* LabelPath = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QString StatusText(int panel) const;
    // The pane's FTP connection: none until the FTP backend is in the tree,
    // so an FTP pane shows "OFF line" and its operations are refused.
    void* FtpConnection = nullptr;

private:
    void SetStatusText(int panel, const QString& text);
    void DropFtpConnection();
    TFormMain* main_;
    TStatusPanel* panels_[2] = {nullptr, nullptr};
    bool active_ = true;
    QColor activeColor_, activeFontColor_, inactiveColor_, inactiveFontColor_;
};

// The disk-usage part of a local pane's status: used, total, free and the
// free percentage. A file system reporting a total of 0 (/proc, /sys) gets
// no percentage.
QString DiskSpaceText(quint64 total, quint64 free);
