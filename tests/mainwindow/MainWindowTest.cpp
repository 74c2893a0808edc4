// The main window built from an empty and from a prepared settings folder,
// driven offscreen: events, tabs, the function-key bar, closing and saving.
#include "commands/FileSearch.h"
#include "controls/LabeledEdit.h"
#include "dialogs/DialogQuestions.h"
#include "filelist/FileListView.h"
#include "filelist/core/ListPaths.h"
#include "foundation/AppEvents.h"
#include "foundation/AppLogs.h"
#include "foundation/Config1.h"
#include "foundation/IniFileEx.h"
#include "foundation/FtpModifyQuestions.h"
#include "foundation/Log.h"
#include "foundation/SessionEnd.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "ftp/forms/UnitFtpConnect.h"
#include "mainwindow/UnitFrameFileList.h"
#include "foundation/PathUtil.h"
#include "dialogs/FrameOperationThreads.h"
#include "viewers/SpiBitmap.h"
#include "dialogs/UnitSearchFileResult.h"
#include "mainwindow/AppServices.h"
#include "mainwindow/StatusPanel.h"
#include "mainwindow/TabSet.h"
#include "platform/ArgumentList.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "mainwindow/UnitMain.h"
#include "mainwindow/VeskAction.h"
#include "platform/NativeName.h"
#include "platform/ProgramFolder.h"
#include "platform/ProgramTempFolder.h"
#include "commands/LocalCopies.h"
#include "platform/SingleInstance.h"
#include "softupdate/TextViewerHook.h"
#include "tests/dialogs/DialogTestUtil.h"
#include "tests/ftp/FtpServerFixture.h"
#include "tests/mainwindow/WindowShown.h"
#include "tests/platform/OwnRuntimeFolder.h"
#include "tests/platform/TempFolderActs.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <csignal>
#include <cstdint>
#include <functional>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers every message box with Answer (OK) and remembers it.
class RecordingQuestions : public UserQuestions {
public:
    QStringList Texts;
    std::function<void()> WhileShown; // runs while the box is "open"
    int Answer = mr::Ok;
    int MessageBox(const QString& text, const QString&, MsgButtons, MsgIcon) override
    {
        Texts << text;
        if (WhileShown)
            WhileShown();
        return Answer;
    }
    // A work of the window's own: behind the program's own progress window
    // where the case wants one, else waited for without a window.
    bool ProgressWindow = false;
    int ShowWorkProgress(const ThreadProgressWatch& watch) override
    {
        return ProgressWindow ? DialogQuestions().ShowWorkProgress(watch) : UserQuestions::ShowWorkProgress(watch);
    }
    // The local and the FTP modify dialog: the name typed into it, or
    // cancelled.
    QString NewName;
    int AskModify(ModifyQuestion& q) override { return Rename(q); }
    int AskFtpModify(FtpModifyQuestion& q) override { return Rename(q); }

private:
    template <class Question>
    int Rename(Question& q) const
    {
        if (NewName.isEmpty())
            return mr::Cancel;
        q.Name = NewName;
        q.NameChanged = true;
        return mr::Ok;
    }
};

QStringList Names(const kelnor::TFileListView* view)
{
    QStringList names;
    for (int i = 0; i < view->GetCount(); ++i)
        names << view->GetFileName(i);
    return names;
}

void WriteIni(const QString& file, const QString& text)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

QString ReadAll(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    OwnRuntimeFolder runtime_;
    QTemporaryDir* dir_ = nullptr;
    RecordingQuestions questions_;
    UserQuestions* previous_ = nullptr;
    TAppServices services_;
    // The start-up may show the history and restart (the settings
    // migration): recorded, never a window or a new process.
    QStringList viewed_;   // caption|file name|stop line|questions asked before
    QStringList restarts_;
    ShowTextFileFunction previousViewer_;

    QString Base() const { return dir_->path() + QStringLiteral("/cfg/vesk2_t"); }
    // beforePostStart: what the test sets on the window before its
    // post-start step runs.
    std::unique_ptr<TFormMain> Start(const QStringList& extra = {}, const QString& program = QString(),
                                     const std::function<void(TFormMain&)>& beforePostStart = {})
    {
        QStringList args{QStringLiteral("/basedir=") + dir_->path() + QStringLiteral("/cfg"), QStringLiteral("/cfg=t")};
        args << extra;
        auto w = std::make_unique<TFormMain>(services_, args,
                                             program.isEmpty() ? QCoreApplication::applicationFilePath() : program);
        // Before the post-start step: a restart would start this test again.
        w->RestartProgram = [this](const QString& path, const QStringList&) {
            restarts_ << path;
            return true;
        };
        if (beforePostStart)
            beforePostStart(*w);
        w->show();
        QCoreApplication::processEvents(); // the post-start step
        return w;
    }
    void Flush(TFormMain* w)
    {
        w->OpLog()->NotifyView();
        w->ResLog()->NotifyView();
        QCoreApplication::processEvents();
    }
    // The environment the built program is started in: offscreen, with its
    // temporary folder in the test's, and no restart unless one is added.
    QProcessEnvironment ProgramEnvironment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), dir_->path());
        env.remove(QStringLiteral("VESK2_RESTART_WAIT"));
        return env;
    }
    // Starts the built program as an instance restarted by the process
    // waitFor (its pid), offscreen, with its temporary folder in the test's.
    void StartRestarted(QProcess& p, const QString& program, const QString& waitFor, const QString& cfg)
    {
        QProcessEnvironment env = ProgramEnvironment();
        env.insert(QStringLiteral("VESK2_RESTART_WAIT"), waitFor);
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("/basedir=") + dir_->path(), QStringLiteral("/cfg=") + cfg});
    }
    // Starts the built program as a running instance of its own: offscreen,
    // with its settings and its lock (a runtime folder of its own) apart
    // from the test's, so that it runs beside the lock the test holds.
    void StartApart(QProcess& p, const QString& program, const QString& name, const QString& runtime)
    {
        QProcessEnvironment env = ProgramEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("/basedir=") + dir_->path() + u'/' + name, QStringLiteral("/cfg=") + name});
    }

    // Whether another process holds the lock probe tries.
    static bool HeldByOther(platform::SingleInstanceLock& probe)
    {
        if (!probe.TryAcquire())
            return true;
        probe.Release();
        return false;
    }

