#include "mainwindow/UnitMain.h"

#include "archive/CmdArc.h"

#include "commands/Command.h"
#include "commands/FileSearch.h"
#include "commands/OperationQueue.h"
#include "dialogs/FrameOperationThreads.h"
#include "dialogs/UnitSearchFileResult.h"
#include "foundation/AppEvents.h"
#include "foundation/AppLogs.h"
#include "foundation/widgets/ColorPaint.h"
#include "foundation/Config1.h"
#include "foundation/Config2.h"
#include "foundation/ConfigKey.h"
#include "filelist/FileListView.h"
#include "filelist/core/ListPaths.h"
#include "filelist/core/ListingSource.h"
#include "foundation/ExceptionText.h"
#include "foundation/Log.h"
#include "foundation/Macros.h"
#include "foundation/Messages.h"
#include "foundation/PathUtil.h"
#include "foundation/widgets/OwnerDraw.h"
#include "foundation/VersionInfo.h"
#include "foundation/ProgramStartup.h"
#include "foundation/SessionEnd.h"
#include "foundation/UserQuestions.h"
#include "mainwindow/ActionDialogs.h"
#include "mainwindow/ActionTable.h"
#include "mainwindow/AppServices.h"
#include "mainwindow/ArchiveActions.h"
#include "mainwindow/ShellProgramActions.h"
#include "mainwindow/FtpActions.h"
#include "mainwindow/ContextMenuActions.h"
#include "mainwindow/ViewerActions.h"
#include "viewers/SpiBitmap.h"
#include "mainwindow/FileOperationActions.h"
#include "mainwindow/FuncKeyButton.h"
#include "mainwindow/NavigationActions.h"
#include "mainwindow/OtherWindowActions.h"
#include "mainwindow/PageControl.h"
#include "mainwindow/PaneCommands.h"
#include "mainwindow/PaneSelection.h"
#include "mainwindow/PathHistoryBox.h"
#include "mainwindow/RestartInstance.h"
#include "mainwindow/SoftUpdateActions.h"
#include "mainwindow/ShellFolderActions.h"
#include "mainwindow/StatusPanel.h"
#include "mainwindow/TabSet.h"
#include "mainwindow/ToolImages.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/UserCommand.h"
#include "platform/Exception.h"
#include "platform/FindFile.h"
#include "platform/OpenFolder.h"
#include "platform/ProgramTempFolder.h"
#include "commands/LocalCopies.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextCursor>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <unistd.h>

#include <utility>

namespace {

// The bitness of the build that runs, as its version comment states it.
const QString kCaptionSuffix = QStringLiteral(" - vesk2(%1bit)").arg(QT_POINTER_SIZE * 8);

// The twelve selection-dependent file actions, in the order they are set.
const char* const kFileActions[] = {"ActionCopyPreOption", "ActionCopy",      "ActionMovePreOption",
                                    "ActionMove",          "ActionDeletePreOption", "ActionDelete",
                                    "ActionModifyAll",     "ActionMakeShortCut", "ActionUnPack",
                                    "ActionPack",          "ActionCalcDir",   "ActionHash"};

// ActionUpdateConfig's Tag after the settings migration (SoftUpdateActions):
// 1 when the program restarts for the new settings (the post-start step
// then stops).
constexpr qintptr kRestartAfterUpdate = 1;

// How long the end without a display waits for the queued work to stop:
// each worker hears a stop within a second.
constexpr int kStopWithoutDisplayMs = 5000;

QString ErrorText(const std::exception& e)
{
    return ExceptionText(e);
}

} // namespace

// ---------------------------------------------------------------- construction

TFormMain::TFormMain(TAppServices& services, const QStringList& args, const QString& programPath, QWidget* parent)
    : QMainWindow(parent), services_(services), programPath_(QFileInfo(programPath).absoluteFilePath())
{
    setObjectName(QStringLiteral("FormMain"));
    resize(624, 441);
    KeyboardState = [] { return QGuiApplication::queryKeyboardModifiers(); };
    RunsElevated = [] { return ::geteuid() == 0; };
    QueueCount = [] { return GetOperationThreadCount(); };
    StopQueue = [] {
        for (int i = 0; i < GetOperationThreadCount(); ++i)
            StopOperationThreadAt(i);
        PumpOperationThreads();
    };
    RestartProgram = [](const QString& program, const QStringList& arguments) {
        return StartRestartedInstance(program, arguments);
    };
    RefreshFrame = [](TFrameFileList* frame, bool force) { frame->FileList->RequestRefresh(force); };
    StartProgram = [](const QString& program, const QStringList& arguments, const QString& folder) {
        return QProcess::startDetached(program, arguments, folder);
    };
    UserCommandStart = [](const QString& file, const QString& parameters, const QString& folder, bool admin) {
        RunProgram(file, parameters, folder, admin);
    };

    // A failed start must not leave the process-wide logs, settings and
    // backends pointing at what is gone.
    try {
        CreateActions();
        CreateControls();
        CreateMenus();
        ConnectHandlers();

        // Running as administrator and "\\?\" long-path prefixes are not part of
        // this platform.
        Action("ActionRestartAdmin")->setEnabled(false);
        Action("ActionElevationAdmin")->setEnabled(false);
        Action("ActionExPath")->setEnabled(false);

        options_ = ReadStartupOptions(
            args, programPath_, [this](const QString& v) { return ExpandFolderMacrosEx(this, v); },
            platform::UserName(getuid()));
        SettingsBase = options_.SettingsBase;
        TempFolder = options_.TempFolder;

        // The logs, the backends and the settings objects, with this window
        // as their notification target.
        services_.Attach(this, this, SettingsBase);
        ConnectActionHandlers();

        // Help: the first of these beside the program.
        const QFileInfo prog(programPath_);
        for (const QString& help : {prog.absolutePath() + "/" + prog.completeBaseName() + ".chm",
                                    prog.absolutePath() + "/" + prog.completeBaseName() + ".hlp",
                                    prog.absolutePath() + QStringLiteral("/readme.txt")}) {
            if (QFileInfo::exists(help)) {
                Action("ActionHelp")->setEnabled(true);
                setProperty("HelpFile", help);
                viewers_->HelpFile = help;
                break;
            }
        }

        FrameOperationThreads = new TFrameOperationThreads(TabSheetThread, 0);
        FrameOperationThreads->setObjectName(QStringLiteral("FrameOperationThreads0"));
        TabSheetThread->layout()->addWidget(FrameOperationThreads);
        connect(FrameOperationThreads, &TFrameOperationThreads::ThreadStatus, this,
                [this](quint64 done, quint64 total) { SetThreadStatus(done, total); });

        UpdateFuncKeyLabels();
        ActionFuncButtonExecute();

        if (Config1()->GetGlassMode())
            SetupGlass();

        ApplyConfig(true, true, true);
        LoadKeyBindings();
        for (TTabSet* tabs : {TabSetLeft, TabSetRight})
            for (int i = 0; i < tabs->Count(); ++i)
                tabs->Frame(i)->ApplyConfig(true, true);
    } catch (...) {
        services_.Detach();
        // No destructor follows: the plug-ins the configuration loaded go
        // here. Pictures already shown keep their own copies.
        UnloadSpiPlugins();
        throw;
    }

    QCoreApplication::postEvent(this, new appevent::AppEvent(appevent::PostStart, 0, 0));
}

TFormMain::~TFormMain()
{
    closing_ = true;
    // Saved at exit whatever has the focus.
    Guard([this] { ActionSaveConfigExecute(); });
    // The backends stop and delete every thread still queued (which may use
    // the temporary folder), then the logs and settings go.
    services_.Detach();
    // Pictures already shown keep their own copies.
    UnloadSpiPlugins();
    RemoveTempFolders();
    // The frames go with the window; their callbacks must not reach a
    // half-destroyed window.
    for (TTabSet* tabs : {TabSetLeft, TabSetRight})
        for (int i = 0; tabs && i < tabs->Count(); ++i)
            tabs->Frame(i)->OnPathChanged = nullptr;
    disconnect(qApp, nullptr, this, nullptr);
}

void TFormMain::RemoveTempFolders()
{
    // Every folder that stood for the temporary folder goes (only while it
    // is the program's own); a restart hands on the one that stands now.
    if (TempFolder.isEmpty())
        return;
    const QStringList folders = platform::ProgramTempFoldersFor(TempFolder);
    for (const QString& folder : folders) {
        if (KeepTempFolder && folder == folders.last())
            HandOnLocalCopies(folder);
        else
            RemoveTempFolderKeepingChanged(folder, RemoveChangedCopies);
    }
}

