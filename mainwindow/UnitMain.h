#pragma once
// The main window: two panes of tabs, the tool bars, the path history, the
// log and thread pages, the function-key bar and the status bar. It reads its
// command line and settings, applies the configuration and the key bindings,
// dispatches the private events of the workers and logs, and saves its state
// when it closes. The services (logs, settings, backends) come from the
// program entry; the action handlers live in their groups (ActionGroup.h),
// which reach the window only as their pane host.
#include "commands/LocalCopies.h"
#include "foundation/Macros.h"
#include "foundation/widgets/GlassForms.h"
#include "mainwindow/PageControl.h"
#include "mainwindow/PaneHost.h"
#include "mainwindow/SettingsLibActions.h"
#include "mainwindow/StartupOptions.h"
#include "mainwindow/VeskAction.h"

#include <QMainWindow>
#include <QSet>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TActionGroup;
class TAppServices;
class TArchiveActions;
class TFtpActions;
class TConfig1;
class TContextMenuActions;
class TViewerActions;
class TSoftUpdateActions;
class TCmdArc;
class TCommand;
class TFileOperationActions;
class TFrameFileList;
class TFrameOperationThreads;
class TLog;
class TNavigationActions;
class TOtherWindowActions;
class TPaneCommands;
class TSettingsLibActions;
class TShellProgramActions;
class TSpecialFolderActions;
class TStatusPanel;

namespace appevent {
class AppEvent;
}

class TTabSet;

class TFormMain : public QMainWindow, public IMacroPanes, public IPaneHost, public ISettingsTarget {
    Q_OBJECT
public:
    // args: the arguments after the program path. The window attaches
    // services to itself and detaches them when it goes; services must
    // outlive it. Throws when the window cannot be built (the program then
    // ends); nothing stays installed then.
    TFormMain(TAppServices& services, const QStringList& args, const QString& programPath, QWidget* parent = nullptr);
    ~TFormMain() override;

    // ---- settings and state ----
    QString SettingsBase;
    QString TempFolder;
    bool SaveConfig2Flag = true;
    bool KeepTempFolder = false;
    // The changed copies in TempFolder the user answered to remove at the
    // close; every other changed copy stays when the folder goes.
    ChangedCopies RemoveChangedCopies;
    QRect GraphicViewerBounds;
    QString ProgramFolder() const;   // with trailing "/"
    QString ProgramPath() const { return programPath_; }

    TLog* OpLog() const;
    TLog* ResLog() const;

    // The backend that packs and unpacks local files, held by the services'
    // pane commands (PaneCommands.h). An operation on a pane gets a backend
    // bound to that pane's archive or FTP session from GetPaneCommand or
    // GetTwoPaneCommand.
    TCmdArc* CmdArc() const;
    std::shared_ptr<TCommand> GetPaneCommand(TFrameFileList* frame) override;
    std::shared_ptr<TCommand> GetTwoPaneCommand(TFrameFileList* source, TFrameFileList* dest) override;
    TFrameOperationThreads* FrameOperationThreads = nullptr;

    void ApplyConfig(bool apply, bool restoreWindow, bool createFrames);
    // Loads the picture plug-ins of the configured folder, or unloads them
    // when they are switched off.
    void LoadPicturePlugins(const TConfig1& c);
    void LoadKeyBindings();

    // What the settings-library actions re-apply (ISettingsTarget).
    void ReapplySettings() override;
    void ReloadKeyBindings() override { LoadKeyBindings(); }
    void Restart() override;
    QList<ActionEntry> ActionEntries() const override;
    // The settings library the actions call; tests replace it.
    std::unique_ptr<IConfLibrary> ConfLibrary;
    void UpdateFuncKeyLabels();
    const FuncKeyTableType& FuncKeyTable() const { return funcKeyTable_; }
    // The modifier row read by the function-key binding; replaceable so that
    // tests need no real keyboard (default: the live keyboard state).
    std::function<Qt::KeyboardModifiers()> KeyboardState;

    // ---- panes ----
    TFrameFileList* GetActiveFrame() override;
    void GetActiveAndOtherFrame(TFrameFileList*& active, TFrameFileList*& other) override;
    TTabSet* TabSetLeft = nullptr;
    TTabSet* TabSetRight = nullptr;
    QWidget* PanelLeft = nullptr;
    QWidget* PanelRight = nullptr;
    void UpdateCaption();
    void SetFileActionsEnabled(bool enabled);
    void SetThreadStatus(quint64 done, quint64 total);
    void AddPathHistory(const QString& path);
    void OnFramePathChanged(TFrameFileList* frame);

    // ---- logs and events ----
    bool FlushLogToMemo(QPlainTextEdit* memo, TLog* log);
    // New result lines bring the 結果 page forward, once per operation: a
    // page the user picks while operations run holds until none is queued,
    // so the thread list's stop stays in reach through a long hash or
    // search.
    void ShowResultPage();
    // A search's hits in a window of their own (SearchResultEvent of
    // commands/FileSearch.h; another event of the type shows nothing).
    void ShowSearchResult(const appevent::AppEvent* message);
    // Logs the error and shows it, except once the session ends.
    void ApplicationEvents1Exception(const std::exception& e);
    void FormMouseDown(int x, int y);
    // Flushes the logs and shows the panes' connection state. Never throws
    // and shows no box: a failure is logged, a repeated one only once.
    void Timer1Timer();
    void OnPostStart();

