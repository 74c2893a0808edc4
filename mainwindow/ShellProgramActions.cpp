#include "mainwindow/ShellProgramActions.h"

#include "dialogs/ShellContextMenu.h"
#include "filelist/FileListView.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/VeskAction.h"
#include "platform/ArgumentList.h"
#include "platform/Exception.h"
#include "platform/TrashCan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <memory>

namespace {

// Each message is its first line; what went wrong follows on lines of its own.
const QString kNoFileManager = QStringLiteral("ファイルマネージャを起動できません。");
const QString kNoTrash = QStringLiteral("ゴミ箱を表示できません。");
const QStringList kNoTerminal = {
    QStringLiteral("端末が見つかりません。"),
    QStringLiteral("環境変数 TERMINAL に端末のプログラムを設定するか、x-terminal-emulator を用意してください。")};
const QString kTerminalFailed = QStringLiteral("端末を起動できません。");

// An opener that ends with an error this soon failed to open (xdg-open
// tries every browser it knows first, which takes a while on a busy
// machine); a later end is the opened program's own business.
constexpr qint64 kOpenerVerdictMs = 60000;

void OpenAndWatch(QObject* owner, const QString& program, const QStringList& args, const QString& folder,
                  ShellLauncher::Failed failed)
{
    // Not a child of owner: closing the window must not kill what the
    // opener started.
    auto* p = new QProcess;
    p->setProgram(program);
    p->setArguments(args);
    if (!folder.isEmpty() && QFileInfo(folder).isDir())
        p->setWorkingDirectory(folder);
    p->setStandardOutputFile(QProcess::nullDevice());
    const QPointer<QObject> alive(owner);
    auto clock = std::make_shared<QElapsedTimer>();
    auto tell = [alive, failed](const QString& why) {
        if (alive)
            failed(why);
    };
    QObject::connect(p, &QProcess::errorOccurred, p, [p, tell](QProcess::ProcessError e) {
        if (e != QProcess::FailedToStart)
            return;
        tell(p->program() + QStringLiteral(": ") + p->errorString());
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::finished, p, [p, tell, clock](int code, QProcess::ExitStatus status) {
        if ((status != QProcess::NormalExit || code != 0) && clock->elapsed() < kOpenerVerdictMs) {
            // The opener's last line says why; the lines before name what it tried.
            const QString err = QString::fromLocal8Bit(p->readAllStandardError()).trimmed().section(u'\n', -1);
            tell(err.isEmpty() ? QStringLiteral("%1 の終了コード %2").arg(p->program(), QString::number(code)) : err);
        }
        p->deleteLater();
    });
    clock->start();
    p->start();
}

} // namespace

ShellLauncher DefaultShellLauncher()
{
    ShellLauncher l;
    l.Start = [](const QString& program, const QStringList& args, const QString& folder) {
        try {
            platform::StartDetached(program, args, folder);
            return QString();
        } catch (const Exception& e) {
            return e.Message();
        }
    };
    l.Open = OpenAndWatch;
    l.Find = [](const QString& program) {
        if (program.contains(QLatin1Char('/'))) {
            const QFileInfo info(program);
            return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
        }
        return QStandardPaths::findExecutable(program);
    };
    return l;
}

TShellProgramActions::TShellProgramActions(IPaneHost& host, std::function<void(const QStringList&)> report,
                                           ShellLauncher launcher)
    : TActionGroup(host), report_(std::move(report)), launcher_(std::move(launcher))
{
}

void TShellProgramActions::Connect()
{
    host_.Handle("ActionExplorer", [this](TVeskAction*) { ActionExplorerExecute(); });
    host_.Handle("ActionDustBox", [this](TVeskAction*) { ActionDustBoxExecute(); });
    host_.Handle("ActionCmdPrompt", [this](TVeskAction*) { ActionCmdPromptExecute(); });
    // Running as administrator is not part of this platform.
    if (TVeskAction* a = host_.Action("ActionCmdPromptAdmin"))
        a->setEnabled(false);
}

void TShellProgramActions::ActionExplorerExecute()
{
    const kelnor::TFileListView* view = host_.GetActiveFrame()->FileList;
    // A folder on a server has no program of this machine to open it.
    if (view->Listing().AddressPaths)
        return;
    const QString folder = view->GetFolder();
    launcher_.Open(host_.Window(), QStringLiteral("xdg-open"), {folder}, folder,
                   [this](const QString& why) { report_({kNoFileManager, why}); });
}

void TShellProgramActions::ActionDustBoxExecute()
{
    launcher_.Open(host_.Window(), QStringLiteral("xdg-open"), {QStringLiteral("trash:///")}, QString(),
                   [this](const QString& why) { ShowTrashFolder(why); });
}

// Without a desktop trash view the pane lists the trashed files themselves.
void TShellProgramActions::ShowTrashFolder(const QString& why)
{
    try {
        const QString files = platform::HomeTrashFolder() + QStringLiteral("/files");
        if (!QFileInfo(files).isDir()) {
            QDir().mkpath(files);
            QFile::setPermissions(platform::HomeTrashFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        host_.GetActiveFrame()->FileList->SetPath(files + QStringLiteral("/*"));
    } catch (const std::exception& e) {
        report_({kNoTrash, why, QString::fromUtf8(e.what())});
    }
}

void TShellProgramActions::ActionCmdPromptExecute()
{
    const kelnor::TFileListView* view = host_.GetActiveFrame()->FileList;
    // A folder on a server has no program of this machine to open it.
    if (view->Listing().AddressPaths)
        return;
    // The configured terminal with its arguments; where its program is not
    // here, the default one, without them.
    QStringList command = TerminalCommand();
    QString program = launcher_.Find(command.first());
    if (program.isEmpty()) {
        command = QStringList{QString::fromLatin1(kDefaultTerminal)};
        program = launcher_.Find(command.first());
    }
    if (program.isEmpty())
        throw Exception(kNoTerminal);
    const QString why = launcher_.Start(program, command.mid(1), view->GetFolder());
    if (!why.isEmpty())
        throw Exception(QStringList{kTerminalFailed, why});
}
