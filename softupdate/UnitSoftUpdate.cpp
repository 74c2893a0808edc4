/*
 * Runs the software-update jobs in a small modal progress window. ExecuteJob posts a RunJobEvent
 * and enters exec(); the event runs the job inside that loop. While Execute blocks, the
 * processEvents calls in OnProgress and CheckAbort keep the window and its Stop button working.
 * RunJob turns the outcome into the modal result: Ok on success, and Cancel on a stop or an error,
 * where an error is logged and shown. TAppUpdateVesk routes the client's questions and progress to
 * this window.
 */
#include "softupdate/UnitSoftUpdate.h"

#include "commands/DirSearch.h"
#include "foundation/AppEvents.h"
#include "foundation/Config1.h"
#include "foundation/ExceptionText.h"
#include "foundation/Log.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "platform/ArgumentList.h"
#include "platform/FileOps.h"
#include "platform/OpenFolder.h"
#include "platform/ProgramTempFolder.h"
#include "softupdate/UnitSoftUpdateInfo.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The private event type that carries a job number to the window's own event loop.
constexpr QEvent::Type kRunJobEvent = appevent::FromWmApp(1);

class RunJobEvent : public QEvent {
public:
    explicit RunJobEvent(int job) : QEvent(kRunJobEvent), Job(job) {}
    int Job;
};

} // namespace

// ---- TAppUpdateVesk --------------------------------------------------------

bool TAppUpdateVesk::DeleteDirectory(const QString& path)
{
    // Unlike the base, this reports the removal's own result without checking whether the path is
    // gone.
    return DeleteTreeSilently(path);
}

bool TAppUpdateVesk::OnProgress(std::uint64_t total, std::uint64_t transferred)
{
    // Processing events here lets a Stop click reach Cancel during the transfer.
    QCoreApplication::processEvents();
    if (Cancel) return false;
    if (total != 0) {
        Dialog->ProgressBar1->setValue(int(transferred * 100 / total));
        Dialog->LabelStatus->setText(QStringLiteral("%1/%2").arg(transferred).arg(total));
    } else {
        Dialog->ProgressBar1->setValue(0);
        Dialog->LabelStatus->setText(QStringLiteral("%1/???").arg(transferred));
    }
    return true;
}

bool TAppUpdateVesk::ConfirmUpdate(const QString& currentVersion, int isNew, const QString& details,
                                   const QString& releaseNotePath, const QString& historyPath)
{
    // The info window's parent is the progress window; only its Ok result counts as yes.
    TFormSoftUpdateInfo info(Dialog);
    if (isNew == 1) {
        const QString block = QStringLiteral("現在のバージョン : ") + currentVersion + QStringLiteral("\r\n")
                              + QStringLiteral("\t\t↓ ↓\r\n") + QStringLiteral("新しいバージョン :\r\n") + details;
        info.MemoText->setPlainText(QStringLiteral("新しいバージョンが存在します\r\n\r\n更新しますか？\r\n\r\n") + block
                                    + QStringLiteral("\r\n"));
        // The release-note and history paths are given only for a new version.
        info.ReleaseNotePath = releaseNotePath;
        info.HistoryPath = historyPath;
    } else {
        info.MemoText->setPlainText(QStringLiteral("最新バージョンです\r\n\r\n\r\n念のために更新しますか？\r\n\r\n"));
    }
    return info.exec() == mr::Ok;
}

bool TAppUpdateVesk::ConfirmRestart()
{
    const SoftUpdateContext& c = Dialog->Context();
    const QString text =
        QStringLiteral("更新の準備ができました\r\n\r\n更新を行う為にvesk2を再起動します\r\n\r\n"
                       "更新で使用したテンポラリディレクトリはvesk2再起動後→「%1(%2)」で確認できます。\r\n"
                       "必要に応じて退避等してください。(vesk2再起動すると削除されます。\r\n\r\n更新しますか？\r\n")
            .arg(c.ChTempCaption, c.ChTempShortcut);
    // Caption and shortcut come from the context, so the text names the command that shows the
    // kept temporary folder.
    return Questions().MessageBox(text, QString(), MsgButtons::YesNo, MsgIcon::Information) == mr::Yes;
}