    // ---- closing ----
    // The session ends (the program entry's SIGTERM, SIGHUP, SIGINT):
    // foundation/SessionEnd.h, then the close as by the close box.
    void EndSession();
    // The display is gone (its server ended, as at a log-out) and the
    // process is about to end without the window's close: what the
    // session's end does without a window. Nothing new begins, the queued
    // work is stopped and waited for (a few seconds at most, without the
    // event loop), the state is saved and the temporary folder goes once
    // no worker runs. The caller then leaves without exit's handlers
    // (mainwindow/ProgramEntry.cpp).
    void EndWithoutDisplay();
    bool FormCloseQuery();
    // The close's question on the copies the user changed in TempFolder:
    // false when the user cancels the close. At the session's end nothing
    // is asked: they stay, and the log says where.
    bool AskAboutChangedCopies();
    // The close's questions, both: false when the close is refused or the
    // user cancels it.
    bool MayClose();
    void SaveWindowState(bool save);
    // The temporary folders, as the window's end leaves them (the changed
    // copies the user kept stay, a restart hands the folder on).
    void RemoveTempFolders();
    // Colours the log and logs "「管理者権限起動モード」" when the program
    // runs elevated (RunsElevated), else gives the log its plain colours.
    void UpdateElevationState();
    // Whether the program runs elevated: as user id 0 (default); tests
    // replace it.
    std::function<bool()> RunsElevated;

    // ---- actions ----
    TVeskAction* Action(const char* name) const override;
    void Handle(const char* action, std::function<void(TVeskAction*)> handler) override;
    ActionDialogs& Dialogs() override;
    QWidget* Window() override { return this; }
    QStringList PathHistory() const override;
    void ClearPathHistory() override;
    // The folder of the program's own that stands for TempFolder now: a fresh
    // one where that is gone or not the program's own
    // (platform::HoldProgramTempFolder). Throws OsError when none can be
    // made, Exception before there is one.
    std::unique_ptr<platform::OpenFolder> HoldProgramTempFolder() const override;
    void UpdateStateFile() override;
    bool StartOutsideProgram(const QString& program, const QStringList& args, const QString& folder) override;
    // Whether the shortcut keys are off because the path box or a log page
    // has the focus (the actions themselves still run when picked).
    bool ActionsSuspended() const { return actionsSuspended_; }
    // Actions that got a handler, and those that answer "未サポートです"
    // because nothing handles them yet.
    bool IsHandled(const QString& action) const { return handled_.contains(action); }
    const QStringList& RefusedActions() const { return refused_; }
    void RunUserCommand(const QStringList& words);

    // What the selection macros read of the panes.
    QString GetCursorFileName(TFrameFileList* frame) override;
    QString GetCursorFilePath(TFrameFileList* frame, bool localCopy) override;
    int GetSelectedNames(TFrameFileList* frame, QStringList& list) override;
    int GetSelectedPaths(TFrameFileList* frame, QStringList& list, bool localCopy) override;
    void ToolBarFuncButtonResize();

    // How outside programs are started; tests replace it. Returns false when
    // the start failed.
    std::function<bool(const QString& program, const QStringList& args, const QString& folder)> StartProgram;
    // How user commands start programs and documents (default: RunProgram,
    // an argument list without a shell); tests replace it. Throws when the
    // start fails.
    std::function<void(const QString& file, const QString& parameters, const QString& folder, bool admin)>
        UserCommandStart;
    // How the program is started again by the restart action (default:
    // StartRestartedInstance); tests replace it. The restart calls it only
    // once the close is decided (MayClose), so nothing runs beside a
    // program that stays open.
    std::function<bool(const QString& program, const QStringList& args)> RestartProgram;
    // How a pane is asked to re-read its folder (WM_APP+20); tests watch it.
    std::function<void(TFrameFileList* frame, bool force)> RefreshFrame;
    // The number of threads in the operation queue; closing is refused while
    // it is not 0, but at the session's end, which stops them (StopQueue)
    // and closes once they have ended.
    std::function<int()> QueueCount;
    // Asks every queued thread to stop and removes those that have ended.
    std::function<void()> StopQueue;

