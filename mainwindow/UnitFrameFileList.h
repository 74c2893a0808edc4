#pragma once
// One pane tab: the path strip at the top, the file-list view in the middle
// and a two-panel status bar (location or selection, on-line state).
#include <QColor>
#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QStatusBar;
class TFormMain;
class ViewSeam;

class TFrameFileList : public QFrame {
    Q_OBJECT
public:
    TFrameFileList(TFormMain* main, QWidget* parent);
    ~TFrameFileList() override;

    // The view: until the file-list view is in the tree, a stand-in with the
    // same members the window reads.
    ViewSeam* FileList = nullptr;
    std::function<void(TFrameFileList*)> OnPathChanged;
    int Tag = 0;

    void ApplyConfig(bool apply, bool loadPath);
    void SaveState(bool save);
    void UpdateDiskStatus();
    void UpdateOnlineState();
    void SyncTo(TFrameFileList* other);
    void SetActive(bool active);
    bool IsActive() const { return active_; }

    // Called by the view after it moved to a new location.
    void FileListCurPath();
    // Called by the view after the selection changed.
    void FileListSelect();

    QLabel* LabelPath = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QString StatusText(int panel) const;
    // The FTP connection of the pane; absent until the FTP backend lands.
    void* FtpConnection = nullptr;

private:
    void SetStatusText(int panel, const QString& text);
    TFormMain* main_;
    QLabel* panels_[2] = {nullptr, nullptr};
    bool active_ = true;
    QColor activeColor_, activeFontColor_, inactiveColor_, inactiveFontColor_;
};

// Text of the disk-usage part of a local pane's status: used, total, free
// and the free percentage. A file system reporting a total of 0 (/proc,
// /sys) gets no percentage.
QString DiskSpaceText(quint64 total, quint64 free);
// The size form of the status line: plain below 1024, else K, M, G ... with
// three decimals.
QString FormatFileSizeText(quint64 bytes);

// Stand-in for the file-list view: the location and selection members the
// window reads. Replaced by the real view when it lands.
class ViewSeam : public QWidget {
    Q_OBJECT
public:
    explicit ViewSeam(TFrameFileList* frame);
    QString Path;      // location as last given, mask included
    QString Folder;    // folder without mask
    int PaneKind = 0;  // 0 local, 1 archive, 2 FTP
    int SelFileCount = 0, SelDirCount = 0;
    quint64 SelFileBytes = 0, SelDirBytes = 0;
    QString ArchiveFile, ArchiverName, RemoteScheme, RemoteHost, RemoteUser;
    // Lists the location; throws Exception when it cannot.
    void SetPath(const QString& location);
    QString GetFolderTitle() const;
    void RequestRefresh(bool force);
    int RefreshCount = 0;
    void AssignFrom(const ViewSeam* other);
    void SelectAll(bool) {}
    int GetCount() const { return 0; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    TFrameFileList* frame_;
    QStringList entries_;
};
