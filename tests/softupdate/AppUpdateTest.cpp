// The update clients against the tests' own HTTPS server: a whole program
// update into a temporary program folder (host stand-in, updater, restart),
// the refusals and failures on the way, and the settings migration.
#include "foundation/Config1.h"
#include "foundation/ConfigKey.h"
#include "foundation/ModalResult.h"
#include "foundation/UserQuestions.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/SingleInstance.h"
#include "softupdate/AppUpdate1.h"
#include "softupdate/AppUpdate2.h"
#include "softupdate/UpdateConfig.h"
#include "softupdate/updater/Update2Ini.h"
#include "tests/updatelib/UpdateTestServer.h"
#include "updatelib/UpdateInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QThread>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace updatetest;

namespace {

// "<missing>" stands for an absent file, so one comparison covers both presence and content.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The ASSERT inside returns only from this helper; the mode is set after closing so the host
// scripts can be run.
void Write(const QString& path, const QByteArray& bytes, int mode = 0644)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
    f.close();
    ::chmod(path.toUtf8().constData(), mode_t(mode));
}

// Builds the zip in a 1 MiB buffer; used receives the bytes written and the buffer is cut to that
// length.
QByteArray Zip(const std::vector<std::pair<const char*, QByteArray>>& files)
{
    QByteArray out(1 << 20, '\0');
    size_t used = 0;
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    archive_write_open_memory(a, out.data(), size_t(out.size()), &used);
    for (const auto& [name, data] : files) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, name);
        archive_entry_set_filetype(e, AE_IFREG);
        // 0755 keeps the unpacked host script executable after the updater replaces it.
        archive_entry_set_perm(e, 0755);
        archive_entry_set_size(e, data.size());
        archive_write_header(a, e);
        archive_write_data(a, data.constData(), size_t(data.size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
    out.resize(qsizetype(used));
    return out;
}

// Answers the clients' message boxes from a list and keeps their texts.
class ScriptedQuestions : public UserQuestions {
public:
    // Answers are used in order; once the list is empty every further question is answered No.
    int MessageBox(const QString& text, const QString&, MsgButtons, MsgIcon) override
    {
        texts.push_back(text);
        if (answers.empty()) return mr::No;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<int> answers;
    QStringList texts;
};

// The program's version comes from its ELF note; the host stand-in is a
// script, so the test says which version is installed.
class TestUpdate2 : public TAppUpdate2 {
public:
    using TAppUpdate2::TAppUpdate2;
    // Below the page's 2.0, so every served page offers an update.
    QString version = "1.0";
    int progressCalls = 0;
    std::function<void()> onProgress;
    // Counts calls and runs onProgress before the base class, so a test can set Cancel in the
    // middle of a download.
    bool OnProgress(std::uint64_t total, std::uint64_t done) override
    {
        ++progressCalls;
        if (onProgress) onProgress();
        return TAppUpdate2::OnProgress(total, done);
    }

protected:
    QString CurrentVersion() override { return version; }
};

class AppUpdate : public ::testing::Test {
protected:
    // One certificate set is made for the whole suite and shared by every test's server.
    static void SetUpTestSuite() { certs_ = new TestCertificates; }
    static void TearDownTestSuite()
    {
        delete certs_;
        certs_ = nullptr;
    }

    void SetUp() override
    {
        // Points the clients at the test CA and a private runtime folder, and removes proxy
        // settings so requests go straight to the local server.
        ASSERT_TRUE(certs_->ok);
        ::setenv("VESK2_UPDATE_CA_FILE", certs_->caFile.toUtf8().constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8().constData(), 1);
        ::unsetenv("https_proxy");
        ::unsetenv("HTTPS_PROXY");
        // The previous questions object is kept and put back in TearDown.
        previous_ = SetQuestions(&questions_);
        // The program folder: the update library, the updater and the host.
        const QString bin = VESK2_BIN_DIR;
        for (const char* name : {"libupdate.so", "vesk2-update"})
            ASSERT_TRUE(QFile::copy(bin + "/" + name, program_.filePath(name))) << name;
        ::chmod(program_.filePath("vesk2-update").toUtf8().constData(), 0755);
        Write(program_.filePath("vesk2"), "#!/bin/sh\nexit 0\n", 0755);
        Write(program_.filePath("libold.so"), "old");
        marker_ = mainTemp_.filePath("restarted.txt");
        // The new host writes its arguments one per line to a .part file and renames it, so the
        // polling loop never reads a half-written marker.
        newHost_ = "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + marker_.toUtf8() + ".part\" && mv \""
                   + marker_.toUtf8() + ".part\" \"" + marker_.toUtf8() + "\"\n";
        // The package replaces both the host and libold.so; "new" against "old" shows whether the
        // updater ran.
        package_ = Zip({{"vesk2", newHost_}, {"libold.so", "new"}});
        Put("pkg.zip", package_);
        Put("release.txt", "release notes");
        server_ = std::make_unique<TestServer>(root_.path(), certs_);
        ASSERT_TRUE(server_->Ok());
    }
    void TearDown() override { SetQuestions(previous_); }

    void Put(const QString& name, const QByteArray& bytes) { Write(root_.filePath(name), bytes); }
    // A null md5 and a negative size default to the real package's values; downloads is inserted
    // as given before the head ends.
    QString Page(const QString& downloads, const QString& md5 = QString(), qint64 size = -1)
    {
        const QString sum =
            md5.isNull() ? QString::fromLatin1(QCryptographicHash::hash(package_, QCryptographicHash::Md5).toHex()) : md5;
        return QString("<html>\n<head>\n<meta name=\"appid\" content=\"vesk2_the_file_manager\">\n"
                       "<meta name=\"version\" content=\"2.0\">\n<meta name=\"md5\" content=\"%1\">\n"
                       "<meta name=\"date\" content=\"2026/12/13\">\n<meta name=\"size\" content=\"%2\">\n"
                       "<meta name=\"comment\" content=\"\">\n<meta name=\"release\" content=\"release.txt\">\n%3"
                       "</head>\n")
            .arg(sum)
            .arg(size < 0 ? package_.size() : size)
            .arg(downloads);
    }
    TAppUpdate2Option Option()
    {
        TAppUpdate2Option o;
        o.AppId = "vesk2_the_file_manager";
        o.Title = "vesk2";
        o.ExePath = program_.filePath("vesk2");
        o.TempBaseDir = mainTemp_.path();
        o.TempPrefix = "vupdate";
        // Derived from ExePath, the same name the whole-update test locks to stand in for the
        // running host.
        o.MutexName = platform::InstanceNameFromProgramPath(o.ExePath);
        // The leading space and quotes make the restarted host get the temp path as one argument,
        // which the marker check relies on.
        o.ExecParam = " \"/tempdir=" + mainTemp_.path() + "\"";
        o.InfoUrl = server_->Url("/files/info.html");
        o.UserAgent = "vesk2 test";
        o.ProxyType = 1; // direct
        return o;
    }

    static TestCertificates* certs_;
    QTemporaryDir root_, program_, mainTemp_, runtime_;
    std::unique_ptr<TestServer> server_;
    ScriptedQuestions questions_;
    UserQuestions* previous_ = nullptr;
    QString marker_;
    QByteArray newHost_, package_;
};

TestCertificates* AppUpdate::certs_ = nullptr;

TEST_F(AppUpdate, WholeProgramUpdateHandsOverAndRestarts)
{
    // The first download entry is missing, the second one is the package.
    Put("info.html", Page("<meta name=\"download\" content=\"gone.zip\">\n<meta name=\"download\" content=\"pkg.zip\">\n")
                         .toUtf8());
    // The running program holds its single-instance lock until it exits.
    const TAppUpdate2Option option = Option();
    // Held until the hand-over point below; the marker only appears after Release.
    platform::SingleInstanceLock hostLock(option.MutexName);
    ASSERT_TRUE(hostLock.TryAcquire());
    questions_.answers = {mr::Yes, mr::Yes};
    QString tempDir;
    {
        // The client lives in its own scope so the folder's state after its destruction is what
        // gets checked.
        TestUpdate2 client(nullptr);
        client.Setup(option);
        tempDir = client.TempDir;
        // TempDir lies under TempBaseDir, begins with "vup" and ends in ".TMP/"; the trailing
        // slash lets names be appended directly.
        EXPECT_TRUE(tempDir.startsWith(mainTemp_.path() + "/vup"));
        EXPECT_TRUE(tempDir.endsWith(".TMP/"));
        ASSERT_TRUE(client.Execute());
        // KeepTempDir leaves the folder behind for the updater once the client is gone.
        EXPECT_TRUE(client.KeepTempDir);
        EXPECT_EQ(client.DownloadedFile, tempDir + "pkg.zip");
        EXPECT_GT(client.progressCalls, 0);
    }
    ASSERT_EQ(questions_.texts.size(), 2);
    // The first question names the current version and the offered one, the second one the restart
    // of the host.
    EXPECT_TRUE(questions_.texts[0].startsWith("現在のバージョン : 1.0\r\n\r\n新しいバージョンが存在します\r\n"));
    EXPECT_TRUE(questions_.texts[0].contains("Version = 2.0\r\n"));
    EXPECT_TRUE(questions_.texts[1].contains("「vesk2」を再起動します"));
    // The folder stays for the updater, with the verified package in it.
    EXPECT_EQ(Read(tempDir + "pkg.zip"), package_);
    const updater::Update2Job job = updater::ReadUpdate2Ini(tempDir + "update2.ini");
    EXPECT_EQ(job.ExecParam, option.ExecParam);
    EXPECT_EQ(job.DestDir, program_.path() + "/");
    EXPECT_EQ(job.SrcFname, tempDir + "pkg.zip");

    // The host exits; the updater replaces the files and starts it again.
    EXPECT_EQ(Read(program_.filePath("libold.so")), "old");
    hostLock.Release();
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(marker_) && t.elapsed() < 60000) QThread::msleep(50);
    // One line: the quoted ExecParam reached the new host as a single argument.
    EXPECT_EQ(Read(marker_), "/tempdir=" + mainTemp_.path().toUtf8() + "\n");
    EXPECT_EQ(Read(program_.filePath("libold.so")), "new");
    EXPECT_EQ(Read(program_.filePath("vesk2")), newHost_);
}

TEST_F(AppUpdate, DeclinedOrFailedRunsLeaveNothingBehind)
{
    struct Case {
        const char* what;
        QString page;
        std::deque<int> answers;
        QString error; // empty: Execute returns false
    };
    const QString md5 = QString::fromLatin1(QCryptographicHash::hash(package_, QCryptographicHash::Md5).toHex());
    // Each case ends either with Execute returning false after a No answer or with an exception
    // whose message is compared in full.
    const Case cases[] = {
        {"declined update", Page("<meta name=\"download\" content=\"pkg.zip\">\n"), {mr::No}, ""},
        {"declined restart", Page("<meta name=\"download\" content=\"pkg.zip\">\n"), {mr::Yes, mr::No}, ""},
        {"no page", "", {}, "Result = 404\r\n情報が取得できませんでした"},
        {"wrong md5", Page("<meta name=\"download\" content=\"pkg.zip\">\n", QString(32, 'a')), {mr::Yes},
         "ファイルが取得できませんでした"},
        {"wrong size", Page("<meta name=\"download\" content=\"pkg.zip\">\n", md5, package_.size() + 1), {mr::Yes},
         "ファイルが取得できませんでした"},
        {"no download entry", Page(""), {mr::Yes}, "ファイルが取得できませんでした"},
        {"a download name that is no plain name", Page("<meta name=\"download\" content=\"..\">\n"), {mr::Yes},
         "ファイルが取得できませんでした"},
        // Served as the package itself, so only the name refuses them.
        {"a download named like the updater", Page("<meta name=\"download\" content=\"vesk2-update\">\n"),
         {mr::Yes, mr::Yes}, "ファイルが取得できませんでした"},
        {"a download named like the hand-over file", Page("<meta name=\"download\" content=\"update2.ini\">\n"),
         {mr::Yes, mr::Yes}, "ファイルが取得できませんでした"},
    };
    // Both names are served with the package's own bytes, so md5 and size match and only the name
    // check can refuse them.
    Put("vesk2-update", package_);
    Put("update2.ini", package_);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removed each round so the case without a page gets a 404.
        QFile::remove(root_.filePath("info.html"));
        if (!c.page.isEmpty()) Put("info.html", c.page.toUtf8());
        questions_.answers = c.answers;
        QString tempDir;
        {
            TestUpdate2 client(nullptr);
            client.Setup(Option());
            tempDir = client.TempDir;
            if (c.error.isEmpty()) {
                EXPECT_FALSE(client.Execute());
            } else {
                try {
                    client.Execute();
                    ADD_FAILURE() << "no exception";
                } catch (const Exception& e) {
                    EXPECT_EQ(e.Message(), c.error);
                }
            }
            // With KeepTempDir false the folder must be gone after the client is destroyed and the
            // program left unchanged.
            EXPECT_FALSE(client.KeepTempDir);
        }
        EXPECT_FALSE(QFileInfo::exists(tempDir)) << tempDir.toStdString();
        EXPECT_EQ(Read(program_.filePath("libold.so")), "old");
    }
}

