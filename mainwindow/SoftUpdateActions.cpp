/*
 * Wires the program's self-maintenance actions to the pane host. Connect registers one handler per
 * action name, and each handler takes what it needs from the shared services, the program path and
 * the host's other actions. Every update job runs through RunUpdateWindow; a successful program
 * update keeps the temporary folder and then triggers ActionExit. The settings migration and the
 * history window pass a flag through the Tag of their actions: one sets it, the other reads and
 * clears it.
 */
#include "mainwindow/SoftUpdateActions.h"

#include "commands/CmdFile.h"
#include "foundation/AutoDll.h"
#include "foundation/Config1.h"
#include "foundation/Log.h"
#include "foundation/Macros.h"
#include "foundation/ModalResult.h"
#include "foundation/PathUtil.h"
#include "foundation/ProgramStartup.h"
#include "foundation/ShortCut.h"
#include "foundation/UserQuestions.h"
#include "foundation/VersionInfo.h"
#include "kivra/Kivra.h"
#include "mainwindow/AppServices.h"
#include "mainwindow/PaneCommands.h"
#include "mainwindow/ToolImages.h"
#include "mainwindow/VersionComponents.h"
#include "mainwindow/VeskAction.h"
#include "platform/DesktopEntry.h"
#include "platform/Exception.h"
#include "platform/ProgramTempFolder.h"
#include "softupdate/TextViewerHook.h"
#include "softupdate/UnitSoftUpdate.h"
#include "softupdate/UnitVersion.h"
#include "softupdate/UpdateConfig.h"

#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// ActionUpdateConfig's Tag when the migration restarts the program (the
// post-start step then stops); ActionHistory's Tag for "newest section only".
constexpr qintptr kRestartAfterUpdate = 1;
// ActionHistoryExecute reads this value and clears it at once, so only the trigger that comes from
// the migration shows the short listing.
constexpr qintptr kHistoryNewestOnly = 1;
// Passed to GetSpecialFolderPath to get the folder the launch shortcuts are written to.
constexpr int kCsidlDesktop = 16;

// One launch-shortcut action: its action name, the suffix added to the program's base name, the
// one argument the shortcut passes (empty for none), and the confirmation text, whose %1 receives
// the shortcut's path.
struct BootShortcutRow {
    const char* action;
    const char* suffix;
    const char* argument;
    const char* confirmation;
};

// Launch shortcuts: Desktop Entry files (".desktop") in the user's desktop.
const BootShortcutRow kBootShortcuts[] = {
    {"ActionMakeBootShortcutDef", "_def.desktop", "",
     "vesk2起動ショートカットをデスクトップに作成します\r\n(%1)\r\n\r\n設定保存先は「vesk2.exeと同じ」ディレクトリです\r\n"
     "UAC環境外のディレクトリで使用する場合は有効です\r\n\r\nよろしいですか？\r\n\r\n"},
    {"ActionMakeBootShortcutMyDoc", "_mydoc.desktop", "\"/basedir=$(MYDOC)\"",
     "vesk2起動ショートカットをデスクトップに作成します\r\n(%1)\r\n\r\n設定保存先は「マイドキュメント」ディレクトリです\r\n\r\n"
     "よろしいですか？\r\n\r\n"},
    {"ActionMakeBootShortcutAppData", "_appdata.desktop", "\"/basedir=$(APPDATA)/vesk2\"",
     "vesk2起動ショートカットをデスクトップに作成します\r\n(%1)\r\n\r\n設定保存先は「AppData\\vesk2」ディレクトリです\r\n"
     "UAC環境下のディレクトリで使用する場合は有効です\r\n\r\nよろしいですか？\r\n\r\n"},
};

} // namespace

TSoftUpdateActions::TSoftUpdateActions(IPaneHost& host, TAppServices& services, QString programPath,
                                       std::function<void()> keepTempFolder, std::function<int()> queueCount)
    : TActionGroup(host), services_(services), programPath_(std::move(programPath)),
      keepTempFolder_(std::move(keepTempFolder)), queueCount_(std::move(queueCount))
{
    // The default runner is bound here and can be replaced; every update action calls
    // RunUpdateWindow, never RunUpdateWindowDefault directly.
    RunUpdateWindow = [this](int job) { return RunUpdateWindowDefault(job); };
}