TLog* TFormMain::OpLog() const { return services_.OpLog(); }

TLog* TFormMain::ResLog() const { return services_.ResLog(); }



TCmdArc* TFormMain::CmdArc() const { return services_.Commands()->CmdArc(); }

QString TFormMain::ProgramFolder() const { return WithTrailingSlash(QFileInfo(programPath_).absolutePath()); }

std::unique_ptr<platform::OpenFolder> TFormMain::HoldProgramTempFolder() const
{
    return platform::HoldProgramTempFolder(TempFolder);
}

TVeskAction* TFormMain::Action(const char* name) const
{
    for (TVeskAction* a : actions_)
        if (a->objectName() == QLatin1String(name))
            return a;
    return nullptr;
}

void TFormMain::CreateActions()
{
    for (const ActionDef& def : DesignedActions()) {
        auto* a = new TVeskAction(QString::fromLatin1(def.Name), QString::fromLatin1(def.Category), def.Caption, this);
        std::vector<std::uint16_t> secondary(def.Keys.size() > 1 ? def.Keys.begin() + 1 : def.Keys.end(), def.Keys.end());
        a->SetShortCuts(def.Keys.empty() ? 0 : def.Keys.front(), secondary);
        if (!def.Hint.isEmpty()) {
            a->setToolTip(def.Hint);
            a->setStatusTip(def.Hint);
        }
        addAction(a);
        actions_.push_back(a);
    }
    // Help stays off until a help file is found.
    Action("ActionHelp")->setEnabled(false);
}

void TFormMain::CreateControls()
{
    CreateHeader();
    // Panes over the status pages, the function-key bar below them.
    auto* central = new QWidget(this);
    auto* centralLayout = new QVBoxLayout(central);
    centralLayout->setContentsMargins(0, 0, 0, 0);
    centralLayout->setSpacing(0);
    CreatePanes(central);
    CreateStatusPages();
    centralLayout->addWidget(Splitter2, 1);
    CreateFuncKeyBar(central);
    centralLayout->addWidget(ToolBarFuncButton);
    setCentralWidget(central);
    CreateStatusBar();
    CreateTimers();

    // Tool-bar images: the desktop's icon theme where it has them, else drawn.
    for (TVeskAction* a : actions_)
        a->setIcon(ToolImage(a->objectName()));
}

// Menu bar with the busy animation, tool bar, path history.
void TFormMain::CreateHeader()
{
    CoolBar1 = new QWidget(this);
    CoolBar1->setObjectName(QStringLiteral("CoolBar1"));
    auto* header = new QVBoxLayout(CoolBar1);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    auto* menuRow = new QHBoxLayout;
    auto* menuBar = new QMenuBar(CoolBar1);
    menuBar->setObjectName(QStringLiteral("ToolBarMenu"));
    menuBar->setNativeMenuBar(false);
    setMenuBar(nullptr);
    menuRow->addWidget(menuBar, 1);
    AnimateThread = new QLabel(CoolBar1);
    AnimateThread->setObjectName(QStringLiteral("AnimateThread"));
    AnimateThread->setFixedSize(40, 22);
    AnimateThread->installEventFilter(this);
    menuRow->addWidget(AnimateThread);
    header->addLayout(menuRow);
    ToolBar1 = new QToolBar(CoolBar1);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setIconSize(QSize(16, 16));
    header->addWidget(ToolBar1);
    PathBand = new QWidget(CoolBar1);
    auto* pathRow = new QHBoxLayout(PathBand);
    pathRow->setContentsMargins(0, 0, 0, 0);
    ComboBoxPathHistory = new TPathHistoryBox(PathBand);
    ComboBoxPathHistory->setObjectName(QStringLiteral("ComboBoxPathHistory"));
    ComboBoxPathHistory->setInsertPolicy(QComboBox::NoInsert);
    ComboBoxPathHistory->setMaxVisibleItems(16);
    // Typed text stays as typed: an inline completion from the history would
    // send the pane to a longer path when Enter is pressed.
    ComboBoxPathHistory->setCompleter(nullptr);
    pathRow->addWidget(ComboBoxPathHistory, 1);
    auto* exPath = new QToolButton(PathBand);
    exPath->setObjectName(QStringLiteral("SpeedButtonExPath"));
    exPath->setDefaultAction(Action("ActionExPath"));
    exPath->setAutoRaise(true);
    pathRow->addWidget(exPath);
    header->addWidget(PathBand);
    setMenuWidget(CoolBar1);
}

// The two sides, each a panel holding its tab set, side by side above the
// status pages.
void TFormMain::CreatePanes(QWidget* central)
{
    Splitter2 = new QSplitter(Qt::Vertical, central);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter1 = new QSplitter(Qt::Horizontal, Splitter2);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    for (bool left : {true, false}) {
        auto* panel = new QWidget(Splitter1);
        panel->setObjectName(left ? QStringLiteral("PanelLeft") : QStringLiteral("PanelRight"));
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
        auto* tabs = new TTabSet(panel);
        tabs->setObjectName(left ? QStringLiteral("TabSetLeft") : QStringLiteral("TabSetRight"));
        l->addWidget(tabs);
        panel->setEnabled(false); // the enabled panel is the active pane
        panel->installEventFilter(this);
        (left ? PanelLeft : PanelRight) = panel;
        (left ? TabSetLeft : TabSetRight) = tabs;
    }
}

// The log, thread and result pages below the panes.
void TFormMain::CreateStatusPages()
{
    PageControlStatus = new TPageControl(Splitter2);
    PageControlStatus->setObjectName(QStringLiteral("PageControlStatus"));
    PageControlStatus->setTabPosition(QTabWidget::South);
    auto makeMemo = [](QWidget* page, const char* name) {
        auto* memo = new QPlainTextEdit(page);
        memo->setObjectName(QString::fromLatin1(name));
        memo->setReadOnly(true);
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setFocusPolicy(Qt::ClickFocus);
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(memo);
        return memo;
    };
    TabSheetLog = new QWidget;
    TabSheetLog->setObjectName(QStringLiteral("TabSheetLog"));
    MemoLog = makeMemo(TabSheetLog, "MemoLog");
    TabSheetThread = new QWidget;
    TabSheetThread->setObjectName(QStringLiteral("TabSheetThread"));
    new QVBoxLayout(TabSheetThread);
    TabSheetThread->layout()->setContentsMargins(0, 0, 0, 0);
    TabSheetLog2 = new QWidget;
    TabSheetLog2->setObjectName(QStringLiteral("TabSheetLog2"));
    MemoLog2 = makeMemo(TabSheetLog2, "MemoLog2");
    PageControlStatus->addTab(TabSheetLog, QStringLiteral("ログ"));
    PageControlStatus->addTab(TabSheetThread, QStringLiteral("スレッド"));
    PageControlStatus->addTab(TabSheetLog2, QStringLiteral("結果"));
    connect(PageControlStatus, &QTabWidget::currentChanged, this, [this] {
        resultPageHeld_ = PageControlStatus->currentWidget() != TabSheetLog2 && QueueCount && QueueCount() != 0;
    });
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setStretchFactor(1, 0);
    Splitter2->setSizes({300, 120});
}

// F1..F4 | F5..F8 | F9..F12.
void TFormMain::CreateFuncKeyBar(QWidget* central)
{
    ToolBarFuncButton = new QWidget(central);
    ToolBarFuncButton->setObjectName(QStringLiteral("ToolBarFuncButton"));
    ToolBarFuncButton->installEventFilter(this);
    ToolBarFuncButton->setFixedHeight(24);
    for (int k = 0; k < 12; ++k) {
        if (k == 4 || k == 8) {
            auto* sep = new QWidget(ToolBarFuncButton);
            sep->setObjectName(QStringLiteral("ToolButtonSeparator%1").arg(k / 4));
        }
        auto* b = new TFuncKeyButton(ToolBarFuncButton);
        b->setObjectName(QStringLiteral("ToolButtonF%1").arg(k + 1));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIcon(FunctionKeyIcon(k + 1));
        b->setIconSize(QSize(24, 16));
        b->setFocusPolicy(Qt::NoFocus);
        FuncButtons[k] = b;
    }
}