TEST_F(AppUpdate, UpdaterThatCannotBeCopiedIsReportedWithItsOwnError)
{
    Put("info.html", Page("<meta name=\"download\" content=\"pkg.zip\">\n").toUtf8());
    const QString updater = program_.filePath("vesk2-update");
    ASSERT_TRUE(QFile::remove(updater));
    // A directory in the updater's place makes the copy fail with EISDIR, reported as OsError with
    // the path first.
    ASSERT_TRUE(QDir().mkdir(updater)); // present, but no file to copy
    questions_.answers = {mr::Yes, mr::Yes};
    TestUpdate2 client(nullptr);
    client.Setup(Option());
    try {
        client.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const OsError& e) {
        EXPECT_EQ(e.Errno(), EISDIR) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().startsWith(updater)) << e.Message().toStdString();
    }
    EXPECT_FALSE(client.KeepTempDir);
}

TEST_F(AppUpdate, StopDuringTheDownloadEndsTheRun)
{
    Put("info.html", Page("<meta name=\"download\" content=\"pkg.zip\">\n").toUtf8());
    questions_.answers = {mr::Yes, mr::Yes};
    TestUpdate2 client(nullptr);
    client.Setup(Option());
    client.Cancel = true; // cleared by Execute
    // Sets Cancel while the package is still downloading: no file finished yet and only the update
    // question asked.
    client.onProgress = [&] {
        if (client.DownloadedFile.isEmpty() && questions_.texts.size() == 1) client.Cancel = true;
    };
    try {
        client.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        // The aborted fetch was the last entry.
        EXPECT_TRUE(e.Message() == "ファイルが取得できませんでした" || e.Message() == "中止") << e.Message().toStdString();
    }
    // The restart question was never asked.
    EXPECT_EQ(questions_.texts.size(), 1);
}

