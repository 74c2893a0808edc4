// The actions that look after the program itself, against a small pane host
// over a program folder of the test's own (the built program, kivra and the
// update library linked into it): the update checks and their refusal, the
// settings migration at start-up, the history viewer, the version window,
// the launch shortcuts and the executable-header check.
#include "foundation/Config1.h"
#include "foundation/ConfigKey.h"
#include "foundation/Log.h"
#include "foundation/Macros.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "foundation/VersionInfo.h"
#include "mainwindow/AppServices.h"
#include "mainwindow/PaneCommands.h"
#include "mainwindow/PaneHost.h"
#include "mainwindow/SoftUpdateActions.h"
#include "mainwindow/UnitFrameFileList.h"
#include "mainwindow/VeskAction.h"
#include "platform/Exception.h"
#include "softupdate/TextViewerHook.h"
#include "softupdate/UnitVersion.h"
#include "viewers/SpiBitmap.h"
#include "tests/dialogs/DialogTestUtil.h"
#include "tests/dialogs/FakeQuestions.h"
#include "tests/foundation/LogTestUtil.h"
#include "tests/kivra/PeFixture.h"
#include "viewers/UnitFileViewer.h"
#include "tests/mainwindow/TestActionHost.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>

namespace {

// One pane; the entry under the cursor is whatever the test names.
class SmallHost : public TestActionHost, public IMacroPanes {
public:
    // The single frame hangs off the host's window. Active and other pane are both this frame, so
    // two-pane commands get it as both source and destination.
    SmallHost() : frame(&window) {}
    TFrameFileList* GetActiveFrame() override { return &frame; }
    void GetActiveAndOtherFrame(TFrameFileList*& active, TFrameFileList*& other) override
    {
        active = other = &frame;
    }
    // Pane commands come from the services' TPaneCommands. Commands must be set, as Build does,
    // before these are called.
    std::shared_ptr<TCommand> GetPaneCommand(TFrameFileList* f) override { return Commands->GetPaneCommand(f); }
    std::shared_ptr<TCommand> GetTwoPaneCommand(TFrameFileList* s, TFrameFileList* d) override
    {
        return Commands->GetTwoPaneCommand(s, d);
    }
    ActionDialogs& Dialogs() override { throw Exception(QStringLiteral("no dialogs")); }

    // The cursor entry is whatever CursorPath holds, and selections are always empty.
    QString GetCursorFileName(TFrameFileList*) override { return QFileInfo(CursorPath).fileName(); }
    QString GetCursorFilePath(TFrameFileList*, bool) override { return CursorPath; }
    int GetSelectedNames(TFrameFileList*, QStringList&) override { return 0; }
    int GetSelectedPaths(TFrameFileList*, QStringList&, bool) override { return 0; }

    TFrameFileList frame;
    TPaneCommands* Commands = nullptr;
    QString CursorPath;
};

// Truncates, so a rewrite replaces earlier content. A failed open fails the current test through
// QVERIFY2, with the path as the message, and returns without writing.
void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    f.write(bytes);
}

// Gives "<missing>" for a file that cannot be opened, so comparisons show the absence rather than
// an empty array.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class SoftUpdateActionsTest : public QObject {
    Q_OBJECT