void TFormMain::CreateStatusBar()
{
    auto* sb = new QStatusBar(this);
    sb->setObjectName(QStringLiteral("StatusBarOverall"));
    StatusPanel0 = new TStatusPanel(sb);
    StatusPanel0->setObjectName(QStringLiteral("StatusPanel0"));
    sb->addWidget(StatusPanel0, 1);
    setStatusBar(sb);
}

// The one-second timer and the busy animation.
void TFormMain::CreateTimers()
{
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    animationTimer_ = new QTimer(this);
    animationTimer_->setInterval(100);
    connect(animationTimer_, &QTimer::timeout, this, [this] {
        AnimateThread->setPixmap(BusyAnimationFrame(++animationFrame_, AnimateThread->size()));
    });
    AnimateThread->setPixmap(BusyAnimationFrame(0, AnimateThread->size()));
}

void TFormMain::CreateMenus()
{
    auto* bar = CoolBar1->findChild<QMenuBar*>(QStringLiteral("ToolBarMenu"));
    auto add = [this](QMenu* m, std::initializer_list<const char*> names) {
        for (const char* n : names) {
            if (!n)
                m->addSeparator();
            else
                m->addAction(Action(n));
        }
    };
    QMenu* file = bar->addMenu(Action("ActionGroupFile")->text());
    add(file, {"ActionOpen", "ActionOpenAdmin", "ActionNewTab", "ActionDelTab", "ActionContextMenu"});
    QMenu* chPath = file->addMenu(Action("ActionGroupChPath")->text());
    add(chPath, {"ActionLogDisk"});
    QMenu* drives = chPath->addMenu(Action("ActionGroupChDrive")->text());
    add(drives, {"ActionChDriveA", "ActionChDriveB", "ActionChDriveC", "ActionChDriveD", "ActionChDriveE",
                 "ActionChDriveF", "ActionChDriveG", "ActionChDriveH", "ActionChDriveI"});
    add(chPath, {"ActionChDirect", "ActionChRoot", "ActionChParent", "ActionChTemp", "ActionChVeskTemp",
                 "ActionChDeskTop", "ActionChMyDocuments", "ActionChFavorites", "ActionChStartMenu",
                 "ActionChPrograms", "ActionChStartUp", "ActionChAllDeskTop", "ActionChAllStartMenu",
                 "ActionChAllPrograms", "ActionChAllStartUp", "ActionChWin", "ActionChSystem", "ActionChAppData",
                 "ActionChCommonAppData", "ActionChLocalAppData", "ActionChCommonDocuments", "ActionChProgramFiles",
                 "ActionChProgramFilesCommon", "ActionChVirtualStore"});
    QMenu* fileOp = file->addMenu(Action("ActionGroupFileOperation")->text());
    add(fileOp, {"ActionMakeDir", "ActionMakeFile", "ActionCopy", "ActionCopyPreOption", "ActionDelete",
                 "ActionDeletePreOption", "ActionMakeShortCut", "ActionModify", "ActionModifyAll", "ActionMove",
                 "ActionMovePreOption", "ActionElevationAdmin"});
    add(file, {"ActionSync", "ActionSyncReverse", "ActionSort", "ActionUpdate", "ActionRenameVolumeLabel",
               "ActionExPath", nullptr, "ActionStatus", nullptr, "ActionRestart", "ActionRestartAdmin",
               "ActionExit"});
    QMenu* edit = bar->addMenu(Action("ActionGroupEdit")->text());
    add(edit, {"ActionISearch", "ActionSearchFile", "ActionCopyCripborad", "ActionCalcDir", "ActionHash",
               "ActionSelectPattern", "ActionCheckFile"});
    QMenu* tool = bar->addMenu(Action("ActionGroupTool")->text());
    add(tool, {"ActionConnectNet", "ActionDisconnectNet", nullptr, "ActionExtRun", "ActionExtRunAdmin",
               "ActionEditor", "ActionFileViewer", "ActionGraphicViewer", "ActionExplorer", "ActionCmdPrompt",
               "ActionCmdPromptAdmin", "ActionDustBox", nullptr, "ActionPack", "ActionUnPack", nullptr});
    User1 = tool->addMenu(Action("ActionGroupUser")->text());
    User1->setObjectName(QStringLiteral("User1"));
    QMenu* option = bar->addMenu(Action("ActionGroupOption")->text());
    add(option, {"ActionConfig", "ActionKeyConfig"});
    // The menu names the AppData shortcut in words of its own.
    QAction* appData = option->addAction(QStringLiteral("vesk2起動ショートカット作成(設定保存先：AppData(UAC環境推奨))"));
    appData->setObjectName(QStringLiteral("MenuMakeBootShortcutAppData"));
    connect(appData, &QAction::triggered, Action("ActionMakeBootShortcutAppData"), &QAction::trigger);
    add(option, {"ActionMakeBootShortcutMyDoc", "ActionMakeBootShortcutDef", nullptr, "ActionUpdateCaldix",
                 "ActionUpdateArchiverDll", nullptr, "ActionUpdateVesk"});
    QMenu* help = bar->addMenu(Action("ActionGroupHelp")->text());
    add(help, {"ActionHelp", "ActionHistory", "ActionKeyBindList", "ActionCmdLineOption", "ActionTestMacro",
               "ActionTestFtpCommand", nullptr, "ActionWinVersion", "ActionVersion"});

    for (const char* n : std::initializer_list<const char*>{"ActionChParent", "ActionLogDisk", "ActionNewTab", "ActionDelTab", nullptr, "ActionUpdate",
                          "ActionSearchFile", nullptr, "ActionMakeFile", "ActionMakeDir", "ActionCopy", "ActionMove",
                          nullptr, "ActionConnectNet", "ActionDisconnectNet", nullptr, "ActionConfig"}) {
        if (!n)
            ToolBar1->addSeparator();
        else
            ToolBar1->addAction(Action(n));
    }
    // Tab context menu.
    for (TTabSet* tabs : {TabSetLeft, TabSetRight}) {
        tabs->Bar()->setContextMenuPolicy(Qt::ActionsContextMenu);
        tabs->Bar()->addAction(Action("ActionNewTab"));
        tabs->Bar()->addAction(Action("ActionDelTab"));
    }
}

void TFormMain::Handle(const char* action, std::function<void(TVeskAction*)> handler)
{
    TVeskAction* a = Action(action);
    handled_.insert(a->objectName());
    connect(a, &QAction::triggered, this, [this, a, handler] {
        bool done = false;
        Guard([&] {
            handler(a);
            done = true;
        });
        if (!done)
            a->MarkFailed();
        // Shift or Ctrl may have been let go while a dialog of the action
        // had the keyboard: the bar follows the keys held now.
        FollowModifierKeys();
    });
}

void TFormMain::RefuseUnbuiltActions()
{
    // An action whose window or program is not built yet says so instead of
    // doing nothing.
    for (TVeskAction* a : actions_) {
        if (a->Category == QLatin1String("Internal") || a->Category == QLatin1String("User")
            || handled_.contains(a->objectName()))
            continue;
        refused_ << a->objectName();
        Handle(a->objectName().toLatin1().constData(), [](TVeskAction*) { throw Exception(msg::NotSupported); });
    }
}

void TFormMain::FollowModifierKeys()
{
    const Qt::KeyboardModifiers mods = KeyboardState ? KeyboardState() : Qt::NoModifier;
    const int row = ((mods & Qt::ShiftModifier) ? 1 : 0) + ((mods & Qt::ControlModifier) ? 2 : 0);
    if (row != funcKeyRow_)
        ActionFuncButtonExecute();
}

