// The update window with its jobs, the update information window and the
// version window, driven offscreen.
#include "foundation/AppEvents.h"
#include "foundation/Config1.h"
#include "foundation/Log.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "platform/ProgramTempFolder.h"
#include "softupdate/TextViewerHook.h"
#include "softupdate/UnitSoftUpdate.h"
#include "softupdate/UnitSoftUpdateInfo.h"
#include "softupdate/UnitVersion.h"

#include <QScrollBar>
#include "tests/dialogs/DialogTestUtil.h"
#include "tests/foundation/LogTestUtil.h"
#include "tests/shims/archiver/ArchiveFixtures.h"
#include "tests/updatelib/UpdateTestServer.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

#include <QElapsedTimer>

#include <cstdlib>
#include <deque>

namespace {

// Stands in for the user's message boxes while installed by initTestCase. It records each box's
// text and icon and answers from the front of answers. With no answers queued it answers mr::No.
// Tests clear texts before a run because one instance serves every case.
class ScriptedQuestions : public UserQuestions {
public:
    // Each box takes one queued answer. For example, answers {mr::Yes} gives Yes to the first box
    // and No to any box after it.
    int MessageBox(const QString& text, const QString&, MsgButtons, MsgIcon icon) override
    {
        texts << text;
        icons.push_back(icon);
        if (answers.empty()) return mr::No;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<int> answers;
    QStringList texts;
    std::vector<MsgIcon> icons;
};

void WriteFile(const QString& path, const QByteArray& bytes)
{
    // Truncate makes a second write to the same path replace the old contents instead of
    // overwriting only their start.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The program update's client with the installed version given by the test.
class TestVesk : public TAppUpdateVesk {
public:
    using TAppUpdateVesk::TAppUpdateVesk;
    // When set, this runs on every progress callback before the base class handles it, so a test
    // can act in the middle of a download, for example pressing Stop.
    std::function<void(TestVesk*)> onProgress;

protected:
    // Fixed at 1.0, below the 2.0 that info.html announces, so every check in these tests finds a
    // newer version.
    QString CurrentVersion() override { return QStringLiteral("1.0"); }
    // The hook runs first, and the base class's result is returned unchanged.
    bool OnProgress(std::uint64_t total, std::uint64_t done) override
    {
        if (onProgress) onProgress(this);
        return TAppUpdateVesk::OnProgress(total, done);
    }
};

} // namespace

class SoftUpdateWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void infoWindowShowsFileButtonsForFilesThatExist();
    void archiverJobsAreNotSupported();
    void programUpdateDeclinedInTheInformationWindow();
    void programUpdateRunsToTheUpdater_data();
    void programUpdateRunsToTheUpdater();
    void stopCancelsButTheWindowWaitsForTheJob_data();
    void stopCancelsButTheWindowWaitsForTheJob();
    void failedCheckIsLoggedLineByLine();
    void versionWindowListsOurLibraries();
    void archiverEntryWritesVersionAndSubVersion();

private:
    // Builds the window's context. The program temporary folder is made on the first call only and
    // reused afterwards, so every case works in the same programTemp_.
    SoftUpdateContext Context(TLog& log);
    // Settings of their own whose update page is url.
    std::unique_ptr<TConfig1> ConfigWithUrl(const QString& url);
    // Sets package_, whose MD5 and size initTestCase writes into info.html, so it must run before
    // that page is written.
    void PrepareProgramFolder();