private slots:
    void init()
    {
        dir_ = new QTemporaryDir;
        questions_.Texts.clear();
        questions_.WhileShown = nullptr;
        questions_.NewName.clear();
        questions_.Answer = mr::Ok;
        previous_ = SetQuestions(&questions_);
        viewed_.clear();
        restarts_.clear();
        previousViewer_ = SetShowTextFile([this](QWidget*, const QString& file, const QString& caption,
                                                 const QString& stop) {
            viewed_ << QStringLiteral("%1|%2|%3|%4")
                           .arg(caption, QFileInfo(file).fileName(), stop)
                           .arg(questions_.Texts.size());
        });
    }
    void cleanup()
    {
        SetShowTextFile(previousViewer_);
        SetQuestions(previous_);
        delete dir_;
    }

    void startsWithEmptySettingsFolder()
    {
        QString temp;
        {
            auto w = Start();
            QCOMPARE(w->SettingsBase, Base());
            QCOMPARE(w->TabSetLeft->Count(), 2);
            QCOMPARE(w->TabSetRight->Count(), 2);
            QCOMPARE(w->TabSetLeft->Frame(1)->objectName(), QStringLiteral("FrameFileListLeft1"));
            QCOMPARE(w->TabSetRight->Frame(0)->objectName(), QStringLiteral("FrameFileListRight0"));
            QVERIFY(w->PanelLeft->isEnabled());
            QVERIFY(!w->PanelRight->isEnabled());
            // Every tab lists the program folder when nothing was stored.
            const QString programFolder = w->ProgramFolder() + QLatin1Char('*');
            QCOMPARE(w->TabSetRight->Frame(1)->FileList->GetPath(), programFolder);
            // The title states the bitness of the build that runs.
            QCOMPARE(w->windowTitle(), programFolder + QStringLiteral(" - vesk2(%1bit)").arg(sizeof(void*) * 8));
            QCOMPARE(w->TabSetLeft->Caption(0), QStringLiteral("bin"));
            QVERIFY(w->Timer1->isActive());
            // Glass is on by default; the thread list keeps its own opaque
            // colours so that its black text stays readable.
            const QPalette threads = w->FrameOperationThreads->ListViewThreads->palette();
            QCOMPARE(threads.color(QPalette::Base).alpha(), 255);
            QCOMPARE(threads.color(QPalette::Text), QApplication::palette().color(QPalette::Text));
            temp = w->TempFolder;
            QVERIFY(platform::IsProgramTempFolder(temp));
            Flush(w.get());
            const QString log = w->MemoLog->toPlainText();
            QVERIFY2(log.contains(QStringLiteral("Version ")), qPrintable(log));
            QVERIFY(log.endsWith(QStringLiteral("Ready.")));
            QVERIFY(questions_.Texts.isEmpty());
        }
        // Exit writes the state file and removes the temporary folder.
        const QString state = ReadAll(Base() + QStringLiteral(".in2"));
        QVERIFY2(state.contains(QStringLiteral("[DeskTop]")), qPrintable(state));
        QVERIFY(state.contains(QStringLiteral("FrameFileListLeft1=")));
        QVERIFY(state.contains(QStringLiteral("[History]")));
        QVERIFY(!QDir(temp).exists());
    }

    // A hand-edited or damaged settings file never ends the start: a value
    // that is not of its key's type gives the key's default, and the log
    // says which section, key and text.
    void aValueNotOfItsTypeStartsWithItsDefaultNamedInTheLog()
    {
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".ini"),
                 QStringLiteral("[App]\nGlassMode=0\n[List]\nColorLine=xyz\nCountLeft=two\n"));
        auto w = Start();
        QCOMPARE(w->TabSetLeft->Count(), 2);
        QCOMPARE(w->TabSetLeft->Frame(0)->FileList->ColorLine(), QColor(255, 0, 0));
        Flush(w.get());
        const QString log = w->MemoLog->toPlainText();
        for (const char* named : {"[List] ColorLine=xyz は有効な色ではありません。既定値を使います",
                                  "[List] CountLeft=two は有効な整数値ではありません。既定値を使います"})
            QVERIFY2(log.contains(QString::fromUtf8(named)), qPrintable(log));
        QVERIFY(log.endsWith(QStringLiteral("Ready.")));
    }

    // A relative plug-in folder lies below the program's folder: plug-ins in
    // the folder the program was started from are never loaded.
    void relativePicturePluginFolderLiesBelowTheProgram()
    {
        const QString prog = dir_->path() + QStringLiteral("/prog");
        const QString started = dir_->path() + QStringLiteral("/started");
        QDir().mkpath(prog + QStringLiteral("/spi"));
        QDir().mkpath(started + QStringLiteral("/spi"));
        QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), prog + QStringLiteral("/vesk2")));
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".ini"),
                 QStringLiteral("[GraphicViewer]\nSPIEnabled=1\nSPIPathSusie=0\nSPIPath=spi\n"));
        const QString plugin = QStringLiteral(VESK2_SPI_DIR "/ifvkp.spi");
        struct Restore {
            QString current = QDir::currentPath();
            ~Restore()
            {
                QDir::setCurrent(current);
                UnloadSpiPlugins();
            }
        } restore;
        QVERIFY(QDir::setCurrent(started));
        struct Case {
            const char* what;
            QString copyTo;
            int loaded;
        };
        const Case cases[] = {
            {"only in the folder started from", started + QStringLiteral("/spi/ifvkp.spi"), 0},
            {"in the program's folder", prog + QStringLiteral("/spi/ifvkp.spi"), 1},
        };
        for (const Case& c : cases) {
            QVERIFY2(QFile::copy(plugin, c.copyTo), c.what);
            auto w = Start({}, prog + QStringLiteral("/vesk2"));
            QVERIFY2(SpiPluginsLoaded(), c.what);
            QVERIFY2(GetSpiPluginCount() == c.loaded, c.what);
            // The window takes them away with it.
            w.reset();
            QVERIFY2(!SpiPluginsLoaded(), c.what);
        }
    }

    void firstStartAfterAnUpdateShowsWhatIsNewAndRestartsForTheBindings()
    {
        // A program folder of its own, with the history beside the program.
        const QString prog = dir_->path() + QStringLiteral("/prog");
        QDir().mkpath(prog);
        QVERIFY(QFile::link(QCoreApplication::applicationFilePath(), prog + QStringLiteral("/vesk2")));
        WriteIni(prog + QStringLiteral("/history.txt"), QStringLiteral("2.0\n.\n1.0\n"));
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".key"), QStringLiteral("[KeyBind]\nActionDelete=0x70\nActionSort=0x71\n"));
        {
            auto w = Start({}, prog + QStringLiteral("/vesk2"));
            // The newest section first, the notice after the viewer has closed.
            QCOMPARE(viewed_, QStringList{QStringLiteral("最新 更新履歴|history.txt|.|0")});
            QCOMPARE(questions_.Texts, QStringList{QStringLiteral("設定を更新しました。\r\n\r\n再起動します。")});
            QCOMPARE(restarts_, QStringList{prog + QStringLiteral("/vesk2")});
            QVERIFY(!w->isVisible());
            QVERIFY(!w->Timer1->isActive());
            Flush(w.get());
            const QString log = w->MemoLog->toPlainText();
            QVERIFY2(log.contains(QStringLiteral("config updating...OK")), qPrintable(log));
            QVERIFY(!log.contains(QStringLiteral("Ready.")));
        }
        const QString keys = ReadAll(Base() + QStringLiteral(".key"));
        QVERIFY2(!keys.contains(QStringLiteral("ActionDelete")), qPrintable(keys));
        QVERIFY(keys.contains(QStringLiteral("ActionSort=0x71")));

        // The restarted program finds its version recorded.
        viewed_.clear();
        questions_.Texts.clear();
        restarts_.clear();
        auto w = Start({}, prog + QStringLiteral("/vesk2"));
        QVERIFY(viewed_.isEmpty());
        QVERIFY(questions_.Texts.isEmpty());
        QVERIFY(restarts_.isEmpty());
        QVERIFY(w->Timer1->isActive());
        Flush(w.get());
        QVERIFY(w->MemoLog->toPlainText().endsWith(QStringLiteral("Ready.")));
    }

    // A restart the migration asks for that the user keeps from closing
    // the window, or that fails to start, leaves this instance running as
    // any other start: "Ready." in the log and the timer on.
    void migrationRestartThatDoesNotHappenLeavesTheWindowReady_data()
    {
        QTest::addColumn<bool>("startFails");
        QTest::newRow("the close refused") << false;
        QTest::newRow("the new program fails to start") << true;
    }
    void migrationRestartThatDoesNotHappenLeavesTheWindowReady()
    {
        QFETCH(bool, startFails);
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        // A binding the new version gives to another command: the
        // migration removes it and asks for the restart.
        WriteIni(Base() + QStringLiteral(".key"), QStringLiteral("[KeyBind]\nActionDelete=0x70\n"));
        int queued = startFails ? 0 : 1;
        auto w = Start({}, QString(), [&](TFormMain& window) {
            window.QueueCount = [&] { return queued; };
            if (startFails)
                window.RestartProgram = [](const QString&, const QStringList&) { return false; };
        });
        QCOMPARE(questions_.Texts.value(0), QStringLiteral("設定を更新しました。\r\n\r\n再起動します。"));
        QCOMPARE(questions_.Texts.size(), 2); // the close's refusal, or the failure shown
        QVERIFY(restarts_.isEmpty());
        QVERIFY(w->isVisible());
        QVERIFY(w->Timer1->isActive());
        Flush(w.get());
        const QString log = w->MemoLog->toPlainText();
        QVERIFY2(log.endsWith(QStringLiteral("Ready.")), qPrintable(log));
        queued = 0;
    }

    void programActionsThroughTheWindow()
    {
        QDir().mkpath(dir_->path() + QStringLiteral("/files"));
        WriteIni(dir_->path() + QStringLiteral("/files/notes.exe"), QStringLiteral("plain text\n"));
        auto w = Start();
        kelnor::TFileListView* view = w->GetActiveFrame()->FileList;
        view->SetPath(dir_->path() + QStringLiteral("/files/*"));
        int row = -1;
        for (int i = 0; i < view->GetCount(); ++i)
            if (view->GetFileName(i) == QLatin1String("notes.exe"))
                row = i;
        QVERIFY(row >= 0);
        view->SetCursor(row);

        // The header report of the file under the cursor, in the result page.
        w->Action("ActionCheckFile")->trigger();
        Flush(w.get());
        const QString report = w->MemoLog2->toPlainText();
        QVERIFY2(report.contains(QStringLiteral("FileName = ") + dir_->path() + QStringLiteral("/files/notes.exe")),
                 qPrintable(report));
        QVERIFY(report.contains(QStringLiteral("Error: Not MZ File")));
        QCOMPARE(w->PageControlStatus->currentWidget(), w->TabSheetLog2);

        // The history beside the program, whole.
        w->Action("ActionHistory")->trigger();
        QCOMPARE(viewed_, QStringList{QStringLiteral("更新履歴|history.txt||0")});

        // The version window names this window's settings and temporary folder.
        QString memo;
        OnNextModal([&](QDialog* modal) {
            memo = modal->findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
            modal->accept();
        });
        w->Action("ActionVersion")->trigger();
        QVERIFY2(memo.contains(QStringLiteral("ConfigName = ") + Base()), qPrintable(memo));
        QVERIFY(memo.contains(QStringLiteral("TempDir = ") + w->TempFolder));
        QVERIFY(questions_.Texts.isEmpty());

        // The Option menu names the AppData shortcut in its own words and asks
        // for that shortcut (the recorded answer is no Yes: nothing is written).
        auto* appData = w->findChild<QAction*>(QStringLiteral("MenuMakeBootShortcutAppData"));
        QVERIFY(appData);
        QCOMPARE(appData->text(), QStringLiteral("vesk2起動ショートカット作成(設定保存先：AppData(UAC環境推奨))"));
        appData->trigger();
        QCOMPARE(questions_.Texts.size(), 1);
        QVERIFY(questions_.Texts[0].contains(QStringLiteral("「AppData\\vesk2」")));
    }

    void restoresPreparedSettings()
    {
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        QDir().mkpath(dir_->path() + QStringLiteral("/a"));
        QDir().mkpath(dir_->path() + QStringLiteral("/b&c"));
        WriteIni(Base() + QStringLiteral(".ini"),
                 QStringLiteral("[List]\nCountLeft=3\nCountRight=9\nHistoryMax=2\n[App]\nGlassMode=0\n"));
        WriteIni(Base() + QStringLiteral(".in2"),
                 QStringLiteral("[DeskTop]\nLeft=30\nTop=40\nWidth=700\nHeight=500\nStatusHeight=100\n[Path]\nFrameFileListLeft0=%1/a/*\n"
                                "FrameFileListRight0=%1/b&c/*\nFrameFileListLeft2=%1/gone/*\n[History]\n0=/h0\n1=/h1\n2=/h2\n")
                     .arg(dir_->path()));
        auto w = Start();
        QCOMPARE(w->TabSetLeft->Count(), 3);
        QCOMPARE(w->TabSetRight->Count(), 5);
        QCOMPARE(w->TabSetRight->Frame(4)->objectName(), QStringLiteral("FrameFileListRight4"));
        QCOMPARE(w->geometry().width(), 700);
        QCOMPARE(w->geometry().height(), 500);
        // Status texts (the disk line) are clipped, they never hold the window
        // wider; nor does the path bar, whatever the folder's path: the
        // temporary folder's random name alone made it vary.
        QDir().mkpath(dir_->path() + QStringLiteral("/") + QString(200, QLatin1Char('W')));
        for (TFrameFileList* f : {w->TabSetLeft->Frame(0), w->TabSetRight->Frame(0)}) {
            f->findChild<TStatusPanel*>(QStringLiteral("StatusPanel0"))->setText(QString(300, QLatin1Char('x')));
            f->FileList->SetPath(dir_->path() + QStringLiteral("/") + QString(200, QLatin1Char('W')) + QStringLiteral("/*"));
        }
        QVERIFY2(w->centralWidget()->minimumSizeHint().width() <= 700,
                 qPrintable(QString::number(w->centralWidget()->minimumSizeHint().width())));
        QCoreApplication::processEvents();
        QCOMPARE(w->geometry().width(), 700);
        for (TFrameFileList* f : {w->TabSetLeft->Frame(0), w->TabSetRight->Frame(0)})
            f->FileList->SetPath(dir_->path() + QStringLiteral("/") + (f == w->TabSetLeft->Frame(0) ? QStringLiteral("a") : QStringLiteral("b&c")) + QStringLiteral("/*"));
        // The log keeps its stored height and the panes get the rest.
        QCOMPARE(w->PageControlStatus->height(), 100);
        QVERIFY2(w->PanelLeft->height() > 100, qPrintable(QString::number(w->PanelLeft->height())));
        QCOMPARE(w->TabSetLeft->Frame(0)->FileList->GetPath(), dir_->path() + QStringLiteral("/a/*"));
        QCOMPARE(w->TabSetRight->Caption(0), QStringLiteral("b&&c"));
        // A stored folder that is gone falls back to the program folder.
        QCOMPARE(w->TabSetLeft->Frame(2)->FileList->GetPath(), w->ProgramFolder() + QLatin1Char('*'));
        // The history is capped at HistoryMax: the listings pushed the stored entries out.
        QCOMPARE(w->ComboBoxPathHistory->count(), 2);
    }

    void emptyBaseDirStopsStartUpAndLeavesNothingBehind()
    {
        QVERIFY_THROWS_EXCEPTION(Exception, TFormMain(services_, {QStringLiteral("/basedir=")}, QCoreApplication::applicationFilePath()));
        QCOMPARE(OperationLog(), nullptr);
        QCOMPARE(Config1(), nullptr);
    }

    // A folder handed in by "/tempdir=" is used as it is, and cleared at the
    // end, only with the proof that the program made it: owner-only, the
    // user's, reached through no link, and a marker holding the token a
    // restart hands on. Any other,
    // also one whose marker was copied along, is the user's: the work goes
    // into a fresh folder of the program's own inside it (beside it, where a
    // restart handed it on: that one is no longer the program's own), which
    // goes at the end, and the user's files and the folder stay.
    void tempDirOptionIsUsedAndNeverDeletedWithoutMarker_data()
    {
        QTest::addColumn<QByteArray>("marker"); // its text; null: none
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("otherOwner");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<QString>("token"); // "/temptoken="; null: not given
        QTest::addColumn<bool>("usedAsIs");
        const QByteArray marker("0123456789abcdef0123456789abcdef\n");
        const QString token = QStringLiteral("0123456789abcdef0123456789abcdef");
        QTest::newRow("no marker") << QByteArray() << 0755 << false << false << QString() << false;
        QTest::newRow("marker copied along") << marker << 0700 << false << false << QString() << false;
        QTest::newRow("empty marker") << QByteArray("") << 0700 << false << false << QString() << false;
        QTest::newRow("another token") << marker << 0700 << false << false << QStringLiteral("fedcba") << false;
        QTest::newRow("token, but open to others") << marker << 0755 << false << false << token << false;
        QTest::newRow("token, but another user's") << marker << 0700 << true << false << token << false;
        QTest::newRow("token, but through a link") << marker << 0700 << false << true << token << false;
        QTest::newRow("a restart hands its folder on") << marker << 0700 << false << false << token << true;
    }
    void tempDirOptionIsUsedAndNeverDeletedWithoutMarker()
    {
        QFETCH(QByteArray, marker);
        QFETCH(int, mode);
        QFETCH(bool, otherOwner);
        QFETCH(bool, throughLink);
        QFETCH(QString, token);
        QFETCH(bool, usedAsIs);
        if (otherOwner && ::geteuid() != 0)
            QSKIP("only root can give a folder to another user");
        const QString mine = dir_->path() + QStringLiteral("/mytemp");
        QDir().mkpath(mine + QStringLiteral("/sub"));
        WriteIni(mine + QStringLiteral("/important.txt"), QStringLiteral("the user's"));
        WriteIni(mine + QStringLiteral("/sub/notes.txt"), QStringLiteral("notes"));
        const QString markerPath = mine + QLatin1Char('/') + QString::fromLatin1(platform::kProgramTempMarker);
        if (!marker.isNull()) {
            QFile f(markerPath);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(marker);
        }
        const QByteArray native = QFile::encodeName(mine);
        QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        if (otherOwner)
            QCOMPARE(::chown(native.constData(), 65534, 65534), 0);
        QString handed = mine;
        if (throughLink) {
            handed = dir_->path() + QStringLiteral("/link");
            QVERIFY(QFile::link(mine, handed));
        }
        QStringList args{QStringLiteral("/tempdir=") + handed};
        if (!token.isNull())
            args << QStringLiteral("/temptoken=") + token;
        QString used;
        {
            auto w = Start(args);
            used = w->TempFolder;
            // A fresh folder goes where no link leads: inside a folder the user
            // named, beside one a restart handed on.
            if (usedAsIs)
                QCOMPARE(used, handed);
            else
                QCOMPARE(QFileInfo(used).path(), token.isNull() ? mine : dir_->path());
            QVERIFY(platform::IsProgramTempFolder(used));
            QVERIFY(questions_.Texts.isEmpty());
        }
        if (usedAsIs) {
            // Handed on without the record of the copies in it: none can be
            // told from one the user changed, so none goes unasked.
            QCOMPARE(ReadAll(mine + QStringLiteral("/important.txt")), QStringLiteral("the user's"));
            QCOMPARE(ReadAll(mine + QStringLiteral("/sub/notes.txt")), QStringLiteral("notes"));
            QCOMPARE(::chmod(native.constData(), 0755), 0);
            return;
        }
        QVERIFY(!QFileInfo::exists(used));
        if (!usedAsIs) {
            QCOMPARE(ReadAll(mine + QStringLiteral("/important.txt")), QStringLiteral("the user's"));
            QCOMPARE(ReadAll(mine + QStringLiteral("/sub/notes.txt")), QStringLiteral("notes"));
            QCOMPARE(QFileInfo::exists(markerPath), !marker.isNull());
            QCOMPARE(QDir(mine).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                     marker.isNull() ? 2 : 3);
            QCOMPARE(::chown(native.constData(), ::geteuid(), ::getegid()), 0);
            QCOMPARE(::chmod(native.constData(), 0755), 0);
        }
    }

    void tempDirSettingExpandsItsFolderMacros()
    {
        // A folder of its own beside the program, gone again at the end.
        const QString name = QStringLiteral("tmpx-%1").arg(QCoreApplication::applicationPid());
        QTemporaryDir beside(platform::ProgramFolder() + u'/' + name);
        QVERIFY(beside.isValid());
        const QString folder = beside.path();
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".ini"),
                 QStringLiteral("[App]\nTempDir=$(VESK)/%1\n").arg(QFileInfo(folder).fileName()));
        auto w = Start();
        QCOMPARE(QFileInfo(w->TempFolder).path(), folder);
        QVERIFY2(questions_.Texts.isEmpty(), qPrintable(questions_.Texts.join(u'\n')));
    }

    void toolBarFlatSettingIsApplied()
    {
        for (const bool flat : {false, true}) {
            QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
            WriteIni(Base() + QStringLiteral(".ini"),
                     QStringLiteral("[App]\nToolBarFlat=%1\n").arg(flat ? 1 : 0));
            auto w = Start();
            int seen = 0;
            for (QAction* a : w->ToolBar1->actions()) {
                if (auto* b = qobject_cast<QToolButton*>(w->ToolBar1->widgetForAction(a))) {
                    QCOMPARE(b->autoRaise(), flat);
                    ++seen;
                }
            }
            QVERIFY(seen > 5);
        }
    }

    void dispatchesPrivateEvents()
    {
        auto w = Start();
        TFrameFileList* left = w->TabSetLeft->Frame(0);
        TFrameFileList* right = w->TabSetRight->Frame(0);
        QList<QPair<TFrameFileList*, bool>> refreshed;
        w->RefreshFrame = [&](TFrameFileList* f, bool force) { refreshed.append({f, force}); };
        QCoreApplication::sendEvent(w.get(), new appevent::AppEvent(appevent::RefreshPanes, 3, 1));
        QCOMPARE(refreshed, (QList<QPair<TFrameFileList*, bool>>{{left, true}, {right, true}}));
        // The panes are taken when the event is handled, not when posted.
        refreshed.clear();
        QCoreApplication::postEvent(w.get(), new appevent::AppEvent(appevent::RefreshPanes, 1, 0));
        w->Action("ActionRight")->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(refreshed, (QList<QPair<TFrameFileList*, bool>>{{right, false}}));
        w->Action("ActionLeft")->trigger();

        // Result lines bring the result page to the front; none leave it.
        w->PageControlStatus->setCurrentWidget(w->TabSheetLog);
        QCoreApplication::postEvent(w.get(), new appevent::AppEvent(appevent::ResultLogLines));
        QCoreApplication::processEvents();
        QCOMPARE(w->PageControlStatus->currentWidget(), w->TabSheetLog);
        w->ResLog()->Info(QStringLiteral("結果1"));
        QCoreApplication::postEvent(w.get(), new appevent::AppEvent(appevent::ResultLogLines));
        QCoreApplication::processEvents();
        QCOMPARE(w->PageControlStatus->currentWidget(), w->TabSheetLog2);
        QVERIFY(w->MemoLog2->toPlainText().contains(QStringLiteral("結果1")));
        // Operation lines never switch the page.
        w->PageControlStatus->setCurrentWidget(w->TabSheetLog);
        w->OpLog()->Info(QStringLiteral("op"));
        QCoreApplication::postEvent(w.get(), new appevent::AppEvent(appevent::OpLogLines));
        QCoreApplication::processEvents();
        QCOMPARE(w->PageControlStatus->currentWidget(), w->TabSheetLog);
        QVERIFY(w->MemoLog->toPlainText().endsWith(QStringLiteral("op")));

        // A search's hits open a result window each time; the texts are copied.
        {
            auto result = std::make_unique<SearchResultEvent>(QStringLiteral("検索結果: *.txt"),
                                                              QStringList{"/a/x.txt", "/b/y.txt"});
            QCoreApplication::sendEvent(w.get(), result.get());
            QCoreApplication::sendEvent(w.get(), result.get());
            result.reset();
            const auto forms = w->findChildren<TFormSearchFileResult*>();
            QCOMPARE(forms.size(), 2);
            QCOMPARE(forms[0]->windowTitle(), QStringLiteral("検索結果: *.txt"));
            QCOMPARE(forms[0]->ListBoxFiles->model()->rowCount(), 2);
            QCOMPARE(forms[0]->ListBoxFiles->model()->index(1, 0).data().toString(), QStringLiteral("/b/y.txt"));
        }

        // With no pane enabled the refresh fails: logged and shown.
        w->PanelLeft->setEnabled(false);
        QCoreApplication::sendEvent(w.get(), new appevent::AppEvent(appevent::RefreshPanes, 0, 0));
        QCOMPARE(questions_.Texts.value(0), QStringLiteral("フレーム取得失敗"));
        Flush(w.get());
        QVERIFY(w->MemoLog->toPlainText().endsWith(QStringLiteral("フレーム取得失敗")));
        SearchResultEvent none{QString(), QStringList()};
        QCoreApplication::sendEvent(w.get(), &none);
        QCOMPARE(questions_.Texts.size(), 2);
    }

    void memoTrimKeepsTheLastLimitLines()
    {
        auto w = Start();
        TLog* log = w->OpLog();
        Flush(w.get());
        log->ViewLineMax = 4;
        w->MemoLog->clear();
        for (int i = 0; i < 9; ++i)
            w->MemoLog->appendPlainText(QString::number(i));
        log->Info(QStringLiteral("new"));
        QVERIFY(w->FlushLogToMemo(w->MemoLog, log));
        QCOMPARE(w->MemoLog->toPlainText(), QStringLiteral("5\n6\n7\n8\nnew"));
        QVERIFY(!w->FlushLogToMemo(w->MemoLog, log));
    }

    void newResultLinesAreScrolledIntoView()
    {
        auto w = Start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        Flush(w.get());
        // The result page is hidden when its lines arrive (the page is
        // switched after the flush); they came in below the visible part.
        for (int round = 0; round < 2; ++round) {
            w->PageControlStatus->setCurrentWidget(w->TabSheetLog);
            for (int i = 0; i < 60; ++i)
                w->ResLog()->Info(QStringLiteral("行%1-%2").arg(round).arg(i));
            QCoreApplication::sendEvent(w.get(), new appevent::AppEvent(appevent::ResultLogLines));
            QCoreApplication::processEvents();
            QCOMPARE(w->PageControlStatus->currentWidget(), w->TabSheetLog2);
            QScrollBar* bar = w->MemoLog2->verticalScrollBar();
            QVERIFY(bar->maximum() > 0);
            QCOMPARE(bar->value(), bar->maximum());
        }
        // The operation log too, while another page is in front.
        w->PageControlStatus->setCurrentWidget(w->TabSheetLog2);
        for (int i = 0; i < 60; ++i)
            w->OpLog()->Info(QStringLiteral("op%1").arg(i));
        QCoreApplication::sendEvent(w.get(), new appevent::AppEvent(appevent::OpLogLines));
        w->PageControlStatus->setCurrentWidget(w->TabSheetLog);
        QCoreApplication::processEvents();
        QCOMPARE(w->MemoLog->verticalScrollBar()->value(), w->MemoLog->verticalScrollBar()->maximum());
    }

    // Result lines bring the 結果 page forward once per operation: a page
    // the user picks while work runs stays in front until no work is queued
    // (a long hash's lines pulled the page off スレッド every second, and
    // its 中止 stayed out of reach).
    void resultLinesLeaveAPagePickedDuringTheWork()
    {
        auto w = Start();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        Flush(w.get());
        int queued = 0;
        w->QueueCount = [&] { return queued; };
        w->PageControlStatus->setCurrentWidget(w->TabSheetLog);
        auto lines = [&](int n) {
            w->ResLog()->Info(QStringLiteral("hash %1").arg(n));
            appevent::AppEvent e(appevent::ResultLogLines);
            QCoreApplication::sendEvent(w.get(), &e);
        };
        queued = 1;
        lines(1);
        QCOMPARE(w->PageControlStatus->currentWidget(), w->TabSheetLog2);
        QTabBar* tabs = w->PageControlStatus->findChild<QTabBar*>();
        QVERIFY(tabs);
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(w->PageControlStatus->currentWidget(), w->TabSheetThread);
        for (int n = 2; n < 5; ++n) {
            lines(n);
            QCOMPARE(w->PageControlStatus->currentWidget(), w->TabSheetThread);
        }
        QVERIFY(w->MemoLog2->toPlainText().endsWith(QStringLiteral("hash 4")));
        // The work has ended: its last lines show.
        queued = 0;
        lines(5);
        QCOMPARE(w->PageControlStatus->currentWidget(), w->TabSheetLog2);
        // The next operation's first lines come forward again.
        w->PageControlStatus->setCurrentWidget(w->TabSheetLog);
        queued = 1;
        lines(6);
        QCOMPARE(w->PageControlStatus->currentWidget(), w->TabSheetLog2);
    }

    void tabDeleteRenumbersAndNewTabTakesNextNumber()
    {
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".ini"), QStringLiteral("[List]\nCountLeft=3\nCountRight=1\n"));
        auto w = Start();
        TTabSet* tabs = w->TabSetLeft;
        tabs->SetTabIndex(1);
        TFrameFileList* keep0 = tabs->Frame(0);
        TFrameFileList* keep2 = tabs->Frame(2);
        w->Action("ActionDelTab")->trigger();
        QCOMPARE(tabs->Count(), 2);
        QCOMPARE(tabs->TabIndex(), 0);
        QCOMPARE(tabs->Frame(0), keep0);
        QCOMPARE(tabs->Frame(1), keep2);
        QCOMPARE(keep2->objectName(), QStringLiteral("FrameFileListLeft1"));
        QCOMPARE(keep2->Tag, 1);
        QVERIFY(keep0->IsActive());
        keep0->FileList->SetPath(dir_->path() + QStringLiteral("/*"));
        w->Action("ActionNewTab")->trigger();
        QCOMPARE(tabs->Count(), 3);
        QCOMPARE(tabs->Frame(2)->objectName(), QStringLiteral("FrameFileListLeft2"));
        // It opens in the program's folder, not where the active pane stood.
        QCOMPARE(tabs->Frame(2)->FileList->GetPath(), w->ProgramFolder() + QStringLiteral("*"));
        QCOMPARE(tabs->TabIndex(), 2);
        QVERIFY(tabs->Frame(2)->IsActive());
        QVERIFY(!keep0->IsActive());

        // A tab chosen on the bar itself (click, wheel) switches the frames too.
        tabs->Bar()->setCurrentIndex(1);
        QCOMPARE(tabs->TabIndex(), 1);
        QVERIFY(tabs->Frame(1)->IsActive());
        QVERIFY(!tabs->Frame(2)->IsActive());
        QCOMPARE(tabs->Stack()->currentWidget(), tabs->Frame(1));

        // Deleting tab 0 makes the former tab 1 the new tab 0.
        tabs->SetTabIndex(0);
        w->Action("ActionDelTab")->trigger();
        QCOMPARE(tabs->Frame(0), keep2);
        QCOMPARE(keep2->objectName(), QStringLiteral("FrameFileListLeft0"));
        QCOMPARE(tabs->TabIndex(), 0);

        // The last tab of a side stays.
        w->Action("ActionRight")->trigger();
        questions_.Texts.clear();
        w->Action("ActionDelTab")->trigger();
        QCOMPARE(w->TabSetRight->Count(), 1);
        QCOMPARE(questions_.Texts.value(0), QStringLiteral("これ以上タブを削除することは出来ません"));
    }

    void functionKeyRowsFollowModifiers()
    {
        auto w = Start();
        const auto& t = w->FuncKeyTable();
        const char* row0[12] = {"ActionHelp", "ActionModify", "ActionSearchFile", "ActionISearch", "ActionUpdate",
                                "ActionLogDisk", nullptr, "ActionExplorer", "ActionCmdPrompt", "ActionDustBox",
                                "ActionConfig", "ActionKeyConfig"};
        const char* row1[12] = {"ActionChDirect", "ActionChRoot", "ActionChWin", "ActionChDeskTop",
                                "ActionChStartMenu", "ActionChMyDocuments", "ActionChFavorites", "ActionChAppData",
                                "ActionChCommonAppData", "ActionChLocalAppData", "ActionChVirtualStore",
                                "ActionChVeskTemp"};
        for (int k = 0; k < 12; ++k) {
            QCOMPARE(t[0][k] ? t[0][k]->objectName() : QString(), row0[k] ? QString(row0[k]) : QString());
            QCOMPARE(t[1][k]->objectName(), QString(row1[k]));
            QCOMPARE(t[3][k], nullptr);
        }
        QCOMPARE(t[2][0]->objectName(), QStringLiteral("ActionChDriveA"));
        QCOMPARE(t[2][9], nullptr);
        QCOMPARE(t[2][11]->objectName(), QStringLiteral("ActionElevationAdmin"));

        Qt::KeyboardModifiers mods = Qt::ShiftModifier;
        w->KeyboardState = [&] { return mods; };
        w->Action("ActionFuncButton")->trigger();
        // The bar shows the caption without its accelerator part.
        QCOMPARE(w->FuncButtons[0]->text(), QStringLiteral("ダイレクト入力"));
        mods = Qt::ShiftModifier | Qt::ControlModifier;
        w->Action("ActionFuncButton")->trigger();
        for (QToolButton* b : w->FuncButtons)
            QVERIFY(b->text().isEmpty());
        mods = Qt::NoModifier;
        w->Action("ActionFuncButton")->trigger();
        QCOMPARE(w->FuncButtons[0]->text(), QStringLiteral("ヘルプ"));
        QVERIFY(w->FuncButtons[6]->text().isEmpty());

        // Shift let go while a dialog (opened by Shift+F1) has the keyboard.
        mods = Qt::ShiftModifier;
        w->Action("ActionFuncButton")->trigger();
        QCOMPARE(w->FuncButtons[0]->text(), QStringLiteral("ダイレクト入力"));
        QDialog dialog(w.get());
        mods = Qt::NoModifier;
        QTest::keyRelease(&dialog, Qt::Key_Shift);
        QTRY_COMPARE(w->FuncButtons[0]->text(), QStringLiteral("ヘルプ"));
    }

    // Shift let go while a dialog opened by Shift+key had the keyboard: the
    // main window never sees the release, yet the bar must leave its Shift
    // row once the dialog is gone (also when the window is activated again).
    void functionKeyBarLeavesTheShiftRowAfterAShiftDialog()
    {
        auto w = Start();
        Qt::KeyboardModifiers mods = Qt::ShiftModifier;
        w->KeyboardState = [&] { return mods; };
        w->Action("ActionFuncButton")->trigger();
        QCOMPARE(w->FuncButtons[0]->text(), QStringLiteral("ダイレクト入力"));
        // A dialog (the command-line help's message box) during which Shift
        // is let go.
        questions_.WhileShown = [&] { mods = Qt::NoModifier; };
        w->Action("ActionCmdLineOption")->trigger();
        QCOMPARE(questions_.Texts.size(), 1);
        QCOMPARE(w->FuncButtons[0]->text(), QStringLiteral("ヘルプ"));

        questions_.WhileShown = nullptr;
        mods = Qt::ShiftModifier;
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(w.get(), &activate);
        QCOMPARE(w->FuncButtons[0]->text(), QStringLiteral("ダイレクト入力"));
    }

    // Shift let go while a question opened by Shift+key is up: a window
    // blocked by the question gets no key events at all, yet the bar leaves
    // its Shift row while the question is still open.
    void functionKeyBarLeavesTheShiftRowWhileAShiftQuestionIsUp()
    {
        auto w = Start();
        Qt::KeyboardModifiers mods = Qt::ShiftModifier;
        w->KeyboardState = [&] { return mods; };
        w->Action("ActionFuncButton")->trigger();
        QCOMPARE(w->FuncButtons[0]->text(), QStringLiteral("ダイレクト入力"));
        bool followed = false;
        questions_.WhileShown = [&] {
            QDialog question(w.get());
            question.setModal(true);
            question.show();
            mods = Qt::NoModifier;
            followed = QTest::qWaitFor([&] { return w->FuncButtons[0]->text() == QStringLiteral("ヘルプ"); }, 3000);
        };
        w->Action("ActionCmdLineOption")->trigger();
        questions_.WhileShown = nullptr;
        QVERIFY(followed);
    }

    // Keys never do nothing in silence: every action has a handler, and one
    // whose window or program is not built yet says "未サポートです".
    void everyActionIsHandledOrSaysNotSupported()
    {
        auto w = Start();
        for (QAction* a : w->actions()) {
            auto* v = qobject_cast<TVeskAction*>(a);
            if (!v || v->Category == QLatin1String("Internal") || v->Category == QLatin1String("User"))
                continue;
            QVERIFY2(w->IsHandled(v->objectName()), qPrintable(v->objectName()));
        }
        for (const QString& name : w->RefusedActions()) {
            TVeskAction* a = w->Action(name.toLatin1().constData());
            if (!a->isEnabled())
                continue;
            questions_.Texts.clear();
            a->trigger();
            QCOMPARE(questions_.Texts, QStringList{QStringLiteral("未サポートです")});
        }
    }
    void disabledActionsGreyTheirFunctionKey()
    {
        auto w = Start();
        // F1 is help, enabled only when a help file lies beside the program.
        QCOMPARE(w->FuncButtons[0]->isEnabled(), w->Action("ActionHelp")->isEnabled());
        QVERIFY(w->FuncButtons[1]->isEnabled());
    }

    // A folder typed without its trailing "/" lists that folder; a text that
    // names no folder keeps the mask.
    void typedFolderPathListsThatFolder_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("listed");
        QTest::newRow("folder") << "/data" << "/data/*";
        QTest::newRow("Japanese folder") << "/日本語" << "/日本語/*";
        QTest::newRow("trailing slash") << "/data/" << "/data/";
        QTest::newRow("mask") << "/data/*.txt" << "/data/*.txt";
        QTest::newRow("a file is a mask") << "/data/a.txt" << "/data/a.txt";
    }
    void typedFolderPathListsThatFolder()
    {
        QFETCH(QString, typed);
        QFETCH(QString, listed);
        const QString root = dir_->path() + QStringLiteral("/typed");
        QDir().mkpath(root + QStringLiteral("/data"));
        QDir().mkpath(root + QStringLiteral("/日本語"));
        WriteIni(root + QStringLiteral("/data/a.txt"), QStringLiteral("x"));
        auto w = Start();
        w->ComboBoxPathHistory->setEditText(root + typed);
        emit w->ComboBoxPathHistory->lineEdit()->returnPressed(); // what Enter in the box sends
        QCOMPARE(w->GetActiveFrame()->FileList->GetPath(), root + listed);
    }

    // A typed path is where the pane goes, even when a longer path of the
    // history starts with it.
    void typedPathIsNotCompletedFromTheHistory()
    {
        const QString root = dir_->path() + QStringLiteral("/complete");
        QDir().mkpath(root + QStringLiteral("/big"));
        QDir().mkpath(root + QStringLiteral("/bigdst"));
        auto w = Start();
        w->AddPathHistory(root + QStringLiteral("/bigdst/*"));
        QApplication::setActiveWindow(w.get());
        w->ComboBoxPathHistory->setFocus();
        w->ComboBoxPathHistory->clearEditText();
        QTest::keyClicks(w->ComboBoxPathHistory, root + QStringLiteral("/big"));
        QCOMPARE(w->ComboBoxPathHistory->currentText(), root + QStringLiteral("/big"));
        QTest::keyClick(w->ComboBoxPathHistory, Qt::Key_Return);
        QCOMPARE(w->GetActiveFrame()->FileList->GetPath(), root + QStringLiteral("/big/*"));
    }

    // Only Enter and a pick from the drop-down list move the pane: leaving
    // the box (or opening its list) with a history entry's text typed in it
    // does not.
    void pathBoxMovesThePaneOnlyOnEnterOrAPick()
    {
        const QString root = dir_->path() + QStringLiteral("/leave");
        for (const char* sub : {"/here", "/there"})
            QDir().mkpath(root + QLatin1String(sub));
        auto w = Start();
        QApplication::setActiveWindow(w.get());
        TFrameFileList* f = w->GetActiveFrame();
        f->FileList->SetPath(root + QStringLiteral("/there/*"));
        f->FileList->SetPath(root + QStringLiteral("/here/*"));
        QComboBox* box = w->ComboBoxPathHistory;
        QCOMPARE(box->itemText(1), root + QStringLiteral("/there/*"));
        const auto typeThere = [&] {
            box->setFocus();
            box->clearEditText();
            QTest::keyClicks(box, root + QStringLiteral("/there/*"));
        };
        typeThere();
        f->FileList->setFocus(); // a click elsewhere
        QVERIFY(!box->lineEdit()->hasFocus());
        QCOMPARE(f->FileList->GetPath(), root + QStringLiteral("/here/*"));
        typeThere();
        box->showPopup();
        QCOMPARE(f->FileList->GetPath(), root + QStringLiteral("/here/*"));
        // The same entry picked from the list, with the keyboard: the pane
        // goes there and Enter opens nothing more (the cursor is on "..").
        QAbstractItemView* list = box->view();
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(f->FileList->GetPath(), root + QStringLiteral("/there/*"));
        QTest::qWait(50);
        QCOMPARE(f->FileList->GetPath(), root + QStringLiteral("/there/*"));
    }

    // A folder a restart handed on that is gone by the start, or another
    // user's folder made at its name: the program takes a fresh folder of its
    // own beside it without a word, makes nothing at the old name and puts
    // nothing into the other user's folder.
    void restartWithItsFolderGoneOrTakenUsesAFreshOneBesideIt_data()
    {
        QTest::addColumn<int>("act");
        for (const auto act : {tempfolderacts::Act::Removed, tempfolderacts::Act::TakenByAnother})
            QTest::newRow(tempfolderacts::Name(act)) << int(act);
    }
    void restartWithItsFolderGoneOrTakenUsesAFreshOneBesideIt()
    {
        QFETCH(int, act);
        const auto what = tempfolderacts::Act(act);
        const QString temps = dir_->path() + QStringLiteral("/temps");
        QDir().mkpath(temps);
        const QString handed = platform::MakeProgramTempFolder(temps, QStringLiteral("vesk2"));
        const QString token = platform::ProgramTempFolderToken(handed);
        if (!tempfolderacts::CanDo(what))
            QSKIP("only root can give a folder to another user");
        QCOMPARE(tempfolderacts::Do(what, handed), QString());
        {
            auto w = Start({QStringLiteral("/tempdir=") + handed, QStringLiteral("/temptoken=") + token});
            QCOMPARE(tempfolderacts::Landed(what, handed, w->TempFolder + QStringLiteral("/copy")), QString());
            QVERIFY2(questions_.Texts.isEmpty(), qPrintable(questions_.Texts.join(u'|')));
        }
        QCOMPARE(tempfolderacts::LeftAsActLeftIt(what, handed), QString());
        tempfolderacts::Reclaim(what, handed);
    }

    // An update's restart hands its folder on with the record of the copies
    // in it: the next instance removes a copy as made unasked, and keeps one
    // the user changed.
    void restartHandsOnWhichCopiesAreAsMade()
    {
        QString temp;
        QString token;
        {
            auto w = Start();
            temp = w->TempFolder;
            token = platform::ProgramTempFolderToken(temp);
            for (const QString& name : {QStringLiteral("made.txt"), QStringLiteral("edited.txt")}) {
                LocalCopyPlace place(temp + u'/', name, nullptr);
                WriteIni(place.Path(), QStringLiteral("as made"));
                place.Done();
            }
            QFile edited(temp + QStringLiteral("/edited.txt"));
            QVERIFY(edited.open(QIODevice::Append));
            edited.write(" and edited");
            edited.close();
            w->KeepTempFolder = true;
        }
        ForgetLocalCopies(); // the next instance is another process
        {
            auto w = Start({QStringLiteral("/tempdir=") + temp, QStringLiteral("/temptoken=") + token});
            QCOMPARE(w->TempFolder, temp);
        }
        QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/made.txt")));
        QCOMPARE(ReadAll(temp + QStringLiteral("/edited.txt")), QStringLiteral("as made and edited"));
        QDir(temp).removeRecursively();
    }

    // Left without Enter or a pick, the box shows the pane's path again: a
    // later Enter must not jump to the text typed before.
    void pathBoxLeftShowsThePanesPathAgain_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::newRow("tab") << "tab";
        QTest::newRow("escape") << "escape";
        QTest::newRow("a click on the same pane") << "click";
    }
    void pathBoxLeftShowsThePanesPathAgain()
    {
        QFETCH(QString, leave);
        const QString root = dir_->path() + QStringLiteral("/left");
        for (const char* sub : {"/here", "/there"})
            QDir().mkpath(root + QLatin1String(sub));
        auto w = Start();
        QApplication::setActiveWindow(w.get());
        TFrameFileList* f = w->GetActiveFrame();
        f->FileList->SetPath(root + QStringLiteral("/here/*"));
        f->FileList->setFocus();
        QComboBox* box = w->ComboBoxPathHistory;
        box->setFocus();
        box->clearEditText();
        QTest::keyClicks(box, root + QStringLiteral("/there/*"));
        if (leave == u"tab")
            QTest::keyClick(box, Qt::Key_Tab);
        else if (leave == u"escape")
            QTest::keyClick(box, Qt::Key_Escape);
        else
            f->FileList->setFocus(Qt::MouseFocusReason);
        QTRY_COMPARE(box->currentText(), root + QStringLiteral("/here/*"));
        emit box->lineEdit()->returnPressed();
        QCOMPARE(f->FileList->GetPath(), root + QStringLiteral("/here/*"));
    }

    void keyFileOverridesBindings()
    {
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".key"),
                 QStringLiteral("[KeyBind]\nActionSort=0x76,0x2070\nActionModify=0\nActionFuncButton=0x71\n"));
        auto w = Start();
        const auto& t = w->FuncKeyTable();
        QCOMPARE(t[0][6]->objectName(), QStringLiteral("ActionSort"));
        // Shift+F1 stays with ActionChDirect, which comes first in the list:
        // the bar shows the action the key runs.
        QCOMPARE(t[1][0]->objectName(), QStringLiteral("ActionChDirect"));
        QCOMPARE(w->Action("ActionSort")->shortcuts(), QList<QKeySequence>{QKeySequence(Qt::Key_F7)});
        QCOMPARE(t[0][1], nullptr); // ActionModify lost F2; Internal actions are never bound
        QCOMPARE(w->Action("ActionModify")->ShortCut(), 0);
        QVERIFY(w->Action("ActionModify")->shortcuts().isEmpty());
    }

    // A key that two actions name runs the first of them in the action list
    // (ActionChTemp before ActionNewTab); a secondary key fires like the
    // primary.
    void sharedKeyRunsTheFirstActionInListOrder_data()
    {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("toTemp"); // Ctrl+N lists the temporary folder, else opens a tab
        QTest::newRow("shared key") << QStringLiteral("[KeyBind]\nActionChTemp=0x0076,0x404E\nActionNewTab=0x404E\n")
                                    << true;
        QTest::newRow("secondary key alone") << QStringLiteral("[KeyBind]\nActionChTemp=0x0076,0x404E\nActionNewTab=0\n")
                                             << true;
        QTest::newRow("later action's secondary key")
            << QStringLiteral("[KeyBind]\nActionChTemp=0x0060\nActionNewTab=0x0076,0x404E\n") << false;
    }
    void sharedKeyRunsTheFirstActionInListOrder()
    {
        QFETCH(QString, keys);
        QFETCH(bool, toTemp);
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".key"), keys);
        // A version recorded past the key migration: no restart at the start.
        WriteIni(Base() + QStringLiteral(".ini"), QStringLiteral("[App]\nVersion=9.9.9.9\n"));
        auto w = Start();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        TFrameFileList* f = w->GetActiveFrame();
        f->FileList->SetPath(dir_->path() + QStringLiteral("/*"));
        f->FileList->setFocus();
        const int tabs = w->TabSetLeft->Count();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(w->TabSetLeft->Count(), toTemp ? tabs : tabs + 1);
        if (toTemp)
            QCOMPARE(f->FileList->GetPath(), kelnor::IncludeTrailingPathDelimiter(platform::TempPath()) + QLatin1Char('*'));
        // F7, the primary of the action that takes Ctrl+N, shows it on the bar.
        QCOMPARE(w->FuncKeyTable()[0][6], w->Action(toTemp ? "ActionChTemp" : "ActionNewTab"));
        questions_.Texts.clear();
        Flush(w.get());
        QVERIFY(questions_.Texts.isEmpty());
    }

    // OK in the settings dialog with nothing changed paints the path bars as
    // the start painted them, the active and the inactive pane alike.
    void settingsDialogOkKeepsThePathBarColours_data()
    {
        QTest::addColumn<QString>("settings");
        QTest::newRow("glass boost") << QStringLiteral("[App]\nGlassBoost=1\n");
        QTest::newRow("glass") << QString();
        QTest::newRow("no glass") << QStringLiteral("[App]\nGlassMode=0\n");
    }
    void settingsDialogOkKeepsThePathBarColours()
    {
        QFETCH(QString, settings);
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".ini"), settings);
        auto w = Start();
        QApplication::setActiveWindow(w.get());
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        // Background and text of both bars, with each pane active once.
        const auto bars = [&] {
            QStringList colours;
            for (const char* action : {"ActionRight", "ActionLeft"}) {
                w->Action(action)->trigger();
                for (TTabSet* tabs : {w->TabSetLeft, w->TabSetRight}) {
                    const QPalette p = tabs->Frame(tabs->TabIndex())->LabelPath->palette();
                    colours << p.color(QPalette::Active, QPalette::Window).name(QColor::HexArgb)
                            << p.color(QPalette::Active, QPalette::WindowText).name(QColor::HexArgb);
                }
            }
            return colours;
        };
        const QStringList atStart = bars();
        int shown = 0;
        OnNextModal([&shown](QDialog* d) {
            ++shown;
            d->findChild<QPushButton*>(QStringLiteral("ButtonOk"))->click();
        });
        w->Action("ActionConfig")->trigger();
        QCOMPARE(shown, 1);
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        QCOMPARE(bars(), atStart);
    }

    void pathHistoryTellsLetterCaseApart()
    {
        auto w = Start();
        QComboBox* box = w->ComboBoxPathHistory;
        box->clear();
        w->AddPathHistory(QStringLiteral("/x/Foo/*"));
        w->AddPathHistory(QStringLiteral("/x/foo/*"));
        QCOMPARE(box->count(), 2);
        // The same folder again moves up, no second entry.
        w->AddPathHistory(QStringLiteral("/x/Foo/*"));
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->itemText(0), QStringLiteral("/x/Foo/*"));
        QCOMPARE(box->itemText(1), QStringLiteral("/x/foo/*"));
    }

    void threadStatusAndPaneClicks()
    {
        auto w = Start();
        w->SetThreadStatus(0, 3);
        QCOMPARE(w->StatusPanel0->text(), QStringLiteral("処理実行中... 0/3"));
        w->SetThreadStatus(5, 0);
        QVERIFY(w->StatusPanel0->text().isEmpty());
        // Sums past the signed range stay as they are.
        w->SetThreadStatus(0x8000000000000001ULL, 0xFFFFFFFFFFFFFFFFULL);
        QCOMPARE(w->StatusPanel0->text(), QStringLiteral("処理実行中... 9223372036854775809/18446744073709551615"));

        // A click inside the inactive pane activates it; its border does not.
        const QRect r(w->PanelRight->mapTo(w.get(), QPoint(0, 0)), w->PanelRight->size());
        w->FormMouseDown(r.left(), r.center().y());
        QVERIFY(w->PanelLeft->isEnabled());
        w->FormMouseDown(r.center().x(), r.center().y());
        QVERIFY(w->PanelRight->isEnabled());
        QVERIFY(!w->PanelLeft->isEnabled());
        QVERIFY(w->windowTitle().startsWith(w->TabSetRight->Frame(0)->FileList->GetPath()));
    }

    void typedAddressThatDoesNotConnectLeavesThePane()
    {
        auto w = Start();
        TFrameFileList* f = w->GetActiveFrame();
        f->FileList->SetPath(dir_->path() + QStringLiteral("/*"));
        const QString here = f->FileList->GetPath();
        // Cancel in the log-in dialog; a server that refuses the connection
        // (nobody listens on port 1 of the loopback address).
        for (const bool cancel : {true, false}) {
            questions_.Texts.clear();
            OnNextModal([cancel](QDialog* d) {
                auto* c = static_cast<TFormFtpConnect*>(d);
                c->LabeledEditPort->setText(QStringLiteral("1"));
                (cancel ? c->ButtonCancel : c->ButtonOk)->click();
            });
            w->ComboBoxPathHistory->setEditText(QStringLiteral("ftp://u@127.0.0.1/pub"));
            emit w->ComboBoxPathHistory->lineEdit()->returnPressed();
            QCOMPARE(f->FileList->GetPath(), here);
            QCOMPARE(f->LabelPath->text(), here);
            QCOMPARE(f->FileList->PaneKind(), kelnor::ListingKind::Local);
            // The user's own cancel is no error: no box says one.
            QCOMPARE(questions_.Texts.size(), cancel ? 0 : 1);
            Flush(w.get());
            // The refused connection's reason: "127.0.0.1: <the system's text>".
            if (!cancel)
                QVERIFY2(w->MemoLog->toPlainText().contains(
                             QRegularExpression(QStringLiteral("^127\\.0\\.0\\.1: \\S"), QRegularExpression::MultilineOption)),
                         qPrintable(w->MemoLog->toPlainText()));
        }
    }

    // A server whose passive data port never answers (a firewall that
    // drops it, a server behind NAT naming a private address), and one
    // that never greets (a reconnect): the pane's log-in and listing wait
    // off the window's thread, so the window's event loop keeps turning (its
    // longest turn far below the 20 s time-out, the whole of which it froze
    // for), and Esc in the progress window, or the session's end (a
    // log-out's SIGTERM), ends the wait within a second, the pane where it
    // was.
    void aServerThatNeverAnswersLeavesTheWindowAlive_data()
    {
        QTest::addColumn<QStringList>("server");
        QTest::addColumn<bool>("sessionEnds"); // else Esc
        QTest::newRow("passive port never answers, Esc") << QStringList{QStringLiteral("--dead-passive")} << false;
        QTest::newRow("never greets, the session's end")
            << QStringList{QStringLiteral("--reply-delay"), QStringLiteral("60")} << true;
    }

    void aServerThatNeverAnswersLeavesTheWindowAlive()
    {
        QFETCH(QStringList, server);
        QFETCH(bool, sessionEnds);
        FtpServer ftp(server);
        QVERIFY(ftp.Port() > 0);
        ftp.MakeDir(QStringLiteral("pub"));
        auto w = Start();
        TFrameFileList* f = w->GetActiveFrame();
        f->FileList->SetPath(dir_->path() + QStringLiteral("/*"));
        const QString here = f->FileList->GetPath();
        questions_.Texts.clear();
        questions_.ProgressWindow = true;
        OnNextModal([](QDialog* d) {
            auto* c = static_cast<TFormFtpConnect*>(d);
            c->LabeledEditPassword->setText(QStringLiteral("secret"));
            c->CheckBoxPassive->setChecked(true);
            c->LabeledEditReadTimeOut->setText(QStringLiteral("20"));
            c->ButtonOk->click();
        });
        QElapsedTimer t;
        t.start();
        // The event loop's turns, timed by a timer of 10 ms.
        QElapsedTimer sinceTick;
        qint64 longest = 0;
        QTimer tick;
        tick.setInterval(10);
        connect(&tick, &QTimer::timeout, this, [&] { longest = std::max(longest, sinceTick.restart()); });
        // Once the progress window has waited a while: Esc, or the end.
        qint64 stopAt = -1;
        QTimer poll;
        poll.setInterval(20);
        connect(&poll, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (stopAt >= 0 || !modal || modal->objectName() != QStringLiteral("FormThreadProgress") || t.elapsed() < 1500)
                return;
            stopAt = t.elapsed();
            if (sessionEnds)
                EndSession();
            else
                QTest::keyClick(modal, Qt::Key_Escape);
        });
        sinceTick.start();
        tick.start();
        poll.start();
        bool stopped = false;
        try {
            f->FileList->SetPath(QStringLiteral("ftp://user@127.0.0.1:%1/pub").arg(ftp.Port()));
        } catch (const kelnor::EListingStopped&) {
            stopped = true;
        } catch (const Exception&) {
            // Failed at the time-out: the checks below say how it went.
        }
        const qint64 ended = t.elapsed();
        tick.stop();
        poll.stop();
        ResetSessionEnd();
        questions_.ProgressWindow = false;
        QVERIFY2(stopAt >= 0, qPrintable(QStringLiteral("ended after %1 ms without a progress window").arg(ended)));
        QVERIFY(stopped);
        QVERIFY2(ended - stopAt < 1000, qPrintable(QStringLiteral("the stop heard after %1 ms").arg(ended - stopAt)));
        QVERIFY2(longest < 2000, qPrintable(QStringLiteral("the window's longest turn: %1 ms").arg(longest)));
        QCOMPARE(f->FileList->GetPath(), here);
    }

    // A pane saved on an FTP folder asks for the log-in during the start.
    // However it is answered, the start ends with a pane active and the
    // actions working, and no box comes up, also not from the timer.
    void startAnsweringTheFtpQuestionLeavesAUsableWindow_data()
    {
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("接続, server up") << true << false;
        QTest::newRow("接続, port closed") << false << false;
        QTest::newRow("Cancel") << true << true;
    }

    void startAnsweringTheFtpQuestionLeavesAUsableWindow()
    {
        QFETCH(bool, serverUp);
        QFETCH(bool, cancel);
        FtpServer server;
        QVERIFY(server.Port() > 0);
        server.MakeDir(QStringLiteral("pub"));
        server.MakeFile(QStringLiteral("pub/a.txt"), "a");
        // Nobody listens on port 1 of the loopback address.
        const QString address = QStringLiteral("ftp://user@127.0.0.1:%1/pub").arg(serverUp ? server.Port() : 1);
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".in2"), QStringLiteral("[Path]\nFrameFileListLeft0=%1\n").arg(address));
        int asked = 0;
        OnNextModal([&](QDialog* d) {
            ++asked;
            auto* c = static_cast<TFormFtpConnect*>(d);
            c->LabeledEditPassword->setText(QStringLiteral("secret"));
            c->CheckBoxPassive->setChecked(true);
            (cancel ? c->ButtonCancel : c->ButtonOk)->click();
        });
        auto w = Start();
        QCOMPARE(asked, 1);
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(w->PanelLeft->isEnabled() != w->PanelRight->isEnabled());
        TFrameFileList* left = w->TabSetLeft->Frame(0);
        QCOMPARE(w->GetActiveFrame(), left);
        // Connected or not, the tab keeps its place.
        QCOMPARE(left->FileList->GetPath(), address);
        // The actions run: the tab key of the pane works.
        QVERIFY(!w->ActionsSuspended());
        w->Action("ActionRight")->trigger();
        QVERIFY(w->PanelRight->isEnabled());
        w->Action("ActionLeft")->trigger();
        QVERIFY(w->PanelLeft->isEnabled());
        w->Timer1Timer();
        w->Timer1Timer();
        QCOMPARE(questions_.Texts, QStringList());
        Flush(w.get());
        const QString log = w->MemoLog->toPlainText();
        QVERIFY2(!log.contains(QStringLiteral("フレーム取得失敗")), qPrintable(log));
        // The refused connection says why, once.
        if (!serverUp)
            QCOMPARE(log.count(QRegularExpression(QStringLiteral("^127\\.0\\.0\\.1: \\S"), QRegularExpression::MultilineOption)), 1);
        QVERIFY(log.endsWith(QStringLiteral("Ready.")));
    }

    // A state file without a mark, as earlier builds and the older program
    // wrote them, gives each tab its place back by what the place names: a
    // value that reads validly both as UTF-8 and as CP932 (é is also ﾃｩ)
    // takes the reading whose folder is there, a folder's own bytes first;
    // the places come back again at the next start. A place that is not
    // there is named in the log and the tab shows the program's folder.
    void stateFilePlacesComeBackByWhatTheyName()
    {
        const auto kept = [](const QByteArray& bytes) { return platform::FromNativeName(bytes.toStdString()); };
        const QByteArray sjis("\x93\xFA\x96\x7B\x8C\xEA");                      // 日本語, Shift_JIS
        const QByteArray japanese("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");      // 日本語, UTF-8
        const QByteArray sjisTest("\x83\x65\x83\x58\x83\x67");                  // テスト, Shift_JIS
        const QByteArray test("\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88");          // テスト, UTF-8
        const QByteArray cafe("caf\xC3\xA9");                                   // café, UTF-8; or cafﾃｩ, CP932
        const QByteArray cafeKana("caf\xEF\xBE\x83\xEF\xBD\xA9");               // cafﾃｩ, UTF-8
        const QByteArray abKana("ab\xEF\xBE\x83\xEF\xBD\xA9");                  // abﾃｩ, UTF-8
        struct Case {
            const char* what;
            QByteArray left, right;      // the places' names as the file holds them
            QList<QByteArray> folders;   // what is there
            QByteArray leftThere, rightThere; // the folders the tabs show; empty: the program's
        };
        const Case cases[] = {
            {"Shift_JIS + UTF-8", sjis, cafe, {sjis, cafe}, sjis, cafe},
            {"Shift_JIS + Latin-1", sjis, "caf\xE9", {sjis, "caf\xE9"}, sjis, "caf\xE9"},
            {"UTF-8 alone", japanese, cafe, {japanese, cafe}, japanese, cafe},
            {"CP932 alone", sjis, sjisTest, {japanese, test}, japanese, test},
            {"CP932 alone, a Shift_JIS folder", sjis, sjisTest, {sjis, test}, sjis, test},
            {"only half-width kana", QByteArray("ab\xC3\xA9"), cafe, {abKana, cafe}, abKana, cafe},
            {"only half-width kana, the older program's", cafe, cafe, {cafeKana}, cafeKana, cafeKana},
            {"nothing there", sjis, cafe, {}, {}, {}},
        };
        for (const Case& c : cases) {
            const QString root = dir_->path() + QStringLiteral("/p%1").arg(&c - cases);
            const QByteArray base = root.toUtf8();
            QVERIFY(QDir().mkpath(root));
            for (const QByteArray& folder : c.folders)
                QVERIFY2(::mkdir((base + '/' + folder).constData(), 0700) == 0, c.what);
            QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
            QFile file(Base() + QStringLiteral(".in2"));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write("[Path]\nFrameFileListLeft0=" + base + '/' + c.left + "/*\nFrameFileListRight0=" + base + '/'
                       + c.right + "/*\n");
            file.close();
            // The places, then the same again after the quit saved them.
            for (int start = 0; start < 2; ++start) {
                auto w = Start();
                const auto shown = [&](const QByteArray& there) {
                    return there.isEmpty() ? w->ProgramFolder() + u'*' : kept(base + '/' + there + "/*");
                };
                const QString where = QStringLiteral("%1, start %2").arg(QString::fromUtf8(c.what)).arg(start + 1);
                QVERIFY2(w->TabSetLeft->Frame(0)->FileList->GetPath() == shown(c.leftThere), qPrintable(where));
                QVERIFY2(w->TabSetRight->Frame(0)->FileList->GetPath() == shown(c.rightThere), qPrintable(where));
                if (start > 0)
                    continue;
                Flush(w.get());
                const QString log = w->MemoLog->toPlainText();
                QVERIFY2(log.contains(QStringLiteral("ディレクトリが変更できません。")) == c.leftThere.isEmpty(),
                         qPrintable(where + u'\n' + log));
                if (c.leftThere.isEmpty()) {
                    QVERIFY2(log.contains(root + QStringLiteral("/日本語/*")), qPrintable(log));
                    QVERIFY2(log.contains(root + QStringLiteral("/café/*")), qPrintable(log));
                }
            }
        }
    }

    // A tab saved on a server whose log-in the user cancels at the start
    // keeps its place: shown off line with nothing listed, saved as it was,
    // and connected when the user refreshes it.
    void cancelledLoginAtTheStartKeepsTheFtpTab()
    {
        FtpServer server;
        QVERIFY(server.Port() > 0);
        server.MakeFile(QStringLiteral("pub/a.txt"), "a");
        const QString address = QStringLiteral("ftp://user@127.0.0.1:%1/pub").arg(server.Port());
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".in2"), QStringLiteral("[Path]\nFrameFileListLeft0=%1\n").arg(address));
        OnNextModal([](QDialog* d) { static_cast<TFormFtpConnect*>(d)->ButtonCancel->click(); });
        {
            auto w = Start();
            QTRY_VERIFY(!QApplication::activeModalWidget());
            TFrameFileList* left = w->TabSetLeft->Frame(0);
            QCOMPARE(left->FileList->GetPath(), address);
            QCOMPARE(left->FileList->PaneKind(), kelnor::ListingKind::Remote);
            QCOMPARE(left->FileList->GetCount(), 0);
            QCOMPARE(w->TabSetLeft->Caption(0), QStringLiteral("pub"));
            w->Timer1Timer();
            QCOMPARE(left->StatusText(TFrameFileList::StatusOnline), QStringLiteral("OFF line"));
            QCOMPARE(questions_.Texts, QStringList());
            // Saved now, it is the server's place.
            w->Action("ActionSaveConfig")->trigger();
            QVERIFY(ReadAll(Base() + QStringLiteral(".in2")).contains(QStringLiteral("FrameFileListLeft0=") + address));

            // A refresh asks for the log-in again and lists the folder.
            OnNextModal([](QDialog* d) {
                auto* c = static_cast<TFormFtpConnect*>(d);
                c->LabeledEditPassword->setText(QStringLiteral("secret"));
                c->CheckBoxPassive->setChecked(true);
                c->ButtonOk->click();
            });
            w->Action("ActionUpdate")->trigger();
            QCOMPARE(Names(left->FileList), (QStringList{QStringLiteral(".."), QStringLiteral("a.txt")}));
            QCOMPARE(left->FileList->GetPath(), address);
            w->Timer1Timer();
            QCOMPARE(left->StatusText(TFrameFileList::StatusOnline), QStringLiteral("ON line"));
        }
        QVERIFY(ReadAll(Base() + QStringLiteral(".in2")).contains(QStringLiteral("FrameFileListLeft0=") + address));
    }

    // A timer never raises a box: what fails is logged, once while it
    // repeats, and again after it worked in between.
    void timerFailureIsLoggedOnceWithoutABox()
    {
        auto w = Start();
        auto failures = [&] {
            Flush(w.get());
            return w->MemoLog->toPlainText().count(QStringLiteral("フレーム取得失敗"));
        };
        QCOMPARE(failures(), 0);
        w->PanelLeft->setEnabled(false);
        for (int tick = 0; tick < 3; ++tick)
            w->Timer1Timer();
        QCOMPARE(failures(), 1);
        w->Action("ActionLeft")->trigger();
        w->Timer1Timer();
        w->PanelLeft->setEnabled(false);
        w->Timer1Timer();
        QCOMPARE(failures(), 2);
        QCOMPARE(questions_.Texts, QStringList());
    }

    // A program that runs as the super-user says so in the log, which
    // takes the administrator's colours, with and without glass.
    void superUserIsMarkedInTheLog_data()
    {
        QTest::addColumn<bool>("elevated");
        QTest::addColumn<bool>("glass");
        QTest::addColumn<QColor>("background"); // invalid: not an administrator's colour
        QTest::newRow("elevated") << true << false << QColor(255, 240, 245);
        QTest::newRow("elevated, glass") << true << true << QColor(166, 202, 240);
        QTest::newRow("plain user") << false << false << QColor();
        QTest::newRow("plain user, glass") << false << true << QColor();
    }

    void superUserIsMarkedInTheLog()
    {
        QFETCH(bool, elevated);
        QFETCH(bool, glass);
        QFETCH(QColor, background);
        const QString mark = QStringLiteral("「管理者権限起動モード」");
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".ini"), QStringLiteral("[App]\nGlassMode=%1\n").arg(glass ? 1 : 0));
        auto w = Start();
        Flush(w.get());
        // As the tests run: the mark stands when they run as user id 0.
        QCOMPARE(w->MemoLog->toPlainText().contains(mark), ::geteuid() == 0);
        w->MemoLog->clear();
        w->RunsElevated = [elevated] { return elevated; };
        w->UpdateElevationState();
        Flush(w.get());
        QCOMPARE(w->MemoLog->toPlainText().contains(mark), elevated);
        const QColor shown = w->MemoLog->palette().color(QPalette::Base);
        if (background.isValid()) {
            QCOMPARE(shown, background);
        } else {
            QVERIFY(shown != QColor(255, 240, 245));
            QVERIFY(shown != QColor(166, 202, 240));
        }
    }

    // The program's own message over several lines (a folder that cannot be
    // listed) is in the log a line each, as the message box shows it, never
    // with its line breaks written out as "\n".
    void folderThatCannotBeListedIsLoggedLineByLine()
    {
        auto w = Start();
        const QString missing = dir_->path() + QStringLiteral("/missing");
        questions_.Texts.clear();
        w->ComboBoxPathHistory->setEditText(missing + QStringLiteral("/*"));
        emit w->ComboBoxPathHistory->lineEdit()->returnPressed();
        QCOMPARE(questions_.Texts.size(), 1);
        Flush(w.get());
        const QString memo = w->MemoLog->toPlainText();
        QVERIFY2(memo.contains(QStringLiteral("\nディレクトリが変更できません。\n..._|￣|○\n")), qPrintable(memo));
        QVERIFY2(!memo.contains(QStringLiteral("\\n")), qPrintable(memo));
    }

    // F2 on an entry of a local or an FTP pane, marked or only under the
    // cursor: the entry is renamed and the pane lists it under its new name,
    // although marked entries hold off the pane's ordinary refreshes.
    void renamedEntryIsListedUnderItsNewName_data()
    {
        QTest::addColumn<bool>("ftp");
        QTest::newRow("local") << false;
        QTest::newRow("ftp") << true;
    }

    void renamedEntryIsListedUnderItsNewName()
    {
        QFETCH(bool, ftp);
        FtpServer server;
        QVERIFY(server.Port() > 0);
        const QString folder = ftp ? server.Local(QStringLiteral("pub")) : dir_->path() + QStringLiteral("/pub");
        QVERIFY(QDir().mkpath(folder));
        for (const char* name : {"alpha.txt", "beta.txt"}) {
            QFile f(folder + u'/' + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        auto w = Start();
        kelnor::TFileListView* view = w->GetActiveFrame()->FileList;
        QVERIFY(view->SelNoAutoUpdate);
        if (ftp) {
            OnNextModal([](QDialog* d) {
                auto* c = static_cast<TFormFtpConnect*>(d);
                c->LabeledEditPassword->setText(QStringLiteral("secret"));
                c->CheckBoxPassive->setChecked(true);
                c->ButtonOk->click();
            });
            view->SetPath(QStringLiteral("ftp://user@127.0.0.1:%1/pub").arg(server.Port()));
        } else {
            view->SetPath(folder + QStringLiteral("/*"));
        }
        QStringList names = Names(view);
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral(".."), QStringLiteral("alpha.txt"), QStringLiteral("beta.txt")}));
        struct Case {
            const char* what;
            QString from, to;
            bool marked;
        };
        const Case cases[] = {
            {"marked", QStringLiteral("alpha.txt"), QStringLiteral("alpha2.txt"), true},
            {"under the cursor", QStringLiteral("beta.txt"), QStringLiteral("beta2.txt"), false},
        };
        for (const Case& c : cases) {
            const int row = int(Names(view).indexOf(c.from));
            QVERIFY2(row > 0, c.what);
            view->SetCursor(row);
            view->SetSelected(row, c.marked);
            questions_.NewName = c.to;
            w->Action("ActionModify")->trigger();
            QVERIFY2(QFileInfo::exists(folder + u'/' + c.to), c.what);
            QTRY_VERIFY2(Names(view).contains(c.to), c.what);
            QVERIFY2(!Names(view).contains(c.from), c.what);
        }
    }

    // A modal dialog that closes hands the activation back to the window,
    // so that its shortcuts work again without a window manager.
    void windowIsActiveAgainAfterAModalDialog()
    {
        auto w = Start();
        QApplication::setActiveWindow(w.get());
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
        OnNextModal([](QDialog* d) { d->accept(); });
        w->Action("ActionVersion")->trigger();
        QTRY_COMPARE(QApplication::activeWindow(), w.get());
    }

    // With the focus in the log or the path box a typed key goes to that
    // control and fires no shortcut, but what the user picks with the mouse
    // acts, and closing from the menu saves the state.
    void focusInTheLogOrPathBoxKeepsOnlyTypedKeys_data()
    {
        QTest::addColumn<bool>("inLog");
        QTest::addColumn<QString>("user");
        for (const bool inLog : {true, false})
            for (const char* user : {"menu pick", "click on the other pane", "typed shortcut", "close from the menu"})
                QTest::addRow("%s, %s", inLog ? "log" : "path box", user) << inLog << QString::fromLatin1(user);
    }
    void focusInTheLogOrPathBoxKeepsOnlyTypedKeys()
    {
        QFETCH(bool, inLog);
        QFETCH(QString, user);
        const QString folder = dir_->path() + QStringLiteral("/here/*");
        QDir().mkpath(dir_->path() + QStringLiteral("/here"));
        auto w = Start();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->GetActiveFrame()->FileList->SetPath(folder);
        QWidget* control = inLog ? static_cast<QWidget*>(w->MemoLog) : w->ComboBoxPathHistory->lineEdit();
        QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
        control->setFocus(); // where the offscreen click did not move it
        QTRY_VERIFY(w->ActionsSuspended());
        const auto menuItem = [&](const char* action) {
            for (const QMenu* menu : w->findChild<QMenuBar*>(QStringLiteral("ToolBarMenu"))->findChildren<QMenu*>())
                for (QAction* item : menu->actions())
                    if (item->objectName() == QLatin1String(action))
                        return item;
            return static_cast<QAction*>(nullptr);
        };
        QVERIFY(menuItem("ActionNewTab") && menuItem("ActionExit"));
        const int tabs = w->TabSetLeft->Count();
        if (user == QLatin1String("menu pick")) {
            menuItem("ActionNewTab")->trigger();
            QCOMPARE(w->TabSetLeft->Count(), tabs + 1);
        } else if (user == QLatin1String("click on the other pane")) {
            const QRect r(w->PanelRight->mapTo(w.get(), QPoint(0, 0)), w->PanelRight->size());
            w->FormMouseDown(r.center().x(), r.center().y());
            QVERIFY(w->PanelRight->isEnabled());
            QVERIFY(!w->PanelLeft->isEnabled());
        } else if (user == QLatin1String("typed shortcut")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(w->TabSetLeft->Count(), tabs);
            QVERIFY(w->ActionsSuspended());
            // The same key in the pane opens a tab.
            w->GetActiveFrame()->FileList->setFocus();
            QTRY_VERIFY(!w->ActionsSuspended());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::ControlModifier);
            QCOMPARE(w->TabSetLeft->Count(), tabs + 1);
        } else {
            menuItem("ActionExit")->trigger();
            QTRY_VERIFY(!w->isVisible());
            w.reset();
            const QString state = ReadAll(Base() + QStringLiteral(".in2"));
            QVERIFY2(state.contains(QStringLiteral("FrameFileListLeft0=") + folder), qPrintable(state));
        }
    }

    // The file menu's folder sub-menu, with its access key.
    void folderSubMenuReadsDirectoryMoveWithItsKey()
    {
        auto w = Start();
        QMenu* folders = nullptr;
        for (QMenu* menu : w->findChild<QMenuBar*>(QStringLiteral("ToolBarMenu"))->findChildren<QMenu*>())
            for (const QAction* item : menu->actions())
                if (item->objectName() == QLatin1String("ActionChStartUp"))
                    folders = menu;
        QVERIFY(folders);
        QCOMPARE(folders->title(), QStringLiteral("ディレクトリ移動(&D)"));
    }

    void pathHistoryMovesKnownPathsToTheTop()
    {
        auto w = Start();
        w->PathHistoryMax = 3;
        w->ComboBoxPathHistory->clear();
        for (const char* p : {"/a", "/b", "/c", "/B", "/d"})
            w->AddPathHistory(QString::fromLatin1(p));
        QStringList items;
        for (int i = 0; i < w->ComboBoxPathHistory->count(); ++i)
            items << w->ComboBoxPathHistory->itemText(i);
        QCOMPARE(items, (QStringList{"/d", "/B", "/c"}));
        QCOMPARE(w->ComboBoxPathHistory->currentIndex(), 0);
    }

    void functionBarWidthRule()
    {
        auto w = Start();
        w->ToolBarFuncButton->resize(624, 24);
        w->ToolBarFuncButtonResize();
        QCOMPARE(w->FuncButtonWidth, 50);
        QCOMPARE(w->FuncSeparatorWidth, 12);
        w->ToolBarFuncButton->resize(625, 24);
        w->ToolBarFuncButtonResize();
        QCOMPARE(w->FuncButtonWidth, 50);
        QCOMPARE(w->FuncSeparatorWidth, 12);
    }

    void closingRefusedWhileAWorkerIsQueued()
    {
        auto w = Start();
        int queued = 1;
        w->QueueCount = [&] { return queued; };
        QVERIFY(!w->close());
        QVERIFY(w->isVisible());
        QVERIFY(questions_.Texts.value(0).startsWith(QStringLiteral("処理中のため終了できません")));
        queued = 0;
        QVERIFY(w->close());
    }

    // The session's end with workers queued asks nothing: it stops them and
    // the window closes once they have ended.
    void sessionEndStopsTheQueueAndClosesOnceItHasEnded()
    {
        auto w = Start();
        const auto reset = qScopeGuard([] { ResetSessionEnd(); });
        int queued = 2, stops = 0;
        w->QueueCount = [&] { return queued; };
        w->StopQueue = [&] {
            // The workers end at the second look.
            if (++stops == 2)
                queued = 0;
        };
        w->EndSession();
        QCOMPARE(stops, 1);
        QVERIFY(w->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w->isVisible(), 5000);
        QCOMPARE(questions_.Texts, QStringList());
    }

    // A restart that cannot close starts nothing: no second program waits
    // beside the one that stays open, and the state file is still written
    // at its later close.
    void restartWhileBusyStartsNothingAndStaysOpen()
    {
        {
            auto w = Start();
            QStringList started;
            w->RestartProgram = [&](const QString& program, const QStringList&) {
                started << program;
                return true;
            };
            w->QueueCount = [] { return 1; };
            w->Action("ActionRestart")->trigger();
            QCOMPARE(started, QStringList());
            QVERIFY(w->isVisible());
            QVERIFY(w->SaveConfig2Flag);
            QVERIFY(questions_.Texts.value(0).startsWith(QStringLiteral("処理中のため終了できません")));
            w->QueueCount = [] { return 0; };

            // A failed start leaves the window open with its flag.
            w->RestartProgram = [](const QString&, const QStringList&) { return false; };
            questions_.Texts.clear();
            w->Action("ActionRestart")->trigger();
            QVERIFY(w->isVisible());
            QVERIFY(w->SaveConfig2Flag);
            QCOMPARE(questions_.Texts.size(), 1);
            QFile::remove(Base() + QStringLiteral(".in2"));
        }
        QVERIFY(QFile::exists(Base() + QStringLiteral(".in2")));
    }

    // With a copy the user edited in the temporary folder, the restart asks
    // the close's question first and starts the new program only once the
    // answer lets this one end: never while the question is open (it may
    // stay open longer than the new program would wait), never when the
    // user keeps this one open.
    void restartStartsTheProgramOnlyOnceTheCloseIsDecided_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::newRow("はい: the copy stays") << mr::Yes << true;
        QTest::newRow("いいえ: the copy goes") << mr::No << true;
        QTest::newRow("キャンセル: no restart") << mr::Cancel << false;
    }
    void restartStartsTheProgramOnlyOnceTheCloseIsDecided()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        auto w = Start();
        {
            LocalCopyPlace place(w->TempFolder + u'/', QStringLiteral("edited.txt"), nullptr);
            WriteIni(place.Path(), QStringLiteral("as made"));
            place.Done();
        }
        QFile edited(w->TempFolder + QStringLiteral("/edited.txt"));
        QVERIFY(edited.open(QIODevice::Append));
        edited.write(" and edited");
        edited.close();
        QStringList startedWhileAsked;
        questions_.WhileShown = [&] { startedWhileAsked = restarts_; };
        questions_.Answer = answer;
        w->Action("ActionRestart")->trigger();
        QCOMPARE(questions_.Texts.size(), 1);
        QVERIFY(questions_.Texts[0].startsWith(QStringLiteral("作業用ディレクトリに変更されたコピーがあります")));
        QCOMPARE(startedWhileAsked, QStringList());
        QCOMPARE(restarts_.size(), closes ? 1 : 0);
        QCOMPARE(w->isVisible(), !closes);
        QCOMPARE(w->SaveConfig2Flag, !closes);
        if (closes)
            return;
        // The close the user makes later asks again.
        questions_.Answer = mr::No;
        QVERIFY(w->close());
        QCOMPARE(questions_.Texts.size(), 2);
        QCOMPARE(restarts_.size(), 0);
    }

    void saveConfig2OffWritesNoStateFile()
    {
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".ini"), QStringLiteral("[App]\nSaveConfig2=0\n"));
        { auto w = Start(); }
        QVERIFY(!QFile::exists(Base() + QStringLiteral(".in2")));
    }

    void userCommandsBecomeActions_BadNamesAreSkipped()
    {
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        QDir().mkpath(dir_->path() + QStringLiteral("/target"));
        WriteIni(Base() + QStringLiteral(".ini"),
                 QStringLiteral("[User]\nCount=4\n0ActionName=UserGo\n0Name=Go\n0About=ChDir \"%1/target/*\" & MsgBox done\n"
                                "1ActionName=\n2ActionName=UserGo\n3ActionName=bad name\n")
                     .arg(dir_->path()));
        auto w = Start();
        QCOMPARE(w->User1->actions().size(), 1);
        QVERIFY(w->Action("ActionGroupUser")->isEnabled());
        Flush(w.get());
        QVERIFY(w->MemoLog->toPlainText().contains(QStringLiteral("bad name")));
        w->User1->actions().first()->trigger();
        QCOMPARE(w->GetActiveFrame()->FileList->GetPath(), dir_->path() + QStringLiteral("/target/*"));
        QCOMPARE(questions_.Texts, QStringList{QStringLiteral("done")});

        QStringList started;
        w->UserCommandStart = [&](const QString& p, const QString& params, const QString& folder, bool admin) {
            started << p << params << folder << (admin ? "admin" : "");
        };
        w->RunUserCommand({"ShExec", "/opt/my tool/run", "a \"b c\"", "ignored"});
        QCOMPARE(started, (QStringList{"/opt/my tool/run", "a \"b c\"", "/opt/my tool/", ""}));
        started.clear();
        w->RunUserCommand({"ShExecExt", "doc.txt", "ignored"});
        QCOMPARE(started, (QStringList{"doc.txt", "", "", ""}));
        started.clear();
        w->RunUserCommand({"shexec", "/x"}); // names are case-sensitive
        QVERIFY(started.isEmpty());
        // Running as administrator is not part of this platform.
        w->UserCommandStart = [](const QString& f, const QString& p, const QString& d, bool admin) {
            RunProgram(f, p, d, admin);
        };
        QVERIFY_THROWS_EXCEPTION(Exception, w->RunUserCommand({"ShExecAdmin", "/bin/true"}));
        questions_.Texts.clear();
        qobject_cast<TVeskAction*>(w->User1->actions().first())->CommandText = QStringLiteral("MsgBox & MsgBox never");
        w->User1->actions().first()->trigger();
        QCOMPARE(questions_.Texts.size(), 1); // the index error; the second command never ran
    }

    // The command named "MsgBox named" runs its text, never its name.
    void userCommandRunsItsTextOnly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("one command") << QStringLiteral("MsgBox hi") << QStringList{QStringLiteral("hi")};
        QTest::newRow("two commands") << QStringLiteral("MsgBox a & MsgBox b")
                                      << QStringList{QStringLiteral("a"), QStringLiteral("b")};
        QTest::newRow("empty text") << QString() << QStringList{};
        QTest::newRow("blanks only") << QStringLiteral("   ") << QStringList{};
        QTest::newRow("separator first") << QStringLiteral(" & MsgBox x") << QStringList{};
    }
    void userCommandRunsItsTextOnly()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".ini"),
                 QStringLiteral("[User]\nCount=1\n0ActionName=UserOne\n0Name=MsgBox named\n0About=%1\n").arg(text));
        auto w = Start();
        QCOMPARE(w->User1->actions().size(), 1);
        QCOMPARE(w->User1->actions().first()->text(), QStringLiteral("MsgBox named"));
        w->User1->actions().first()->trigger();
        QCOMPARE(questions_.Texts, shown);
    }

    // A word of a user command is one value: the entry under the cursor goes
    // in as it is, whatever its name holds; only ShExec's parameter word is
    // an argument list. Events: "msg:<text>", "start:<file>|<args, one a
    // line>|<folder>", "path:<the pane's path>" when it changed.
    void userCommandsTakeTheEntryUnderTheCursorAsOneValue_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("folder");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("events"); // "@" stands for the pane's folder
        const QString odd = QStringLiteral("it's \"q\" $(x).txt");
        QTest::newRow("message with the name") << QStringLiteral("a b.txt") << false
                                               << QStringLiteral("MsgBox $(CUR_FNAME)")
                                               << QStringList{QStringLiteral("msg:a b.txt")};
        QTest::newRow("message with quotes in the name")
            << odd << false << QStringLiteral("MsgBox \"name: $(CUR_FNAME)\"")
            << QStringList{QStringLiteral("msg:name: ") + odd};
        QTest::newRow("message with the path") << odd << false << QStringLiteral("MsgBox $(CUR_PATHFNAME2)")
                                               << QStringList{QStringLiteral("msg:@/") + odd};
        QTest::newRow("change to the folder") << QStringLiteral("my \"dir\"") << true
                                              << QStringLiteral("ChDir \"$(CUR_PATHFNAME)/*\"")
                                              << QStringList{QStringLiteral("path:@/my \"dir\"/*")};
        QTest::newRow("run the file") << QStringLiteral("my prog.sh") << false << QStringLiteral("ShExec $(CUR_PATHFNAME)")
                                      << QStringList{QStringLiteral("start:@/my prog.sh||@/")};
        QTest::newRow("run the quoted file with the name as parameter")
            << odd << false << QStringLiteral("ShExec \"$(CUR_PATHFNAME)\" \"-n $(CUR_FNAME)\"")
            << QStringList{QStringLiteral("start:@/") + odd + QStringLiteral("|-n\n") + odd + QStringLiteral("|@/")};
        QTest::newRow("parameter word of the bare name")
            << QStringLiteral("a b.txt") << false << QStringLiteral("ShExec /bin/echo $(CUR_FNAME)")
            << QStringList{QStringLiteral("start:/bin/echo|a b.txt|/bin/")};
        QTest::newRow("open without parameters") << odd << false << QStringLiteral("ShExecExt $(CUR_PATHFNAME)")
                                                 << QStringList{QStringLiteral("start:@/") + odd + QStringLiteral("||@/")};
        QTest::newRow("two commands") << QStringLiteral("a b.txt") << false
                                      << QStringLiteral("MsgBox $(CUR_FNAME) & ShExecExt $(CUR_FNAME)")
                                      << QStringList{QStringLiteral("msg:a b.txt"), QStringLiteral("start:a b.txt||")};
    }
    void userCommandsTakeTheEntryUnderTheCursorAsOneValue()
    {
        QFETCH(QString, entry);
        QFETCH(bool, folder);
        QFETCH(QString, command);
        QFETCH(QStringList, events);
        const QString files = dir_->path() + QStringLiteral("/files");
        QDir().mkpath(files);
        if (folder)
            QDir().mkpath(files + u'/' + entry);
        else
            WriteIni(files + u'/' + entry, QStringLiteral("x"));
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".ini"),
                 QStringLiteral("[User]\nCount=1\n0ActionName=UserOne\n0Name=One\n0About=MsgBox x\n"));
        auto w = Start();
        kelnor::TFileListView* view = w->GetActiveFrame()->FileList;
        view->SetPath(files + QStringLiteral("/*"));
        const QString before = view->GetPath();
        const int row = int(Names(view).indexOf(entry));
        QVERIFY(row >= 0);
        view->SetCursor(row);

        QStringList got;
        w->UserCommandStart = [&](const QString& file, const QString& params, const QString& in, bool) {
            got << QStringLiteral("start:") + file + u'|' + platform::SplitArguments(params).join(u'\n') + u'|' + in;
        };
        questions_.WhileShown = [&] { got << QStringLiteral("msg:") + questions_.Texts.last(); };
        auto* action = qobject_cast<TVeskAction*>(w->User1->actions().first());
        action->CommandText = command;
        action->trigger();
        if (view->GetPath() != before)
            got << QStringLiteral("path:") + view->GetPath();
        QStringList expected;
        for (const QString& e : events)
            expected << QString(e).replace(u'@', files);
        QCOMPARE(got, expected);
    }

    // A script whose name holds a blank runs from the cursor, with the name
    // under the cursor as its one argument.
    void userCommandRunsTheScriptUnderTheCursor()
    {
        const QString files = dir_->path() + QStringLiteral("/my files");
        QDir().mkpath(files);
        const QString script = files + QStringLiteral("/my prog.sh");
        WriteIni(script, QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args.tmp\" && "
                                        "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.out\"\n"));
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(dir_->path() + QStringLiteral("/cfg"));
        WriteIni(Base() + QStringLiteral(".ini"), QStringLiteral("[User]\nCount=1\n0ActionName=UserRun\n0Name=Run\n"
                                                                 "0About=ShExec $(CUR_PATHFNAME) $(CUR_FNAME)\n"));
        auto w = Start();
        kelnor::TFileListView* view = w->GetActiveFrame()->FileList;
        view->SetPath(files + QStringLiteral("/*"));
        const int row = int(Names(view).indexOf(QStringLiteral("my prog.sh")));
        QVERIFY(row >= 0);
        view->SetCursor(row);
        w->User1->actions().first()->trigger();
        QVERIFY2(questions_.Texts.isEmpty(), qPrintable(questions_.Texts.join(u'\n')));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(files + QStringLiteral("/args.out")), 5000);
        QCOMPARE(ReadAll(files + QStringLiteral("/args.out")), QStringLiteral("my prog.sh\n"));
    }

    void secondInstanceExitsWithOne()
    {
        const QString program = qEnvironmentVariable("VESK2_BIN_DIR") + QStringLiteral("/vesk2");
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        platform::SingleInstanceLock running(platform::InstanceNameFromProgramPath(program));
        QVERIFY(running.TryAcquire());
        QProcess p;
        p.start(program, {QStringLiteral("/basedir=") + dir_->path()});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY(!QFile::exists(dir_->path() + QStringLiteral("/vesk2_t.ini")));
    }

    // The wait of a restarted instance is taken only from a restart of this
    // program: the variable must name a live instance of this program file,
    // other than the new one, by its id and the time it started. Anything
    // else is no restart: with the lock held elsewhere it ends at once.
    void restartWaitIsTakenOnlyFromARestartOfThisProgram_data()
    {
        QTest::addColumn<QString>("names");
        QTest::newRow("a number only") << "number";
        QTest::newRow("a live process of another program") << "other";
        QTest::newRow("the new instance itself") << "itself";
        QTest::newRow("an instance of this program, another start time") << "restarted";
    }
    void restartWaitIsTakenOnlyFromARestartOfThisProgram()
    {
        QFETCH(QString, names);
        const QString program = qEnvironmentVariable("VESK2_BIN_DIR") + QStringLiteral("/vesk2");
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        platform::SingleInstanceLock running(platform::InstanceNameFromProgramPath(program));
        QVERIFY(running.TryAcquire());
        QTemporaryDir apart;
        QProcess other;
        QProcess p;
        if (names == u"itself") {
            // The shell's id and start time are the program's after the exec.
            p.setProcessEnvironment(ProgramEnvironment());
            p.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"),
                     QStringLiteral("VESK2_RESTART_WAIT=$$:$(cut -d' ' -f22 /proc/$$/stat) exec \"$0\" \"$1\""),
                     program, QStringLiteral("/basedir=") + dir_->path()});
        } else {
            QByteArray text = "1";
            if (names == u"other") {
                other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
                QVERIFY(other.waitForStarted());
                text = platform::RestartWaitText(other.processId());
            } else if (names == u"restarted") {
                StartApart(other, program, QStringLiteral("a"), apart.path());
                QVERIFY(other.waitForStarted());
                const QByteArray right = platform::RestartWaitText(other.processId());
                QVERIFY(!right.isEmpty());
                text = right.left(right.indexOf(':') + 1) + QByteArray::number(right.mid(right.indexOf(':') + 1).toLongLong() + 1);
            }
            StartRestarted(p, program, QString::fromLatin1(text), QStringLiteral("r"));
        }
        QVERIFY(p.waitForStarted());
        const bool ended = p.waitForFinished(10000);
        if (!ended)
            p.kill();
        p.waitForFinished();
        other.kill();
        other.waitForFinished();
        QVERIFY2(ended, "waited");
        QCOMPARE(p.exitCode(), 1);
    }

    // A restarted program waits for the lock while the instance of this
    // program that restarted it lives; once that one has ended and another
    // process holds the lock still, it gives up at once.
    void restartedInstanceWaitsWhileTheClosingOneLives_data()
    {
        QTest::addColumn<bool>("closingOneEnds"); // else the lock is let go while it lives
        QTest::newRow("lock let go") << false;
        QTest::newRow("the closing one ended, the lock still held") << true;
    }
    void restartedInstanceWaitsWhileTheClosingOneLives()
    {
        QFETCH(bool, closingOneEnds);
        const QString program = qEnvironmentVariable("VESK2_BIN_DIR") + QStringLiteral("/vesk2");
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        auto running = std::make_unique<platform::SingleInstanceLock>(platform::InstanceNameFromProgramPath(program));
        QVERIFY(running->TryAcquire());
        // Stands for the instance that restarts: the same program file.
        QTemporaryDir apart;
        QProcess closing;
        StartApart(closing, program, QStringLiteral("c"), apart.path());
        QVERIFY(closing.waitForStarted());
        QProcess p;
        StartRestarted(p, program, QString::fromLatin1(platform::RestartWaitText(closing.processId())),
                       QStringLiteral("w"));
        QVERIFY(p.waitForStarted());
        QVERIFY(!p.waitForFinished(1500)); // waiting, not given up
        if (closingOneEnds) {
            closing.kill();
            QVERIFY(closing.waitForFinished());
            QVERIFY(p.waitForFinished(10000));
            QCOMPARE(p.exitCode(), 1);
            QVERIFY(!QFile::exists(dir_->path() + QStringLiteral("/vesk2_w.ini")));
            return;
        }
        running.reset();
        platform::SingleInstanceLock probe(platform::InstanceNameFromProgramPath(program));
        QTRY_VERIFY_WITH_TIMEOUT(HeldByOther(probe), 5000);
        QVERIFY(!p.waitForFinished(500));
        p.kill();
        p.waitForFinished();
        closing.kill();
        closing.waitForFinished();
    }

    void programSavesItsStateWhenTheSessionEnds_data()
    {
        QTest::addColumn<int>("repeatAfterMs");
        QTest::newRow("one signal") << -1;
        // A session manager that repeats its signal while the state is saved.
        for (int ms : {0, 5, 20, 40})
            QTest::newRow(qPrintable(QStringLiteral("again after %1 ms").arg(ms))) << ms;
    }

    void programSavesItsStateWhenTheSessionEnds()
    {
        QFETCH(int, repeatAfterMs);
        const QString program = qEnvironmentVariable("VESK2_BIN_DIR") + QStringLiteral("/vesk2");
        if (!QFile::exists(program))
            QSKIP("the program is not built");
        const QString tmp = dir_->path() + QStringLiteral("/tmp");
        QDir().mkpath(tmp);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TMPDIR"), tmp);
        p.setProcessEnvironment(env);
        p.start(program, {QStringLiteral("/basedir=") + dir_->path(), QStringLiteral("/cfg=e")});
        QVERIFY(p.waitForStarted());
        QTRY_COMPARE_WITH_TIMEOUT(QDir(tmp).entryList({QStringLiteral("vesk2*")}, QDir::Dirs).size(), 1, 10000);
        QTest::qWait(500);
        p.terminate(); // SIGTERM closes the window like its close box
        if (repeatAfterMs >= 0) {
            QThread::msleep(static_cast<unsigned long>(repeatAfterMs));
            p.terminate();
        }
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(ReadAll(dir_->path() + QStringLiteral("/vesk2_e.in2")).contains(QStringLiteral("[DeskTop]")));
        // Nothing half saved beside the state files.
        QCOMPARE(QDir(dir_->path()).entryList({QStringLiteral("vesk2_e.*.*")}, QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(QFile::permissions(dir_->path() + QStringLiteral("/vesk2_e.in2")) & (QFile::ReadOther | QFile::ReadGroup),
                 QFile::Permissions());
        QVERIFY(QDir(tmp).entryList({QStringLiteral("vesk2*")}, QDir::Dirs).isEmpty()); // temporary folder removed
    }

    // A log-out ends the display's server and the program at once. Qt ends
    // the process from the window's thread when its connection breaks, and
    // exit's handlers destroyed the icon list and Qt's type database while
    // the icon thread worked through a fresh listing (a crash in about one
    // round of four, the temporary folder left behind in every round). Round
    // after round, each at another moment of the listing, the program ends
    // without a crash or a torn heap and takes its temporary folder along.
    void programEndsWithoutACrashWhenItsDisplayEndsWithIt()
    {
        const QString program = qEnvironmentVariable("VESK2_BIN_DIR") + QStringLiteral("/vesk2");
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (!QFile::exists(program) || xvfb.isEmpty())
            QSKIP("the program is not built or there is no Xvfb");
        // Files of many kinds: the icon thread looks each new kind up.
        const QString shown = dir_->path() + QStringLiteral("/shown");
        QDir().mkpath(shown);
        for (int i = 0; i < 3000; ++i)
            QVERIFY(QFile(shown + QStringLiteral("/f%1.k%1").arg(i)).open(QIODevice::WriteOnly));
        WriteIni(dir_->path() + QStringLiteral("/vesk2_x.in2"),
                 QStringLiteral("[Path]\nFrameFileListLeft0=%1/*\nFrameFileListRight0=%1/*\n").arg(shown));
        const QString tmp = dir_->path() + QStringLiteral("/tmp");
        const QString runtime = dir_->path() + QStringLiteral("/run");
        QVERIFY(QDir().mkpath(tmp) && QDir().mkpath(runtime));
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const int delaysMs[] = {0, 30, 80, 150, 300};
        constexpr int kRounds = 15;
        for (int round = 0; round < kRounds; ++round) {
            const QString at = QStringLiteral("round %1: ").arg(round);
            QProcess server;
            server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                QStringLiteral("0"), QStringLiteral("800x600x24"), QStringLiteral("-nolisten"),
                                QStringLiteral("tcp")});
            QVERIFY(server.waitForStarted());
            QByteArray number;
            QElapsedTimer clock;
            clock.start();
            while (!number.endsWith('\n') && clock.elapsed() < 30000 && server.state() == QProcess::Running) {
                server.waitForReadyRead(100);
                number += server.readAllStandardOutput();
            }
            QVERIFY2(number.endsWith('\n'), qPrintable(at + QStringLiteral("Xvfb gave no display")));
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(':' + number.trimmed()));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("TMPDIR"), tmp);
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
            env.remove(QStringLiteral("VESK2_RESTART_WAIT"));
            p.setProcessEnvironment(env);
            // The test's own connection keeps the server from resetting
            // between the program's.
            const QByteArray name = ':' + number.trimmed();
            const XDisplay display = ConnectDisplay(name.constData());
            QVERIFY2(display.c, qPrintable(at + QStringLiteral("no connection to the display")));
            const auto disconnect = qScopeGuard([&] { xcb_disconnect(display.c); });
            p.start(program, {QStringLiteral("/basedir=") + dir_->path(), QStringLiteral("/cfg=x")});
            QVERIFY(p.waitForStarted());
            // Its window is up and its panes begin listing.
            clock.restart();
            while (!WindowShown(display.c, display.root, display.pidAtom, static_cast<std::uint32_t>(p.processId()))
                   && clock.elapsed() < 30000 && p.state() == QProcess::Running)
                QThread::msleep(5);
            QVERIFY2(p.state() == QProcess::Running, qPrintable(at + QString::fromLocal8Bit(p.readAllStandardError())));
            QThread::msleep(static_cast<unsigned long>(delaysMs[round % std::size(delaysMs)]));
            // The log-out: both at once.
            ::kill(static_cast<pid_t>(server.processId()), SIGTERM);
            ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
            QVERIFY2(p.waitForFinished(30000), qPrintable(at + QStringLiteral("the program did not end")));
            const QString errors = QString::fromLocal8Bit(p.readAllStandardError());
            QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(at + errors));
            for (const char* torn : {"destroying locked mutex", "malloc", "double free", "corrupted"})
                QVERIFY2(!errors.contains(QLatin1String(torn)), qPrintable(at + errors));
            QVERIFY2(QDir(tmp).entryList({QStringLiteral("vesk2*")}, QDir::Dirs).isEmpty(),
                     qPrintable(at + QStringLiteral("the temporary folder was left")));
            server.waitForFinished(10000);
        }
    }

    void screenshot()
    {
        const QString out = qEnvironmentVariable("VESK2_SCREENSHOT");
        if (out.isEmpty())
            QSKIP("VESK2_SCREENSHOT not set");
        // The first window at its default size, a pane with Japanese and
        // hidden names.
        const QString shown = dir_->path() + QStringLiteral("/見本");
        QDir().mkpath(shown + QStringLiteral("/.config"));
        QDir().mkpath(shown + QStringLiteral("/写真フォルダ"));
        for (const char* name : {"日本語のファイル名.txt", ".bashrc", ".config.bak", "readme.md", "表計算データ.csv"})
            WriteIni(shown + QLatin1Char('/') + QString::fromUtf8(name), QStringLiteral("x"));
        auto w = Start();
        w->GetActiveFrame()->FileList->SetPath(shown + QStringLiteral("/*"));
        w->OpLog()->Info(QStringLiteral("日本語のログ行"));
        Flush(w.get());
        QTest::qWait(200);
        QVERIFY(w->grab().save(out));
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