void TFormMain::ConnectHandlers()
{
    Handle("ActionFuncButton", [this](TVeskAction*) { ActionFuncButtonExecute(); });
    Handle("ActionSaveConfig", [this](TVeskAction*) { ActionSaveConfigExecute(); });
    Handle("ActionExit", [this](TVeskAction*) { ActionExitExecute(); });
    Handle("ActionRestart", [this](TVeskAction* a) { ActionRestartExecute(a); });
    Handle("ActionRestartAdmin", [this](TVeskAction* a) { ActionRestartExecute(a); });
    Handle("ActionNewTab", [this](TVeskAction*) { ActionNewTabExecute(); });
    Handle("ActionDelTab", [this](TVeskAction*) { ActionDelTabExecute(); });
    Handle("ActionLeft", [this](TVeskAction*) { SwitchPane(true); });
    Handle("ActionRight", [this](TVeskAction*) { SwitchPane(false); });
    Handle("ActionListTabNext", [this](TVeskAction*) { ActionListTabMove(1); });
    Handle("ActionListTabPrev", [this](TVeskAction*) { ActionListTabMove(-1); });
    Handle("ActionUpCur", [this](TVeskAction* a) { MoveCursor(a, -1); });
    Handle("ActionDownCur", [this](TVeskAction* a) { MoveCursor(a, 1); });
    Handle("ActionStatus", [this](TVeskAction*) { ActionStatusExecute(); });
    Handle("ActionDefUser", [this](TVeskAction* a) { ActionDefUserExecute(a); });
    // One step of 16 pixels, with no limit of the handler's own.
    Handle("ActionMoveSplitLeft", [this](TVeskAction*) { ActionMoveSplit(-16, 0); });
    Handle("ActionMoveSplitRight", [this](TVeskAction*) { ActionMoveSplit(16, 0); });
    Handle("ActionMoveSplitUp", [this](TVeskAction*) { ActionMoveSplit(0, 16); });
    Handle("ActionMoveSplitDown", [this](TVeskAction*) { ActionMoveSplit(0, -16); });

    for (TTabSet* tabs : {TabSetLeft, TabSetRight}) {
        tabs->OnChange = [this, tabs](int index) { Guard([&] { TabSetChange(tabs, index); }); };
        tabs->OnClick = [this] { Guard([this] { UpdateCaption(); }); };
    }
    connect(ComboBoxPathHistory->lineEdit(), &QLineEdit::returnPressed, this,
            [this] { Guard([this] { ComboBoxPathHistoryEnter(); }); });
    connect(static_cast<TPathHistoryBox*>(ComboBoxPathHistory), &TPathHistoryBox::Picked, this, [this](int index) {
        Guard([this, index] {
            TFrameFileList* f = GetActiveFrame();
            // The entry picked: the box's text may be the pane's path again.
            f->FileList->SetPath(ComboBoxPathHistory->itemText(index));
            f->setFocus();
        });
    });
    connect(static_cast<TPathHistoryBox*>(ComboBoxPathHistory), &TPathHistoryBox::Left, this,
            [this] { Guard([this] { UpdateCaption(); }); });
    connect(qApp, &QApplication::focusChanged, this, &TFormMain::OnFocusChanged);
    qApp->installEventFilter(this);
}

void TFormMain::Guard(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        ApplicationEvents1Exception(e);
    }
}

void TFormMain::SetupGlass()
{
    SetGlassWindowBackground(this);
    GlassForms.fill(nullptr);
    const TConfig1& c = *Config1();
    if (c.GetGlassBoost()) {
        CreateGlassForms(true, GlassForms, this,
                         {CoolBar1, PanelLeft, PanelRight, PageControlStatus, ToolBarFuncButton, statusBar()},
                         {ColorToQColor(c.GetGlassColorHeader()), ColorToQColor(c.GetGlassColorList()),
                          ColorToQColor(c.GetGlassColorList()), ColorToQColor(c.GetGlassColorLog()),
                          ColorToQColor(c.GetGlassColorFunc()), ColorToQColor(c.GetGlassColorFooter())},
                         {c.GetGlassAlphaBlendHeader(), c.GetGlassAlphaBlendList(), c.GetGlassAlphaBlendList(),
                          c.GetGlassAlphaBlendLog(), c.GetGlassAlphaBlendFunc(), c.GetGlassAlphaBlendFooter()});
    } else {
        CreateGlassForms(false, GlassForms, this, {this, nullptr, nullptr, nullptr, nullptr, nullptr},
                         {ColorToQColor(c.GetGlassColor()), {}, {}, {}, {}, {}}, {c.GetGlassAlphaBlendVal(), 0, 0, 0, 0, 0});
    }
    // The log memo paints the key colour in glass mode; its page must not
    // cover the glass either. The thread page only stays unfilled: its list
    // keeps its own colours, its dark text would vanish on the glass.
    PageControlStatus->setDocumentMode(true);
    for (QWidget* page : {TabSheetLog, TabSheetLog2})
        SetGlassBackground(page, GlassKeyColor());
    TabSheetThread->setAutoFillBackground(false);
    SetGlassBackground(MemoLog, GlassKeyColor());
}

// ---------------------------------------------------------------- configuration

void TFormMain::ApplyConfig(bool apply, bool restoreWindow, bool createFrames)
{
    const TConfig1& c = *Config1();
    if (apply) {
        ApplyLogSettings(c);
        ApplyColours(c);
        ApplyBars(c);
        if (createFrames) {
            CreatePaneFrames(c.GetListCountLeft(), c.GetListCountRight());
            MakeTempFolder(c);
            PathHistoryMax = c.GetListHistoryMax();
            CreateUserCommands(c);
        }
    }
    if (apply)
        LoadPicturePlugins(c);
    if (restoreWindow)
        RestoreWindowState();
}

// The two logs' limits and the font of their pages.
void TFormMain::ApplyLogSettings(const TConfig1& c)
{
    for (TLog* log : {OpLog(), ResLog()}) {
        log->DebugEnabled = c.GetLogDebug() != 0;
        log->ViewLineMax = c.GetLogMax();
        log->BufferLineMax = c.GetLogBuffMax();
    }
    QFont f = MemoLog->font();
    f.setFamily(c.GetLogFontName());
    f.setPointSize(c.GetLogFontSize() > 0 ? c.GetLogFontSize() : 9);
    MemoLog->setFont(f);
    MemoLog2->setFont(f);
}

// Colours of the result page, the tabs, the page tabs, the status bar and
// the splitters; glass boost paints them over the see-through key colour.
void TFormMain::ApplyColours(const TConfig1& c)
{
    const bool glass = c.GetGlassMode();
    QPalette p2 = MemoLog2->palette();
    if (glass) {
        p2.setColor(QPalette::Text, ColorToQColor(c.GetLogGlassFontColor()));
        MemoLog2->setPalette(p2);
        SetGlassBackground(MemoLog2, GlassKeyColor());
        if (c.GetGlassBoost()) {
            if (c.GetGlassBoostScrollBarHide()) {
                MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            }
            for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxPathHistory, ToolBarFuncButton, statusBar()}) {
                QPalette p = w->palette();
                p.setColor(QPalette::WindowText, Qt::white);
                p.setColor(QPalette::ButtonText, Qt::white);
                p.setColor(QPalette::Text, Qt::white);
                w->setPalette(p);
                SetGlassBackground(w, GlassKeyColor());
            }
        }
    } else {
        p2.setColor(QPalette::Text, ColorToQColor(c.GetLogFontColor()));
        MemoLog2->setPalette(p2);
        SetGlassBackground(MemoLog2, ColorToQColor(c.GetLogColor()));
    }
    ApplyTabColours(glass && c.GetGlassBoost(), ColorToQColor(c.GetListColorSelectedTab()),
                    ColorToQColor(c.GetListColorUnselectedTab()));
    // The page tabs: white and the see-through colour in glass boost.
    if (glass && c.GetGlassBoost())
        PageControlStatus->SetTabColours(Qt::white, GlassKeyColor());
    else
        PageControlStatus->SetTabColours(palette().color(QPalette::Base), palette().color(QPalette::Button));
    if (glass && c.GetGlassBoost()) {
        StatusPanel0->Background = GlassKeyColor();
        StatusPanel0->FontColor = Qt::white;
        for (QSplitter* sp : {Splitter1, Splitter2})
            sp->setStyleSheet(QStringLiteral("QSplitter::handle { background: white; }"));
    }
}

// Which bars show, and how.
void TFormMain::ApplyBars(const TConfig1& c)
{
    UpdateElevationState();
    SaveConfig2Flag = c.GetSaveConfig2();
    ToolBar1->setVisible(c.GetToolBar());
    PathBand->setVisible(c.GetPathHistory());
    ToolBarFuncButton->setVisible(c.GetFuncButton());
    for (QToolButton* b : FuncButtons)
        b->setAutoRaise(c.GetFuncButtonFlat());
    for (QAction* a : ToolBar1->actions())
        if (auto* b = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(a)))
            b->setAutoRaise(c.GetToolBarFlat());
}

