#include "mainwindow/ProgramEntry.h"

#include "dialogs/DialogQuestions.h"
#include "foundation/ProgramStartup.h"
#include "foundation/UserQuestions.h"
#include "mainwindow/ToolImages.h"
#include "mainwindow/UnitMain.h"
#include "platform/Exception.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>

#include <memory>

namespace {

// How long a restarted instance waits for the closing one.
constexpr int kRestartWaitMs = 30000;

QString ErrorText(const std::exception& e)
{
    if (auto* ex = dynamic_cast<const Exception*>(&e))
        return ex->Message();
    return QString::fromLocal8Bit(e.what());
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

} // namespace

bool StartRestartedInstance(const QString& programPath, const QStringList& args)
{
    QProcess process;
    process.setProgram(programPath);
    process.setArguments(args);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kRestartWaitVariable), QStringLiteral("1"));
    process.setProcessEnvironment(env);
    return process.startDetached();
}

int VeskMain(int argc, char** argv)
{
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("vesk2"));
    app.setApplicationVersion(QStringLiteral(VESK2_VERSION_TEXT));
    app.setWindowIcon(ProgramIcon());

    const QString programPath = QCoreApplication::applicationFilePath();
    SetInstanceMutexName(platform::InstanceNameFromProgramPath(programPath));
    platform::SingleInstanceLock lock(InstanceMutexName());
    const bool restarted = qEnvironmentVariableIsSet(kRestartWaitVariable);
    // The variable is for this start only; programs started from here must
    // not inherit it.
    qunsetenv(kRestartWaitVariable);
    if (!(restarted ? lock.AcquireWithin(kRestartWaitMs) : lock.TryAcquire()))
        return 1;

    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    SetStartupArguments(args);
    DialogQuestions questions;
    SetQuestions(&questions);

    try {
        auto main = std::make_unique<TFormMain>(args, programPath);
        app.Main = main.get();
        main->show();
        app.exec();
        app.Main = nullptr;
    } catch (const std::exception& e) {
        app.Main = nullptr;
        Questions().MessageBox(ErrorText(e), QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Error);
    } catch (...) {
        app.Main = nullptr;
        Questions().MessageBox(QString(), QStringLiteral("vesk2"), MsgButtons::Ok, MsgIcon::Error);
    }
    SetQuestions(nullptr);
    lock.Release();
    return 0;
}
