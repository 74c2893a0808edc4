// The update library against the tests' own HTTP(S) server on loopback:
// downloads with their size and MD5 checks, refused addresses, proxies,
// time-outs, cancelling through the progress routine and the page check.
#include "tests/updatelib/UpdateTestServer.h"
#include "tests/commands/UnlistableFolder.h"
#include "tests/platform/AclFixture.h"
#include "tests/platform/ReusedInode.h"

#include <gtest/gtest.h>
#include "updatelib/InfoPage.h"
#include "updatelib/UpdateInstance.h"
#include "updatelib/UpdateLib.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <fcntl.h>
#include <sys/stat.h>
#include <utime.h>

using namespace updatetest;

namespace {

const char16_t* W(const QString& s)
{
    return reinterpret_cast<const char16_t*>(s.utf16());
}

QString ResultLog(UpdateInstance* in)
{
    std::vector<char16_t> buf(size_t(updateGetResultLogSize(in)) + 1);
    updateGetResultLog(in, buf.data(), int(buf.size()));
    return QString::fromUtf16(buf.data());
}

// The progress routine, forwarding to a function the test sets.
struct Progress {
    std::function<std::uint32_t(std::int64_t total, std::int64_t done)> onCall;
    std::vector<std::int64_t> done;
    std::int64_t total = -1;
};

std::uint32_t ProgressRoutine(std::int64_t total, std::int64_t done, std::int64_t, std::int64_t, std::uint32_t,
                              std::uint32_t, int, int, void* data)
{
    auto* p = static_cast<Progress*>(data);
    p->done.push_back(done);
    p->total = total;
    return p->onCall ? p->onCall(total, done) : 0;
}

class UpdateTransfer : public ::testing::Test {
protected:
    static void SetUpTestSuite() { certs_ = new TestCertificates; }
    static void TearDownTestSuite()
    {
        delete certs_;
        certs_ = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(certs_->ok) << "openssl could not make the test certificates";
        ::setenv(updatelib::kCaFileVariable, certs_->caFile.toUtf8().constData(), 1);
        ::unsetenv("http_proxy");
        ::unsetenv("https_proxy");
        ::unsetenv("HTTPS_PROXY");
        ::unsetenv("no_proxy");
        ::unsetenv("NO_PROXY");
        ASSERT_TRUE(root_.isValid() && work_.isValid());
        payload_.resize(300 * 1024 + 17);
        QRandomGenerator gen(42);
        for (char& c : payload_) c = char(gen.bounded(256));
        Put("pkg.zip", payload_);
    }
    void TearDown() override
    {
        if (instance_) updateReleaseInstance(instance_);
    }