TEST_F(AppUpdate, ReadOnlyProgramFolderIsReportedBeforeAnyDownload)
{
    QTemporaryDir roParent;
    const QString ro = roParent.filePath("ro");
    QDir().mkpath(ro);
    bool mounted = false;
    // Root ignores permission bits, so only a read-only mount stops its writes; other users get a
    // 0555 folder.
    if (::geteuid() == 0) {
        if (::mount("tmpfs", ro.toUtf8().constData(), "tmpfs", MS_RDONLY, "size=1m") != 0)
            GTEST_SKIP() << "cannot mount a read-only tmpfs: " << std::strerror(errno);
        mounted = true;
    } else {
        ::chmod(ro.toUtf8().constData(), 0555);
    }
    Put("info.html", Page("<meta name=\"download\" content=\"pkg.zip\">\n").toUtf8());
    TAppUpdate2Option o = Option();
    o.ExePath = ro + "/vesk2";
    TestUpdate2 client(nullptr);
    client.Setup(o);
    try {
        client.Execute();
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().startsWith("プログラムのディレクトリに書き込めないため更新できません\r\n" + ro))
            << e.Message().toStdString();
    }
    // No request reached the server: the folder check comes before the info page is fetched.
    EXPECT_TRUE(server_->Log("requests.log").isEmpty());
    // A lazy unmount lets the temporary folder be removed even if something still uses the mount.
    if (mounted) ::umount2(ro.toUtf8().constData(), MNT_DETACH);
}