// Builds the dialog's context again on each call from the log, the settings, the held temporary
// folder and its token, the instance name and the command line. Job 0 runs the caldix update, 1
// the archiver DLL update, and any other value the program update; the dialog's result is
// returned.
bool TSoftUpdateActions::RunUpdateWindowDefault(int job)
{
    SoftUpdateContext c;
    c.OperationLog = services_.OpLog();
    c.Config = Config1();
    c.ProgramPath = programPath_;
    c.TempFolder = host_.HoldProgramTempFolder()->Path();
    c.TempToken = platform::ProgramTempFolderToken(c.TempFolder);
    c.InstanceName = InstanceMutexName();
    c.CommandLine = StartupCommandLine();
    // The caption and shortcut text are handed on only when the host has an ActionChTemp action;
    // otherwise those fields stay as constructed.
    if (TVeskAction* chTemp = host_.Action("ActionChTemp")) {
        c.ChTempCaption = chTemp->text();
        c.ChTempShortcut = ShortCutToText(chTemp->ShortCut());
    }
    TFormSoftUpdate dialog(c, host_.Window());
    switch (job) {
    case 0:
        return dialog.ExecuteUpdateCaldix();
    case 1:
        return dialog.ExecuteUpdateArchiverDll();
    default:
        return dialog.ExecuteUpdateVesk();
    }
}

void TSoftUpdateActions::ActionUpdateCaldixExecute()
{
    RunUpdateWindow(0);
}

void TSoftUpdateActions::ActionUpdateArchiverDllExecute()
{
    RunUpdateWindow(1);
}

void TSoftUpdateActions::ActionUpdateVeskExecute()
{
    // A missing queueCount_ counts as an empty queue. With any thread still queued, the update is
    // refused by an exception whose two lines are joined with CRLF.
    if (queueCount_ && queueCount_() != 0)
        throw Exception(QStringList{QStringLiteral("処理中のため実行できません"),
                                    QStringLiteral("スレッド処理が終了するまで待つか、中断させてから実行してください")},
                        QStringLiteral("\r\n"));
    // Nothing more happens unless the dialog reports success. The temporary folder is marked to be
    // kept before ActionExit fires, because the exit would otherwise leave it behind.
    if (!RunUpdateWindow(2)) return;
    keepTempFolder_();
    if (TVeskAction* exit = host_.Action("ActionExit")) exit->trigger();
}

void TSoftUpdateActions::ActionUpdateConfigExecute()
{
    TVeskAction* self = host_.Action("ActionUpdateConfig");
    // Cleared first, so a restart flag left from an earlier run does not survive a migration that
    // needs no restart.
    self->Tag = 0;
    const int result =
        UpdateConfig(*Config1(), *services_.ConfigKey(), services_.OpLog(), GetProgramVersionText(programPath_, true));
    // A copy without its history file (a build tree) has nothing new to show.
    const bool hasHistory = QFileInfo::exists(QFileInfo(programPath_).absolutePath() + QStringLiteral("/history.txt"));
    // The result is a set of flags. A recorded version opens the newest history section; removed
    // keys set the restart Tag, tell the user, and trigger ActionRestart.
    if ((result & UpdateConfigVersionRecorded) && hasHistory) {
        TVeskAction* history = host_.Action("ActionHistory");
        history->Tag = kHistoryNewestOnly;
        history->trigger();
    }
    if (result & UpdateConfigKeysRemoved) {
        self->Tag = kRestartAfterUpdate;
        Questions().MessageBox(QStringLiteral("設定を更新しました。\r\n\r\n再起動します。"), QStringLiteral("vesk2"),
                               MsgButtons::Ok, MsgIcon::Information);
        host_.Action("ActionRestart")->trigger();
    }
}

void TSoftUpdateActions::ActionHistoryExecute()
{
    TVeskAction* self = host_.Action("ActionHistory");
    const QString file = QFileInfo(programPath_).absolutePath() + QStringLiteral("/history.txt");
    // The Tag is read and reset together, so a later menu choice shows the full history again. The
    // newest-only view passes its own title and "." instead of an empty string.
    const bool newest = self->Tag == kHistoryNewestOnly;
    self->Tag = 0;
    if (newest)
        ShowTextFile(host_.Window(), file, QStringLiteral("最新 更新履歴"), QStringLiteral("."));
    else
        ShowTextFile(host_.Window(), file, QStringLiteral("更新履歴"), QString());
}

void TSoftUpdateActions::ActionVersionExecute()
{
    VersionWindowContext c;
    c.ProgramPath = programPath_;
    c.SettingsBase = services_.SettingsBase();
    c.TempFolder = host_.HoldProgramTempFolder()->Path();
    c.CommandLine = StartupCommandLine();
    c.Config = Config1();
    c.Icon = ProgramIcon();
    if (c.Config)
        AddVersionComponents(c, *c.Config);
    TFormVersion window(c, host_.Window());
    window.exec();
}

// Looks the action name up in kBootShortcuts. For a program at /opt/v/vesk2 and the MyDoc row, the
// path is the special folder plus "/vesk2_mydoc.desktop", the argument is the quoted
// /basedir=$(MYDOC), and the confirmation gets that path for %1.
bool TSoftUpdateActions::BootShortcutFor(const QString& actionName, BootShortcut& out) const
{
    for (const BootShortcutRow& row : kBootShortcuts) {
        if (actionName != QLatin1String(row.action)) continue;
        const QFileInfo program(programPath_);
        out.LinkPath = GetSpecialFolderPath(kCsidlDesktop) + u'/' + program.completeBaseName()
                       + QLatin1String(row.suffix);
        out.Argument = QString::fromUtf8(row.argument);
        out.Confirmation = QString::fromUtf8(row.confirmation).arg(out.LinkPath);
        return true;
    }
    return false;
}

