#include "mainwindow/ProgramEntry.h"

#include "dialogs/CriteriaImportSetup.h"
#include "foundation/ExceptionText.h"
#include "foundation/ProgramStartup.h"
#include "foundation/QtCatalogue.h"
#include "foundation/UserQuestions.h"
#include "mainwindow/AppServices.h"
#include "mainwindow/ProgramQuestions.h"
#include "mainwindow/ToolImages.h"
#include "mainwindow/UnitMain.h"
#include "platform/Exception.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace {

// How long a restarted instance waits for the one that started it: that
// one has decided to close before it starts the new one, and what it still
// does (its state saved, its temporary folder removed) takes moments.
constexpr int kRestartWaitMs = 60000;

// Takes the instance lock: at once, or, for a restart of this program
// (waitFor: the variable's value, which must name the process that
// restarted it), while that process lives, for a bounded time. Any other
// value is no restart: the lock is taken at once or not at all.
bool TakeInstanceLock(platform::SingleInstanceLock& lock, const std::optional<QByteArray>& waitFor,
                      const QString& programPath)
{
    const qint64 closing = waitFor ? platform::RestartingProcess(*waitFor, programPath) : 0;
    if (closing == 0)
        return lock.TryAcquire();
    return lock.AcquireWhileAlive(closing, kRestartWaitMs);
}

QString ErrorText(const std::exception& e)
{
    return ExceptionText(e);
}

// Exceptions never cross the event loop: whatever a handler lets out is
// logged by the main window and shown.
class TApplication : public QApplication {
public:
    using QApplication::QApplication;
    TFormMain* Main = nullptr;

    bool notify(QObject* receiver, QEvent* e) override
    {
        try {
            return QApplication::notify(receiver, e);
        } catch (const std::exception& ex) {
            if (Main)
                Main->ApplicationEvents1Exception(ex);
            else
                Questions().MessageBox(ErrorText(ex), QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Error);
        } catch (...) {
            Questions().MessageBox(QString(), QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Error);
        }
        return false;
    }
};

// SIGTERM, SIGINT and SIGHUP end the session: the main window closes as by
// its close box, so the state is saved, and the work under way stops
// without a box after it (TFormMain::EndSession); the handler only writes a
// byte that the event loop reads. They are heard from before the window is
// made: one that comes while it is made waits in the pipe, and the window
// closes once it is up.
int g_signalPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

void CatchStopSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

// No window to close: the session's end ends the process, as by default
// (a failed start's box must not keep it).
void DefaultStopSignals()
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::signal(sig, SIG_DFL);
}

std::unique_ptr<QSocketNotifier> WatchStopSignals(TFormMain* main)
{
    if (g_signalPipe[0] < 0)
        return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, main, [main] {
        char buffer[16];
        while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) {
        }
        main->EndSession();
    });
    return notifier;
}

// Once the loop has ended the end is under way: the state is still being
// saved, so a session manager repeating its signal must not cut that save
// in half (a stop it means to force is SIGKILL).
void StopWatchingSignals()
{
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        ::signal(sig, SIG_IGN);
    for (int& fd : g_signalPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

// Qt ends the process by exit() from the window's thread when its
// connection to the display breaks (the display's server ended, as at a
// log-out, with the program's own SIGTERM on its way): exit's handlers would
// destroy what the program's threads may still be using (the icon list, Qt's
// type database), under them. The end goes through here instead: what the
// session's end does without a window, while the window stands
// (TFormMain::EndWithoutDisplay), then out without exit's handlers, so no
// static state goes while a thread runs, whichever it is.
QtMessageHandler g_qtMessages = nullptr;
TFormMain* g_standingWindow = nullptr;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (g_qtMessages)
        g_qtMessages(type, context, message);
    const bool displayLost = message.startsWith(QLatin1String("The X11 connection broke"))
                          || message.startsWith(QLatin1String("The Wayland connection broke"));
    if (!displayLost || !QCoreApplication::instance() || QThread::currentThread() != qApp->thread())
        return;
    // Met again while ending (something processed events): out at once.
    static std::atomic<bool> ending{false};
    if (!ending.exchange(true) && g_standingWindow)
        g_standingWindow->EndWithoutDisplay();
    std::fflush(nullptr);
    ::_exit(1);
}

// The window stands from its show until the loop ends, and never while it
// is destroyed.
struct StandingWindow {
    explicit StandingWindow(TFormMain* window) { g_standingWindow = window; }
    ~StandingWindow() { g_standingWindow = nullptr; }
    StandingWindow(const StandingWindow&) = delete;
    StandingWindow& operator=(const StandingWindow&) = delete;
};

} // namespace

int VeskMain(int argc, char** argv)
{
    TApplication app(argc, argv);
    g_qtMessages = qInstallMessageHandler(OnQtMessage);
    app.setApplicationName(QStringLiteral("vesk2"));
    app.setApplicationVersion(QStringLiteral(VESK2_VERSION_TEXT));
    app.setWindowIcon(ProgramIcon());
    // Without the catalogue Qt's own texts stay English; the program runs on.
    InstallQtCatalogue();

    const QString programPath = QCoreApplication::applicationFilePath();
    SetInstanceMutexName(platform::InstanceNameFromProgramPath(programPath));
    platform::SingleInstanceLock lock(InstanceMutexName());
    std::optional<QByteArray> waitFor;
    if (qEnvironmentVariableIsSet(kRestartWaitVariable))
        waitFor = qgetenv(kRestartWaitVariable);
    // The variable is for this start only; programs started from here must
    // not inherit it.
    qunsetenv(kRestartWaitVariable);
    if (!TakeInstanceLock(lock, waitFor, programPath))
        return 1;

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    SetStartupArguments(args);
    ProgramQuestions questions;
    SetQuestions(&questions);
    InstallCriteriaImports();

    CatchStopSignals();
    // The services outlive the window that they serve.
    TAppServices services;
    try {
        auto main = std::make_unique<TFormMain>(services, args, programPath);
        app.Main = main.get();
        QObject::connect(main.get(), &TFormMain::WindowClosed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
        auto stopSignals = WatchStopSignals(main.get());
        main->show();
        {
            const StandingWindow standing(main.get());
            app.exec();
        }
        stopSignals.reset();
        StopWatchingSignals();
        app.Main = nullptr;
    } catch (const std::exception& e) {
        app.Main = nullptr;
        DefaultStopSignals();
        Questions().MessageBox(ErrorText(e), QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Error);
    } catch (...) {
        app.Main = nullptr;
        DefaultStopSignals();
        Questions().MessageBox(QString(), QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Error);
    }
    SetQuestions(nullptr);
    lock.Release();
    return 0;
}