    void Put(const QString& name, const QByteArray& bytes)
    {
        QFile f(root_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QString Md5(const QByteArray& bytes)
    {
        return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    }
    QString Page(const QString& extraMeta, const QString& version = "2.0.0.0")
    {
        return QString("<html>\r\n<head>\r\n"
                       "<meta name=\"appid\" content=\"vesk2\">\r\n"
                       "<meta name=\"version\" content=\"%1\">\r\n"
                       "<meta name=\"md5\" content=\"%2\">\r\n"
                       "<meta name=\"date\" content=\"2026/12/13\">\r\n"
                       "<meta name=\"size\" content=\"%3\">\r\n"
                       "<meta name=\"comment\" content=\"不具合の修正\">\r\n"
                       "%4</head>\r\n<body></body></html>\r\n")
            .arg(version, Md5(payload_), QLocale::c().toString(payload_.size()), extraMeta);
    }
    UpdateInstance* Instance(const char16_t* proxy = nullptr, int bypass = 0)
    {
        if (instance_) updateReleaseInstance(instance_);
        instance_ = updateCreateInstance(u"vesk2 test", proxy, bypass);
        updateSetProgressRoutine(instance_, &ProgressRoutine, &progress_);
        return instance_;
    }
    // The page as update2CheckNewFile leaves it, without a server.
    void LoadPage(UpdateInstance* in, const QString& page)
    {
        in->infoMap = std::make_unique<updatelib::InfoMap>();
        updatelib::ParseInfoHtml(
            std::u16string_view(reinterpret_cast<const char16_t*>(page.utf16()), size_t(page.size())), *in->infoMap);
    }
    QString WorkPath(const QString& name) { return work_.filePath(name); }
    // Everything in the work folder, hidden names too.
    QStringList WorkEntries()
    {
        return QDir(work_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                            QDir::Name);
    }
    QByteArray Read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    static TestCertificates* certs_;
    QTemporaryDir root_, work_;
    QByteArray payload_;
    Progress progress_;
    UpdateInstance* instance_ = nullptr;
};

TestCertificates* UpdateTransfer::certs_ = nullptr;

TEST_F(UpdateTransfer, ProgramCheckThenVerifiedDownloadOverHttps)
{
    TestServer server(root_.path(), certs_);
    ASSERT_TRUE(server.Ok());
    Put("info.html", Page("<meta name=\"release\" content=\"release.txt\">\r\n"
                          "<meta name=\"history\" content=\"history.txt\">\r\n"
                          "<meta name=\"download\" content=\"files/pkg.zip\">\r\n")
                         .toUtf8());
    Put("release.txt", "release notes\n");
    Put("history.txt", "history\n");
    UpdateInstance* in = Instance();
    int isNew = -1;
    char16_t release[512], history[512];
    const QString dir = work_.path() + "/";
    ASSERT_EQ(update2CheckNewFile(in, u"vesk2", W(server.Url("/files/info.html")), u"1.9.0.0", W(dir), &isNew,
                                  release, history, 512),
              1)
        << in->http.LastError();
    EXPECT_EQ(isNew, 1);
    EXPECT_EQ(ResultLog(in), QString("Version = 2.0.0.0\r\nMD5 = %1\r\nDate = 2026/12/13\r\nSize = %2 byte\r\n"
                                     "\r\n不具合の修正\r\n")
                                 .arg(Md5(payload_), QLocale::c().toString(payload_.size())));
    EXPECT_EQ(Read(QString::fromUtf16(release)), "release notes\n");
    EXPECT_EQ(Read(QString::fromUtf16(history)), "history\n");

    char16_t url[1024];
    ASSERT_EQ(update2GetInfoValue(in, u"download", 0, url, 1024, 1), 1);
    EXPECT_EQ(QString::fromUtf16(url), server.Url("/files/files/pkg.zip"));
    // The page names files relative to its folder.
    const QString target = WorkPath("pkg.zip");
    updateSetResultLogClear(in);
    progress_.done.clear();
    ASSERT_EQ(update2GetFile(in, W(server.Url("/files/pkg.zip")), W(target)), 1) << in->http.LastError();
    EXPECT_EQ(ResultLog(in), "Size Check OK\r\nMD5 Check OK\r\n");
    EXPECT_EQ(Read(target), payload_);
    ASSERT_FALSE(progress_.done.empty());
    EXPECT_EQ(progress_.done.front(), 0);
    EXPECT_EQ(progress_.done.back(), payload_.size());
    EXPECT_EQ(progress_.total, payload_.size());
    EXPECT_TRUE(std::is_sorted(progress_.done.begin(), progress_.done.end()));
}

TEST_F(UpdateTransfer, DownloadsThatFailTheirChecksAreRejected)
{
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    QByteArray longer = payload_ + "x";
    Put("longer.zip", longer);
    const QString md5 = Md5(payload_);
    const QString size = QString::number(payload_.size());
    struct Case {
        const char* what;
        QString url;
        QString meta;
        int result;
        QString log;
    };
    const Case cases[] = {
        {"both match, md5 in capitals", "/files/pkg.zip",
         QString("<meta name=\"size\" content=\"%1\">\n<meta name=\"md5\" content=\"%2\">\n").arg(size, md5.toUpper()), 1,
         "Size Check OK\r\nMD5 Check OK\r\n"},
        {"wrong md5", "/files/pkg.zip",
         QString("<meta name=\"size\" content=\"%1\">\n<meta name=\"md5\" content=\"%2\">\n")
             .arg(size, QString(md5).replace(0, 1, md5[0] == '0' ? "1" : "0")),
         0, "Size Check OK\r\nMD5 Check NG\r\n"},
        {"md5 with a trailing space", "/files/pkg.zip",
         QString("<meta name=\"size\" content=\"%1\">\n<meta name=\"md5\" content=\"%2 \">\n").arg(size, md5), 0,
         "Size Check OK\r\nMD5 Check NG\r\n"},
        {"size with a leading zero", "/files/pkg.zip",
         QString("<meta name=\"size\" content=\"0%1\">\n<meta name=\"md5\" content=\"%2\">\n").arg(size, md5), 0,
         "Size Check NG\r\n"},
        {"truncated body", "/short/pkg.zip",
         QString("<meta name=\"size\" content=\"%1\">\n<meta name=\"md5\" content=\"%2\">\n").arg(size, md5), 0,
         "Result = 200\r\nError = "},
        {"longer than the page's size, with Content-Length", "/files/longer.zip",
         QString("<meta name=\"size\" content=\"%1\">\n<meta name=\"md5\" content=\"%2\">\n").arg(size, md5), 0,
         "Size Check NG\r\n"},
        {"longer than the page's size, without Content-Length", "/nolength/longer.zip",
         QString("<meta name=\"size\" content=\"%1\">\n<meta name=\"md5\" content=\"%2\">\n").arg(size, md5), 0,
         "Size Check NG\r\n"},
        {"without Content-Length but right", "/nolength/pkg.zip",
         QString("<meta name=\"size\" content=\"%1\">\n<meta name=\"md5\" content=\"%2\">\n").arg(size, md5), 1,
         "Size Check OK\r\nMD5 Check OK\r\n"},
        {"no md5 on the page", "/files/pkg.zip", QString("<meta name=\"size\" content=\"%1\">\n").arg(size), 0,
         "Size Check OK\r\nMD5 Check Skip\r\nVerify NG (no md5 on the page)\r\n"},
        {"no size on the page", "/files/pkg.zip", QString("<meta name=\"md5\" content=\"%1\">\n").arg(md5), 0,
         "Size Check Skip\r\nMD5 Check OK\r\nVerify NG (no size on the page)\r\n"},
        {"neither size nor md5 on the page", "/files/pkg.zip", "", 0,
         "Size Check Skip\r\nMD5 Check Skip\r\nVerify NG (no size and no md5 on the page)\r\n"},
        {"not found", "/files/missing.zip",
         QString("<meta name=\"size\" content=\"%1\">\n<meta name=\"md5\" content=\"%2\">\n").arg(size, md5), 0,
         "Result = 404\r\n"},
    };
    // The file being replaced stays byte for byte unless the new one passed.
    const QString target = WorkPath("out.bin");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UpdateInstance* in = Instance();
        LoadPage(in, "<head>\n" + c.meta);
        Put("old", "the old file");
        ASSERT_TRUE(QFile::remove(target) || !QFile::exists(target));
        ASSERT_TRUE(QFile::copy(root_.filePath("old"), target));
        EXPECT_EQ(update2GetFile(in, W(server.Url(c.url)), W(target)), c.result) << in->http.LastError();
        // A log ending in "Error = " goes on with the transfer's own words.
        if (c.log.endsWith(QStringLiteral("Error = ")))
            EXPECT_TRUE(ResultLog(in).startsWith(c.log) && ResultLog(in).size() > c.log.size() + 2)
                << ResultLog(in).toStdString();
        else
            EXPECT_EQ(ResultLog(in), c.log);
        EXPECT_EQ(Read(target), c.result == 1 ? payload_ : QByteArray("the old file"));
        EXPECT_EQ(WorkEntries(), QStringList{"out.bin"});
    }
}

TEST_F(UpdateTransfer, VerifiedDownloadThatCannotTakeItsPlaceSaysWhy)
{
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    UpdateInstance* in = Instance();
    LoadPage(in, QString("<head>\n<meta name=\"size\" content=\"%1\">\n<meta name=\"md5\" content=\"%2\">\n")
                     .arg(payload_.size())
                     .arg(Md5(payload_)));
    // A folder holds the name: the checked file cannot replace it.
    const QString target = WorkPath("pkg.zip");
    ASSERT_TRUE(QDir().mkpath(target + "/inside"));
    EXPECT_EQ(update2GetFile(in, W(server.Url("/files/pkg.zip")), W(target)), 0);
    const QString log = ResultLog(in);
    EXPECT_TRUE(log.startsWith("Size Check OK\r\nMD5 Check OK\r\nSave NG (" + target)) << log.toStdString();
    EXPECT_TRUE(log.endsWith(")\r\n")) << log.toStdString();
    EXPECT_TRUE(QFileInfo(target + "/inside").isDir());
    EXPECT_EQ(WorkEntries(), QStringList{"pkg.zip"});
}

TEST_F(UpdateTransfer, CertificatesAreCheckedAndPlainHttpOnlyFromLoopback)
{
    TestServer tls(root_.path(), certs_);
    TestServer plain(root_.path(), nullptr, "127.0.0.2");
    TestServer proxy(root_.path());
    ASSERT_TRUE(tls.Ok() && plain.Ok() && proxy.Ok());
    int status = -1;

    // Signed by the tests' authority: accepted only while its CA file is given.
    ASSERT_EQ(updateGetFile(Instance(), W(tls.Url("/files/pkg.zip")), W(WorkPath("a")), &status), 1);
    ::unsetenv(updatelib::kCaFileVariable);
    status = -1;
    EXPECT_EQ(updateGetFile(Instance(), W(tls.Url("/files/pkg.zip")), W(WorkPath("b")), &status), 0);
    EXPECT_EQ(status, -1);
    EXPECT_FALSE(QFile::exists(WorkPath("b")));

    // Plain HTTP from another loopback address is fine.
    EXPECT_EQ(updateGetFile(Instance(), W(plain.Url("/files/pkg.zip")), W(WorkPath("c")), &status), 1);

    // Plain HTTP from any other host is refused before a request is made: the
    // named proxy (our own server) would have seen it.
    UpdateInstance* in = Instance(W(proxy.ProxyAddress()), 0);
    struct Case {
        const char* what;
        QString url;
    };
    const Case cases[] = {
        {"direct", "http://updates.invalid/files/pkg.zip"},
        {"redirect to it", plain.Url("/redirect?to=http://updates.invalid/files/pkg.zip")},
        {"redirect to another scheme", plain.Url("/redirect?to=ftp://127.0.0.1/pkg.zip")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        status = 0;
        EXPECT_EQ(updateGetFile(in, W(c.url), W(WorkPath("d")), &status), 0);
        EXPECT_FALSE(QFile::exists(WorkPath("d")));
    }
    for (const QString& line : proxy.Log("proxy.log"))
        EXPECT_FALSE(line.startsWith("http://updates.invalid")) << line.toStdString();

    // A redirect that stays on loopback is followed.
    EXPECT_EQ(updateGetFile(Instance(), W(plain.Url("/redirect?to=/files/pkg.zip")), W(WorkPath("e")), &status), 1);
    EXPECT_EQ(Read(WorkPath("e")), payload_);
}

TEST_F(UpdateTransfer, ProxyModes)
{
    TestServer target(root_.path());
    TestServer proxy(root_.path(), nullptr, "127.0.0.2");
    ASSERT_TRUE(target.Ok() && proxy.Ok());
    const QString viaName = QString("http://localhost:%1/files/pkg.zip").arg(target.Port());
    const QString viaAddress = target.Url("/files/pkg.zip");
    int status = 0;
    struct Case {
        const char* what;
        const char16_t* proxyArg;
        int bypass;
        const char* envProxy;
        QString url;
        bool viaProxy;
    };
    const QString proxyAddress = proxy.ProxyAddress();
    const Case cases[] = {
        {"named proxy", W(proxyAddress), 0, nullptr, viaName, true},
        {"named proxy, local hosts bypass", W(proxyAddress), 1, nullptr, viaName, false},
        {"named proxy, bypass flag 2 is off", W(proxyAddress), 2, nullptr, viaAddress, true},
        {"system settings", u"default", 0, "proxy", viaAddress, true},
        {"direct ignores the system settings", nullptr, 0, "proxy", viaAddress, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(root_.filePath("proxy.log"));
        if (c.envProxy)
            ::setenv("http_proxy", ("http://" + proxyAddress).toUtf8().constData(), 1);
        else
            ::unsetenv("http_proxy");
        EXPECT_EQ(updateGetFile(Instance(c.proxyArg, c.bypass), W(c.url), W(WorkPath("p")), &status), 1);
        EXPECT_EQ(Read(WorkPath("p")), payload_);
        EXPECT_EQ(proxy.Log("proxy.log").size(), c.viaProxy ? 1 : 0);
    }
}

TEST_F(UpdateTransfer, SilentServerTimesOut)
{
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    for (const char* path : {"/stall/pkg.zip", "/silent"}) {
        SCOPED_TRACE(path);
        UpdateInstance* in = Instance();
        in->http.Settings().readTimeoutMs = 1000;
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(updateGetFile(in, W(server.Url(path)), W(WorkPath("t")), &status), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_EQ(in->http.LastError(), "no answer within the read time-out");
    }
}

TEST_F(UpdateTransfer, ProgressRoutineStopsOrRaises)
{
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    int status = 0;

    // Stop at the first call: no file is left.
    progress_.onCall = [](std::int64_t, std::int64_t) { return 1u; };
    EXPECT_EQ(updateGetFile(Instance(), W(server.Url("/files/pkg.zip")), W(WorkPath("s")), &status), 0);
    EXPECT_EQ(status, 200);
    EXPECT_TRUE(WorkEntries().isEmpty()) << WorkEntries().join(' ').toStdString();

    // Stop while the server is silent, long before the read time-out.
    UpdateInstance* in = Instance();
    in->http.Settings().readTimeoutMs = 120000;
    int calls = 0;
    progress_.onCall = [&](std::int64_t, std::int64_t) { return ++calls > 3 ? 1u : 0u; };
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(updateGetFile(in, W(server.Url("/stall/pkg.zip")), W(WorkPath("s2")), &status), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    calls = 0;
    EXPECT_EQ(updateGetFile(in, W(server.Url("/silent")), W(WorkPath("s3")), &status), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));

    // An exception of the routine reaches the caller, through the check too.
    progress_.onCall = [](std::int64_t, std::int64_t done) -> std::uint32_t {
        if (done > 0) throw std::runtime_error("中止");
        return 0;
    };
    EXPECT_THROW(updateGetFile(Instance(), W(server.Url("/files/pkg.zip")), W(WorkPath("s4")), &status),
                 std::runtime_error);
    EXPECT_TRUE(WorkEntries().isEmpty()) << WorkEntries().join(' ').toStdString();
    const QString dir = work_.path() + "/";
    int isNew = 0;
    Put("info.html", Page("").toUtf8());
    EXPECT_THROW(update2CheckNewFile(Instance(), u"vesk2", W(server.Url("/files/info.html")), u"1", W(dir), &isNew,
                                     nullptr, nullptr, 0),
                 std::runtime_error);
}

TEST_F(UpdateTransfer, AStoppedDownloadLeavesAFileSavedOverItsHiddenName)
{
    // Another program saves a file of the same size over the download's
    // hidden name just before the routine stops it: that file stays.
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    for (const bool savedOver : {false, true}) {
        SCOPED_TRACE(savedOver ? "saved over" : "untouched");
        const int folder = ::open(work_.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        std::string kept;
        progress_.onCall = [&](std::int64_t, std::int64_t done) -> std::uint32_t {
            if (done == 0) return 0;
            if (savedOver) kept = reused::SaveOverPrefixed(folder, ".vesk2-update-", 'm');
            return 1;
        };
        int status = 0;
        EXPECT_EQ(updateGetFile(Instance(), W(server.Url("/files/pkg.zip")), W(WorkPath("s")), &status), 0);
        ::close(folder);
        EXPECT_EQ(WorkEntries().join(u' ').toStdString(), kept);
        if (savedOver) {
            EXPECT_FALSE(kept.empty());
            QFile::remove(WorkPath(QString::fromStdString(kept)));
        }
    }
}

TEST_F(UpdateTransfer, EmptyBodyAndStatusErrors)
{
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    Put("empty.txt", "");
    int status = 0;
    progress_.done.clear();
    EXPECT_EQ(updateGetFile(Instance(), W(server.Url("/files/empty.txt")), W(WorkPath("e")), &status), 1);
    EXPECT_EQ(Read(WorkPath("e")), QByteArray());
    EXPECT_EQ(progress_.done, std::vector<std::int64_t>{0});

    // 404 leaves an existing file alone.
    Put("x", "");
    QFile old(WorkPath("keep"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    EXPECT_EQ(updateGetFile(Instance(), W(server.Url("/status/404")), W(WorkPath("keep")), &status), 0);
    EXPECT_EQ(status, 404);
    EXPECT_EQ(Read(WorkPath("keep")), "old");

    // The second-generation name form joins folder and name directly.
    const QString dir = work_.path() + "/sub";
    EXPECT_EQ(updateGetFile2(Instance(), W(server.Url("/files/pkg.zip")), W(dir), &status), 1);
    EXPECT_EQ(Read(work_.path() + "/subpkg.zip"), payload_);
}

// A file made read-only at the target stays as it is and the download
// fails, as creating a file over it does; so does one this user may not
// write. A writable one is replaced.
TEST_F(UpdateTransfer, ReadOnlyTargetIsNeverReplaced)
{
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    struct Case {
        const char* what;
        mode_t mode;
        bool otherOwner; // owned by another user, tried without DAC capabilities
        bool replaced;
    };
    const Case cases[] = {
        {"read-only", 0444, false, false},
        {"read-only for its owner only", 0466, false, false},
        {"writable", 0644, false, true},
        {"another user's file", 0644, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = WorkPath(QString::fromLatin1(c.what));
        const std::string native = target.toStdString();
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        ASSERT_EQ(::chmod(native.c_str(), c.mode), 0);
        std::optional<LoweredDac> dac;
        if (c.otherOwner) {
            if (::geteuid() != 0) continue; // only root can give a file away
            ASSERT_EQ(::chown(native.c_str(), 12345, 12345), 0);
            dac.emplace();
            if (const int fd = ::open(native.c_str(), O_WRONLY | O_CLOEXEC); fd >= 0) {
                ::close(fd);
                GTEST_SKIP() << "capabilities could not be lowered";
            }
        }
        int status = 0;
        EXPECT_EQ(updateGetFile(Instance(), W(server.Url("/files/pkg.zip")), W(target), &status), c.replaced ? 1 : 0);
        dac.reset();
        EXPECT_EQ(Read(target), c.replaced ? payload_ : QByteArray("old"));
        struct stat st {};
        ASSERT_EQ(::stat(native.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        ::chmod(native.c_str(), 0644);
        QFile::remove(target);
        EXPECT_TRUE(WorkEntries().isEmpty()) << WorkEntries().join(' ').toStdString();
    }
}

// The file replaced keeps its ACL: with its mode alone, the group bits (the
// ACL's mask) would give the owning group read and write.
TEST_F(UpdateTransfer, AReplacedFileKeepsItsAcl)
{
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    const QString target = WorkPath("shared.zip");
    const std::string native = target.toStdString();
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ASSERT_EQ(::chmod(native.c_str(), 0660), 0);
    if (const std::string why = aclfixture::Give(native); !why.empty())
        GTEST_SKIP() << why;
    int status = 0;
    EXPECT_EQ(updateGetFile(Instance(), W(server.Url("/files/pkg.zip")), W(target), &status), 1);
    EXPECT_EQ(Read(target), payload_);
    EXPECT_EQ(aclfixture::Of(native), aclfixture::Value());
    EXPECT_EQ(aclfixture::ModeOf(native), mode_t(0660));
}

TEST_F(UpdateTransfer, CheckNewFileComparesTimeAndSize)
{
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    const QString served = root_.filePath("pkg.zip");
    const QString local = WorkPath("local.zip");
    struct stat st{};
    ASSERT_EQ(::stat(served.toUtf8().constData(), &st), 0);
    const auto setLocal = [&](const QByteArray& bytes, time_t mtime) {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        utimbuf t{mtime, mtime};
        ::utime(local.toUtf8().constData(), &t);
    };
    struct Case {
        const char* what;
        QString path;
        bool localPresent;
        QByteArray localBytes;
        time_t localTime;
        int result, statusOk, exists;
        bool newerTime, newerSize;
    };
    const Case cases[] = {
        {"local absent", "/files/pkg.zip", false, {}, 0, 1, 1, 0, false, false},
        {"server 404", "/status/404", true, payload_, st.st_mtime, 1, 0, 1, false, false},
        {"same time and size", "/files/pkg.zip", true, payload_, st.st_mtime, 1, 1, 1, false, false},
        {"local older, larger", "/files/pkg.zip", true, payload_ + "zz", st.st_mtime - 1, 1, 1, 1, true, true},
        {"no Last-Modified", "/nolastmod/pkg.zip", true, payload_, st.st_mtime, 0, 1, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(local);
        if (c.localPresent) setLocal(c.localBytes, c.localTime);
        int statusOk = -1, exists = -1;
        std::uint64_t time = 77, size = 77;
        EXPECT_EQ(updateCheckNewFile(Instance(), W(server.Url(c.path)), W(local), &statusOk, &exists, &time, &size),
                  c.result);
        EXPECT_EQ(statusOk, c.statusOk);
        EXPECT_EQ(exists, c.exists);
        if (c.result == 1 && c.statusOk && c.exists) {
            EXPECT_EQ(time != 0, c.newerTime);
            EXPECT_EQ(size, c.newerSize ? std::uint64_t(payload_.size()) : 0u);
        }
    }
}

TEST_F(UpdateTransfer, ProgramCheckOutcomes)
{
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    const QString full = QString("Version = 2.0.0.0\r\nMD5 = %1\r\nDate = 2026/12/13\r\nSize = %2 byte\r\n"
                                 "\r\n不具合の修正\r\n")
                             .arg(Md5(payload_), QLocale::c().toString(payload_.size()));
    struct Case {
        const char* what;
        QString page;
        QString appId;
        QString current;
        int result, isNew;
        QString log;
    };
    const Case cases[] = {
        {"same version", Page("<meta name=\"release\" content=\"release.txt\">\r\n"), "vesk2", "2.0.0.0", 1, 0,
         full},
        {"newer without release notes", Page(""), "vesk2", "1.0", 1, 1, full},
        {"appid differs in case", Page(""), "Vesk2", "1.0", 0, 0, ""},
        {"percent in the version", Page("", "2.%d"), "vesk2", "1.0", 0, 0, "Version = 2.%d\r\n"},
        {"no page", "", "vesk2", "1.0", 0, 0, "Result = 404\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(root_.filePath("info.html"));
        if (!c.page.isEmpty()) Put("info.html", c.page.toUtf8());
        Put("release.txt", "notes");
        QDir(work_.path()).removeRecursively();
        QDir().mkpath(work_.path());
        UpdateInstance* in = Instance();
        int isNew = -1;
        char16_t release[5];
        EXPECT_EQ(update2CheckNewFile(in, W(c.appId), W(server.Url("/files/info.html")), W(c.current),
                                      W(work_.path() + "/"), &isNew, release, nullptr, 5),
                  c.result);
        EXPECT_EQ(isNew, c.isNew);
        EXPECT_EQ(ResultLog(in), c.log);
        EXPECT_EQ(QString::fromUtf16(release), work_.path().left(4));
        EXPECT_FALSE(QFile::exists(work_.filePath("release.txt")));
    }
}

// An address the library refuses (plain HTTP from elsewhere, another
// scheme) fails the check with its reason in the result log, which the
// client shows and logs; a password written into it stays out.
TEST_F(UpdateTransfer, RefusedPageAddressSaysWhy)
{
    struct Case {
        const char* url;
        const char* log;
    };
    const Case cases[] = {
        {"http://example.com/info.html",
         "Result = 0\r\nError = plain HTTP from a host that is not loopback: http://example.com/info.html\r\n"},
        {"ftp://127.0.0.1/info.html", "Result = 0\r\nError = scheme not allowed: ftp://127.0.0.1/info.html\r\n"},
        {"http://user:secret@example.com/info.html",
         "Result = 0\r\nError = plain HTTP from a host that is not loopback: http://example.com/info.html\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        UpdateInstance* in = Instance();
        int isNew = -1;
        EXPECT_EQ(update2CheckNewFile(in, u"vesk2", W(QString::fromLatin1(c.url)), u"1.0", W(work_.path() + "/"), &isNew,
                                      nullptr, nullptr, 0),
                  0);
        EXPECT_EQ(ResultLog(in), QString::fromLatin1(c.log));
        EXPECT_EQ(update2GetFile(in, W(QString::fromLatin1(c.url)), W(work_.path() + "/pkg.zip")), 0);
        EXPECT_EQ(ResultLog(in), QString::fromLatin1(c.log) + QString::fromLatin1(c.log));
    }
}

// Information pages and the texts they name are small: a server that sends
// without end, claims too much or trickles forever is cut off, and nothing
// of the page is left in the work folder.
TEST_F(UpdateTransfer, PagesAreBoundedInBytesAndTime)
{
    TestServer server(root_.path());
    ASSERT_TRUE(server.Ok());
    Put("large.html", QByteArray(qsizetype(updatelib::kPageByteLimit) + 1, ' '));
    const QString tooLarge = QString("Result = 200\r\nPage Size NG (over %1 byte)\r\n").arg(updatelib::kPageByteLimit);
    struct Case {
        const char* what;
        QString page;
        QString log;
        QStringList left;
    };
    const Case cases[] = {
        {"a body without end", "/endless", tooLarge, {}},
        {"a Content-Length over the limit", "/files/large.html", tooLarge, {}},
        {"a byte now and then, never silent long enough to time out", "/trickle",
         "Result = 200\r\nPage Time NG (over 1 s)\r\n", {}},
        {"release notes and history without end", "/files/info.html", "", {"info.html"}},
    };
    Put("info.html", Page(QString("<meta name=\"release\" content=\"%1\">\r\n"
                                  "<meta name=\"history\" content=\"%2\">\r\n")
                              .arg(server.Url("/endless"), server.Url("/trickle")))
                         .toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(work_.path()).removeRecursively();
        QDir().mkpath(work_.path());
        UpdateInstance* in = Instance();
        in->pageTimeLimit = std::chrono::seconds(1);
        int isNew = -1;
        const auto start = std::chrono::steady_clock::now();
        const int result = update2CheckNewFile(in, u"vesk2", W(server.Url(c.page)), u"1.0", W(work_.path() + "/"),
                                               &isNew, nullptr, nullptr, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
        EXPECT_EQ(result, c.log.isEmpty() ? 1 : 0);
        if (!c.log.isEmpty()) {
            EXPECT_EQ(ResultLog(in), c.log);
        }
        EXPECT_EQ(WorkEntries(), c.left);
    }
}

} // namespace