// The program's temporary folder, made once, handed to the backends. A
// folder given by "/tempdir=" is used as it is only when it proves to be
// the program's own (a restart hands its folder on with the token of its
// marker); any other may hold the user's files, which a temporary copy must
// never replace nor the exit remove, so the work goes into a fresh folder of
// our own inside it, or, for a folder a restart handed on, beside it.
void TFormMain::MakeTempFolder(const TConfig1& c)
{
    // A folder handed in comes with the record of the copies in it.
    const bool handed = !TempFolder.isEmpty()
        && (platform::IsProgramTempFolder(TempFolder) || platform::AdoptProgramTempFolder(TempFolder, options_.TempToken));
    if (handed)
        TakeOverLocalCopies(TempFolder);
    else {
        try {
            QString dir = TempFolder;
            if (dir.isEmpty())
                dir = ExpandFolderMacrosEx(this, c.GetTempDir());
            if (!dir.isEmpty())
                dir = QFileInfo(dir).absoluteFilePath();
            // A folder a restart handed on that is gone, or no longer the
            // program's own, is replaced beside it, never made again or
            // used at its name.
            if (!TempFolder.isEmpty() && !options_.TempToken.isEmpty())
                dir = QFileInfo(QDir::cleanPath(dir)).path();
            TempFolder = dir;
            TempFolder = platform::MakeProgramTempFolder(dir, QStringLiteral("vesk2"));
        } catch (const Exception& e) {
            Questions().MessageBox(QStringLiteral("テンポラリディレクトリ設定に失敗しました\nTempDir = ") + TempFolder +
                                       QStringLiteral("\n「") + e.Message() +
                                       QStringLiteral("」\n\nデフォルトのテンポラリディレクトリを使います"),
                                   QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Warning);
            TempFolder = platform::MakeProgramTempFolder(QString(), QStringLiteral("vesk"));
        }
    }
    // Archive entries are extracted below it.
    if (services_.Commands() != nullptr)
        services_.Commands()->SetTempFolder(TempFolder);
}

// One action per configured user command, in the user menu.
void TFormMain::CreateUserCommands(const TConfig1& c)
{
    for (int i = 0; i < c.GetUserCount(); ++i) {
        const UserCommand u = c.GetUserCommand(i);
        if (u.ActionName.isEmpty())
            continue;
        // A bad or duplicate name is skipped with a log line: one wrong
        // entry must not keep the program from starting.
        static const QRegularExpression validName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!validName.match(u.ActionName).hasMatch() || findChild<QObject*>(u.ActionName)) {
            OpLog()->Info(QStringLiteral("ユーザーコマンドの名前が不正か重複しています: ") + u.ActionName);
            continue;
        }
        auto* a = new TVeskAction(u.ActionName, QStringLiteral("User"), u.Name, this);
        a->CommandText = u.About;
        a->setToolTip(u.About);
        a->setStatusTip(u.About);
        a->setIcon(Action("ActionGroupUser")->icon());
        addAction(a);
        actions_.push_back(a);
        connect(a, &QAction::triggered, this, [this, a] { Guard([&] { ActionDefUserExecute(a); }); });
        User1->addAction(a);
    }
    Action("ActionGroupUser")->setEnabled(!User1->actions().isEmpty());
    User1->setEnabled(!User1->actions().isEmpty());
}

// The window rectangle, the path history and the status height of the state
// file (SaveWindowState writes them).
void TFormMain::RestoreWindowState()
{
    const QRect g = geometry();
    setGeometry(Config2()->GetLeft(g.left()), Config2()->GetTop(g.top()), Config2()->GetWidth(g.width()),
                Config2()->GetHeight(g.height()));
    GraphicViewerBounds = geometry();
    for (int i = 0; i < PathHistoryMax; ++i) {
        const QString entry = Config2()->GetHistory(i, kelnor::PlaceOnDisk);
        if (!entry.isEmpty())
            ComboBoxPathHistory->addItem(entry);
    }
    const int h = Config2()->GetStatusHeight(PageControlStatus->height());
    QList<int> sizes = Splitter2->sizes();
    const int total = sizes.value(0) + sizes.value(1);
    // Before the first layout the splitter may be smaller than the stored
    // height: a size of 0 would collapse the panes for good.
    if (sizes.size() == 2 && total > 0)
        Splitter2->setSizes({std::max(1, total - h), h});
    setProperty("StatusHeight", h);
}

void TFormMain::LoadPicturePlugins(const TConfig1& c)
{
    if (!c.GetGraphicViewerSPIEnabled()) {
        UnloadSpiPlugins();
        return;
    }
    // The picture viewer's own registered folder does not exist here, so
    // that choice gives no folder, and no folder loads nothing (never the
    // root of the file system).
    QString folder;
    if (!c.GetGraphicViewerSPIPathSusie()) {
        folder = ExpandMacros(this, c.GetGraphicViewerSPIPath(), nullptr, nullptr).trimmed();
        // A relative folder lies below the program, never below whatever
        // folder the program was started from.
        if (!folder.isEmpty())
            folder = CombinePath(ProgramFolder(), folder);
    }
    if (folder.isEmpty()) {
        LoadSpiPlugins(QString());
        return;
    }
    LoadSpiPlugins((folder.endsWith(u'/') ? folder : folder + u'/') + QStringLiteral("*.spi"));
}

void TFormMain::UpdateElevationState()
{
    const bool glass = Config1()->GetGlassMode();
    QPalette p = MemoLog->palette();
    p.setColor(QPalette::Text, ColorToQColor(glass ? Config1()->GetLogGlassFontColor() : Config1()->GetLogFontColor()));
    MemoLog->setPalette(p);
    // The elevated file-operation mode does not exist here; a program
    // running as the super-user is marked the way an administrator's is.
    if (RunsElevated && RunsElevated()) {
        SetGlassBackground(MemoLog, glass ? QColor(166, 202, 240) : QColor(255, 240, 245));
        OpLog()->Info(QStringLiteral("「%1」").arg(QStringLiteral("管理者権限起動モード")));
        return;
    }
    SetGlassBackground(MemoLog, glass ? GlassKeyColor() : ColorToQColor(Config1()->GetLogColor()));
}

// ---------------------------------------------------------------- key bindings

void TFormMain::ReapplySettings()
{
    Config1()->Reload();
    ApplyConfig(true, false, false);
    for (TTabSet* tabs : {TabSetLeft, TabSetRight})
        for (int i = 0; i < tabs->Count(); ++i)
            tabs->Frame(i)->ApplyConfig(true, false);
}

void TFormMain::Restart()
{
    ActionRestartExecute(Action("ActionRestart"));
}

QList<ActionEntry> TFormMain::ActionEntries() const
{
    QList<ActionEntry> entries;
    for (const TVeskAction* a : actions_) {
        ActionEntry e;
        e.Name = a->objectName();
        e.Caption = a->text();
        e.Hint = a->statusTip().isEmpty() ? a->toolTip() : a->statusTip();
        e.Category = a->Category;
        e.ShortCut = a->ShortCut();
        e.SecondaryShortCuts = QList<TShortCut>(a->SecondaryShortCuts().begin(), a->SecondaryShortCuts().end());
        entries.append(e);
    }
    return entries;
}

void TFormMain::LoadKeyBindings()
{
    TConfigKey* configKey = services_.ConfigKey();
    configKey->Reload();
    for (TVeskAction* a : actions_) {
        if (a->Category == QLatin1String("Internal"))
            continue;
        TShortCut primary = 0;
        QList<TShortCut> secondary;
        if (ParseKeyBinding(configKey->ReadKey(a->objectName()), primary, secondary))
            a->SetShortCuts(primary, std::vector<std::uint16_t>(secondary.begin(), secondary.end()));
    }
    GiveKeysInListOrder(actions_);
    UpdateFuncKeyLabels();
    ActionFuncButtonExecute();
}

void TFormMain::UpdateFuncKeyLabels() { funcKeyTable_ = BuildFuncKeyTable(actions_); }

void TFormMain::ActionFuncButtonExecute()
{
    const Qt::KeyboardModifiers mods = KeyboardState ? KeyboardState() : Qt::NoModifier;
    const int row = ((mods & Qt::ShiftModifier) ? 1 : 0) + ((mods & Qt::ControlModifier) ? 2 : 0);
    funcKeyRow_ = row;
    for (int k = 0; k < 12; ++k) {
        QToolButton* b = FuncButtons[k];
        const QIcon keyIcon = FunctionKeyIcon(k + 1);
        for (QAction* old : b->actions())
            b->removeAction(old);
        b->disconnect(this);
        TVeskAction* a = funcKeyTable_[row][k];
        b->setProperty("action", QVariant::fromValue<QObject*>(a));
        if (a) {
            b->setText(FuncButtonCaptionText(a->text()).remove(QLatin1Char('&')));
            b->setToolTip(a->toolTip());
            // A key whose action is off (help without a help file) looks off.
            b->setEnabled(a->isEnabled());
            connect(b, &QToolButton::clicked, this, [a] { a->trigger(); });
        } else {
            b->setText(QString());
            b->setToolTip(QString());
            b->setEnabled(true);
        }
        b->setIcon(keyIcon);
    }
    ToolBarFuncButton->update();
}