    // Controls (public for the frames, the dialogs and the tests).
    QWidget* CoolBar1 = nullptr;
    QComboBox* ComboBoxPathHistory = nullptr;
    int PathHistoryMax = 50;
    TPageControl* PageControlStatus = nullptr;
    QWidget* TabSheetLog = nullptr;
    QWidget* TabSheetThread = nullptr;
    QWidget* TabSheetLog2 = nullptr;
    QPlainTextEdit* MemoLog = nullptr;
    QPlainTextEdit* MemoLog2 = nullptr;
    QWidget* ToolBarFuncButton = nullptr;
    std::array<QToolButton*, 12> FuncButtons{};
    int FuncButtonWidth = 0;
    int FuncSeparatorWidth = 0;
    TStatusPanel* StatusPanel0 = nullptr;
    QLabel* AnimateThread = nullptr;
    QToolBar* ToolBar1 = nullptr;
    QWidget* PathBand = nullptr;
    QMenu* User1 = nullptr;
    QTimer* Timer1 = nullptr;
    QSplitter* Splitter1 = nullptr;
    QSplitter* Splitter2 = nullptr;
    GlassFormArray GlassForms{};

signals:
    // The window closed (closing was allowed): the program ends, whatever
    // secondary windows are still open.
    void WindowClosed();

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void moveEvent(QMoveEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void CreateControls();
    void CreateHeader();
    void CreatePanes(QWidget* central);
    void CreateStatusPages();
    void CreateFuncKeyBar(QWidget* central);
    void CreateStatusBar();
    void CreateTimers();
    // The steps of ApplyConfig.
    void ApplyLogSettings(const TConfig1& c);
    void ApplyColours(const TConfig1& c);
    void ApplyBars(const TConfig1& c);
    void MakeTempFolder(const TConfig1& c);
    void CreateUserCommands(const TConfig1& c);
    void RestoreWindowState();
    void CreateActions();
    void CreateMenus();
    void ConnectHandlers();
    void SetupGlass();
    // The tab set and its actions (MainTabs.cpp).
    void CreatePaneFrames(int leftCount, int rightCount);
    void CreateFrames(TTabSet* tabs, QWidget* panel, const QString& prefix, int count);
    TFrameFileList* NewFrame(TTabSet* tabs, QWidget* panel, const QString& name, int tag);
    void ListTabFolder(TFrameFileList* frame);
    void TabSetChange(TTabSet* tabs, int newIndex);
    TTabSet* ActiveTabSet(QWidget** panel = nullptr, QString* prefix = nullptr);
    void SwitchPane(bool left);
    void MoveCursor(TVeskAction* sender, int delta);
    void OnFocusChanged(QWidget* old, QWidget* now);
    void Guard(const std::function<void()>& f);

    // Makes the action groups and lets each bind its handlers
    // (MainActionGroups.cpp).
    void ConnectActionHandlers();
    // Layout actions of the window itself.
    void ActionMoveSplit(int horizontal, int vertical);

    void ActionFuncButtonExecute();
    void ActionSaveConfigExecute();
    void ActionExitExecute();
    void ActionRestartExecute(TVeskAction* sender);
    void ActionNewTabExecute();
    void ActionDelTabExecute();
    void ActionDefUserExecute(TVeskAction* sender);
    void ActionStatusExecute();
    void ActionListTabMove(int delta);
    void ComboBoxPathHistoryEnter();
    void StartAnimation(bool on);
    void ApplyTabColours(bool boost, const QColor& selected, const QColor& unselected);

    TAppServices& services_;
    QString programPath_;
    // The restart has asked the close's questions: the close that follows
    // does not ask again.
    bool closeDecided_ = false;
    // The new program has started and this one is closing.
    bool restarting_ = false;
    StartupOptions options_;
    std::unique_ptr<TNavigationActions> navigation_;
    std::unique_ptr<TSpecialFolderActions> specialFolders_;
    std::unique_ptr<TFileOperationActions> fileOperations_;
    std::unique_ptr<TOtherWindowActions> otherWindow_;
    std::unique_ptr<TArchiveActions> archive_;
    std::unique_ptr<TSettingsLibActions> settingsLib_;
    std::unique_ptr<TShellProgramActions> shellPrograms_;
    // Actions that got a handler; the others answer "未サポートです".
    QSet<QString> handled_;
    QStringList refused_;
    void RefuseUnbuiltActions();
    // Re-labels the function-key bar when the modifier keys held no longer
    // match its row.
    void FollowModifierKeys();
    int funcKeyRow_ = -1;
    // Follows the modifier keys while a modal window blocks this one: the
    // keys let go meanwhile may reach no window of ours (a blocked window's
    // keys are dropped), so they are looked at instead.
    QTimer* blockedKeysTimer_ = nullptr;
    std::unique_ptr<TFtpActions> ftp_;
    std::unique_ptr<TViewerActions> viewers_;
    std::unique_ptr<TContextMenuActions> contextMenu_;
    std::unique_ptr<TSoftUpdateActions> softUpdate_;
    std::vector<TVeskAction*> actions_;
    FuncKeyTableType funcKeyTable_{};
    bool actionsSuspended_ = false;
    bool closing_ = false;
    // The user picked a status page while operations ran (ShowResultPage).
    bool resultPageHeld_ = false;
    // The timer's last failure, logged once while it repeats.
    QString timerFailure_;
    int animationFrame_ = 0;
    QTimer* animationTimer_ = nullptr;
};
