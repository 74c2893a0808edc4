#pragma once
// The update clients: short-lived objects that the software-update window
// makes for one job. Setup names the run's temporary folder; Execute (on the
// GUI thread) loads libupdate.so from the program's folder, checks, fetches,
// writes update2.ini and starts the updater vesk2-update, which replaces the
// files once the program has ended. Execute returns true when the updater
// was started, false when the user declined a question, and throws on every
// failure, and EAbort on a stop request. The destructor removes the run's
// folder unless the updater was started.
//
// The two questions go through Questions() (foundation/UserQuestions.h);
// the window's subclasses ask through their own windows.
#include "platform/Exception.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class TLog;
class UpdateInstanceHolder;
class UpdateLibraryBinding;
namespace platform {
class OpenFolder;
}

// The user ended the run: a question declined, or "中止" pressed. The run
// ends quietly ("Update: 中止"), also when the stop broke off a transfer.
class EAbort : public Exception {
public:
    EAbort() : Exception(QStringLiteral("中止")) {}
};

// 0 = the system's proxy settings, 2 = a named proxy, anything else direct.
inline constexpr int kProxySystem = 0;
inline constexpr int kProxyNamed = 2;

// The updater program beside the program (the system's "update2.exe").
inline constexpr char kUpdaterFileName[] = "vesk2-update";
// The hand-over file the clients write beside the files for the updater.
inline constexpr char kHandOverFileName[] = "update2.ini";

// The option fields both clients share: the host, the run's folder and the
// connection.
struct TAppUpdateOptionBase {
    QString Title;
    QString ExePath;
    QString TempBaseDir;
    // Where set, the folder TempBaseDir names, held by the caller for the
    // run (not owned): TempDir is made in it through its descriptor, and
    // what is written into TempDir by path must be found there before it
    // is used.
    const platform::OpenFolder* TempBase = nullptr;
    QString TempPrefix;
    QString UserAgent;
    int ProxyType = 0;
    QString ProxyServer;
    int ProxyPort = 0;
    bool ProxyLocalDirect = false;
};

// What updateCreateInstance gets for the proxy settings of an option record.
struct ProxyArguments {
    bool useProxyText = false; // false: null
    QString proxy;
    int bypass = 0;
};
ProxyArguments ProxyArgumentsFor(int proxyType, const QString& server, int port, bool localDirect);

class TAppUpdateBase {
public:
    explicit TAppUpdateBase(TLog* log) : Log(log) {}
    virtual ~TAppUpdateBase();
    TAppUpdateBase(const TAppUpdateBase&) = delete;
    TAppUpdateBase& operator=(const TAppUpdateBase&) = delete;

    // Processes pending events, then throws EAbort when Cancel is set. Called
    // also after a failed library call: a transfer the stop broke off is a
    // stop, not a failure.
    virtual void CheckAbort();
    // Removes the folder tree; true when it is gone.
    virtual bool DeleteDirectory(const QString& path);
    // The download hook; false stops the download.
    virtual bool OnProgress(std::uint64_t total, std::uint64_t transferred);
    virtual bool ConfirmUpdate(const QString& currentVersion, int isNew, const QString& details,
                               const QString& releaseNotePath, const QString& historyPath);
    virtual bool ConfirmRestart();
    virtual bool Execute() = 0;

    QString TempDir;        // ends in "/" once Setup has run
    TLog* Log;              // not owned; may be null in tests
    bool Cancel = false;
    bool KeepTempDir = false;

    // The base hook's trace line (without a debugger here it goes nowhere
    // but is kept for tests): "OnPgoress:[n%]done / total".
    static QString ProgressTraceLine(std::uint64_t total, std::uint64_t transferred);

protected:
    // Names TempDir inside base (empty: the system's temporary folder) as
    // base + first three characters of prefix + the tick count's low 16 bits
    // in hexadecimal + ".TMP/". Throws Exception when base does not exist.
    void NameTempDir(const QString& base, const QString& prefix);
    // Throws Exception with the reason when the program folder cannot be
    // written, so that nothing is fetched that could not be installed.
    static void CheckProgramFolderWritable(const QString& folder);
    // Empties and makes TempDir (owner-only), in base through its
    // descriptor where a folder is held for the run. Throws OsError.
    void PrepareTempDir(const platform::OpenFolder* base);
    // Throws Exception unless each path, written into TempDir by its path,
    // is in the folder held for the run, not in one another program put
    // under its path meanwhile. Nothing to check where no folder is held.
    void CheckWrittenInTempDir(const QStringList& paths) const;
    // The start of every run once the exports are bound: clears Cancel and
    // KeepTempDir, empties and makes TempDir, and creates the library
    // instance for the option's connection with OnProgress as its progress
    // hook. Throws OsError.
    UpdateInstanceHolder StartRun(UpdateLibraryBinding& lib, const TAppUpdateOptionBase& option);
    // An information box with Yes and No; true for Yes.
    static bool AskYesNo(const QString& text);
    void WriteInfo(const QString& text);
    // The update library's result log, a log line for each of its lines.
    void WriteInfoLines(const QString& libraryLog);
    void WriteDebug(const QString& text);

private:
    const platform::OpenFolder* tempBase_ = nullptr; // the run's, from its option
};

// The copy-progress shape the library calls; data is the client.
std::uint32_t ProgressRoutineThunk(std::int64_t total, std::int64_t transferred, std::int64_t, std::int64_t,
                                   std::uint32_t, std::uint32_t, int, int, void* data);

// The program's folder with its trailing "/" (the folder part of exePath).
QString ProgramFolderOf(const QString& exePath);