private:
    // Created in init and deleted in cleanup, so each test function and each data row gets a fresh
    // folder.
    QTemporaryDir* dir_ = nullptr;
    std::unique_ptr<SmallHost> host_;
    std::unique_ptr<TAppServices> services_;
    std::unique_ptr<TSoftUpdateActions> actions_;
    std::unique_ptr<FakeQuestions> questions_;
    // Filled by the viewer hook installed in init.
    QStringList viewed_;     // caption + "|" + file name + "|" + stop line
    QStringList windowJobs_; // the update window's jobs as run
    bool windowResult_ = false;
    // queued_ is the count the actions see as the busy queue. keptTemp_, exits_ and restarts_
    // count the keep-temp callback and the exit and restart actions.
    int queued_ = 0;
    int keptTemp_ = 0;
    int exits_ = 0;
    int restarts_ = 0;
    // Hold the process-wide viewer hook and XDG_CONFIG_HOME, so that cleanup can restore both.
    ShowTextFileFunction previousViewer_;
    QByteArray oldConfigHome_;

    // Layout under the temporary folder: prog holds the program, cfg/vesk2 is the settings base
    // and desk is the desktop.
    QString Prog() const { return dir_->path() + QStringLiteral("/prog"); }
    QString Program() const { return Prog() + QStringLiteral("/vesk2"); }
    QString Base() const { return dir_->path() + QStringLiteral("/cfg/vesk2"); }
    QString Desktop() const { return dir_->path() + QStringLiteral("/desk"); }

    // The program folder: the built program and the libraries the actions
    // load, linked in; hash is left out (a library that is missing).
    void MakeProgramFolder(bool withKivra = true)
    {
        QDir().mkpath(Prog());
        // VESK2_BIN_DIR names the built binaries; without it the test fails at once. Each file is
        // linked into the program folder under its own name, and a failed link fails the test,
        // naming that file.
        const QString bin = qEnvironmentVariable("VESK2_BIN_DIR");
        QVERIFY2(!bin.isEmpty(), "VESK2_BIN_DIR");
        QStringList names{QStringLiteral("vesk2"), QStringLiteral("libupdate.so"), QStringLiteral("vesk2-update")};
        if (withKivra)
            names << QStringLiteral("libkivra.so");
        for (const QString& name : names)
            QVERIFY2(QFile::link(bin + u'/' + name, Prog() + u'/' + name), qPrintable(name));
    }

    // The group over a fresh host and services; call after MakeProgramFolder.
    void Build()
    {
        // Order matters: Attach must run before Commands is read, and the actions are built after
        // the services. The two lambdas are the keep-temp callback (counted) and the queue count
        // (read from queued_ on each call). RunUpdateWindow is replaced so no real window opens;
        // it records the job number and answers windowResult_.
        host_ = std::make_unique<SmallHost>();
        host_->Temp = dir_->path() + QStringLiteral("/temp");
        services_ = std::make_unique<TAppServices>();
        services_->Attach(&host_->window, host_.get(), Base());
        host_->Commands = services_->Commands();
        actions_ = std::make_unique<TSoftUpdateActions>(
            *host_, *services_, Program(), [this] { ++keptTemp_; }, [this] { return queued_; });
        actions_->RunUpdateWindow = [this](int job) {
            windowJobs_ << QString::number(job);
            return windowResult_;
        };
        actions_->Connect();
        // What the main window's own handlers do, counted.
        QObject::connect(host_->Action("ActionExit"), &QAction::triggered, [this] { ++exits_; });
        QObject::connect(host_->Action("ActionRestart"), &QAction::triggered, [this] { ++restarts_; });
    }

    // TakeLogTexts takes the texts out of the log, so each call returns only what was written
    // since the last one. Tests call ResultLog once beforehand to discard earlier lines.
    QStringList ResultLog() { return TakeLogTexts(*services_->ResLog()); }
    QStringList OpLog() { return TakeLogTexts(*services_->OpLog()); }
    // The text of each message box asked so far, in order.
    QStringList Asked() const
    {
        QStringList texts;
        for (const AskedBox& box : questions_->Asked)
            texts << box.Text;
        return texts;
    }