void TFormMain::ToolBarFuncButtonResize()
{
    // Twelve equal buttons, the rest split between the two separators.
    const int w = std::max(0, ToolBarFuncButton->width() - 16);
    FuncButtonWidth = w / 12;
    FuncSeparatorWidth = (w - 12 * FuncButtonWidth) / 2 + 8;
    const int h = ToolBarFuncButton->height() - 2;
    int x = 0;
    for (int k = 0; k < 12; ++k) {
        if (k == 4 || k == 8)
            x += FuncSeparatorWidth;
        FuncButtons[k]->setGeometry(x, 1, FuncButtonWidth, h);
        x += FuncButtonWidth;
    }
}

// ---------------------------------------------------------------- panes

TFrameFileList* TFormMain::GetActiveFrame()
{
    if (PanelLeft->isEnabled())
        return TabSetLeft->Frame(TabSetLeft->TabIndex());
    if (PanelRight->isEnabled())
        return TabSetRight->Frame(TabSetRight->TabIndex());
    throw Exception(QStringLiteral("フレーム取得失敗"));
}

void TFormMain::GetActiveAndOtherFrame(TFrameFileList*& active, TFrameFileList*& other)
{
    TFrameFileList* left = TabSetLeft->Frame(TabSetLeft->TabIndex());
    TFrameFileList* right = TabSetRight->Frame(TabSetRight->TabIndex());
    if (PanelLeft->isEnabled()) {
        active = left;
        other = right;
    } else if (PanelRight->isEnabled()) {
        active = right;
        other = left;
    } else {
        throw Exception(QStringLiteral("フレーム取得失敗"));
    }
}

void TFormMain::UpdateCaption()
{
    if (PanelLeft->isEnabled() || PanelRight->isEnabled()) {
        TFrameFileList* f = GetActiveFrame();
        setWindowTitle(f->FileList->GetPath() + kCaptionSuffix);
        ComboBoxPathHistory->setEditText(f->FileList->GetPath());
        SetFileActionsEnabled(f->FileList->SelFileCount() + f->FileList->SelDirCount() != 0);
    } else {
        setWindowTitle(QStringLiteral(" vesk2"));
    }
    QGuiApplication::setApplicationDisplayName(QString());
}

void TFormMain::SetFileActionsEnabled(bool enabled)
{
    for (const char* n : kFileActions)
        Action(n)->setEnabled(enabled);
}

void TFormMain::SetThreadStatus(quint64 done, quint64 total)
{
    if (total != 0) {
        StatusPanel0->setText(QStringLiteral("処理実行中... %1/%2").arg(done).arg(total));
        StartAnimation(true);
    } else {
        StatusPanel0->setText(QString());
        StartAnimation(false);
    }
}

void TFormMain::StartAnimation(bool on)
{
    if (on && !animationTimer_->isActive())
        animationTimer_->start();
    if (!on && animationTimer_->isActive()) {
        animationTimer_->stop();
        animationFrame_ = 0;
        AnimateThread->setPixmap(BusyAnimationFrame(0, AnimateThread->size()));
    }
}

void TFormMain::AddPathHistory(const QString& path)
{
    for (int i = ComboBoxPathHistory->count() - 1; i >= 0; --i)
        if (ComboBoxPathHistory->itemText(i) == path) // /x/Foo and /x/foo are two folders here
            ComboBoxPathHistory->removeItem(i);
    ComboBoxPathHistory->insertItem(0, path);
    if (ComboBoxPathHistory->count() > PathHistoryMax)
        ComboBoxPathHistory->removeItem(ComboBoxPathHistory->count() - 1);
    ComboBoxPathHistory->setCurrentIndex(0);
}

void TFormMain::OnFramePathChanged(TFrameFileList* frame)
{
    for (TTabSet* tabs : {TabSetLeft, TabSetRight}) {
        if (tabs->Frame(frame->Tag) == frame) {
            QString title = frame->FileList->GetFolderTitle();
            title.replace(QLatin1Char('&'), QStringLiteral("&&"));
            tabs->SetCaption(frame->Tag, title);
        }
    }
    UpdateCaption();
}

void TFormMain::SwitchPane(bool left)
{
    QWidget* panel = left ? PanelLeft : PanelRight;
    QWidget* otherPanel = left ? PanelRight : PanelLeft;
    TTabSet* tabs = left ? TabSetLeft : TabSetRight;
    TTabSet* otherTabs = left ? TabSetRight : TabSetLeft;
    if (panel->isEnabled()) {
        tabs->SetTabIndex((tabs->TabIndex() + 1) % std::max(1, tabs->Count()));
    } else {
        panel->setEnabled(true);
        if (TFrameFileList* f = tabs->Frame(tabs->TabIndex()))
            f->SetActive(true);
        otherPanel->setEnabled(false);
        if (TFrameFileList* f = otherTabs->Frame(otherTabs->TabIndex()))
            f->SetActive(false);
        if (TFrameFileList* f = tabs->Frame(tabs->TabIndex()))
            f->FileList->setFocus();
    }
    UpdateCaption();
}

void TFormMain::MoveCursor(TVeskAction* sender, int delta)
{
    TFrameFileList* f = GetActiveFrame();
    const int before = f->FileList->Cursor();
    int key = delta < 0 ? Qt::Key_Up : Qt::Key_Down;
    f->FileList->KeyDown(key, Qt::NoModifier);
    // The rows moved, read by the picture viewer's next and previous.
    sender->Tag = f->FileList->Cursor() - before;
}

void TFormMain::ComboBoxPathHistoryEnter()
{
    TFrameFileList* f = GetActiveFrame();
    f->FileList->SetPath(kelnor::TypedListPath(ComboBoxPathHistory->currentText()));
    f->FileList->setFocus();
}

// ---------------------------------------------------------------- events

bool TFormMain::event(QEvent* e)
{
    const int type = e->type();
    // Keys let go in another window are not seen here.
    if (type == QEvent::WindowActivate)
        Guard([this] { FollowModifierKeys(); });
    // Where no window manager hands the activation back, a closed modal
    // dialog leaves no window active, and no shortcut of the window works
    // until a click: the window takes it back itself.
    if (type == QEvent::WindowUnblocked && isVisible() && !QApplication::activeWindow())
        activateWindow();
    if (type == QEvent::WindowBlocked) {
        if (!blockedKeysTimer_) {
            blockedKeysTimer_ = new QTimer(this);
            blockedKeysTimer_->setInterval(100);
            connect(blockedKeysTimer_, &QTimer::timeout, this, [this] { Guard([this] { FollowModifierKeys(); }); });
        }
        blockedKeysTimer_->start();
    }
    if (type == QEvent::WindowUnblocked && blockedKeysTimer_)
        blockedKeysTimer_->stop();
    if (type >= appevent::FromWmApp(1) && type <= appevent::FromWmApp(40)) {
        auto* m = dynamic_cast<appevent::AppEvent*>(e);
        switch (type) {
        case appevent::PostStart:
            Guard([this] { OnPostStart(); });
            return true;
        case appevent::RefreshPanes:
            Guard([&] {
                TFrameFileList *active = nullptr, *other = nullptr;
                GetActiveAndOtherFrame(active, other);
                const quintptr w = m ? m->WParam : 0;
                const bool force = m && (m->LParam & 1);
                if (w & 1)
                    RefreshFrame(active, force);
                if (w & 2)
                    RefreshFrame(other, force);
            });
            return true;
        case appevent::OpLogLines:
            Guard([this] { FlushLogToMemo(MemoLog, OpLog()); });
            return true;
        case appevent::ResultLogLines:
            Guard([this] {
                if (FlushLogToMemo(MemoLog2, ResLog()))
                    ShowResultPage();
            });
            return true;
        case appevent::SearchResult:
            Guard([&] { ShowSearchResult(m); });
            return true;
        default:
            break;
        }
    }
    return QMainWindow::event(e);
}

