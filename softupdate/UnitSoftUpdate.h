#pragma once
// "ソフトウェア更新": the modal window in which the main window runs an update
// job. The job starts from an event the window posts to itself before it
// shows, so the window is on screen while the job runs; progress goes into
// the bar and the status line, and "中止" asks the job to stop (the window
// stays until the job has ended). Questions go through Questions() and the
// update information window.
//
// Jobs: 0 the archiver-installer update and 1 the archiver-DLL update have
// no counterpart on this platform and end with "未サポートです"; 2 the
// program update (TAppUpdateVesk over TAppUpdate2).
#include "controls/DialogForm.h"
#include "platform/Exception.h"
#include "platform/OpenFolder.h"
#include "softupdate/AppUpdate2.h"

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class TConfig1;
class TLog;

// What the jobs take from the main window.
struct SoftUpdateContext {
    TLog* OperationLog = nullptr;
    TConfig1* Config = nullptr;  // read when a job starts
    QString ProgramPath;         // the running program
    QString TempFolder;          // the main window's temporary folder
    QString TempToken;           // what proves it the program's own after a restart (empty: nothing)
    QString InstanceName;        // its single-instance name
    QString CommandLine;         // as started, without the program path
    QString ChTempCaption;       // caption of the temporary-folder action
    QString ChTempShortcut;      // its shortcut text
};

inline constexpr char kVeskAppId[] = "vesk2_the_file_manager";

class TFormSoftUpdate;

class TAppUpdateVesk : public TAppUpdate2 {
public:
    TAppUpdateVesk(TLog* log, TFormSoftUpdate* dialog) : TAppUpdate2(log), Dialog(dialog) {}
    bool DeleteDirectory(const QString& path) override;
    bool OnProgress(std::uint64_t total, std::uint64_t transferred) override;
    bool ConfirmUpdate(const QString& currentVersion, int isNew, const QString& details,
                       const QString& releaseNotePath, const QString& historyPath) override;
    bool ConfirmRestart() override;

    TFormSoftUpdate* Dialog;
};

class TFormSoftUpdate : public DialogForm {
    Q_OBJECT
public:
    explicit TFormSoftUpdate(const SoftUpdateContext& context, QWidget* owner = nullptr);
    ~TFormSoftUpdate() override;

    // Post the job and show the window; true when it ended with OK.
    bool ExecuteUpdateCaldix();
    bool ExecuteUpdateArchiverDll();
    bool ExecuteUpdateVesk();

    QLabel* LabelStatus;
    QProgressBar* ProgressBar1;
    QPushButton* ButtonStop;

    std::unique_ptr<TAppUpdateBase> UpdateClient;
    const SoftUpdateContext& Context() const { return context_; }
    // The client of the program update is built here; tests replace it.
    std::function<std::unique_ptr<TAppUpdate2>(TFormSoftUpdate*)> MakeVeskClient;

public slots:
    void reject() override;

protected:
    bool event(QEvent* e) override;

private:
    bool ExecuteJob(int job);
    void RunJob(int job);
    void UpdateVesk();
    void ButtonStopClick();
    void Log(const QString& text);
    // The main window's temporary folder, made when it is missing, and held
    // (heldTemp_) for the run.
    QString BaseTempFolder();

    SoftUpdateContext context_;
    std::unique_ptr<platform::OpenFolder> heldTemp_;
    bool running_ = false;
};