void TSoftUpdateActions::ActionMakeBootShortcutExecute(TVeskAction* sender)
{
    BootShortcut s;
    // A null sender, an action with no row, or a No in the confirmation box each stop here, before
    // any file is written.
    if (!sender || !BootShortcutFor(sender->objectName(), s)) return;
    if (Questions().MessageBox(s.Confirmation, QStringLiteral("vesk2"), MsgButtons::YesNo, MsgIcon::Question)
        != mr::Yes)
        return;
    TCommand* local = services_.Commands()->CmdFile();
    // The program's own shortcut: made again, it replaces the one there
    // (an older program path, say).
    QStringList failures;
    // An empty row argument becomes an empty argument list rather than one empty argument. On
    // failure, MakeShortCut fills failures, and all of its lines are shown together in one box.
    if (local->MakeShortCut({programPath_}, {s.LinkPath},
                            s.Argument.isEmpty() ? QStringList() : QStringList{s.Argument},
                            platform::ExistingShortcut::Replace, &failures))
        return;
    // The user who said yes is told, in the error box; the log has the
    // item already.
    Questions().MessageBox(failures.join(QStringLiteral("\r\n")), QStringLiteral("vesk2"), MsgButtons::Ok,
                           MsgIcon::Error);
}

void TSoftUpdateActions::ActionCheckFileExecute()
{
    // kivra.dll is loaded from the program's own folder. The report is written into a fixed buffer
    // of 10240 UTF-16 units, and the call is given that size.
    TAutoDllEx kivra(QStringLiteral("kivra.dll"), QFileInfo(programPath_).absolutePath(), true);
    using ReportProc = int (*)(const char16_t*, char16_t*, int, platform::Event*);
    const auto report = reinterpret_cast<ReportProc>(kivra.GetProc("KivraPEFileToString"));
    TFrameFileList* frame = host_.GetActiveFrame();
    host_.GetPaneCommand(frame);
    const QString path = MacroPanes()->GetCursorFilePath(frame, true);

    QStringList lines{QStringLiteral("================== Check File (PE Format) =================="),
                      QStringLiteral("FileName = ") + path};
    std::vector<char16_t> buffer(10240, u'\0');
    // errno is cleared before the call and copied right after it, so the KivraOsError line
    // describes this call and not a later library call.
    errno = 0;
    const int result = report(reinterpret_cast<const char16_t*>(path.utf16()), buffer.data(), int(buffer.size()), nullptr);
    const int err = errno;
    // Each known code adds one line after the two header lines; any other code is logged with its
    // number. The whole block goes to the result log in a single InfoLines call.
    switch (result) {
    case KivraOk:
        // The report's own lines; the values in them are numbers.
        lines << ReportLines(QString::fromUtf16(buffer.data()));
        break;
    case KivraOsError:
        lines << QStringLiteral("Error: ") + QString::fromLocal8Bit(std::strerror(err));
        break;
    case KivraNotMz:
        lines << QStringLiteral("Error: Not MZ File");
        break;
    case KivraNotPe:
        lines << QStringLiteral("Error: Not PE File");
        break;
    case KivraFailure:
        lines << QStringLiteral("Error: Etc");
        break;
    case KivraAborted:
        lines << QStringLiteral("Cancel");
        break;
    default:
        lines << QStringLiteral("Error: %1").arg(result);
        break;
    }
    services_.ResLog()->InfoLines(lines);
}

void TSoftUpdateActions::Connect()
{
    host_.Handle("ActionUpdateCaldix", [this](TVeskAction*) { ActionUpdateCaldixExecute(); });
    host_.Handle("ActionUpdateArchiverDll", [this](TVeskAction*) { ActionUpdateArchiverDllExecute(); });
    host_.Handle("ActionUpdateVesk", [this](TVeskAction*) { ActionUpdateVeskExecute(); });
    host_.Handle("ActionHistory", [this](TVeskAction*) { ActionHistoryExecute(); });
    host_.Handle("ActionVersion", [this](TVeskAction*) { ActionVersionExecute(); });
    host_.Handle("ActionCheckFile", [this](TVeskAction*) { ActionCheckFileExecute(); });
    host_.Handle("ActionUpdateConfig", [this](TVeskAction*) { ActionUpdateConfigExecute(); });
    // The three rows share one handler, which tells them apart by the sender's object name.
    for (const BootShortcutRow& row : kBootShortcuts)
        host_.Handle(row.action, [this](TVeskAction* sender) { ActionMakeBootShortcutExecute(sender); });
}