    // Owned here and deleted in cleanupTestCase, after server_ that was built with it is gone.
    updatetest::TestCertificates* certs_ = nullptr;
    std::unique_ptr<updatetest::TestServer> server_;
    // root_ holds the files the server serves, program_ is the program folder, mainTemp_ is the
    // parent of the main window's temporary folder, runtime_ becomes XDG_RUNTIME_DIR, and
    // settings_ holds the ini files.
    QTemporaryDir root_, program_, mainTemp_, runtime_, settings_;
    // The main window's temporary folder: one of the program's own.
    QString programTemp_;
    std::unique_ptr<TConfig1> config_;
    ScriptedQuestions questions_;
    // The question handler that was in place before, put back by cleanupTestCase.
    UserQuestions* previous_ = nullptr;
    // Bytes of pkg.tar; the info page's md5 and size are computed from them.
    QByteArray package_;
    // Counts ConfigWithUrl calls, so each call writes a new numbered ini file.
    int configs_ = 0;
};

void SoftUpdateWindowsTest::initTestCase()
{
    // The CA file is exported before anything connects, so the update client accepts the test
    // server's certificate. A runtime folder of the test's own keeps the program's lock away from
    // any other instance.
    certs_ = new updatetest::TestCertificates;
    QVERIFY(certs_->ok);
    ::setenv("VESK2_UPDATE_CA_FILE", certs_->caFile.toUtf8().constData(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8().constData(), 1);
    // Installed before any window can ask a question; the old handler is kept for cleanupTestCase.
    previous_ = SetQuestions(&questions_);
    PrepareProgramFolder();
    server_ = std::make_unique<updatetest::TestServer>(root_.path(), certs_);
    QVERIFY(server_->Ok());
    // The hex MD5 and the byte size of package_ go into the page, so they match the pkg.tar the
    // download fetches.
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(package_, QCryptographicHash::Md5).toHex());
    // The announced version 2.0 is above TestVesk's 1.0. The release and download entries name
    // release.txt and pkg.tar, both written into root_.
    WriteFile(root_.filePath("info.html"),
              QString("<head>\n<meta name=\"appid\" content=\"vesk2_the_file_manager\">\n"
                      "<meta name=\"version\" content=\"2.0\">\n<meta name=\"md5\" content=\"%1\">\n"
                      "<meta name=\"date\" content=\"2026/12/13\">\n<meta name=\"size\" content=\"%2\">\n"
                      "<meta name=\"comment\" content=\"修正\">\n<meta name=\"release\" content=\"release.txt\">\n"
                      "<meta name=\"download\" content=\"pkg.tar\">\n</head>\n")
                  .arg(md5)
                  .arg(package_.size())
                  .toUtf8());
    WriteFile(root_.filePath("release.txt"), "notes\n");
    // The default settings used by Context point VeskUrl at that page.
    WriteFile(settings_.filePath("vesk2.ini"),
              ("[SoftUpdate]\nVeskUrl=" + server_->Url("/files/info.html") + "\nHttpProxy=1\n").toUtf8());
    config_ = std::make_unique<TConfig1>(settings_.filePath("vesk2.ini"));
}

void SoftUpdateWindowsTest::cleanupTestCase()
{
    // The server goes before certs_ is deleted, because it was built with that pointer.
    server_.reset();
    SetQuestions(previous_);
    delete certs_;
}

void SoftUpdateWindowsTest::PrepareProgramFolder()
{
    const QString bin = VESK2_BIN_DIR;
    // Copies the real update library and updater from the build, so the update runs the updater
    // being tested.
    for (const char* name : {"libupdate.so", "vesk2-update"})
        QVERIFY(QFile::copy(bin + "/" + name, program_.filePath(name)));
    // setPermissions sets the whole mode, here owner read and execute only.
    QFile::setPermissions(program_.filePath("vesk2-update"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A shell script that exits at once stands in for the program, so a restart after the update
    // does nothing.
    WriteFile(program_.filePath("vesk2"), "#!/bin/sh\nexit 0\n");
    QFile::setPermissions(program_.filePath("vesk2"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // A tar package: one new file beside the program.
    QByteArray data = "new data\n";
    // One entry, added.txt. After an update it should appear beside the program, and
    // programUpdateRunsToTheUpdater waits for exactly that.
    package_ = fixture::UstarStored({{"added.txt", data}});
    WriteFile(root_.filePath("pkg.tar"), package_);
}

SoftUpdateContext SoftUpdateWindowsTest::Context(TLog& log)
{
    SoftUpdateContext c;
    c.OperationLog = &log;
    c.Config = config_.get();
    c.ProgramPath = program_.filePath("vesk2");
    if (programTemp_.isEmpty())
        programTemp_ = platform::MakeProgramTempFolder(mainTemp_.path(), "vesk2");
    c.TempFolder = programTemp_;
    // The program path doubles as the instance name.
    c.InstanceName = c.ProgramPath;
    c.CommandLine = "\"/basedir=" + settings_.path() + "\"";
    // The caption and shortcut come back in the question text as "caption(shortcut)", which
    // programUpdateRunsToTheUpdater checks.
    c.ChTempCaption = "テンポラリ(&T)";
    c.ChTempShortcut = "Ctrl+T";
    return c;
}

std::unique_ptr<TConfig1> SoftUpdateWindowsTest::ConfigWithUrl(const QString& url)
{
    // The pre-increment numbers the files vesk2_1.ini, vesk2_2.ini and so on, so a config still in
    // use is never overwritten.
    const QString ini = settings_.filePath(QStringLiteral("vesk2_%1.ini").arg(++configs_));
    WriteFile(ini, ("[SoftUpdate]\nVeskUrl=" + url + "\nHttpProxy=1\n").toUtf8());
    return std::make_unique<TConfig1>(ini);
}

void SoftUpdateWindowsTest::infoWindowShowsFileButtonsForFilesThatExist()
{
    QTemporaryDir dir;
    WriteFile(dir.filePath("release.txt"), "r");
    QStringList shown;
    // Replaces the text viewer with a recorder of "caption:file name:stop". The old viewer is
    // restored at the end.
    const ShowTextFileFunction old = SetShowTextFile(
        [&](QWidget*, const QString& file, const QString& caption, const QString& stop) {
            shown << caption + ":" + QFileInfo(file).fileName() + ":" + stop;
        });
    TFormSoftUpdateInfo info;
    info.ReleaseNotePath = dir.filePath("release.txt");
    // Only release.txt exists in dir, so only its button may show.
    info.HistoryPath = dir.filePath("history.txt"); // not fetched
    // The first exec checks the buttons, opens the release note once and leaves with Escape, which
    // gives mr::Cancel. The recorded stop text is empty, hence the trailing colon.
    OnNextModal([&](QDialog*) {
        QVERIFY(info.ButtonReleaseNote->isVisible());
        QVERIFY(!info.ButtonHistory->isVisible());
        info.ButtonReleaseNote->click();
        QTest::keyClick(&info, Qt::Key_Escape);
    });
    QCOMPARE(info.exec(), mr::Cancel);
    QCOMPARE(shown, QStringList{"リリースノート:release.txt:"});
    // The second exec of the same window is closed with Yes, which gives mr::Ok.
    OnNextModal([&](QDialog*) { info.ButtonYes->click(); });
    QCOMPARE(info.exec(), mr::Ok);
    SetShowTextFile(old);
}

void SoftUpdateWindowsTest::archiverJobsAreNotSupported()
{
    // The same log setup as the other window cases. The test reads the log back with TakeLogTexts.
    TLog log(QString(), 0, new QObject(this), appevent::FromWmApp(30), nullptr, 3);
    // Job 0 is the caldix update and job 1 the archiver library update. Each gets a fresh window
    // and must fail with exactly one box and an error line in the log.
    for (int job : {0, 1}) {
        questions_.texts.clear();
        TFormSoftUpdate dialog(Context(log));
        QCOMPARE(job == 0 ? dialog.ExecuteUpdateCaldix() : dialog.ExecuteUpdateArchiverDll(), false);
        QCOMPARE(questions_.texts, QStringList{"未サポートです"});
        QVERIFY(TakeLogTexts(log).contains("Update: エラー:未サポートです"));
    }
}

void SoftUpdateWindowsTest::programUpdateDeclinedInTheInformationWindow()
{
    TLog log(QString(), 0, new QObject(this), appevent::FromWmApp(30), nullptr, 3);
    TFormSoftUpdate dialog(Context(log));
    // The factory gives a TestVesk, so the installed version is 1.0 and the server's 2.0 is
    // offered.
    dialog.MakeVeskClient = [](TFormSoftUpdate* d) { return std::make_unique<TestVesk>(d->Context().OperationLog, d); };
    QString memo;
    bool releaseButton = false;
    // Bound to the update window. The callback reads the memo and the release-note button of the
    // information window that the check opens, then cancels.
    OnNextModal([&](QDialog* modal) {
        auto* info = qobject_cast<TFormSoftUpdateInfo*>(modal);
        QVERIFY(info);
        memo = info->MemoText->toPlainText();
        releaseButton = info->ButtonReleaseNote->isVisible();
        info->ButtonCancel->click();
    }, &dialog);
    QCOMPARE(dialog.ExecuteUpdateVesk(), false);
    QVERIFY2(memo.startsWith("新しいバージョンが存在します"), qPrintable(memo));
    QVERIFY(memo.contains("現在のバージョン : 1.0"));
    QVERIFY(memo.contains("Version = 2.0"));
    QVERIFY(releaseButton);
    const QStringList lines = TakeLogTexts(log);
    QVERIFY(lines.contains("Update(vesk2): 更新中..."));
    QVERIFY(lines.contains("Update: 中止"));
    // The declined client's folder goes with it.
    dialog.UpdateClient.reset();
    QCOMPARE(QDir(programTemp_).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// The update's folder goes into the main window's temporary folder, or,
// where that is gone by then, into a fresh one of the program's own beside
// it (never made again at its name), which the restarted program is handed
// with its own token.
void SoftUpdateWindowsTest::programUpdateRunsToTheUpdater_data()
{
    QTest::addColumn<bool>("gone");
    QTest::newRow("the temporary folder there") << false;
    QTest::newRow("the temporary folder gone") << true;
}

void SoftUpdateWindowsTest::programUpdateRunsToTheUpdater()
{
    QFETCH(bool, gone);
    TLog log(QString(), 0, new QObject(this), appevent::FromWmApp(30), nullptr, 3);
    // The row that keeps the folder hands its token over unchanged. The other row hands over the
    // new folder's own token.
    SoftUpdateContext context = Context(log);
    context.TempToken = "0a1b";
    if (gone) {
        // Makes a program temporary folder and deletes it, so the context names a path that no
        // longer exists.
        context.TempFolder = platform::MakeProgramTempFolder(mainTemp_.path(), "vesk2");
        QVERIFY(QDir(context.TempFolder).removeRecursively());
    }
    // Both rows share program_. Removing added.txt first means its appearance shows that this
    // row's updater ran.
    QFile::remove(program_.filePath("added.txt"));
    TFormSoftUpdate dialog(context);
    dialog.MakeVeskClient = [](TFormSoftUpdate* d) { return std::make_unique<TestVesk>(d->Context().OperationLog, d); };
    questions_.texts.clear();
    // The one box expected, the question naming the temporary folder's caption, is answered Yes.
    // Any further box would get No.
    questions_.answers = {mr::Yes};
    OnNextModal([&](QDialog* modal) { qobject_cast<TFormSoftUpdateInfo*>(modal)->ButtonYes->click(); }, &dialog);
    QCOMPARE(dialog.ExecuteUpdateVesk(), true);
    QCOMPARE(questions_.texts.size(), 1);
    QVERIFY(questions_.texts[0].contains("「テンポラリ(&T)(Ctrl+T)」"));
    QVERIFY(TakeLogTexts(log).contains("Update(vesk2): 更新終了"));
    QCOMPARE(dialog.ProgressBar1->value(), 100);
    // No host holds the lock here, so the updater puts the new file in at once.
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(program_.filePath("added.txt")) && t.elapsed() < 60000) QTest::qWait(50);
    QCOMPARE(QFile(program_.filePath("added.txt")).exists(), true);
    const QString temp = dialog.Context().TempFolder;
    if (gone) {
        QVERIFY(!QFileInfo::exists(context.TempFolder));
        QCOMPARE(QFileInfo(temp).path(), mainTemp_.path());
        QVERIFY(temp != context.TempFolder);
        QVERIFY(platform::IsProgramTempFolder(temp));
    } else {
        // With the folder present, the update uses the main window's folder itself.
        QCOMPARE(temp, programTemp_);
    }
    // The run's folder stays inside the main temporary folder for the restarted program.
    const QStringList runs = QDir(temp).entryList({"vup*"}, QDir::Dirs);
    // Exactly one vup run folder. The first row's folder is in programTemp_, where the declined
    // case left nothing. The second row's folder is newly made.
    QCOMPARE(runs.size(), 1);
    // The restarted program gets that folder with the token that proves it its own.
    QFile handOver(temp + "/" + runs[0] + "/update2.ini");
    QVERIFY(handOver.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(handOver.readAll());
    // The second row must hand over the fresh folder's own token, not "0a1b".
    const QString token = gone ? platform::ProgramTempFolderToken(temp) : QStringLiteral("0a1b");
    QVERIFY2(ini.contains("\"/tempdir=" + temp + "\" \"/temptoken=" + token + "\""), qPrintable(ini));
}

void SoftUpdateWindowsTest::stopCancelsButTheWindowWaitsForTheJob_data()
{
    QTest::addColumn<bool>("stalled");
    QTest::newRow("page coming") << false;
    QTest::newRow("server accepts and never answers") << true;
}

void SoftUpdateWindowsTest::stopCancelsButTheWindowWaitsForTheJob()
{
    QFETCH(bool, stalled);
    TLog log(QString(), 0, new QObject(this), appevent::FromWmApp(30), nullptr, 3);
    // "/silent" is a server path that accepts the connection and never answers. The other row
    // fetches the real page.
    std::unique_ptr<TConfig1> config = ConfigWithUrl(server_->Url(stalled ? "/silent" : "/files/info.html"));
    SoftUpdateContext context = Context(log);
    context.Config = config.get();
    TFormSoftUpdate dialog(context);
    bool visibleAfterStop = false;
    QElapsedTimer sinceStart, sinceStop;
    sinceStart.start();
    dialog.MakeVeskClient = [&](TFormSoftUpdate* d) {
        auto client = std::make_unique<TestVesk>(d->Context().OperationLog, d);
        client->onProgress = [&, d](TestVesk* c) {
            // A stalled line: the user waits a moment before the stop.
            if (!c->Cancel && (!stalled || sinceStart.elapsed() > 500)) {
                d->ButtonStop->click();
                sinceStop.start();
                // Records that the window is still shown right after Stop, because it waits for
                // the job instead of closing.
                visibleAfterStop = d->isVisible();
            }
        };
        return client;
    };
    questions_.texts.clear();
    QCOMPARE(dialog.ExecuteUpdateVesk(), false);
    QVERIFY(visibleAfterStop);
    // The stop breaks the connection off at once and ends the run as a
    // stop: no error box, "中止" in the log.
    QVERIFY2(sinceStop.elapsed() < 5000, qPrintable(QString::number(sinceStop.elapsed())));
    QCOMPARE(questions_.texts, QStringList());
    const QStringList lines = TakeLogTexts(log);
    QVERIFY2(lines.contains("Update: 中止"), qPrintable(lines.join('|')));
    QVERIFY2(!lines.join('|').contains("エラー"), qPrintable(lines.join('|')));
}

// The library's result log and the failure under it are two lines in the
// box and two lines in the log, never a line with "\r\n" in it.
void SoftUpdateWindowsTest::failedCheckIsLoggedLineByLine()
{
    TLog log(QString(), 0, new QObject(this), appevent::FromWmApp(30), nullptr, 3);
    std::unique_ptr<TConfig1> config = ConfigWithUrl(server_->Url("/files/missing.html"));
    SoftUpdateContext context = Context(log);
    context.Config = config.get();
    TFormSoftUpdate dialog(context);
    dialog.MakeVeskClient = [](TFormSoftUpdate* d) { return std::make_unique<TestVesk>(d->Context().OperationLog, d); };
    questions_.texts.clear();
    QCOMPARE(dialog.ExecuteUpdateVesk(), false);
    // The box gets one text with "\r\n" between the library's result and the failure.
    QCOMPARE(questions_.texts, QStringList{"Result = 404\r\n情報が取得できませんでした"});
    const QStringList lines = TakeLogTexts(log);
    // The log has them as two lines, one after the other. value returns an empty string past the
    // end, so a missing second line fails the comparison instead of reading out of range.
    const qsizetype at = lines.indexOf("Update: エラー:Result = 404");
    QVERIFY2(at >= 0, qPrintable(lines.join('|')));
    QCOMPARE(lines.value(at + 1), QStringLiteral("情報が取得できませんでした"));
}

void SoftUpdateWindowsTest::versionWindowListsOurLibraries()
{
    const QString bin = VESK2_BIN_DIR;
    const QString line = TFormVersion::LibraryLine(bin, "libupdate.so");
    QVERIFY2(line.startsWith("libupdate.so software update library Ver"), qPrintable(line));
    QVERIFY(line.contains(" Copyright "));
    // A library that is not found still yields the line, with every field empty.
    QCOMPARE(TFormVersion::LibraryLine(bin, "libmissing.so"), QString("  Ver Copyright "));
    // The fixed list of our library files, in this order.
    QCOMPARE(TFormVersion::LibraryFiles(), (QStringList{"libhash.so", "libkivra.so", "libupdate.so", "vesk2-update"}));

    VersionWindowContext c;
    c.ProgramPath = bin + "/vesk2-update";
    c.SettingsBase = settings_.filePath("vesk2");
    c.TempFolder = mainTemp_.path();
    c.CommandLine = "/basedir=x";
    c.Config = config_.get();
    TFormVersion window(c);
    QCOMPARE(window.LabelProductName->text(), QString("vesk2"));
    QString text = window.Memo1->toPlainText();
    QVERIFY(text.contains("ConfigName = " + settings_.filePath("vesk2")));
    QVERIFY(text.contains("TempDir = " + mainTemp_.path()));
    QVERIFY(text.contains("CommandLine = /basedir=x"));
    // Called directly instead of waiting for the timer. It adds the library and third-party lines
    // to the memo, and the timer is stopped afterwards.
    window.Timer1Timer();
    text = window.Memo1->toPlainText();
    QVERIFY(text.contains("use boost::regex"));
    QVERIFY(text.contains("libupdate.so software update library Ver"));
    QVERIFY(text.contains("--- 3rd party ---\nlibcurl "));
    QVERIFY(!window.Timer1->isActive());
    // At its first size the information box shows its first lines, and the
    // program's copyright names its holder.
    window.show();
    // Once shown, the memo is at least six lines high and scrolled to the top.
    QVERIFY(window.Memo1->height() >= window.Memo1->fontMetrics().lineSpacing() * 6);
    QCOMPARE(window.Memo1->verticalScrollBar()->value(), 0);
    QCOMPARE(window.LabelLegalCopyright->text(), QString("Copyright (C) vesk2 project"));
}

// Version v is v / 100 "." and two digits; the sub-version's form is the
// library's.
void SoftUpdateWindowsTest::archiverEntryWritesVersionAndSubVersion()
{
    // version and subVersion go into ArchiveEntry, and second is the expected second line after
    // "name(path)\n".
    struct Case {
        int version;
        SubVersionForm form;
        int subVersion;
        const char* second;
    };
    // The minor part is the version modulo 100 as two digits: 268 gives 2.68 and 5 gives 0.05. The
    // letter form turns 102 into a02 and 215 into b15. The dotted form turns 2 into .0.02 and 310
    // into .3.10. With None there is no suffix. Values above 16 bits count only their low 16 bits,
    // so 0x10000+101 reads as 101.
    const Case cases[] = {
        {268, SubVersionForm::Letter, 102, " Ver2.68a02"},
        {920, SubVersionForm::Dotted, 2, " Ver9.20.0.02"},
        {242, SubVersionForm::None, 7, " Ver2.42"},
        {5, SubVersionForm::Letter, 215, " Ver0.05b15"},
        {0x10000 + 101, SubVersionForm::Dotted, 0x10000 + 310, " Ver1.01.3.10"}, // 16-bit values
    };
    for (const Case& c : cases) {
        QCOMPARE(TFormVersion::ArchiverEntry("UNLHA32.DLL", "/opt/a/libunlha32.so", c.version, c.form, c.subVersion),
                 QString("UNLHA32.DLL(/opt/a/libunlha32.so)\n") + c.second);
    }
}

// QTEST_MAIN makes the QApplication that the widgets need before it runs the slots.
QTEST_MAIN(SoftUpdateWindowsTest)
#include "SoftUpdateWindowsTest.moc"