// ---- TFormSoftUpdate -------------------------------------------------------

TFormSoftUpdate::TFormSoftUpdate(const SoftUpdateContext& context, QWidget* owner)
    : DialogForm(owner), context_(context)
{
    setObjectName(QStringLiteral("FormSoftUpdate"));
    setWindowTitle(QStringLiteral("ソフトウェア更新"));
    resize(393, 95);
    LabelStatus = new QLabel(QStringLiteral("Status"), this);
    LabelStatus->setObjectName(QStringLiteral("LabelStatus"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ButtonStop = new QPushButton(QStringLiteral("中止(&S)"), this);
    ButtonStop->setObjectName(QStringLiteral("ButtonStop"));
    connect(ButtonStop, &QPushButton::clicked, this, [this] { ButtonStopClick(); });
    auto* row = new QHBoxLayout;
    row->addWidget(ProgressBar1, 1);
    row->addWidget(ButtonStop);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(LabelStatus);
    layout->addLayout(row);
    // UpdateVesk builds its client only through this factory, so the factory can be replaced.
    MakeVeskClient = [](TFormSoftUpdate* self) {
        return std::make_unique<TAppUpdateVesk>(self->context_.OperationLog, self);
    };
}

TFormSoftUpdate::~TFormSoftUpdate() = default;

bool TFormSoftUpdate::ExecuteUpdateCaldix()
{
    return ExecuteJob(0);
}

bool TFormSoftUpdate::ExecuteUpdateArchiverDll()
{
    return ExecuteJob(1);
}

bool TFormSoftUpdate::ExecuteUpdateVesk()
{
    return ExecuteJob(2);
}

bool TFormSoftUpdate::ExecuteJob(int job)
{
    // Posted rather than called, so the job starts only once exec() has shown the window and runs
    // its loop. exec() then returns the result RunJob sets.
    QCoreApplication::postEvent(this, new RunJobEvent(job));
    return exec() == mr::Ok;
}

bool TFormSoftUpdate::event(QEvent* e)
{
    // Every other event goes to the base window unchanged.
    if (e->type() != kRunJobEvent) return DialogForm::event(e);
    RunJob(static_cast<RunJobEvent*>(e)->Job);
    return true;
}

void TFormSoftUpdate::Log(const QString& text)
{
    if (context_.OperationLog) context_.OperationLog->Info(text);
}

void TFormSoftUpdate::RunJob(int job)
{
    // While this is set, closing the window becomes a stop request.
    running_ = true;
    try {
        // Clears a Cancel left on a client from an earlier job.
        if (UpdateClient) UpdateClient->Cancel = false;
        switch (job) {
        case 2:
            setWindowTitle(QStringLiteral("vesk2 更新"));
            Log(QStringLiteral("Update(vesk2): 更新中..."));
            UpdateVesk();
            Log(QStringLiteral("Update(vesk2): 更新終了"));
            break;
        case 0:
        case 1:
            // The archiver installer and its DLLs exist only on the system the
            // format comes from.
            setWindowTitle(job == 0 ? QStringLiteral("caldix 更新") : QStringLiteral("アーカイバDLL 更新"));
            // Jobs 0 and 1 always end in the error branch with this message; an unknown job number
            // ends as Ok without doing anything.
            throw Exception(QStringLiteral("未サポートです"));
        default:
            break;
        }
        running_ = false;
        SetModalResult(mr::Ok);
    } catch (const EAbort&) {
        running_ = false;
        Log(QStringLiteral("Update: 中止"));
        SetModalResult(mr::Cancel);
    } catch (const std::exception& e) {
        running_ = false;
        // A message of several lines (the library's result log and what it
        // means) is logged line by line, as the box shows it.
        QStringList lines = ExceptionLines(e);
        lines.first().prepend(QStringLiteral("Update: エラー:"));
        if (context_.OperationLog) context_.OperationLog->InfoLines(lines);
        Questions().MessageBox(ExceptionText(e), windowTitle(), MsgButtons::Ok, MsgIcon::Error);
        SetModalResult(mr::Cancel);
    }
}

QString TFormSoftUpdate::BaseTempFolder()
{
    // The program's own folder that stands for it now: one that is gone or
    // not the program's own gives way to a fresh one, which the restarted
    // program is then handed with its token. Held for the run: the run's
    // folder is made in it through the descriptor.
    heldTemp_ = platform::HoldProgramTempFolder(context_.TempFolder);
    const QString folder = heldTemp_->Path();
    // When a fresh folder replaced the old one, the context takes it with a new token, so the
    // restart parameters name the folder actually held.
    if (folder != context_.TempFolder) {
        context_.TempFolder = folder;
        context_.TempToken = platform::ProgramTempFolderToken(folder);
    }
    return folder;
}

void TFormSoftUpdate::UpdateVesk()
{
    // Destroying the previous client lets its destructor remove its folder unless that folder was
    // kept.
    UpdateClient.reset();
    std::unique_ptr<TAppUpdate2> client = MakeVeskClient(this);
    TAppUpdate2* run = client.get();
    TConfig1* config = context_.Config ? context_.Config : Config1();
    TAppUpdate2Option o;
    o.AppId = QLatin1String(kVeskAppId);
    o.Title = QFileInfo(context_.ProgramPath).fileName();
    o.ExePath = context_.ProgramPath;
    // BaseTempFolder must run before TempBase is read, because it sets heldTemp_.
    o.TempBaseDir = BaseTempFolder();
    o.TempBase = heldTemp_.get();
    o.TempPrefix = QStringLiteral("vupdate");
    o.MutexName = context_.InstanceName;
    // The restart gets the original command line plus the quoted /tempdir of the folder held now.
    o.ExecParam = context_.CommandLine + QStringLiteral(" ")
                  + platform::QuoteArgument(QStringLiteral("/tempdir=") + context_.TempFolder);
    // Without its token the restarted program takes the folder for one of
    // the user's and never removes it.
    if (!context_.TempToken.isEmpty())
        o.ExecParam += QStringLiteral(" ") + platform::QuoteArgument(QStringLiteral("/temptoken=") + context_.TempToken);
    o.InfoUrl = config->GetSoftUpdateVeskUrl();
    o.UserAgent = config->GetSoftUpdateHttpUserAgent();
    o.ProxyType = config->GetSoftUpdateHttpProxy();
    o.ProxyServer = config->GetSoftUpdateHttpProxyServer();
    o.ProxyPort = config->GetSoftUpdateHttpProxyPort();
    o.ProxyLocalDirect = config->GetSoftUpdateHttpProxyLocalDirect();
    run->Setup(o);
    // The client is put in place before Execute, so the Stop button can reach it while Execute
    // runs.
    UpdateClient = std::move(client);
    // A declined question becomes EAbort, which RunJob reports as a quiet stop.
    if (!run->Execute()) throw EAbort();
    // On success the client is destroyed here, and because KeepTempDir is set its folder stays for
    // the updater. After a throw the client stays in UpdateClient until the next run or the
    // window's destruction.
    UpdateClient.reset();
}

void TFormSoftUpdate::ButtonStopClick()
{
    // Only asks: the window closes when the job has ended.
    if (UpdateClient) UpdateClient->Cancel = true;
}

void TFormSoftUpdate::reject()
{
    // During a job, Escape or closing the window only asks to stop; the window closes when RunJob
    // sets its result.
    if (running_) {
        ButtonStopClick();
        return;
    }
    DialogForm::reject();
}