bool TFormMain::FlushLogToMemo(QPlainTextEdit* memo, TLog* log)
{
    if (!log)
        return false;
    QStringList lines;
    log->TakeBuffer(lines);
    if (lines.isEmpty())
        return false;
    const int n = log->ViewLineMax;
    const int count = memo->document()->blockCount() - (memo->document()->isEmpty() ? 1 : 0);
    if (count > 2 * n) {
        QStringList all = memo->toPlainText().split(QLatin1Char('\n'));
        memo->setPlainText(n > 0 ? all.mid(all.size() - n).join(QLatin1Char('\n')) : QString());
    }
    for (const QString& line : lines) {
        int level = 0;
        QString text;
        TLog::SplitBufferLine(line, level, text);
        memo->appendPlainText(text);
    }
    // The newest line in view, as a memo line added at the end shows it;
    // appendPlainText scrolls only a visible memo already at its end.
    memo->moveCursor(QTextCursor::End);
    memo->verticalScrollBar()->setValue(memo->verticalScrollBar()->maximum());
    return true;
}

void TFormMain::ShowResultPage()
{
    if (resultPageHeld_ && QueueCount && QueueCount() != 0)
        return;
    resultPageHeld_ = false;
    PageControlStatus->setCurrentWidget(TabSheetLog2);
}

void TFormMain::ShowSearchResult(const appevent::AppEvent* message)
{
    TFrameFileList* frame = GetActiveFrame();
    const auto* result = dynamic_cast<const SearchResultEvent*>(message);
    if (!result)
        return;
    FileListTarget target;
    target.List = frame->FileList;
    QPointer<kelnor::TFileListView> list = frame->FileList;
    target.GoToFile = [list](const QString& path) {
        if (list)
            list->GoToFile(path);
    };
    target.SelectByPrefix = [list](const QString& text, bool filesOnly, bool ignoreCase) {
        return list && list->SelectByPrefix(text, filesOnly, ignoreCase);
    };
    auto* form = new TFormSearchFileResult(this, target);
    form->setWindowTitle(result->Caption);
    form->SetLines(result->Hits);
    form->show();
}

void TFormMain::ApplicationEvents1Exception(const std::exception& e)
{
    // The user's own cancel: nothing failed.
    if (dynamic_cast<const kelnor::EListingCancelled*>(&e))
        return;
    const QString text = ErrorText(e);
    if (TLog* log = OpLog())
        log->InfoLines(ExceptionLines(e));
    // Once the session ends (a work it stopped, anything after) the log
    // alone says it.
    if (!SessionEnding())
        Questions().MessageBox(text, QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Error);
}

void TFormMain::Timer1Timer()
{
    // A box from a timer comes back every second as soon as it is closed:
    // a failure goes to the log instead, once until the timer succeeds again.
    try {
        OpLog()->NotifyView();
        ResLog()->NotifyView();
        TFrameFileList *active = nullptr, *other = nullptr;
        GetActiveAndOtherFrame(active, other);
        active->UpdateOnlineState();
        other->UpdateOnlineState();
        timerFailure_.clear();
    } catch (const std::exception& e) {
        const QString text = ErrorText(e);
        if (text == timerFailure_)
            return;
        timerFailure_ = text;
        if (TLog* log = OpLog())
            log->InfoLines(ExceptionLines(e));
    }
}

void TFormMain::FormMouseDown(int x, int y)
{
    auto inside = [this, x, y](QWidget* panel) {
        const QRect r(panel->mapTo(this, QPoint(0, 0)), panel->size());
        return r.left() < x && x < r.left() + r.width() && r.top() < y && y < r.top() + r.height();
    };
    if (inside(PanelLeft) && !PanelLeft->isEnabled())
        Action("ActionLeft")->trigger();
    else if (inside(PanelRight) && !PanelRight->isEnabled())
        Action("ActionRight")->trigger();
}

void TFormMain::mousePressEvent(QMouseEvent* e)
{
    const QPoint p = e->position().toPoint();
    FormMouseDown(p.x(), p.y());
    QMainWindow::mousePressEvent(e);
}

bool TFormMain::eventFilter(QObject* watched, QEvent* e)
{
    // Shift and Ctrl switch the function-key row: first press and release,
    // not the auto-repeat. Also in a dialog opened by Shift+key, or the bar
    // keeps the Shift row after it closes.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(e);
        if ((k->key() == Qt::Key_Shift || k->key() == Qt::Key_Control) && !k->isAutoRepeat() && watched->isWidgetType()) {
            QTimer::singleShot(0, this, [this] { Guard([this] { ActionFuncButtonExecute(); }); });
        }
    }
    if (e->type() == QEvent::MouseButtonPress && (watched == PanelLeft || watched == PanelRight)) {
        auto* m = static_cast<QMouseEvent*>(e);
        if (!static_cast<QWidget*>(watched)->isEnabled()) {
            const QPoint p = static_cast<QWidget*>(watched)->mapTo(this, m->position().toPoint());
            FormMouseDown(p.x(), p.y());
        }
    }
    if (watched == AnimateThread && e->type() == QEvent::MouseButtonPress)
        Action("ActionStatus")->trigger();
    if (watched == ToolBarFuncButton && e->type() == QEvent::Resize)
        ToolBarFuncButtonResize();
    return QMainWindow::eventFilter(watched, e);
}

void TFormMain::OnFocusChanged(QWidget*, QWidget* now)
{
    // Keys typed into the path box or the log pages fire no shortcut; what
    // the user picks with the mouse (a menu item, a tool button, a pane)
    // still acts, so only the keys are taken away.
    const bool suspend = now && (ComboBoxPathHistory->isAncestorOf(now) || now == ComboBoxPathHistory ||
                                 PageControlStatus->isAncestorOf(now));
    if (suspend == actionsSuspended_)
        return;
    actionsSuspended_ = suspend;
    for (TVeskAction* a : actions_)
        a->setShortcutContext(suspend ? Qt::WidgetShortcut : Qt::WindowShortcut);
}

void TFormMain::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    const int half = (Splitter1->width() - Splitter1->handleWidth()) / 2;
    Splitter1->setSizes({half, half});
    PlaceGlassForms(GlassForms);
}

void TFormMain::moveEvent(QMoveEvent* e)
{
    QMainWindow::moveEvent(e);
    PlaceGlassForms(GlassForms);
}

void TFormMain::ActionStatusExecute()
{
    PageControlStatus->setCurrentIndex((PageControlStatus->currentIndex() + 1) % PageControlStatus->count());
}

// ---------------------------------------------------------------- post-start

void TFormMain::OnPostStart()
{
    ListTabFolder(TabSetLeft->Frame(0));
    ListTabFolder(TabSetRight->Frame(0));
    // A window without an active pane cannot be used, wherever a question
    // the listing asked (the FTP log-in) left the focus.
    SwitchPane(false);
    SwitchPane(true);
    QCoreApplication::processEvents();
    for (int i = 1; i < TabSetLeft->Count(); ++i)
        ListTabFolder(TabSetLeft->Frame(i));
    for (int i = 1; i < TabSetRight->Count(); ++i)
        ListTabFolder(TabSetRight->Frame(i));
    OpLog()->Info(QStringLiteral("Version ") + GetProgramVersionText(programPath_, false));
    Action("ActionUpdateConfig")->trigger();
    // A restart the user cancelled at the close's question, or one that
    // failed to start, leaves this instance running as any other start.
    if (Action("ActionUpdateConfig")->Tag == kRestartAfterUpdate && restarting_)
        return;
    OpLog()->Info(QStringLiteral("Ready."));
    Timer1->start();
}

// ---------------------------------------------------------------- closing

void TFormMain::EndSession()
{
    ::EndSession();
    if (StopQueue)
        StopQueue();
    close();
}

void TFormMain::EndWithoutDisplay()
{
    ::EndSession();
    if (StopQueue)
        StopQueue();
    // Waited for without the event loop, which would meet the broken
    // connection again; a worker hears its stop within a second.
    QElapsedTimer clock;
    clock.start();
    bool running = true;
    while (running && clock.elapsed() < kStopWithoutDisplayMs) {
        running = false;
        for (const auto& worker : GetCommandState().OperationQueue)
            running |= worker->Started && !worker->IsFinished();
        if (running)
            QThread::msleep(10);
    }
    Guard([this] { ActionSaveConfigExecute(); });
    // A worker still running may be writing there.
    if (!running)
        Guard([this] { RemoveTempFolders(); });
}