private slots:
    // Per-test setup. The desktop is redirected through a user-dirs.dirs file under a private
    // XDG_CONFIG_HOME, so shortcuts land in the temporary desk folder. Questions are answered Yes
    // by default, counters are reset, and the text viewer hook is swapped for one that records
    // "caption|file name|stop line" instead of opening a window.
    void init()
    {
        dir_ = new QTemporaryDir;
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        QDir().mkpath(Desktop());
        // The desktop folder of the test's own XDG configuration.
        oldConfigHome_ = qgetenv("XDG_CONFIG_HOME");
        const QString config = dir_->path() + QStringLiteral("/xdg");
        QDir().mkpath(config);
        // The desktop path is written UTF-8 encoded and quoted, in the form the XDG user-dirs file
        // uses.
        Write(config + QStringLiteral("/user-dirs.dirs"), "XDG_DESKTOP_DIR=\"" + Desktop().toUtf8() + "\"\n");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        questions_ = std::make_unique<FakeQuestions>();
        questions_->Answer = mr::Yes;
        viewed_.clear();
        windowJobs_.clear();
        windowResult_ = false;
        queued_ = keptTemp_ = exits_ = restarts_ = 0;
        previousViewer_ = SetShowTextFile([this](QWidget*, const QString& file, const QString& caption,
                                                 const QString& stop) {
            viewed_ << caption + u'|' + QFileInfo(file).fileName() + u'|' + stop;
        });
    }
    // Teardown runs in reverse dependency order: actions before services, services detached before
    // release, host after them. If XDG_CONFIG_HOME had no value before, it is unset rather than
    // set to empty.
    void cleanup()
    {
        SetShowTextFile(previousViewer_);
        actions_.reset();
        if (services_)
            services_->Detach();
        services_.reset();
        host_.reset();
        questions_.reset();
        if (oldConfigHome_.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfigHome_);
        delete dir_;
    }

    // ---- the update checks ----

    void updateChecksAndTheBusyQueue_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("queued");
        QTest::addColumn<bool>("windowResult");
        QTest::addColumn<QString>("jobs");   // jobs the window ran
        QTest::addColumn<bool>("refused");
        QTest::addColumn<int>("exits");      // ActionExit after a hand-over (temp folder kept)
        // The installer (job 0) and archiver (job 1) updates run even while work is queued. The
        // program update is refused while busy: the busy message is shown and no window runs. When
        // idle it runs job 2, and only a window result of true keeps the temp folder and triggers
        // exit. Example: queued 0 and result true give jobs "2", one exit and one keep.
        QTest::newRow("installer update while busy") << "ActionUpdateCaldix" << 1 << true << "0" << false << 0;
        QTest::newRow("archiver update while busy") << "ActionUpdateArchiverDll" << 2 << true << "1" << false << 0;
        QTest::newRow("program update while busy") << "ActionUpdateVesk" << 1 << true << "" << true << 0;
        QTest::newRow("program update handed over") << "ActionUpdateVesk" << 0 << true << "2" << false << 1;
        QTest::newRow("program update declined") << "ActionUpdateVesk" << 0 << false << "2" << false << 0;
    }
    void updateChecksAndTheBusyQueue()
    {
        QFETCH(QString, action);
        QFETCH(int, queued);
        QFETCH(bool, windowResult);
        QFETCH(QString, jobs);
        QFETCH(bool, refused);
        QFETCH(int, exits);
        MakeProgramFolder();
        Build();
        queued_ = queued;
        windowResult_ = windowResult;
        // The action is looked up by its Latin-1 name taken from the row.
        host_->Action(action.toLatin1().constData())->trigger();
        // Jobs are joined with commas, so an empty string means the window never ran.
        QCOMPARE(windowJobs_.join(u','), jobs);
        QCOMPARE(host_->Shown,
                 refused ? QStringList{QStringLiteral("処理中のため実行できません\r\nスレッド処理が終了するまで待つか、"
                                                      "中断させてから実行してください")}
                         : QStringList{});
        QCOMPARE(exits_, exits);
        // The keep-temp callback fires exactly as often as the exit does in every row.
        QCOMPARE(keptTemp_, exits);
    }

    // ---- the settings migration at start-up ----

    void settingsMigration_data()
    {
        QTest::addColumn<QString>("recorded"); // "current": the program's own version text
        QTest::addColumn<bool>("keyFile");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QString>("viewed");
        QTest::addColumn<bool>("restart");
        QTest::newRow("same version") << "current" << true << true << "" << false;
        QTest::newRow("first start, key file") << "" << true << true << "最新 更新履歴|history.txt|." << true;
        QTest::newRow("first start, no key file") << "" << false << true << "最新 更新履歴|history.txt|." << false;
        QTest::newRow("older than 0.1.9.0") << "0.1.8.9.release" << true << true << "最新 更新履歴|history.txt|."
                                            << true;
        QTest::newRow("newer, other version") << "0.1.10.0.release" << true << true << "最新 更新履歴|history.txt|."
                                              << false;
        QTest::newRow("no history beside the program") << "0.1.10.0.release" << true << false << "" << false;
    }
    void settingsMigration()
    {
        QFETCH(QString, recorded);
        QFETCH(bool, keyFile);
        QFETCH(bool, history);
        QFETCH(QString, viewed);
        QFETCH(bool, restart);
        MakeProgramFolder();
        // The version text read from the built program. It must be longer than one character, so
        // an empty or one-character result fails.
        const QString current = GetProgramVersionText(Program(), true);
        QVERIFY2(current.size() > 1, qPrintable(current)); // the built program carries its version
        // A row with an empty recorded value writes no ini at all, which is the first start.
        if (!recorded.isEmpty())
            Write(Base() + QStringLiteral(".ini"),
                  "[App]\nVersion=" + (recorded == QLatin1String("current") ? current : recorded).toUtf8() + "\n");
        // The two delete keys must be gone exactly in the rows that restart, while ActionCopy
        // survives in every row.
        if (keyFile)
            Write(Base() + QStringLiteral(".key"), "[KeyBind]\nActionDelete=0x002E\nActionDeleteDustBox=0x402E\n"
                                                   "ActionCopy=0x0043\n");
        if (history)
            Write(Prog() + QStringLiteral("/history.txt"), "2.0 new\n.\n1.0 old\n");
        Build();
        host_->Action("ActionUpdateConfig")->trigger();

        QCOMPARE(viewed_.join(u','), viewed);
        // ActionHistory's Tag is back at 0 after the history is shown, and ActionUpdateConfig's
        // Tag is 1 only when a restart was asked for.
        QCOMPARE(host_->Action("ActionHistory")->Tag, 0);
        QCOMPARE(restarts_, restart ? 1 : 0);
        QCOMPARE(host_->Action("ActionUpdateConfig")->Tag, restart ? 1 : 0);
        // The question box appears only in restart rows, and it is the only box.
        QCOMPARE(Asked(),
                 restart ? QStringList{QStringLiteral("設定を更新しました。\r\n\r\n再起動します。")} : QStringList{});
        // Every row ends with the program's own version recorded in the ini.
        QCOMPARE(TConfig1(Base() + QStringLiteral(".ini")).GetVersion(), current);
        if (keyFile) {
            const QByteArray keys = Read(Base() + QStringLiteral(".key"));
            QCOMPARE(keys.contains("ActionDelete="), !restart);
            QVERIFY(keys.contains("ActionCopy="));
        }
        const QStringList log = OpLog();
        // The "config updating...OK" log line appears whenever the recorded version differs, first
        // start included.
        QCOMPARE(log.contains(QStringLiteral("config updating...OK")), recorded != QLatin1String("current"));

        // The next start finds the version recorded: nothing more happens.
        viewed_.clear();
        questions_->Asked.clear();
        // A second trigger stands for the next start. The version is now current, so nothing is
        // viewed or asked, the restart count stays, and the Tag is cleared to 0.
        host_->Action("ActionUpdateConfig")->trigger();
        QCOMPARE(viewed_, QStringList{});
        QCOMPARE(Asked(), QStringList{});
        QCOMPARE(restarts_, restart ? 1 : 0);
        QCOMPARE(host_->Action("ActionUpdateConfig")->Tag, 0);
    }

    // ---- history and version windows ----

    void historyShowsWholeFileOrNewestSection()
    {
        MakeProgramFolder();
        // A history whose first line is "." makes the newest-section view, which stops at ".",
        // empty.
        Write(Prog() + QStringLiteral("/history.txt"), ".\nolder\n");
        Build();
        // With Tag 0 the whole file is shown with no stop line. With Tag 1 the newest section is
        // shown, with its own caption and stopping at ".". Either way the action leaves Tag at 0.
        TVeskAction* history = host_->Action("ActionHistory");
        history->trigger();
        history->Tag = 1;
        history->trigger();
        QCOMPARE(viewed_, (QStringList{QStringLiteral("更新履歴|history.txt|"), QStringLiteral("最新 更新履歴|history.txt|.")}));
        QCOMPARE(history->Tag, 0);
        // A history whose first line is "." shows nothing in the newest-section mode.
        TFormFileViewer viewer;
        // Loads the viewer directly. With "." as the stop line and "." as the first line nothing
        // is shown; with no stop line the whole file is.
        viewer.FileName = Prog() + QStringLiteral("/history.txt");
        viewer.StopLine = QStringLiteral(".");
        viewer.LoadFile();
        QCOMPARE(viewer.MemoEdit->toPlainText(), QString());
        viewer.StopLine.clear();
        viewer.LoadFile();
        QCOMPARE(viewer.MemoEdit->toPlainText(), QStringLiteral(".\nolder\n"));
    }

    void versionWindowListsProgramAndLibraries()
    {
        MakeProgramFolder();
        Build();
        QStringList lines;
        // Drives the modal version window. Timer1Timer is called directly to fill the memo without
        // waiting, then Button1 closes the window.
        OnNextModal([&](QDialog* modal) {
            auto* window = qobject_cast<TFormVersion*>(modal);
            QVERIFY(window);
            QCOMPARE(window->windowTitle(), QStringLiteral("バージョン情報"));
            window->Timer1Timer();
            lines = window->Memo1->toPlainText().split(u'\n');
            window->Button1->click();
        });
        host_->Action("ActionVersion")->trigger();
        QCOMPARE(host_->Shown, QStringList{});
        // The lines are the program name, a Version line, configuration lines such as ConfigName
        // and TempDir, then a block of library lines after "use boost::regex".
        QVERIFY2(lines.size() > 12, qPrintable(lines.join(u'\n')));
        QCOMPARE(lines.value(0), QStringLiteral("vesk2"));
        QVERIFY2(lines.value(1).startsWith(QStringLiteral("Version ")), qPrintable(lines.value(1)));
        QVERIFY(lines.contains(QStringLiteral("ConfigName = ") + Base()));
        QVERIFY(lines.contains(QStringLiteral("TempDir = ") + host_->Temp));
        QVERIFY(lines.contains(QStringLiteral("SaveConfig2 = true")));
        const int regex = int(lines.indexOf(QStringLiteral("use boost::regex")));
        QVERIFY(regex > 0);
        // hash is not beside the program: its line stands with empty fields.
        QCOMPARE(lines.value(regex + 1), QStringLiteral("  Ver Copyright "));
        QVERIFY2(lines.value(regex + 2).startsWith(QStringLiteral("libkivra.so executable-header inspection library Ver")),
                 qPrintable(lines.value(regex + 2)));
        QVERIFY(lines.value(regex + 3).startsWith(QStringLiteral("libupdate.so software update library Ver")));
        QVERIFY(lines.value(regex + 4).startsWith(QStringLiteral("vesk2-update updater Ver")));
        QCOMPARE(lines.value(regex + 6), QStringLiteral("--- 3rd party ---"));
    }

    // After the third-party lines: the archiver libraries that the settings
    // name and that load, in the window's own order, an empty line, the
    // picture plug-ins, an empty line and the encoder. Our libraries beside
    // the tests answer version 200; UNARJ32J, UNGCA32 and YZ1 are not built.
    void versionWindowListsTheOutsideComponents_data()
    {
        // The default priority names all ten libraries, but only built ones that load appear, each
        // as its name with the resolved path followed by a version line. An explicit priority
        // lists only the names given, matched case-insensitively and shown in the window's order.
        // A library whose configured folder is empty is dropped.
        QTest::addColumn<QString>("priority"); // empty: the default, all ten
        QTest::addColumn<QString>("missingFolderOf");
        QTest::addColumn<bool>("plugin");
        QTest::addColumn<bool>("encoder");
        QTest::addColumn<QStringList>("expected"); // "$BIN" stands for the libraries' folder
        // The encoder's line is compared by this prefix only, because its own text follows.
        const QString gogo = QStringLiteral("GOGO.DLL libgogo ");
        QTest::newRow("defaults: every built library, no plug-in")
            << QString() << QString() << false << true
            << QStringList{QStringLiteral("UNLHA32.DLL($BIN/libunlha32.so)"), QStringLiteral(" Ver2.00a00"),
                           QStringLiteral("7-ZIP32.DLL($BIN/lib7-zip32.so)"), QStringLiteral(" Ver2.00.1.00"),
                           QStringLiteral("UNZIP32.DLL($BIN/libunzip32.so)"), QStringLiteral(" Ver2.00"),
                           QStringLiteral("ZIP32J.DLL($BIN/libzip32j.so)"), QStringLiteral(" Ver2.00"),
                           QStringLiteral("CAB32.DLL($BIN/libcab32.so)"), QStringLiteral(" Ver2.00"),
                           QStringLiteral("TAR32.DLL($BIN/libtar32.so)"), QStringLiteral(" Ver2.00"),
                           QStringLiteral("UNRAR32.DLL($BIN/libunrar32.so)"), QStringLiteral(" Ver2.00"),
                           QString(), QString(), gogo};
        // CAB32 is installed but not named; a name in lower case counts.
        QTest::newRow("named in lower case, one not named, a plug-in, encoder off")
            << QStringLiteral("tar32.dll,UNZIP32.DLL") << QString() << true << false
            << QStringList{QStringLiteral("UNZIP32.DLL($BIN/libunzip32.so)"), QStringLiteral(" Ver2.00"),
                           QStringLiteral("TAR32.DLL($BIN/libtar32.so)"), QStringLiteral(" Ver2.00"), QString(),
                           QStringLiteral("SPI"), QStringLiteral("  vesk2 test picture plug-in"), QString()};
        QTest::newRow("a library missing from its folder")
            << QStringLiteral("UNLHA32.DLL,TAR32.DLL") << QStringLiteral("UNLHA32.DLL") << false << false
            << QStringList{QStringLiteral("TAR32.DLL($BIN/libtar32.so)"), QStringLiteral(" Ver2.00"), QString(),
                           QString()};
    }

    void versionWindowListsTheOutsideComponents()
    {
        QFETCH(QString, priority);
        QFETCH(QString, missingFolderOf);
        QFETCH(bool, plugin);
        QFETCH(bool, encoder);
        QFETCH(QStringList, expected);
        MakeProgramFolder();
        Build();
        // An empty priority keeps the default list; otherwise the comma-separated names replace
        // it.
        if (!priority.isEmpty())
            Config1()->SetArchiverPriority(priority.split(u','));
        // Points one library's path at an empty folder, so that it cannot load.
        if (!missingFolderOf.isEmpty()) {
            ArchiverSetting setting = Config1()->GetArchiverSetting(missingFolderOf);
            setting.Path = dir_->path() + QStringLiteral("/empty");
            QVERIFY(QDir().mkpath(setting.Path));
            Config1()->SetArchiverSetting(missingFolderOf, setting);
        }
        Config1()->SetGogoEnabled(encoder);
        // Loads one test picture plug-in from the plug-in folder. The scope guard unloads the
        // plug-ins whenever the test returns, including after a failed check.
        if (plugin)
            LoadSpiPlugins(QStringLiteral(VESK2_SPI_DIR "/ifvkp.spi"));
        const auto unload = qScopeGuard([] { UnloadSpiPlugins(); });
        QStringList lines;
        OnNextModal([&](QDialog* modal) {
            auto* window = qobject_cast<TFormVersion*>(modal);
            QVERIFY(window);
            window->Timer1Timer();
            lines = window->Memo1->toPlainText().split(u'\n');
            window->Button1->click();
        });
        host_->Action("ActionVersion")->trigger();
        // What follows the Qt line and the two empty lines after it.
        const qsizetype qt = lines.indexOf(QStringLiteral("Qt ") + QLatin1String(qVersion()));
        QVERIFY2(qt > 0, qPrintable(lines.join(u'\n')));
        QCOMPARE(lines.mid(qt + 1, 2), (QStringList{QString(), QString()}));
        QStringList tail = lines.mid(qt + 3);
        // Paths in the window are canonical, so the binaries folder is made canonical before it
        // replaces "$BIN".
        const QString bin = QFileInfo(qEnvironmentVariable("VESK2_BIN_DIR")).canonicalFilePath();
        for (QString& line : expected)
            line.replace(QStringLiteral("$BIN"), bin);
        // The encoder's own text follows its name.
        if (encoder && !tail.isEmpty() && tail.last().startsWith(expected.last()))
            tail.last() = expected.last();
        QCOMPARE(tail, expected);
    }

    // ---- launch shortcuts ----

    void launchShortcutsAreDesktopEntries_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("exec"); // after the program path
        QTest::addColumn<QString>("where"); // what the confirmation names
        // exec is what follows the program path on the Exec line: nothing for the default, and a
        // quoted /basedir argument with the documents or configuration-folder placeholder
        // otherwise. where is the text the confirmation quotes for the settings location.
        QTest::newRow("settings beside the program") << "ActionMakeBootShortcutDef" << "vesk2_def.desktop" << ""
                                                      << "「vesk2.exeと同じ」";
        QTest::newRow("settings in documents") << "ActionMakeBootShortcutMyDoc" << "vesk2_mydoc.desktop"
                                               << " \"/basedir=\\\\$(MYDOC)\"" << "「マイドキュメント」";
        QTest::newRow("settings in the configuration folder")
            << "ActionMakeBootShortcutAppData" << "vesk2_appdata.desktop" << " \"/basedir=\\\\$(APPDATA)/vesk2\""
            << "「AppData\\vesk2」";
    }
    void launchShortcutsAreDesktopEntries()
    {
        QFETCH(QString, action);
        QFETCH(QString, file);
        QFETCH(QString, exec);
        QFETCH(QString, where);
        MakeProgramFolder();
        Build();
        const QString link = Desktop() + u'/' + file;
        TVeskAction* a = host_->Action(action.toLatin1().constData());

        // No: nothing is written.
        questions_->Answer = mr::No;
        a->trigger();
        QCOMPARE(Asked().size(), 1);
        QVERIFY(Asked()[0].startsWith(QStringLiteral("vesk2起動ショートカットをデスクトップに作成します\r\n(")
                                                + link + QStringLiteral(")\r\n\r\n設定保存先は") + where));
        QVERIFY(!QFile::exists(link));

        // Yes: a launcher entry.
        questions_->Answer = mr::Yes;
        // A Yes writes a Desktop Entry of type Application. Its Exec is the program path plus
        // exec, its Path is the program folder, and success is logged.
        a->trigger();
        QCOMPARE(host_->Shown, QStringList{});
        const QByteArray made = Read(link);
        const QString text = QString::fromUtf8(made);
        QVERIFY2(text.startsWith(QStringLiteral("[Desktop Entry]\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\nType=Application\n")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("\nExec=") + Program() + exec + u'\n'), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("\nPath=") + Prog() + u'\n'));
        QVERIFY(OpLog().join(u'\n').contains(QStringLiteral("MakeShortCut: ") + file + QStringLiteral(" .... 成功")));
        // Made again, it replaces the one there (an older program's, say)
        // whole; a link planted at its name is replaced as a name, and what
        // it leads to is never written.
        Write(link, "[Desktop Entry]\nExec=/old/vesk2\n");
        // Writing over an older entry replaces it whole: the result is byte-for-byte the first one
        // made.
        a->trigger();
        QCOMPARE(Read(link), made);
        // A symlink at the entry's name is replaced by a regular file. The file it pointed to
        // still reads "kept", so the write does not go through the link.
        const QString elsewhere = dir_->path() + QStringLiteral("/elsewhere");
        Write(elsewhere, "kept");
        QVERIFY(QFile::remove(link));
        QVERIFY(QFile::link(elsewhere, link));
        a->trigger();
        QVERIFY(!QFileInfo(link).isSymLink());
        QCOMPARE(Read(link), made);
        QCOMPARE(Read(elsewhere), QByteArray("kept"));
        const QStringList again = OpLog();
        // Two successful makes (the rewrite and the link case) since the last OpLog call, and no
        // failure lines.
        QCOMPARE(again.filter(QStringLiteral("MakeShortCut: ") + file + QStringLiteral(" .... 成功")).size(), 2);
        QVERIFY2(again.filter(QStringLiteral(" .... 失敗")).isEmpty(), qPrintable(again.join(u'\n')));
        // Only Desktop Entry files land on the desktop.
        QCOMPARE(QDir(Desktop()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{file});
    }

    // A launch shortcut that cannot be made after the user said yes: the
    // error box says why, beside the log's failed item, and nothing is
    // left on the desktop.
    void launchShortcutThatCannotBeMadeIsShownInTheErrorBox_data()
    {
        QTest::addColumn<bool>("desktopMissing");
        QTest::addColumn<QString>("named"); // the path the box names, after the desktop's
        QTest::addColumn<int>("error");     // what the box and the log say
        // When the desktop folder has been removed, the error is ENOENT and the box names the
        // desktop path itself. When a folder sits at the entry's name, the error is EISDIR and the
        // box names that path.
        QTest::newRow("no desktop folder") << true << QString() << ENOENT;
        QTest::newRow("a folder at the shortcut's name") << false << "/vesk2_def.desktop" << EISDIR;
    }
    void launchShortcutThatCannotBeMadeIsShownInTheErrorBox()
    {
        QFETCH(bool, desktopMissing);
        QFETCH(QString, named);
        QFETCH(int, error);
        MakeProgramFolder();
        Build();
        const QString link = Desktop() + QStringLiteral("/vesk2_def.desktop");
        if (desktopMissing)
            QVERIFY(QDir(Desktop()).removeRecursively());
        else
            QVERIFY(QDir().mkpath(link));
        questions_->Answer = mr::Yes;
        host_->Action("ActionMakeBootShortcutDef")->trigger();
        // There are two boxes: the confirmation answered Yes, then an error box with the Error
        // icon and an Ok button. Its text starts with the path and ": " and contains the system's
        // text for the errno.
        QCOMPARE(questions_->Asked.size(), 2);
        const AskedBox& box = questions_->Asked[1];
        QCOMPARE(box.Icon, MsgIcon::Error);
        QCOMPARE(box.Buttons, MsgButtons::Ok);
        QVERIFY2(box.Text.startsWith(Desktop() + named + QStringLiteral(": ")), qPrintable(box.Text));
        QVERIFY2(box.Text.contains(QString::fromLocal8Bit(std::strerror(error))), qPrintable(box.Text));
        const QStringList log = OpLog();
        QCOMPARE(log.filter(QStringLiteral("MakeShortCut: vesk2_def.desktop .... 失敗")).size(), 1);
        // The error goes to the question box, not to the host's Shown list, and afterwards the
        // entry's path is not a regular file.
        QCOMPARE(host_->Shown, QStringList{});
        QCOMPARE(QFileInfo(link).isFile(), false);
    }

    // ---- the executable-header check ----

    void checkFileReportGoesToTheResultLog_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<none>": no such file
        QTest::addColumn<QString>("ending"); // the report's last line
        // A 64-byte buffer holding "MZ" at the start and 0x30 at offset 0x3C. The offset there
        // leads to zeros instead of a PE signature, so the report must end with Not PE File.
        QByteArray noPe(0x40, '\0');
        noPe[0] = 'M';
        noPe[1] = 'Z';
        noPe[0x3C] = char(0x30); // points at zeros, not at "PE\0\0"
        QTest::newRow("text file") << QByteArray("just text\n") << "Error: Not MZ File";
        QTest::newRow("DOS header without PE") << noPe << "Error: Not PE File";
        QTest::newRow("missing file") << QByteArray("<none>")
                                      << QStringLiteral("Error: ") + QString::fromLocal8Bit(std::strerror(ENOENT));
    }
    void checkFileReportGoesToTheResultLog()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, ending);
        MakeProgramFolder();
        Build();
        host_->CursorPath = dir_->path() + QStringLiteral("/file.exe");
        if (content != "<none>")
            Write(host_->CursorPath, content);
        // Discards earlier result-log lines, so the compare sees just this report: the banner, the
        // file name and one ending line.
        ResultLog();
        host_->Action("ActionCheckFile")->trigger();
        QCOMPARE(host_->Shown, QStringList{});
        QCOMPARE(ResultLog(), (QStringList{QStringLiteral("================== Check File (PE Format) =================="),
                                           QStringLiteral("FileName = ") + host_->CursorPath, ending}));
    }

    void checkFileReportOfAnImageIsOneLogLineAField()
    {
        MakeProgramFolder();
        Build();
        host_->CursorPath = dir_->path() + QStringLiteral("/file.exe");
        // A PE image built by the shared fixture. The report opens with the banner, the file name
        // and the DOS header section, e_magic first, and one log line per field makes more than
        // twenty lines.
        const kivratest::Bytes image = kivratest::PeImage();
        Write(host_->CursorPath, QByteArray(reinterpret_cast<const char*>(image.data()), qsizetype(image.size())));
        ResultLog();
        host_->Action("ActionCheckFile")->trigger();
        const QStringList log = ResultLog();
        QVERIFY2(log.size() > 20, qPrintable(log.join(u'|')));
        QCOMPARE(log.mid(0, 4), (QStringList{QStringLiteral("================== Check File (PE Format) =================="),
                                            QStringLiteral("FileName = ") + host_->CursorPath,
                                            QStringLiteral("== IMAGE_DOS_HEADER =="), QStringLiteral("e_magic = 0x5a4d")}));
        // Even the report's last line must not be empty.
        QVERIFY(!log.last().isEmpty());
    }

    void checkFileWithoutKivraWritesNoReport()
    {
        // Without libkivra.so in the program folder, the check shows one message naming kivra
        // through the host and writes nothing to the result log.
        MakeProgramFolder(false);
        Build();
        host_->CursorPath = dir_->path() + QStringLiteral("/file.exe");
        Write(host_->CursorPath, "text");
        ResultLog();
        host_->Action("ActionCheckFile")->trigger();
        QCOMPARE(host_->Shown.size(), 1);
        QVERIFY2(host_->Shown[0].contains(QStringLiteral("kivra")), qPrintable(host_->Shown[0]));
        QCOMPARE(ResultLog(), QStringList{});
    }
};

QTEST_MAIN(SoftUpdateActionsTest)
#include "SoftUpdateActionsTest.moc"