// Setup only names the run folder; an empty base falls back to platform::TempPath and a missing
// base throws.
TEST(AppUpdateClient, SetupNamesTheRunFolder)
{
    QTemporaryDir base;
    TAppUpdate2 client(nullptr);
    TAppUpdate2Option o;
    o.TempBaseDir = base.path();
    o.TempPrefix = "vupdate";
    client.Setup(o);
    EXPECT_TRUE(client.TempDir.startsWith(base.path() + "/vup")) << client.TempDir.toStdString();
    EXPECT_FALSE(QFileInfo::exists(client.TempDir)); // only named
    o.TempBaseDir.clear();
    client.Setup(o);
    EXPECT_TRUE(client.TempDir.startsWith(platform::TempPath() + "/vup"));
    o.TempBaseDir = base.filePath("missing");
    try {
        client.Setup(o);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "基準テンポラリディレクトリが存在しません。");
    }
}

TEST(AppUpdateClient, ProxyArgumentsAndProgressLine)
{
    struct Case {
        int type;
        bool text;
        const char* proxy;
        int bypass;
    };
    // Types 0 and 2 give proxy text, the default marker or host:port with bypass 1; types 1 and -1
    // give none.
    const Case cases[] = {{0, true, "default", 0}, {2, true, "proxy.invalid:3128", 1}, {1, false, "", 0},
                          {-1, false, "", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const ProxyArguments a = ProxyArgumentsFor(c.type, "proxy.invalid", 3128, true);
        EXPECT_EQ(a.useProxyText, c.text);
        EXPECT_EQ(a.proxy, QString(c.proxy));
        EXPECT_EQ(a.bypass, c.bypass);
    }
    // 50 of 200 gives 25%; a total of 0 prints placeholders instead of a percentage and total.
    EXPECT_EQ(TAppUpdateBase::ProgressTraceLine(200, 50), "OnPgoress:[25%]50 / 200\r\n");
    EXPECT_EQ(TAppUpdateBase::ProgressTraceLine(0, 50), "OnPgoress:[---%]50 / ???\r\n");
    // A zero time leaves out the Time line, a zero size the Size line.
    EXPECT_EQ(NewFileDetails(0, 1234), "新しいファイルが存在\r\nSize=1234\r\n");
    // 2026-12-13 01:02:03 UTC stays as the server gave it.
    EXPECT_EQ(NewFileDetails(134415973230000000ULL, 0), "新しいファイルが存在\r\nTime=2026/12/13 01:02:03\r\n");
}

TEST(SettingsMigration, VersionRulesTable)
{
    struct Case {
        const char* recorded; // null: no App/Version
        bool keyFile;
        const char* program;
        int result;
    };
    // Result 3 only when a key file exists and no version or an older one was recorded; without a
    // key file 1; a differently cased suffix also gives 1; the same version 0.
    const Case cases[] = {
        {nullptr, true, "0.1.9.0.release", 3},
        {nullptr, false, "0.1.9.0.release", 1},
        {"0.1.8.9.release", true, "0.1.9.0.release", 3},
        {"0.1.8.9.release", false, "0.1.9.0.release", 1},
        {"0.1.10.0.release", true, "0.1.11.0.release", 1},
        {"0.1.9.0.RELEASE", true, "0.1.9.0.release", 1},
        {"0.1.9.0.release", true, "0.1.9.0.release", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recorded ? c.recorded : "(none)");
        QTemporaryDir dir;
        const QString ini = dir.filePath("vesk2.ini"), key = dir.filePath("vesk2.key");
        if (c.recorded) Write(ini, QByteArray("[App]\nVersion=") + c.recorded + "\n");
        if (c.keyFile) Write(key, "[KeyBind]\nActionDelete=0x002E\nActionDeleteDustBox=0x402E\nActionCopy=0x0043\n");
        TConfig1 config(ini);
        TConfigKey keys(key);
        EXPECT_EQ(UpdateConfig(config, keys, nullptr, c.program), c.result);
        // The program's version is recorded in every case.
        EXPECT_EQ(TConfig1(ini).GetVersion(), QString(c.program));
        const QByteArray keyText = Read(key);
        if (c.keyFile) {
            // The key file loses its ActionDelete entry only when the result is 3; ActionCopy
            // always stays.
            EXPECT_EQ(keyText.contains("ActionDelete="), c.result != 3);
            EXPECT_TRUE(keyText.contains("ActionCopy="));
        } else {
            EXPECT_EQ(keyText, "<missing>");
        }
        // A second start finds the version recorded.
        TConfig1 again(ini);
        TConfigKey againKeys(key);
        // The version just recorded makes the second run a no-op.
        EXPECT_EQ(UpdateConfig(again, againKeys, nullptr, c.program), 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Created before any test so Qt objects that need an application instance have one for the
    // whole run.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