bool TFormMain::FormCloseQuery()
{
    if (QueueCount && QueueCount() != 0) {
        // Nobody answers at the session's end: the queue was asked to stop,
        // and the window closes once it has (a worker hears a stop within
        // a second).
        if (SessionEnding()) {
            QTimer::singleShot(200, this, [this] {
                if (StopQueue)
                    StopQueue();
                close();
            });
            return false;
        }
        Questions().MessageBox(QStringLiteral("処理中のため終了できません\r\nスレッド処理が終了するまで待つか、中断させてから終了してください"),
                               QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Information);
        return false;
    }
    return true;
}

bool TFormMain::AskAboutChangedCopies()
{
    RemoveChangedCopies.clear();
    // A restart hands the folder on, copies and all.
    if (KeepTempFolder || TempFolder.isEmpty())
        return true;
    ChangedCopies changed;
    for (const QString& folder : platform::ProgramTempFoldersFor(TempFolder)) {
        ChangedCopies in = ChangedLocalCopies(folder);
        changed.insert(changed.end(), in.begin(), in.end());
    }
    if (changed.empty())
        return true;
    constexpr size_t kNamed = 20;
    QStringList named;
    for (size_t i = 0; i < changed.size() && i < kNamed; ++i)
        named << changed[i].Path;
    if (changed.size() > kNamed)
        named << QStringLiteral("ほか %1 件").arg(changed.size() - kNamed);
    // Nobody answers at the session's end: the user's changes stay.
    if (SessionEnding()) {
        if (TLog* log = OpLog())
            log->InfoLines(QStringList{QStringLiteral("作業用ディレクトリに変更されたコピーを残しました")} + named);
        return true;
    }
    const int answer = Questions().MessageBox(
        QStringLiteral("作業用ディレクトリに変更されたコピーがあります\r\n\r\n") + named.join(QStringLiteral("\r\n"))
            + QStringLiteral("\r\n\r\n残しますか？\r\n"
                             "はい: この場所に残します\r\nいいえ: 削除します\r\nキャンセル: 終了しません"),
        QStringLiteral("vesk2"), MsgButtons::YesNoCancel, MsgIcon::Question);
    if (answer == mr::Cancel)
        return false;
    if (answer == mr::No)
        RemoveChangedCopies = changed;
    return true;
}

bool TFormMain::MayClose() { return FormCloseQuery() && AskAboutChangedCopies(); }

void TFormMain::closeEvent(QCloseEvent* e)
{
    if (!std::exchange(closeDecided_, false) && !MayClose()) {
        e->ignore();
        return;
    }
    e->accept();
    emit WindowClosed();
}

void TFormMain::SaveWindowState(bool save)
{
    if (!save)
        return;
    const QRect g = geometry();
    Config2()->SetLeft(g.left());
    Config2()->SetTop(g.top());
    Config2()->SetWidth(g.width());
    Config2()->SetHeight(g.height());
    Config2()->SetStatusHeight(PageControlStatus->height());
    for (int i = 0; i < PathHistoryMax; ++i) {
        if (i < ComboBoxPathHistory->count())
            Config2()->SetHistory(i, ComboBoxPathHistory->itemText(i));
        else
            Config2()->DeleteHistory(i);
    }
}

void TFormMain::ActionSaveConfigExecute()
{
    SaveWindowState(true);
    for (TTabSet* tabs : {TabSetLeft, TabSetRight})
        for (int i = 0; i < tabs->Count(); ++i)
            tabs->Frame(i)->SaveState(true);
    if (SaveConfig2Flag)
        Config2()->UpdateFile();
}

void TFormMain::ActionExitExecute() { close(); }

void TFormMain::ActionRestartExecute(TVeskAction*)
{
    ActionSaveConfigExecute();
    // The new program starts only once this one is sure to end: after the
    // close's questions, however long they stay open, and never beside a
    // program the user kept open.
    if (!MayClose())
        return;
    if (!RestartProgram(programPath_, StartupArguments()))
        throw Exception(QStringLiteral("再起動に失敗しました: ") + programPath_);
    SaveConfig2Flag = false;
    closeDecided_ = true;
    restarting_ = true;
    close();
}

// ---------------------------------------------------------------- user commands

void TFormMain::ActionDefUserExecute(TVeskAction* sender)
{
    TFrameFileList *active = nullptr, *other = nullptr;
    GetActiveAndOtherFrame(active, other);
    QString rest = sender->CommandText;
    while (!rest.isEmpty()) {
        const QString command = TakeUserCommand(rest);
        QStringList words = SplitUserCommandWords(command);
        // Word by word after the split: an expanded value is never split
        // again. A word is one value (a file, a path, a text), so a name goes
        // in as it is; only ShExec's parameter word becomes an argument list.
        for (qsizetype i = 0; i < words.size(); ++i) {
            const bool parameters = i == 2 && IsUserCommandWithParameters(words[0]);
            words[i] = ExpandMacros(this, words[i], active, other,
                                    parameters ? MacroValues::ArgumentList : MacroValues::Plain);
        }
        RunUserCommand(words);
    }
}

void TFormMain::RunUserCommand(const QStringList& words)
{
    if (words.isEmpty())
        return;
    const QString& cmd = words[0];
    auto word = [&](int i) -> const QString& {
        if (i >= words.size())
            throw Exception(QStringLiteral("List index out of bounds (%1)").arg(i));
        return words[i];
    };
    if (cmd == QLatin1String("MsgBox")) {
        Questions().MessageBox(word(1), QStringLiteral("Message"), MsgButtons::Ok, MsgIcon::None);
    } else if (cmd == QLatin1String("ChDir")) {
        GetActiveFrame()->FileList->SetPath(word(1));
    } else if (IsUserCommandWithParameters(cmd)) {
        const QString& file = word(1);
        UserCommandStart(file, words.size() > 2 ? words[2] : QString(), FolderPartOf(file),
                         cmd == QLatin1String("ShExecAdmin"));
    } else if (cmd == QLatin1String("ShExecExt") || cmd == QLatin1String("ShExecExtAdmin")) {
        const QString& file = word(1);
        UserCommandStart(file, QString(), FolderPartOf(file), cmd == QLatin1String("ShExecExtAdmin"));
    } else if (cmd == QLatin1String("UpCur")) {
        Action("ActionUpCur")->trigger();
    } else if (cmd == QLatin1String("DownCur")) {
        Action("ActionDownCur")->trigger();
    } else if (cmd == QLatin1String("ClearSel")) {
        GetActiveFrame()->FileList->SelectAll(false);
    }
}

// ---------------------------------------------------------------- macro panes

QString TFormMain::GetCursorFileName(TFrameFileList* frame) { return ::CursorFileName(frame); }

QString TFormMain::GetCursorFilePath(TFrameFileList* frame, bool localCopy)
{
    return ::CursorFilePath(*this, frame, localCopy);
}

int TFormMain::GetSelectedNames(TFrameFileList* frame, QStringList& list) { return AppendSelectedNames(frame, list); }

int TFormMain::GetSelectedPaths(TFrameFileList* frame, QStringList& list, bool localCopy)
{
    return AppendSelectedPaths(*this, frame, list, localCopy);
}

std::shared_ptr<TCommand> TFormMain::GetPaneCommand(TFrameFileList* frame)
{
    return services_.Commands()->GetPaneCommand(frame);
}

std::shared_ptr<TCommand> TFormMain::GetTwoPaneCommand(TFrameFileList* source, TFrameFileList* dest)
{
    return services_.Commands()->GetTwoPaneCommand(source, dest);
}

// ---------------------------------------------------------------- pane host

ActionDialogs& TFormMain::Dialogs() { return MainDialogs(); }

QStringList TFormMain::PathHistory() const
{
    QStringList items;
    for (int i = 0; i < ComboBoxPathHistory->count(); ++i)
        items << ComboBoxPathHistory->itemText(i);
    return items;
}

void TFormMain::ClearPathHistory() { ComboBoxPathHistory->clear(); }

void TFormMain::UpdateStateFile()
{
    if (SaveConfig2Flag)
        Config2()->UpdateFile();
}

bool TFormMain::StartOutsideProgram(const QString& program, const QStringList& args, const QString& folder)
{
    return StartProgram(program, args, folder);
}
