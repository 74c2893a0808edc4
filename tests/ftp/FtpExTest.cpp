// The FTP connection against a real server (pyftpdlib on 127.0.0.1).
#include "FtpServerFixture.h"
#include "foundation/ExceptionText.h"
#include "ftp/FtpFindData.h"
#include "ftp/FtpPwdReply.h"
#include "ftp/FtpRefusal.h"
#include "ftp/FtpRemoteLookup.h"

#include "platform/NativeName.h"
#include "tests/platform/FileSystemRoutes.h"
#include "tests/platform/ReusedInode.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QStringList Names(const FtpListItems& items)
{
    QStringList names;
    for (const FtpListItem& i : items) names << i.FileName;
    names.sort();
    return names;
}

const FtpListItem* Find(const FtpListItems& items, const QString& name)
{
    for (const FtpListItem& i : items)
        if (i.FileName == name) return &i;
    return nullptr;
}

QString ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QString();
}

QByteArray ReadLocal(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteLocal(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A port nobody listens on right now (the kernel's choice for port 0).
int FreePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

class FtpExTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(server.Port(), 0) << "the test FTP server did not start";
        server.MakeDir(QStringLiteral("pub/sub"));
        server.MakeFile(QStringLiteral("pub/a.txt"), "hello\r\nworld\r\n");
        server.MakeFile(QStringLiteral("pub/with blank.bin"), QByteArray(1000, 'x'));
        server.MakeFile(QStringLiteral("pub/sub/inner.dat"), "12345");
        server.Configure(ftp);
    }

    FtpServer server;
    TFtpEx ftp;
    QTemporaryDir local;
};

TEST_F(FtpExTest, ConnectsListsAndChangesFolderInBothDataModes)
{
    struct Case {
        bool passive;
        bool mlsd;
    };
    for (const Case c : {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(testing::Message() << "passive=" << c.passive << " mlsd=" << c.mlsd);
        TFtpEx conn;
        server.Configure(conn, c.passive);
        conn.UseMLIS = c.mlsd;
        conn.ListOpt = QStringLiteral("-alL");
        conn.Connect();
        EXPECT_TRUE(conn.Connected());
        EXPECT_EQ(conn.LoginMsg.NumericCode, 230);
        EXPECT_TRUE(conn.SystemDesc.contains(QLatin1String("UNIX")));
        EXPECT_EQ(conn.GetCurrentDir(), QStringLiteral("/"));
        conn.ChangeDirEx(QStringLiteral("/pub"));
        EXPECT_EQ(conn.GetCurrentDir(), QStringLiteral("/pub"));
        conn.ListDir(true);
        EXPECT_EQ(Names(conn.DirectoryListing),
                  (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub"), QStringLiteral("with blank.bin")}));
        const FtpListItem* sub = Find(conn.DirectoryListing, QStringLiteral("sub"));
        ASSERT_TRUE(sub);
        EXPECT_EQ(sub->ItemType, ditDirectory);
        const FtpListItem* blank = Find(conn.DirectoryListing, QStringLiteral("with blank.bin"));
        ASSERT_TRUE(blank);
        EXPECT_EQ(blank->Size, 1000);
        EXPECT_EQ(blank->ItemType, ditFile);
        EXPECT_EQ(blank->IsUnixItem, !c.mlsd);
        EXPECT_EQ(blank->ModifiedIsUtc, c.mlsd);
        EXPECT_TRUE(blank->ModifiedDate.isValid());
        conn.Disconnect();
        EXPECT_FALSE(conn.Connected());
    }
}

TEST_F(FtpExTest, RefusedRepliesRaiseCodeAndTextAndKeepTheSession)
{
    ftp.Connect();
    const QString cwd = ErrorOf([&] { ftp.ChangeDirEx(QStringLiteral("/nope")); });
    EXPECT_TRUE(cwd.startsWith(QLatin1String("550 "))) << cwd.toStdString();
    EXPECT_TRUE(cwd.endsWith(QLatin1String("\r\n")));
    EXPECT_TRUE(ftp.Connected());
    EXPECT_EQ(ftp.GetCurrentDir(), QStringLiteral("/"));

    EXPECT_FALSE(ftp.ChangeDirTest(QStringLiteral("/pub/a.txt")));
    EXPECT_EQ(ftp.GetCurrentDir(), QStringLiteral("/"));
    EXPECT_TRUE(ftp.ChangeDirTest(QStringLiteral("/pub")));
    EXPECT_EQ(ftp.GetCurrentDir(), QStringLiteral("/pub"));

    EXPECT_TRUE(ErrorOf([&] { ftp.DeleteEx(QStringLiteral("missing")); }).startsWith(QLatin1String("550 ")));
    EXPECT_TRUE(ErrorOf([&] { ftp.RemoveDirEx(QStringLiteral("missing")); }).startsWith(QLatin1String("550 ")));
    EXPECT_TRUE(ErrorOf([&] { ftp.SiteEx(QStringLiteral("NOSUCH")); }).startsWith(QLatin1String("50")));
    EXPECT_EQ(ftp.QuoteEx(QStringLiteral("NOOP")), 200);
    EXPECT_EQ(ftp.QuoteEx(QStringLiteral("BOGUS")), 500);
    EXPECT_TRUE(ftp.Connected());
}

TEST_F(FtpExTest, WrongPasswordIsRefusedAndLeavesNoConnection)
{
    ftp.Password = QStringLiteral("wrong");
    const QString error = ErrorOf([&] { ftp.Connect(); });
    EXPECT_TRUE(error.startsWith(QLatin1String("530 "))) << error.toStdString();
    EXPECT_FALSE(ftp.Connected());
}

// A user name or password the site's encoding cannot carry is refused
// before it goes out, and the refusal, which the pane logs, never quotes
// it; nor does a raw PASS through the command tester's QuoteEx.
TEST_F(FtpExTest, UnsendableLogInIsRefusedWithoutQuotingIt)
{
    struct Case {
        const char* what;
        QString encoding, user, password, secret, error;
    };
    const QString password = QStringLiteral("サーバーへ送れない文字を含むパスワードです");
    const Case cases[] = {
        {"Shift_JIS, a password with umlauts", QStringLiteral("SJIS"), QStringLiteral("user"),
         QStringLiteral("pässwörd"), QStringLiteral("pässwörd"), password},
        {"EUC-JP, a password with a euro sign", QStringLiteral("EUC-JP"), QStringLiteral("user"),
         QStringLiteral("S3cr€tW"), QStringLiteral("S3cr€tW"), password},
        {"Shift_JIS, a user name with an accent", QStringLiteral("SJIS"), QStringLiteral("usér"),
         QStringLiteral("secret"), QStringLiteral("usér"), QStringLiteral("サーバーへ送れない文字を含むユーザー名です")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        TFtpEx conn;
        server.Configure(conn);
        conn.SetServerEncoding(c.encoding);
        conn.Username = c.user;
        conn.Password = c.password;
        EXPECT_EQ(ErrorOf([&] { conn.Connect(); }), c.error);
        EXPECT_FALSE(conn.Connected());
        for (const QString& line : log.Lines()) EXPECT_FALSE(line.contains(c.secret)) << line.toStdString();
    }
    ftp.SetServerEncoding(QStringLiteral("SJIS"));
    ftp.Connect();
    const QString quoted = ErrorOf([&] { ftp.QuoteEx(QStringLiteral("pass pässwörd")); });
    EXPECT_EQ(quoted, password);
    EXPECT_TRUE(ftp.Connected());
}

// The site's list options go with every LIST: with MLSD listings off, and
// with them on where the server has no MLSD (a plain LIST would hide the
// dot-names). MLSD takes none. The option here names a folder, which the
// server lists in place of the current one when it goes.
TEST_F(FtpExTest, ListOptionsGoWithEveryList)
{
    FtpServer noMlsd({QStringLiteral("--no-mlst")});
    ASSERT_GT(noMlsd.Port(), 0);
    noMlsd.MakeFile(QStringLiteral("pub/a.txt"), "a");
    noMlsd.MakeFile(QStringLiteral("pub/sub/inner.dat"), "i");
    struct Case {
        const char* what;
        const FtpServer* server;
        bool useMlsd;
        QStringList names;
    };
    const Case cases[] = {
        {"MLSD off: LIST with the options", &noMlsd, false, {QStringLiteral("inner.dat")}},
        {"MLSD on, a server without it: LIST with the options", &noMlsd, true, {QStringLiteral("inner.dat")}},
        {"MLSD on, a server with it", &server, true,
         {QStringLiteral("a.txt"), QStringLiteral("sub"), QStringLiteral("with blank.bin")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFtpEx conn;
        c.server->Configure(conn);
        conn.UseMLIS = c.useMlsd;
        conn.ListOpt = QStringLiteral("sub");
        conn.Connect();
        conn.ChangeDirEx(QStringLiteral("/pub"));
        conn.ListDir(true);
        EXPECT_EQ(Names(conn.DirectoryListing), c.names);
    }
}

// A folder the user may enter but not read (a 0333 drop box) is listed by
// every server as an empty data connection and a 226: vsftpd and Pure-FTPd
// say in it that they could not read the folder, ProFTPD says nothing but
// sends nothing at all (not even the "." it lists of an empty folder) and
// refuses MLSD there. Such a reply is no listing, in the server's words; a
// readable empty folder still lists empty, its MLSD asked once.
TEST(FtpExListing, AFolderTheServerCannotReadIsNoEmptyListing)
{
    const QString commands = QDir::temp().filePath(QStringLiteral("vesk2-unread-%1.log").arg(::getpid()));
    const auto as = [](const char* server) {
        return QStringList{QStringLiteral("--unreadable"), QStringLiteral("box"), QStringLiteral("--unreadable-as"),
                           QString::fromLatin1(server)};
    };
    struct Case {
        const char* Name;
        QStringList ServerArgs;
        const char* Folder;
        const char* Words; // the refusal's first line; none: an empty listing
        int Mlsd;          // MLSD commands the listing sent
    };
    const Case cases[] = {
        {"vsftpd", as("vsftpd") << QStringLiteral("--no-mlst"), "/box",
         "226 Transfer done (but failed to open directory).", 0},
        {"Pure-FTPd", as("pureftpd"), "/box", "226-Sorry, we were unable to read [.]", 0},
        {"ProFTPD", as("proftpd"), "/box", "550 /box: Permission denied", 1},
        {"ProFTPD, a readable empty folder", as("proftpd"), "/empty", nullptr, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(commands);
        FtpServer server(c.ServerArgs + QStringList{QStringLiteral("--command-log"), commands});
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("box/theirs.txt"), "t");
        server.MakeDir(QStringLiteral("empty"));
        TFtpEx conn;
        server.Configure(conn);
        conn.ListOpt = QStringLiteral("-alL");
        conn.Connect();
        conn.ChangeDirEx(QString::fromLatin1(c.Folder));
        try {
            conn.ListDir(true);
            EXPECT_EQ(c.Words, nullptr) << "listed as empty";
            EXPECT_TRUE(conn.DirectoryListing.empty());
        } catch (const Exception& e) {
            ASSERT_NE(c.Words, nullptr) << e.Message().toStdString();
            EXPECT_TRUE(dynamic_cast<const FtpListingUnread*>(&e)) << e.Message().toStdString();
            EXPECT_EQ(ClassifyFtpFailure(e, conn), FtpFailure::Refused);
            EXPECT_TRUE(e.Message().startsWith(QString::fromLatin1(c.Words))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("一覧を取得できません"))) << e.Message().toStdString();
        }
        EXPECT_EQ(CommandsTaken(commands).filter(QRegularExpression(QStringLiteral("^MLSD"))).size(), c.Mlsd);
        // The session goes on.
        EXPECT_EQ(conn.GetCurrentDir(), QString::fromLatin1(c.Folder));
    }
    QFile::remove(commands);
}

TEST_F(FtpExTest, FolderAndFileCommands)
{
    ftp.Connect();
    ftp.ChangeDirEx(QStringLiteral("/pub"));
    EXPECT_EQ(ftp.SizeEx(QStringLiteral("with blank.bin")), 1000);
    EXPECT_EQ(ftp.SizeEx(QStringLiteral("missing")), -1);

    ftp.MakeDirEx(QStringLiteral("made"));
    EXPECT_TRUE(QFileInfo(server.Local(QStringLiteral("pub/made"))).isDir());
    ftp.RemoveDirEx(QStringLiteral("made"));
    EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("pub/made"))));

    // Renaming onto an existing name is refused before anything is renamed.
    FtpRemoteLookup probe(&ftp);
    EXPECT_EQ(ErrorOf([&] { ftp.RenameEx(QStringLiteral("a.txt"), QStringLiteral("sub/inner.dat"), &probe); }),
              QStringLiteral("既に存在するためRenameできません"));
    EXPECT_EQ(server.Read(QStringLiteral("pub/sub/inner.dat")), QByteArray("12345"));
    FtpRemoteLookup freshProbe(&ftp);
    ftp.RenameEx(QStringLiteral("a.txt"), QStringLiteral("b.txt"), &freshProbe);
    EXPECT_TRUE(QFileInfo::exists(server.Local(QStringLiteral("pub/b.txt"))));
    ftp.DeleteEx(QStringLiteral("b.txt"));
    EXPECT_FALSE(QFileInfo::exists(server.Local(QStringLiteral("pub/b.txt"))));
    EXPECT_TRUE(ftp.QuoteEx(QStringLiteral("MDTM with blank.bin")) == 213);
}

TEST_F(FtpExTest, TransfersBinaryAndAsciiInBothDataModes)
{
    QByteArray binary;
    for (int i = 0; i < 300000; ++i) binary += static_cast<char>(i * 7 % 256);
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        TFtpEx conn;
        server.Configure(conn, passive);
        if (!passive) {
            // Active mode listens within the bound range: one free port.
            conn.BoundPortMin = conn.BoundPortMax = FreePort();
            ASSERT_GT(conn.BoundPortMin, 0);
        }
        conn.Connect();
        const QString up = local.filePath(QStringLiteral("up.bin"));
        WriteLocal(up, binary);
        conn.PutEx(up, QStringLiteral("/pub/up.bin"), false);
        EXPECT_EQ(server.Read(QStringLiteral("pub/up.bin")), binary);
        const QString down = local.filePath(QStringLiteral("down.bin"));
        conn.GetEx(QStringLiteral("/pub/up.bin"), down, true, false);
        EXPECT_EQ(ReadLocal(down), binary);

        // ASCII: CR LF on the wire, LF on this side.
        conn.TransferMode = 2;
        conn.SetAsciiExtensions(QStringLiteral(".txt;.html"));
        const QString text = local.filePath(QStringLiteral("note.txt"));
        WriteLocal(text, "one\ntwo\n");
        conn.PutEx(text, QStringLiteral("/pub/note.txt"), false);
        // The server stores its own line ends.
        EXPECT_EQ(server.Read(QStringLiteral("pub/note.txt")), QByteArray("one\ntwo\n"));
        conn.GetEx(QStringLiteral("/pub/a.txt"), local.filePath(QStringLiteral("a.txt")), true, false);
        EXPECT_EQ(ReadLocal(local.filePath(QStringLiteral("a.txt"))), QByteArray("hello\nworld\n"));
        // By extension, a .bin file still goes binary.
        conn.GetEx(QStringLiteral("/pub/up.bin"), down, true, false);
        EXPECT_EQ(ReadLocal(down), binary);
        conn.Disconnect();
    }
}

// A server that ends a listing's or download's data connection with a
// lingering close (ProFTPD as shipped): after its last byte it waits for the
// client to close its side, here 6 s, and only then answers. Each transfer
// ends at once there as on a plain server, in both data modes; a failure
// answered after all the data still fails it, the bytes kept out of place.
TEST(FtpExLingeringClose, TransfersEndAtOnceAndAFailureAfterTheDataStillFails)
{
    QTemporaryDir local;
    const QByteArray bytes(200000, 'b');
    struct Case {
        const char* what;
        bool passive;
        bool mlsd;
        bool failsAfterData;
        const char* act; // "list" or "get"
    };
    const Case cases[] = {
        {"LIST, passive", true, false, false, "list"},
        {"LIST, active", false, false, false, "list"},
        {"MLSD, passive", true, true, false, "list"},
        {"RETR, passive", true, false, false, "get"},
        {"RETR, active", false, false, false, "get"},
        {"LIST answered 451 after the data", true, false, true, "list"},
        {"RETR answered 451 after the data", true, false, true, "get"},
    };
    for (const bool lingering : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (lingering ? ", lingering close" : ", plain close"));
            QStringList options;
            if (lingering) options << QStringLiteral("--lingering-close") << QStringLiteral("6");
            if (c.failsAfterData) options << QStringLiteral("--fail-after-data");
            FtpServer server(options);
            ASSERT_GT(server.Port(), 0);
            server.MakeFile(QStringLiteral("pub/f.bin"), bytes);
            TFtpEx conn;
            server.Configure(conn, c.passive);
            conn.UseMLIS = c.mlsd;
            conn.Connect();
            conn.ChangeDirEx(QStringLiteral("/pub"));
            const QString down = local.filePath(QStringLiteral("f.bin"));
            QFile::remove(down);
            QElapsedTimer t;
            t.start();
            const QString error = ErrorOf([&] {
                if (QByteArray(c.act) == "list") conn.ListDir(true);
                else conn.GetEx(QStringLiteral("/pub/f.bin"), down, true, false);
            });
            EXPECT_LT(t.elapsed(), 3000);
            if (c.failsAfterData) {
                EXPECT_TRUE(error.startsWith(QLatin1String("451 "))) << error.toStdString();
                EXPECT_FALSE(QFile::exists(down));
            } else {
                EXPECT_EQ(error, QString());
                if (QByteArray(c.act) == "list") {
                    EXPECT_EQ(Names(conn.DirectoryListing), QStringList{QStringLiteral("f.bin")});
                } else {
                    EXPECT_EQ(ReadLocal(down), bytes);
                }
            }
            // The session stays in step.
            EXPECT_EQ(conn.GetCurrentDir(), QStringLiteral("/pub"));
        }
    }
}

TEST_F(FtpExTest, ShiftJisNamesRoundTrip)
{
    const QString name = QStringLiteral("日本語の名前.txt");
    const QByteArray sjis = QByteArray("\x93\xfa\x96\x7b\x8c\xea\x82\xcc\x96\xbc\x91\x4f.txt");
    ftp.SetServerEncoding(QStringLiteral("SJIS"));
    ftp.Connect();
    const QString source = local.filePath(QStringLiteral("src.txt"));
    WriteLocal(source, "data");
    ftp.PutEx(source, QStringLiteral("/pub/") + name, false);
    // On the server's disk the name is the Shift_JIS bytes.
    const std::string onDisk = server.Root().toStdString() + "/pub/" + sjis.toStdString();
    EXPECT_EQ(::access(onDisk.c_str(), F_OK), 0);
    ftp.ChangeDirEx(QStringLiteral("/pub"));
    ftp.ListDir(true);
    EXPECT_TRUE(Find(ftp.DirectoryListing, name));
    EXPECT_EQ(ftp.SizeEx(name), 4);
    ftp.GetEx(name, local.filePath(QStringLiteral("back.txt")), true, false);
    EXPECT_EQ(ReadLocal(local.filePath(QStringLiteral("back.txt"))), QByteArray("data"));

    // Without a conversion the same name shows by the native-name rule.
    TFtpEx raw;
    server.Configure(raw);
    raw.Connect();
    raw.ChangeDirEx(QStringLiteral("/pub"));
    raw.ListDir(true);
    EXPECT_TRUE(Find(raw.DirectoryListing, platform::FromNativeName(sjis.toStdString())));
}

// "SJIS" is Shift_JIS as Windows writes it (code page 932): names with the
// NEC and IBM characters list, download and upload as themselves; a name
// that would come back as another one is refused.
TEST_F(FtpExTest, SjisNamesAreCodePage932BothWays)
{
    struct Case {
        const char* what;
        QString name;
        QByteArray onDisk; // empty: refused
    };
    const Case cases[] = {
        {"NEC circled digit", QStringLiteral("①番.txt"), QByteArray("\x87\x40\x94\xd4.txt")},
        {"IBM kanji", QStringLiteral("髙橋.txt"), QByteArray("\xfb\xfc\x8b\xb4.txt")},
        {"NEC and IBM signs, full-width tilde", QStringLiteral("㈱ⅰ～.txt"), QByteArray("\x87\x8a\xfa\x40\x81\x60.txt")},
        {"ASCII backslash and tilde", QStringLiteral("a\\b~.txt"), QByteArray("a\\b~.txt")},
        // Typed, a sign that three codes read as goes out as its JIS code.
        {"because sign", QStringLiteral("∵.txt"), QByteArray("\x81\xe6.txt")},
        {"not in code page 932", QStringLiteral("\U0001F600.txt"), QByteArray()},
        {"yen sign (reads back as a backslash)", QStringLiteral("¥.txt"), QByteArray()},
        {"wave dash (reads back as a full-width tilde)", QStringLiteral("〜.txt"), QByteArray()},
    };
    ftp.SetServerEncoding(QStringLiteral("SJIS"));
    ftp.Connect();
    const QString source = local.filePath(QStringLiteral("src.txt"));
    WriteLocal(source, "data");
    const std::string pub = server.Root().toStdString() + "/pub/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Up: the bytes on the server's disk.
        const QString error = ErrorOf([&] { ftp.PutEx(source, QStringLiteral("/pub/") + c.name, false); });
        if (c.onDisk.isEmpty()) {
            EXPECT_FALSE(error.isEmpty());
            continue;
        }
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(::access((pub + c.onDisk.toStdString()).c_str(), F_OK), 0);
        // Listed and down by that name.
        ftp.ChangeDirEx(QStringLiteral("/pub"));
        ftp.ListDir(true);
        EXPECT_TRUE(Find(ftp.DirectoryListing, c.name)) << Names(ftp.DirectoryListing).join(u' ').toStdString();
        const QString back = local.filePath(QStringLiteral("back.txt"));
        ftp.GetEx(c.name, back, true, false);
        EXPECT_EQ(ReadLocal(back), QByteArray("data"));
    }
    // Nothing landed under another name: the two files of the fixture, the
    // folder and one file per name sent.
    std::vector<std::string> all;
    if (DIR* d = ::opendir(pub.c_str())) {
        while (const dirent* e = ::readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) all.push_back(e->d_name);
        ::closedir(d);
    }
    EXPECT_EQ(all.size(), 3u + 5u);
    // Names that are not UTF-8 are beyond the temporary folder's clean-up.
    for (const Case& c : cases)
        if (!c.onDisk.isEmpty()) ::unlink((pub + c.onDisk.toStdString()).c_str());
}

// A server's reply that names a file or folder (CWD's 250, MKD's 257, as
// Pure-FTPd's DELE does) reads as the listing reads that name: UTF-8 with
// the site's encoding left at its default, the site's encoding where one is
// set; a byte that forms no character is kept, and the name goes back as
// the bytes it came as.
TEST_F(FtpExTest, RepliesReadAsNamesDoAndKeepTheirBytes)
{
    struct Case {
        const char* what;
        const char* encoding;
        QByteArray onDisk;
    };
    const Case cases[] = {
        {"UTF-8, no site encoding", "", QStringLiteral("ファイル").toUtf8()},
        {"Shift_JIS site", "SJIS", QByteArray("\x93\xfa\x96\x7b")},
        {"a byte that is no UTF-8, no site encoding", "", QByteArray("caf\xe9")},
    };
    const std::string pub = server.Root().toStdString() + "/pub/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::mkdir((pub + c.onDisk.toStdString()).c_str(), 0755), 0);
        TFtpEx conn;
        server.Configure(conn);
        conn.SetServerEncoding(QString::fromLatin1(c.encoding));
        const QString name = conn.NameDecode(c.onDisk);
        conn.Connect();
        const QString folder = QStringLiteral("/pub/") + name;
        EXPECT_EQ(conn.QuoteEx(QStringLiteral("CWD ") + folder), 250);
        EXPECT_EQ(conn.LastCmdResult.Text.value(0), u'"' + folder + QStringLiteral("\" is the current directory."));
        conn.MakeDirEx(folder + QStringLiteral("/new"));
        EXPECT_EQ(TFtpEx::ReplyMessage(conn.LastCmdResult),
                  QStringLiteral("257 \"") + folder + QStringLiteral("/new\" directory created.\r\n"));
        // The path a reply names goes back as its bytes.
        const QString named = PwdReadings(conn.LastCmdResult.Text.value(0)).value(0);
        EXPECT_EQ(conn.NameEncode(named), "/pub/" + c.onDisk + "/new");
        EXPECT_EQ(conn.GetCurrentDir(), folder);
        conn.Disconnect();
        ::rmdir((pub + c.onDisk.toStdString() + "/new").c_str());
        ::rmdir((pub + c.onDisk.toStdString()).c_str());
    }
}

// Code page 932 reads some codes as a character whose code is another one
// (NEC row 13, the NEC-selected IBM rows, part of FA 4A-FA 5B). Each listed
// name still reaches its own file: twins that read alike, and a lone name
// whose character would go out as other bytes.
TEST_F(FtpExTest, SjisNamesThatReadAlikeEachReachTheirOwnFile)
{
    struct Case {
        const char* what;
        std::vector<QByteArray> onDisk; // names that read as the same text
    };
    const Case cases[] = {
        {"IBM kanji, NEC-selected and IBM codes", {QByteArray("\xee\xe0.txt"), QByteArray("\xfb\xfc.txt")}},
        {"because sign, JIS, NEC and IBM codes",
         {QByteArray("\x81\xe6.txt"), QByteArray("\x87\x9a.txt"), QByteArray("\xfa\x5b.txt")}},
        {"a trail byte that is ASCII", {QByteArray("\xed\x40.txt"), QByteArray("\xfa\x5c.txt")}},
        {"NEC row 13 alone", {QByteArray("\x87\x90.txt")}},
    };
    TFtpEx conn;
    server.Configure(conn);
    conn.SetServerEncoding(QStringLiteral("SJIS"));
    conn.Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = QStringLiteral("/pub/t%1").arg(&c - cases);
        server.MakeDir(folder.mid(1));
        const std::string disk = server.Root().toStdString() + folder.toStdString() + '/';
        const auto onDisk = [&](const QByteArray& name) { return ::access((disk + name.toStdString()).c_str(), F_OK) == 0; };
        for (size_t i = 0; i < c.onDisk.size(); ++i) {
            const int fd = ::open((disk + c.onDisk[i].toStdString()).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            const std::string data = "file " + std::to_string(i);
            ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
            ::close(fd);
        }
        conn.ChangeDirEx(folder);
        conn.ListDir(true);
        // Each name on the disk is listed once, as a name that goes back as it.
        std::map<QByteArray, QString> listed;
        for (const FtpListItem& item : conn.DirectoryListing) listed[conn.NameEncode(item.FileName)] = item.FileName;
        ASSERT_EQ(listed.size(), c.onDisk.size()) << Names(conn.DirectoryListing).join(u' ').toStdString();
        for (size_t i = 0; i < c.onDisk.size(); ++i) {
            SCOPED_TRACE(c.onDisk[i].toHex().toStdString());
            ASSERT_EQ(listed.count(c.onDisk[i]), 1u);
            const QString name = listed[c.onDisk[i]];
            EXPECT_EQ(conn.SizeEx(name), 6);
            const QString back = local.filePath(QStringLiteral("back.txt"));
            EXPECT_TRUE(ErrorOf([&] { conn.GetEx(name, back, true, false); }).isEmpty());
            EXPECT_EQ(ReadLocal(back), QByteArray("file ") + QByteArray::number(static_cast<int>(i)));
        }
        // Renamed and deleted by the listed names: only that file changes.
        FtpRemoteLookup probe(&conn);
        conn.RenameEx(listed[c.onDisk.front()], QStringLiteral("renamed.txt"), &probe);
        EXPECT_EQ(server.Read(folder.mid(1) + QStringLiteral("/renamed.txt")), QByteArray("file 0"));
        EXPECT_FALSE(onDisk(c.onDisk.front()));
        if (c.onDisk.size() > 1) {
            conn.DeleteEx(listed[c.onDisk.back()]);
            EXPECT_FALSE(onDisk(c.onDisk.back()));
        }
        for (size_t i = 1; i + 1 < c.onDisk.size(); ++i) EXPECT_TRUE(onDisk(c.onDisk[i]));
        // Names that are not UTF-8 are beyond the temporary folder's clean-up.
        for (const QByteArray& name : c.onDisk) ::unlink((disk + name.toStdString()).c_str());
    }
}

// Names read from the server and sent back are the same bytes on its disk;
// a name with no exact form on the wire is refused, never sent altered.
TEST_F(FtpExTest, NamesPassAsBytesAndUnsendableNamesAreRefused)
{
    const QByteArray utf8 = QStringLiteral("名前.txt").toUtf8();
    const QByteArray sjis = QByteArray("\x96\xbc\x91\x4f.txt");
    struct Case {
        const char* what;
        QString encoding;
        QByteArray onDisk;       // the file's name on the server
        QString renameTo;        // typed by the user
        QByteArray renamedOnDisk; // empty: the rename is refused
    };
    const QString lone = QStringLiteral("bad_") + QChar(0xD800) + QStringLiteral(".txt");
    const Case cases[] = {
        {"UTF-8 name, no encoding", QString(), utf8, QStringLiteral("renamed_名前.txt"),
         QStringLiteral("renamed_名前.txt").toUtf8()},
        {"Shift_JIS name, no encoding", QString(), sjis, QStringLiteral("renamed_名前.txt"),
         QStringLiteral("renamed_名前.txt").toUtf8()},
        {"no encoding, a lone surrogate", QString(), utf8, lone, QByteArray()},
        {"SJIS site, a name Shift_JIS lacks", QStringLiteral("SJIS"), sjis, QStringLiteral("renamed_\U0001F600.txt"),
         QByteArray()},
        {"SJIS site, a stray byte kept", QStringLiteral("SJIS"), QByteArray("\x80x.txt"),
         QStringLiteral("renamed_名前.txt"), QByteArray("renamed_\x96\xbc\x91\x4f.txt")},
        // U+20089 is U+D840 U+DC89: its second half is no stray byte.
        {"UTF-8 site, a kanji beyond the BMP", QStringLiteral("UTF-8"), QByteArray("\xf0\xa0\x82\x89.txt"),
         QStringLiteral("renamed_\U00020089.txt"), QByteArray("renamed_\xf0\xa0\x82\x89.txt")},
    };
    const std::string pub = server.Root().toStdString() + "/pub/";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.MakeDir(QStringLiteral("pub"));
        const std::string original = pub + c.onDisk.toStdString();
        {
            const int fd = ::open(original.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, "data", 4), 4);
            ::close(fd);
        }
        TFtpEx conn;
        server.Configure(conn);
        conn.SetServerEncoding(c.encoding);
        conn.Connect();
        conn.ChangeDirEx(QStringLiteral("/pub"));
        conn.ListDir(true);
        const FtpListItem* item = nullptr;
        for (const FtpListItem& i : conn.DirectoryListing)
            if (conn.NameEncode(i.FileName) == c.onDisk) item = &i;
        ASSERT_TRUE(item) << "the listed name does not go back as the same bytes";
        if (c.encoding.isEmpty() && c.onDisk == utf8) {
            EXPECT_EQ(item->FileName, QStringLiteral("名前.txt"));
        }
        EXPECT_EQ(conn.SizeEx(item->FileName), 4);

        FtpRemoteLookup probe(&conn);
        const QString error = ErrorOf([&] { conn.RenameEx(item->FileName, c.renameTo, &probe); });
        if (c.renamedOnDisk.isEmpty()) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_EQ(::access(original.c_str(), F_OK), 0);
        } else {
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(::access((pub + c.renamedOnDisk.toStdString()).c_str(), F_OK), 0);
        }
        EXPECT_TRUE(conn.Connected());
        // Nothing ever lands under a stand-in character.
        QStringList all = QDir(server.Local(QStringLiteral("pub"))).entryList(QDir::Files);
        for (const QString& name : all) EXPECT_FALSE(name.contains(u'?')) << name.toStdString();
        conn.Disconnect();
        QDir(server.Local(QStringLiteral("pub"))).removeRecursively();
    }
}

// A session the server ended is no longer connected, whether it said why
// first (an idle time-out's 421) or just went.
TEST(FtpExServerEnds, SessionEndedByTheServerIsNotConnected)
{
    struct Case {
        const char* what;
        QStringList args;
        bool stopServer;
    };
    const Case cases[] = {
        {"idle time-out", {QStringLiteral("--idle-timeout"), QStringLiteral("1")}, false},
        {"server gone", {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto server = std::make_unique<FtpServer>(c.args);
        ASSERT_GT(server->Port(), 0);
        TFtpEx conn;
        server->Configure(conn);
        conn.Connect();
        EXPECT_TRUE(conn.Connected());
        if (c.stopServer) server.reset();
        QElapsedTimer t;
        t.start();
        while (conn.Connected() && t.elapsed() < 10000) ::usleep(50000);
        EXPECT_FALSE(conn.Connected());
    }
}

// A session the server ended while it sat idle (with "421 Control
// connection timed out."): letting it go, as the pane does at its next
// listing, logs the server's reason, never read till then.
TEST(FtpExServerEnds, LettingGoOfASessionTheServerEndedLogsWhy)
{
    FtpServer server({QStringLiteral("--idle-timeout"), QStringLiteral("1")});
    ASSERT_GT(server.Port(), 0);
    TFtpEx conn;
    server.Configure(conn);
    conn.Connect();
    QElapsedTimer t;
    t.start();
    while (conn.Connected() && t.elapsed() < 10000) ::usleep(50000);
    ASSERT_FALSE(conn.Connected());
    CapturedLog log;
    conn.Disconnect();
    EXPECT_TRUE(log.Lines().contains(QStringLiteral("Remote(FTP): 421 Control connection timed out.")))
        << log.Lines().join(u'\n').toStdString();
}

// A session that ends while a path is tried with CWD is no answer: not "no
// folder", not "absent", and nothing is renamed on it. The server hangs up
// on the CWD of a name its listing does not show, and offers no MLST, which
// would tell in its place.
TEST(FtpExServerEnds, SessionEndedAtTheCwdStepIsNoAnswer)
{
    const QString name = QStringLiteral("/pub/new.txt");
    struct Case {
        const char* what;
        std::function<void(TFtpEx&)> step;
    };
    const Case cases[] = {
        {"CWD test", [&](TFtpEx& c) { c.ChangeDirTest(name); }},
        {"lookup", [&](TFtpEx& c) {
             FtpRemoteLookup lookup(&c);
             lookup.Presence(name);
         }},
        {"rename that must replace nothing", [&](TFtpEx& c) {
             FtpRemoteLookup lookup(&c);
             c.RenameEx(QStringLiteral("/pub/a.txt"), name, &lookup);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer server({QStringLiteral("--hang-up-on"), QStringLiteral("CWD ") + name, QStringLiteral("--no-mlst")});
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("pub/a.txt"), "abc");
        TFtpEx conn;
        server.Configure(conn);
        conn.Connect();
        EXPECT_THROW(c.step(conn), FtpTransportError);
        EXPECT_FALSE(conn.Connected());
        EXPECT_EQ(server.Read(QStringLiteral("pub/a.txt")), QByteArray("abc"));
    }
}

// SIZE never raises for a reply, not even when the TYPE I before it is refused.
TEST(FtpExRefusals, SizeWithTypeRefusedAnswersWithoutRaising)
{
    FtpServer server({QStringLiteral("--refuse"), QStringLiteral("TYPE")});
    ASSERT_GT(server.Port(), 0);
    server.MakeFile(QStringLiteral("a.txt"), "abc");
    TFtpEx conn;
    server.Configure(conn);
    conn.Connect();
    std::int64_t size = 0;
    EXPECT_NO_THROW(size = conn.SizeEx(QStringLiteral("a.txt")));
    // The server's answer decides: this one refuses SIZE in ASCII mode.
    EXPECT_EQ(size, -1);
    EXPECT_TRUE(conn.Connected());
}

TEST_F(FtpExTest, CommandsWithLineBreaksOrNulAreRefusedBeforeSending)
{
    ftp.Connect();
    ftp.ChangeDirEx(QStringLiteral("/pub"));
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    const std::vector<std::function<void()>> calls = {
        [&] { ftp.ChangeDirEx(QStringLiteral("sub\r\nDELE a.txt")); },
        [&] { ftp.DeleteEx(QStringLiteral("x\nDELE a.txt")); },
        [&] { ftp.MakeDirEx(nul); },
        [&] { ftp.QuoteEx(QStringLiteral("NOOP\r\nDELE a.txt")); },
        [&] { ftp.SiteEx(QStringLiteral("CHMOD 777 a.txt\rDELE a.txt")); },
        [&] { ftp.RenameEx(QStringLiteral("a.txt"), QStringLiteral("c\r\nDELE a.txt")); },
        [&] { ftp.SizeEx(QStringLiteral("a.txt\nDELE a.txt")); },
    };
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(ErrorOf(calls[i]).isEmpty());
        EXPECT_TRUE(ftp.Connected());
    }
    EXPECT_EQ(server.Read(QStringLiteral("pub/a.txt")), QByteArray("hello\r\nworld\r\n"));
    EXPECT_EQ(ftp.GetCurrentDir(), QStringLiteral("/pub"));
}

TEST_F(FtpExTest, PassiveReplyNamingAnotherHostIsNotFollowed)
{
    FtpServer masked({QStringLiteral("--masquerade"), QStringLiteral("127.0.0.2")});
    ASSERT_GT(masked.Port(), 0);
    masked.MakeFile(QStringLiteral("f.txt"), "abc");
    TFtpEx conn;
    masked.Configure(conn, true);
    conn.ReadTimeout = 5000;
    conn.Connect();
    conn.ListDir(true);
    EXPECT_TRUE(Find(conn.DirectoryListing, QStringLiteral("f.txt")));
}

TEST_F(FtpExTest, CancelledTransferLeavesTheSessionInStep)
{
    const QByteArray big(16 * 1024 * 1024, 'z');
    server.MakeFile(QStringLiteral("big.bin"), big);
    const QString up = local.filePath(QStringLiteral("big.bin"));
    WriteLocal(up, big);
    for (const bool download : {true, false}) {
        SCOPED_TRACE(download ? "download" : "upload");
        TFtpEx conn;
        server.Configure(conn);
        conn.Connect();
        int calls = 0;
        conn.OnWork = [&](TWorkMode, std::int64_t) {
            if (++calls == 2) throw Exception(QStringLiteral("中止"));
        };
        const QString target = local.filePath(QStringLiteral("got.bin"));
        const QString error = ErrorOf([&] {
            if (download) conn.GetEx(QStringLiteral("/big.bin"), target, true, false);
            else conn.PutEx(up, QStringLiteral("/up.bin"), false);
        });
        EXPECT_EQ(error, QStringLiteral("中止"));
        if (download) {
            EXPECT_FALSE(QFileInfo::exists(target)) << "a cancelled download leaves no partial file";
        }
        conn.OnWork = nullptr;
        // The next command gets its own reply, not the transfer's.
        if (conn.Connected()) {
            EXPECT_EQ(conn.QuoteEx(QStringLiteral("NOOP")), 200);
            EXPECT_EQ(conn.GetCurrentDir(), QStringLiteral("/"));
            conn.ListDir(true);
            EXPECT_TRUE(Find(conn.DirectoryListing, QStringLiteral("pub")));
        }
    }
}

TEST_F(FtpExTest, ACancelledDownloadLeavesAFileSavedOverItsHiddenName)
{
    // Another program saves a file of the same size over the download's
    // hidden name just before the download is cancelled: that file stays.
    // A download made without a name leaves nothing to save over, and
    // nothing behind.
    server.MakeFile(QStringLiteral("big.bin"), QByteArray(16 * 1024 * 1024, 'z'));
    for (const routes::Route& route : routes::kRoutes) {
        for (const bool savedOver : {false, true}) {
            SCOPED_TRACE(std::string(route.what) + (savedOver ? ", saved over" : ", untouched"));
            const routes::OnRoute on(route);
            QTemporaryDir here;
            const int folder = ::open(here.path().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            TFtpEx conn;
            server.Configure(conn);
            conn.Connect();
            std::string kept;
            int calls = 0;
            conn.OnWork = [&](TWorkMode, std::int64_t) {
                if (++calls < 2) return;
                if (savedOver) kept = reused::SaveOverPrefixed(folder, ".vesk2-ftp-", 'm');
                throw Exception(QStringLiteral("中止"));
            };
            const QString error = ErrorOf(
                [&] { conn.GetEx(QStringLiteral("/big.bin"), here.filePath(QStringLiteral("got.bin")), true, false); });
            ::close(folder);
            EXPECT_EQ(error, QStringLiteral("中止"));
            EXPECT_EQ(QDir(here.path()).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString(), kept);
            EXPECT_EQ(kept.empty(), !savedOver || route.unnamed);
        }
    }
}

TEST_F(FtpExTest, SilentServerTimesOut)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);

    TFtpEx conn;
    conn.Host = QStringLiteral("127.0.0.1");
    conn.Port = ntohs(addr.sin_port);
    conn.ReadTimeout = 300;
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(conn.Connect(), FtpTimeoutError);
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_FALSE(conn.Connected());
    ::close(listener);
}

// A stop while the server's reply to a transfer comes a byte a second, or
// not at all, ends the transfer within about 2 s of the stop wherever it
// falls: after the data connection was reset, or once the reply has begun.
// The session never got the whole reply and is dropped.
TEST(FtpExSlowReplies, StopEndsATransferWithinTwoSecondsWhateverTheReplyDoes)
{
    struct Case {
        const char* what;
        const char* reply;   // the server's --transfer-end-reply
        bool stopInTheData;  // else once the data is in and the reply has begun
    };
    const Case cases[] = {
        {"silent after the reset", "silent", true},
        {"dribbling after the reset", "dribble", true},
        {"dribbling after its first byte", "dribble", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer server({QStringLiteral("--transfer-end-reply"), QString::fromLatin1(c.reply)});
        ASSERT_GT(server.Port(), 0);
        const QByteArray data = c.stopInTheData ? QByteArray(16 * 1024 * 1024, 'z') : QByteArray("small");
        server.MakeFile(QStringLiteral("f.bin"), data);
        QTemporaryDir local;
        TFtpEx conn;
        server.Configure(conn);
        conn.Connect();
        int pieces = 0;
        QElapsedTimer allIn;
        QElapsedTimer stopped;
        conn.OnWork = [&](TWorkMode, std::int64_t count) {
            if (!stopped.isValid()) {
                if (c.stopInTheData && ++pieces < 2) return;
                if (!c.stopInTheData) {
                    if (count < data.size()) return;
                    if (!allIn.isValid()) allIn.start();
                    if (allIn.elapsed() < 500) return; // the reply's first byte came at once
                }
                stopped.start();
            }
            throw Exception(QStringLiteral("中止"));
        };
        const QString error =
            ErrorOf([&] { conn.GetEx(QStringLiteral("/f.bin"), local.filePath(QStringLiteral("f.bin")), true, false); });
        ASSERT_TRUE(stopped.isValid());
        // The reply would take 20 s a byte a second, or never come: well
        // under that is the 2 s grace, with room for a loaded machine.
        EXPECT_LT(stopped.elapsed(), 10000);
        EXPECT_EQ(error, QStringLiteral("中止"));
        EXPECT_FALSE(conn.Connected());
    }
}

// A stop while a command's reply comes a byte a second: the rest of the
// reply gets 2 s and the session goes, whatever the command.
TEST(FtpExSlowReplies, StopEndsACommandWhoseReplyDribbles)
{
    struct Case {
        const char* what;
        const char* verb;
        std::function<void(TFtpEx&)> act;
    };
    const Case cases[] = {
        {"CWD", "CWD", [](TFtpEx& c) { c.ChangeDirEx(QStringLiteral("/sub")); }},
        {"a CWD test", "CWD", [](TFtpEx& c) { c.ChangeDirTest(QStringLiteral("/sub")); }},
        {"MKD", "MKD", [](TFtpEx& c) { c.MakeDirEx(QStringLiteral("/new")); }},
        // A stop is no "no time": it passes on.
        {"a file's time", "MDTM", [](TFtpEx& c) { MdtmTimeText(c, QStringLiteral("/sub")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FtpServer server({QStringLiteral("--dribble-reply"), QString::fromLatin1(c.verb)});
        ASSERT_GT(server.Port(), 0);
        QDir().mkpath(server.Local(QStringLiteral("sub")));
        TFtpEx conn;
        server.Configure(conn);
        conn.Connect();
        QElapsedTimer sent;
        sent.start();
        // The stop comes once the reply has begun to trickle in.
        conn.StopRequested = [&] { return sent.elapsed() > 1500; };
        const QString error = ErrorOf([&] { c.act(conn); });
        EXPECT_LT(sent.elapsed(), 1500 + 4000);
        EXPECT_EQ(error, QStringLiteral("中止"));
        EXPECT_FALSE(conn.Connected());
    }
}

// A passive port that never answers is waited for no longer than a stop:
// the wait ends within a second of it, and the session, which sent nothing
// for the port, stays in step.
TEST(FtpExSlowReplies, StopEndsTheWaitForAPassivePortThatNeverAnswers)
{
    FtpServer server({QStringLiteral("--dead-passive")});
    ASSERT_GT(server.Port(), 0);
    TFtpEx conn;
    server.Configure(conn);
    conn.ReadTimeout = 30000;
    conn.Connect();
    QElapsedTimer asked;
    asked.start();
    conn.StopRequested = [&] { return asked.elapsed() > 500; };
    const QString error = ErrorOf([&] { conn.ListDir(true); });
    EXPECT_LT(asked.elapsed(), 500 + 3000);
    EXPECT_EQ(error, QStringLiteral("中止"));
    conn.StopRequested = nullptr;
    EXPECT_EQ(conn.GetCurrentDir(), QStringLiteral("/"));
}

// A reply whose bytes come every 50 ms never leaves the reader a quiet
// moment: the stop and the whole reply's deadline still end the read.
TEST(FtpExSlowReplies, AReplyWithoutPausesStillEndsByTheStopOrTheDeadline)
{
    struct Case {
        const char* what;
        bool stop; // else a deadline 500 ms ahead
    };
    for (const Case c : {Case{"stop", true}, Case{"deadline", false}}) {
        SCOPED_TRACE(c.what);
        int fds[2];
        // Non-blocking, as every connection the client makes.
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds), 0);
        std::atomic<bool> done{false};
        // At most 400 bytes (20 s); ends once the reader has gone.
        std::thread server([&, fd = fds[1]] {
            const QByteArray reply = "200 " + QByteArray(395, 'x');
            for (qsizetype i = 0; i < reply.size() && !done; ++i) {
                if (::send(fd, reply.constData() + i, 1, MSG_NOSIGNAL) != 1) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            ::close(fd);
        });
        FtpSocket control = FtpSocket::Adopt(fds[0]);
        QElapsedTimer t;
        t.start();
        const auto deadline = c.stop ? FtpSocket::Deadline{}
                                     : FtpSocket::Deadline{std::chrono::steady_clock::now() + std::chrono::milliseconds(500)};
        EXPECT_THROW(control.ReadReply(5000, deadline, c.stop ? FtpSocket::StopTest([] { return true; }) : nullptr, 500),
                     FtpTimeoutError);
        EXPECT_LT(t.elapsed(), 2000);
        done = true;
        control.Close();
        server.join();
    }
}

// --- Hostile servers ---------------------------------------------------------------

// Greetings without end and a reply past a megabyte: each ends the
// connection with an error, well within the time it would otherwise take.
TEST(FtpExHostile, GreetingsAndRepliesAreBounded)
{
    HostileServer server({QStringLiteral("--greetings"), QStringLiteral("slow-1xx,many-1xx,normal")});
    ASSERT_GT(server.Port(), 0);
    struct Case {
        const char* what;
        std::function<void(TFtpEx&)> act;
        QString error;
    };
    const auto connect = [](TFtpEx& c) { c.Connect(); };
    const Case cases[] = {
        {"a preliminary reply every 0.2 s", connect, QStringLiteral("タイムアウトしました")},
        {"a hundred preliminary replies", connect, QStringLiteral("接続の準備が終わりません")},
        {"a reply of 1.2 MB in short lines",
         [](TFtpEx& c) {
             c.Connect();
             c.QuoteEx(QStringLiteral("SITE HUGE"));
         },
         QStringLiteral("応答が長すぎます")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFtpEx conn;
        server.Configure(conn);
        conn.ReadTimeout = 1500;
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ErrorOf([&] { c.act(conn); }), c.error);
        EXPECT_LT(timer.elapsed(), 6000);
        EXPECT_FALSE(conn.Connected());
    }
}

// RFC 959: the folder PWD names runs from the reply's first quote to the
// next one that is not doubled; the comment after it may quote words of its
// own. The scripted server's PWD says 257 "<folder>" is your "current"
// directory.
TEST(FtpExReplies, PwdNamesTheFolderUpToTheFirstQuoteNotDoubled)
{
    HostileServer server;
    ASSERT_GT(server.Port(), 0);
    TFtpEx conn;
    server.Configure(conn);
    conn.Connect();
    EXPECT_EQ(conn.GetCurrentDir(), QStringLiteral("/"));
    conn.ChangeDirEx(QStringLiteral("/say \"hi\""));
    EXPECT_EQ(conn.GetCurrentDir(), QStringLiteral("/say \"hi\""));
}

// A listing is cut short, or its folder unread, only by the server's own
// words: never by a word inside a path the final reply names, quoted, in
// brackets or not.
TEST(FtpExReplies, AListingIsCutOrUnreadOnlyByTheServersOwnWords)
{
    struct Case {
        int code;
        QStringList lines;
        bool cut;
        bool unread = false;
    };
    const Case cases[] = {
        // Pure-FTPd's cap, as it writes it.
        {226, {QStringLiteral("Options: -l"), QStringLiteral("Output truncated to 10000 matches")}, true},
        {226, {QStringLiteral("Output truncated to 2000 matches")}, true},
        {226, {QStringLiteral(R"("/logs": listing TRUNCATED.)")}, true},
        {226, {QStringLiteral("Transfer complete")}, false},
        {550, {QStringLiteral("Output truncated to 5 matches")}, false},
        // A path with the word in it, as servers name what they listed.
        {226, {QStringLiteral(R"(Successfully transferred "/truncated-logs")")}, false},
        {226, {QStringLiteral(R"(Successfully transferred "/old-Truncated-logs")")}, false},
        {226, {QStringLiteral(R"(Successfully transferred "/logs truncated")")}, false},
        {226, {QStringLiteral(R"(Successfully transferred "/a ""truncated"" b")")}, false},
        {226, {QStringLiteral(R"(Successfully transferred "/not closed truncated)")}, false},
        {226, {QStringLiteral("Options: -a -l"), QStringLiteral(R"(Listed "/TRUNCATED" whole)")}, false},
        {226, {QStringLiteral("Transfer complete for /truncated-logs")}, false},
        {250, {QStringLiteral("Closing data connection, sent C:\\truncated")}, false},
        // A folder the server could not read, in each server's words.
        {226, {QStringLiteral("Transfer done (but failed to open directory).")}, false, true},
        {226,
         {QStringLiteral("Sorry, we were unable to read [/home/u/box]"), QStringLiteral("Options: -a -l "),
          QStringLiteral("0 matches total")},
         false, true},
        {226, {QStringLiteral("Sorry, we were unable to read [/logs truncated]"), QStringLiteral("0 matches total")},
         false, true},
        {226, {QStringLiteral("Directory send OK.")}, false},
        {550, {QStringLiteral("Failed to open directory.")}, false},
        {226, {QStringLiteral(R"(Successfully transferred "/unable to read")")}, false},
        {226, {QStringLiteral("Options: -l"), QStringLiteral("3 matches total [failed to open directory]")}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.join(u'|').toStdString());
        EXPECT_EQ(ListingCutShort(TIdReplyRFC{c.code, c.lines, {}}), c.cut);
        EXPECT_EQ(ListingUnread(TIdReplyRFC{c.code, c.lines, {}}), c.unread);
    }
}

// A PWD line as servers write it: every way it reads, the likeliest first;
// and which reading names the folder a session went to (as sent, or the
// same path written otherwise). The ways a quote in the name is written
// leave some lines with two readings: only the folder sent tells them
// apart.
TEST(FtpExReplies, PwdLinesReadEveryWayServersWriteThem)
{
    struct Case {
        const char* line;
        QStringList readings;
        const char* sent;      // a folder the session went to
        const char* named;     // the reading that names it; null: none
    };
    const Case cases[] = {
        {R"("/pub" is the current directory.)", {QStringLiteral("/pub")}, "/pub/", "/pub"},
        // Doubled, as the standard has it.
        {R"("/a/q""x" is the current directory.)", {QStringLiteral("/a/q\"x"), QStringLiteral("/a/q\"\"x")},
         "/a/q\"x", "/a/q\"x"},
        // Not doubled: the first quote that ends no word closes nothing.
        {R"("/a/q"x" is your current location)", {QStringLiteral("/a/q\"x")}, "/a/q\"x", "/a/q\"x"},
        // Not doubled before a blank: the line cannot tell.
        {R"("/a/q" x" is your current location)", {QStringLiteral("/a/q"), QStringLiteral("/a/q\" x")},
         "/a/q\" x", "/a/q\" x"},
        {R"("/a/q" x" is your current location)", {QStringLiteral("/a/q"), QStringLiteral("/a/q\" x")}, "/a/q",
         "/a/q"},
        {R"("/" is your "current" directory)", {QStringLiteral("/"), QStringLiteral("/\" is your \"current")}, "/",
         "/"},
        {"/sub", {QStringLiteral("/sub")}, "/sub", "/sub"},
        // No quotes and words after the path: only the folder tells where
        // the path ends.
        {"/sub is the current directory",
         {QStringLiteral("/sub"), QStringLiteral("/sub is"), QStringLiteral("/sub is the"),
          QStringLiteral("/sub is the current"), QStringLiteral("/sub is the current directory")},
         "/sub/../sub", "/sub"},
        {"/my files is the current directory.",
         {QStringLiteral("/my"), QStringLiteral("/my files"), QStringLiteral("/my files is"),
          QStringLiteral("/my files is the"), QStringLiteral("/my files is the current"),
          QStringLiteral("/my files is the current directory.")},
         "/my files", "/my files"},
        {"/a  b", {QStringLiteral("/a"), QStringLiteral("/a  b")}, "/a  b", "/a  b"},
        {"/a/q\"x", {QStringLiteral("/a/q\"x")}, "/a/q\"x", "/a/q\"x"},
        // The comment after the path may quote words of its own.
        {R"("/pub" is your "current" directory)", {QStringLiteral("/pub"), QStringLiteral("/pub\" is your \"current")},
         "/pub", "/pub"},
        {R"("/""x""" is "here")", {QStringLiteral("/\"x\""), QStringLiteral("/\"\"x\"\"\" is \"here")}, "/\"x\"",
         "/\"x\""},
        {R"(MKD done: "/new" made)", {QStringLiteral("/new")}, "/new", "/new"},
        // A quote left open after a doubled one: only the line as it stands.
        {R"("/a"")", {QStringLiteral("/a\"")}, "/a", nullptr},
        {R"("deeper" is here)", {QStringLiteral("deeper")}, "/a/deeper", nullptr},
        {R"("" is odd)", {}, "/", nullptr},
        {R"("/not closed)", {}, "/", nullptr},
        {"no folder at all", {}, "/", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const QStringList readings = PwdReadings(QString::fromLatin1(c.line));
        EXPECT_EQ(readings, c.readings);
        const std::optional<QString> named = PwdReadingOf(readings, QString::fromLatin1(c.sent));
        EXPECT_EQ(named, c.named ? std::optional<QString>(QString::fromLatin1(c.named)) : std::nullopt);
    }
    // A line of many words gives its first ones, and a long one no more
    // than its bound of characters in all.
    EXPECT_EQ(PwdReadings(QStringLiteral("/a") + QStringLiteral(" b").repeated(100)).size(), kMaxPwdReadings);
    const QStringList longWords = PwdReadings(QStringLiteral("/") + QString(200000, u'x') + QStringLiteral(" y z"));
    EXPECT_EQ(longWords.size(), 3);
    const QStringList tooLong = PwdReadings(QStringLiteral("/") + QString(400000, u'x') + QStringLiteral(" y z"));
    EXPECT_EQ(tooLong.size(), 2);
}

// What a 550's words say of the name it was asked about, a row for each
// server's wording, in the languages its users run it in: the path or the
// name the server quotes is taken out once where it stands, so neither
// "not allowed" nor "no such file" ever comes of the name; words no server
// here says read as Unclear.
TEST(FtpExReplies, ARefusalIsReadByItsOwnWords)
{
    struct Case {
        const char* line;
        const char* path;
        FtpRefusal is;
    };
    const Case cases[] = {
        // ProFTPD: SIZE and MDTM, MLST, MKD, PathDenyFilter.
        {"/site/index.php: Operation not permitted", "/site/index.php", FtpRefusal::NotAllowed},
        {"Unable to handle command", "/site/index.php", FtpRefusal::NotAllowed},
        {"/site/x.php: No such file or directory", "/site/x.php", FtpRefusal::NoSuchEntry},
        {"'/site/x.txt' cannot be listed", "/site/x.txt", FtpRefusal::Unclear},
        {"/site/sub: not a regular file", "/site/sub", FtpRefusal::Exists},
        {"/up/drop: File exists", "/up/drop", FtpRefusal::Exists},
        {"/up/.git: Forbidden filename", "/up/.git", FtpRefusal::NameRefused},
        // vsftpd.
        {"Permission denied.", "/site/index.php", FtpRefusal::NotAllowed},
        {"Could not get file size.", "/site/.env", FtpRefusal::Unclear},
        {"Create directory operation failed.", "/site/sub", FtpRefusal::Unclear},
        // Pure-FTPd.
        {"Can't check for file existence", "/site/.env", FtpRefusal::Unclear},
        {"I can only retrieve regular files", "/site/sub", FtpRefusal::Exists},
        {"Can't create directory: File exists", "/site/sub", FtpRefusal::Exists},
        // pyftpdlib, the scripted server.
        {"/up/x is not retrievable.", "/up/x", FtpRefusal::Unclear},
        {"Not enough privileges.", "/up/x", FtpRefusal::NotAllowed},
        {"Prohibited file name.", "/up/.env", FtpRefusal::NameRefused},
        // IIS, in Windows' own English texts.
        {"The system cannot find the file specified.", "/x", FtpRefusal::NoSuchEntry},
        {"Access is denied.", "/x", FtpRefusal::NotAllowed},
        {"The filename, directory name, or volume label syntax is incorrect.", "/x", FtpRefusal::NameRefused},
        {"The system cannot find the path specified.", "/x/y", FtpRefusal::NoSuchEntry},
        {"Cannot create a file when that file already exists.", "/x", FtpRefusal::Exists},
        {"The process cannot access the file because it is being used by another process.", "/x", FtpRefusal::Exists},
        {"The directory name is invalid.", "/x", FtpRefusal::Exists},
        {"The network path was not found.", "/x", FtpRefusal::Unclear},
        // IIS on a Japanese Windows.
        {"指定されたファイルが見つかりません。", "/x", FtpRefusal::NoSuchEntry},
        {"指定されたパスが見つかりません。", "/x/y", FtpRefusal::NoSuchEntry},
        {"アクセスが拒否されました。", "/x", FtpRefusal::NotAllowed},
        {"既に存在するファイルを作成することはできません。", "/x", FtpRefusal::Exists},
        {"ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。", "/x", FtpRefusal::NameRefused},
        {"プロセスはファイルにアクセスできません。別のプロセスが使用中です。", "/x", FtpRefusal::Exists},
        {"ディレクトリ名が無効です。", "/x", FtpRefusal::Exists},
        {"ネットワーク パスが見つかりませんでした。", "/x", FtpRefusal::Unclear},
        {"x: 指定されたファイルが見つかりません。", "/up/x", FtpRefusal::NoSuchEntry},
        // FileZilla Server 0.9, and 1.x.
        {"File not found", "/x", FtpRefusal::NoSuchEntry},
        {"Permission denied", "/x", FtpRefusal::NotAllowed},
        {"Filename invalid", "/x", FtpRefusal::NameRefused},
        {"Directory already exists", "/x", FtpRefusal::Exists},
        {"Couldn't open the file or directory", "/up/new.txt", FtpRefusal::Unclear},
        // The BSD-style ftpd of NAS devices.
        {"/share/x.txt: No such file or directory.", "/share/x.txt", FtpRefusal::NoSuchEntry},
        {"/share/x.txt: Permission denied.", "/share/x.txt", FtpRefusal::NotAllowed},
        {"/share/sub: not a plain file.", "/share/sub", FtpRefusal::Exists},
        // Words no server here says tell nothing.
        {"Requested action not taken.", "/x", FtpRefusal::Unclear},
        {"処理できませんでした。", "/x", FtpRefusal::Unclear},
        // A name's words are not the server's.
        {"/up/No such file: Operation not permitted", "/up/No such file", FtpRefusal::NotAllowed},
        {"/up/not found.txt is not retrievable.", "/up/not found.txt", FtpRefusal::Unclear},
        {"not found.txt: something odd", "/up/not found.txt", FtpRefusal::Unclear},
        {"/up/denied.txt: No such file or directory", "/up/denied.txt", FtpRefusal::NoSuchEntry},
        {"/site/src/Authorization/x.php: No such file or directory", "/site/src/Authorization/x.php",
         FtpRefusal::NoSuchEntry},
        {"/site/errors/forbidden.html: No such file or directory", "/site/errors/forbidden.html",
         FtpRefusal::NoSuchEntry},
        {"'/site/errors/unauthorized.html' cannot be listed", "/site/errors/unauthorized.html", FtpRefusal::Unclear},
        {"/site/permissions.php: No such file or directory", "/site/permissions.php", FtpRefusal::NoSuchEntry},
        {"'/up/exists.txt' cannot be listed", "/up/exists.txt", FtpRefusal::Unclear},
        {"forbidden.html: No such file or directory", "/site/forbidden.html", FtpRefusal::NoSuchEntry},
        {"\"forbidden.html\" not found", "/site/forbidden.html", FtpRefusal::NoSuchEntry},
        // Taken out once, where the server quotes it: never the server's words.
        {"/site/src/Authorization/x.php: Operation not permitted", "/site/src/Authorization/x.php",
         FtpRefusal::NotAllowed},
        {"/up/Permission denied: Permission denied", "/up/Permission denied", FtpRefusal::NotAllowed},
        {"Permission denied: Permission denied", "/up/Permission denied", FtpRefusal::NotAllowed},
        {"Permission denied.", "/up/Permission denied.", FtpRefusal::NotAllowed},
        {"Access is denied.", "/up/denied", FtpRefusal::NotAllowed},
        {"Unable to handle command", "/up/Unable to", FtpRefusal::NotAllowed},
        {"Can't create directory: File exists", "/up/File exists", FtpRefusal::Exists},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(RefusalOf({QString::fromUtf8(c.line)}, QString::fromUtf8(c.path)), c.is);
    }
}

// In active mode the data connection must come from the server: a stranger
// (127.0.0.9) that reaches the port first is turned away, and one that comes
// alone makes the listing time out.
TEST(FtpExHostile, ActiveModeTakesDataOnlyFromTheServer)
{
    HostileServer server;
    ASSERT_GT(server.Port(), 0);
    TFtpEx conn;
    server.Configure(conn);
    conn.Passive = false;
    conn.ReadTimeout = 1500;
    conn.Connect();
    conn.ListDir(true);
    EXPECT_EQ(Names(conn.DirectoryListing), (QStringList{QStringLiteral("evil"), QStringLiteral("text")}));

    conn.ChangeDirEx(QStringLiteral("/alone"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(conn.ListDir(true), FtpTimeoutError);
    EXPECT_LT(timer.elapsed(), 6000);
    EXPECT_FALSE(Find(conn.DirectoryListing, QStringLiteral("stranger.txt")));
    EXPECT_FALSE(conn.Connected()) << "the server's answer to the listing would come out of step";
}

// A listing is bounded by its entries and its lines, not only its bytes:
// past the limit it ends with the error, the session stays in step and
// holds no listing.
TEST(FtpExHostile, ListingPastTheEntryLimitOrWithAnEndlessLineIsRefused)
{
    HostileServer server({QStringLiteral("--long"), QStringLiteral("1001")});
    ASSERT_GT(server.Port(), 0);
    struct Case {
        const char* what;
        const char* folder;
        std::size_t limit;
        std::size_t entries; // listed when no error
        QString error;
    };
    const Case cases[] = {
        {"entries up to the limit", "/long", 1001, 1001, QString()},
        {"one entry past the limit", "/long", 1000, 0, QStringLiteral("一覧が大きすぎます")},
        {"a line of 100,000 bytes", "/longline", kMaxListingEntries, 0, QStringLiteral("一覧が大きすぎます")},
    };
    TFtpEx conn;
    server.Configure(conn);
    conn.ReadTimeout = 5000;
    conn.Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        conn.ListDir(true);
        ASSERT_FALSE(conn.DirectoryListing.empty());
        conn.ChangeDirEx(QString::fromLatin1(c.folder));
        conn.MaxListingEntries = c.limit;
        EXPECT_EQ(ErrorOf([&] { conn.ListDir(true); }), c.error);
        EXPECT_EQ(conn.DirectoryListing.size(), c.entries);
        ASSERT_TRUE(conn.Connected());
        conn.ChangeDirEx(QStringLiteral("/"));
    }
}

// A command reads past preliminary replies to its final one: the done
// command is done, the refused one after it refused, and the session stays
// in step. Past the bound on their number the session is dropped.
TEST(FtpExHostile, PreliminaryRepliesAreReadPastToTheFinalOne)
{
    struct Case {
        const char* what;
        std::function<void(TFtpEx&)> done, refused;
    };
    const Case cases[] = {
        {"DELE", [](TFtpEx& c) { c.DeleteEx(QStringLiteral("/x")); },
         [](TFtpEx& c) { c.DeleteEx(QStringLiteral("/nox")); }},
        {"RMD", [](TFtpEx& c) { c.RemoveDirEx(QStringLiteral("/d")); },
         [](TFtpEx& c) { c.RemoveDirEx(QStringLiteral("/nod")); }},
        {"RNTO", [](TFtpEx& c) { c.RenameEx(QStringLiteral("/a"), QStringLiteral("/b")); },
         [](TFtpEx& c) { c.RenameEx(QStringLiteral("/a"), QStringLiteral("/nob")); }},
        {"SITE", [](TFtpEx& c) { c.SiteEx(QStringLiteral("CHMOD 644 x")); },
         [](TFtpEx& c) { c.SiteEx(QStringLiteral("CHMOD 644 nox")); }},
        {"LIST", [](TFtpEx& c) {
             c.ListDir(true);
             EXPECT_EQ(Names(c.DirectoryListing), (QStringList{QStringLiteral("evil"), QStringLiteral("text")}));
         },
         [](TFtpEx& c) { c.DeleteEx(QStringLiteral("/nox")); }},
    };
    for (const char* count : {"3", "40"}) {
        HostileServer server({QStringLiteral("--prelim"), QString::fromLatin1(count)});
        ASSERT_GT(server.Port(), 0);
        TFtpEx conn;
        server.Configure(conn);
        conn.Connect();
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " after " + count);
            EXPECT_EQ(ErrorOf([&] { c.done(conn); }), QString());
            EXPECT_EQ(ErrorOf([&] { c.refused(conn); }), QStringLiteral("550 refused\r\n"));
            EXPECT_EQ(conn.GetCurrentDir(), QStringLiteral("/"));
        }
    }

    HostileServer flood({QStringLiteral("--prelim"), QStringLiteral("100")});
    ASSERT_GT(flood.Port(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " after 100");
        TFtpEx conn;
        flood.Configure(conn);
        conn.Connect();
        EXPECT_EQ(ErrorOf([&] { c.done(conn); }), QStringLiteral("応答が準備中のまま終わりません"));
        EXPECT_FALSE(conn.Connected());
    }
}

// A listing answered 226 with no 150 before it: the entries the data
// connection carried are read, in both data modes, never an empty folder.
TEST(FtpExHostile, ListingAnsweredDoneWithoutAPreliminaryReplyIsStillRead)
{
    HostileServer server({QStringLiteral("--list-no-150")});
    ASSERT_GT(server.Port(), 0);
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        TFtpEx conn;
        server.Configure(conn, passive);
        conn.Connect();
        conn.ListDir(true);
        EXPECT_EQ(Names(conn.DirectoryListing), (QStringList{QStringLiteral("evil"), QStringLiteral("text")}));
        EXPECT_EQ(conn.GetCurrentDir(), QStringLiteral("/"));
    }
}

// A server that echoes the password in its reply to PASS, in the shapes
// servers use: it never reaches the log-in's error or LoginMsg, which the
// pane and the workers log, whole (any letter case, also broken over
// lines), nor the echo of the command cut short after "PASS"; the rest of
// the reply stays readable, a word that only holds a piece of it too.
TEST(FtpExHostile, APasswordEchoedAtTheLogInIsMaskedInErrorAndMessage)
{
    struct Case {
        const char* shape;
        QString error;     // the refused log-in's error
        QStringList login; // the 230's lines
    };
    const Case cases[] = {
        {"whole", QStringLiteral("530 Login incorrect for PASS ****\r\n"), {}},
        {"capitals", QStringLiteral("530 **** rejected\r\n"), {}},
        {"split", QStringLiteral("530-Login incorrect for PASS ****\r\n****\r\n****\r\n"), {}},
        {"cut", QStringLiteral("530 not understood: 'PASS ****\r\n"), {}},
        {"bare", QStringLiteral("530-bad ****\r\n****?\r\n"), {}},
        {"welcome", QString(), {QStringLiteral("Hello, ****!"), QStringLiteral("HUNT is weak"), QStringLiteral("in")}},
    };
    const QString password = QStringLiteral("hunter2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        HostileServer server({QStringLiteral("--echo-login"), QString::fromLatin1(c.shape)});
        ASSERT_GT(server.Port(), 0);
        CapturedLog log;
        TFtpEx conn;
        server.Configure(conn);
        conn.Password = password;
        const QString error = ErrorOf([&] { conn.Connect(); });
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(conn.LoginMsg.Text, c.login);
        QStringList shown = log.Lines() + conn.LoginMsg.Text + conn.LastCmdResult.Text;
        shown << error;
        for (const QString& text : shown) EXPECT_FALSE(text.contains(password, Qt::CaseInsensitive)) << text.toStdString();
    }
}

// A refusal of several lines, masked or not, reaches the log as that many
// lines, never as one line with the line ends written out.
TEST(FtpExHostile, AMultiLineRefusalIsLoggedLineByLine)
{
    HostileServer server({QStringLiteral("--echo-login"), QStringLiteral("split")});
    ASSERT_GT(server.Port(), 0);
    TFtpEx conn;
    server.Configure(conn);
    conn.Password = QStringLiteral("hunter2");
    QStringList logged;
    try {
        conn.Connect();
        ADD_FAILURE() << "the log-in was taken";
    } catch (const std::exception& e) {
        CapturedLog log;
        log.Sink().Error(e);
        logged = log.Lines();
    }
    EXPECT_EQ(logged, (QStringList{QStringLiteral("530-Login incorrect for PASS ****"), QStringLiteral("****"),
                                   QStringLiteral("****")}));
}

// Every reply ends within the time-out, however many lines it goes on
// sending: a preliminary one to a listing ("150-" lines) and a final one
// ("200-" lines) alike. The session, out of step, is dropped.
TEST(FtpExHostile, RepliesWithoutEndAreGivenUpAfterTheTimeOut)
{
    HostileServer server({QStringLiteral("--endless-reply")});
    ASSERT_GT(server.Port(), 0);
    struct Case {
        const char* what;
        std::function<void(TFtpEx&)> act;
    };
    const Case cases[] = {
        {"preliminary, to LIST", [](TFtpEx& c) { c.ListDir(true); }},
        {"final, to SITE", [](TFtpEx& c) { c.SiteEx(QStringLiteral("ENDLESS")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TFtpEx conn;
        server.Configure(conn);
        conn.ReadTimeout = 1500;
        conn.Connect();
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ErrorOf([&] { c.act(conn); }), QStringLiteral("タイムアウトしました"));
        EXPECT_LT(timer.elapsed(), 5000);
        EXPECT_FALSE(conn.Connected());
    }
}

// In active mode a server that answers 150 and then refuses (425) without
// ever connecting: the transfer ends at once with the server's own reply,
// whether it came with the 150 or after it, and the session stays in step.
TEST(FtpExHostile, ActiveTransferRefusedInsteadOfConnectingEndsWithTheServersReply)
{
    QTemporaryDir local;
    const QString upload = local.filePath(QStringLiteral("up.txt"));
    WriteLocal(upload, "data");
    struct Case {
        const char* what;
        const char* delay; // between the 150 and the 425
        std::function<void(TFtpEx&)> act;
    };
    const Case cases[] = {
        {"listing, 425 with the 150", "0", [](TFtpEx& c) { c.ListDir(true); }},
        {"download, 425 after the 150", "0.5",
         [&](TFtpEx& c) { c.GetEx(QStringLiteral("/text/a.txt"), local.filePath(QStringLiteral("a.txt")), true, false); }},
        {"upload, 425 after the 150", "0.5", [&](TFtpEx& c) { c.PutEx(upload, QStringLiteral("/up/up.txt"), false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostileServer server({QStringLiteral("--active-425"), QString::fromLatin1(c.delay)});
        ASSERT_GT(server.Port(), 0);
        TFtpEx conn;
        server.Configure(conn, false);
        conn.ReadTimeout = 5000;
        conn.Connect();
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(ErrorOf([&] { c.act(conn); }), QStringLiteral("425 Can't open data connection.\r\n"));
        EXPECT_LT(timer.elapsed(), 3000);
        ASSERT_TRUE(conn.Connected());
        EXPECT_EQ(conn.GetCurrentDir(), QStringLiteral("/"));
    }
    EXPECT_FALSE(QFile::exists(local.filePath(QStringLiteral("a.txt"))));
}

// A server that closed an idle session said why first ("421 Timeout."):
// the next step logs in again, once, logged after the server's words, and
// is answered; one that acts in the current folder goes back first to the
// folder the session stood in. Where the new log-in is refused, or its
// greeting never ends, the step fails as a lost session with the server's
// parting words and then that logging in again failed, and why; the next
// step tries no other log-in.
TEST(FtpExHostile, AStepOnASessionTheServerEndedLogsInAgainOnce)
{
    HostileServer server({QStringLiteral("--idle-421"), QStringLiteral("0.5")});
    ASSERT_GT(server.Port(), 0);
    QTemporaryDir local;
    const QString reopened = QStringLiteral("Remote(FTP): サーバーが接続を閉じたため接続し直します");
    const QString timeout = QStringLiteral("Remote(FTP): 421 Timeout.");
    const auto names = [](TFtpEx& c) {
        QStringList n;
        for (const FtpListItem& i : c.DirectoryListing) n << i.FileName;
        return n.join(u' ');
    };
    struct Case {
        const char* what;
        std::function<QString(TFtpEx&)> act;
        QString answer;
    };
    const Case cases[] = {
        {"CWD", [](TFtpEx& c) { c.ChangeDirEx(QStringLiteral("/evil")); return c.GetCurrentDir(); },
         QStringLiteral("/evil")},
        {"a CWD test", [](TFtpEx& c) { return QString::number(c.ChangeDirTest(QStringLiteral("/evil"))); },
         QStringLiteral("1")},
        {"listing", [&](TFtpEx& c) { c.ListDir(true); return names(c); }, QStringLiteral("a.txt b.bin")},
        {"PWD", [](TFtpEx& c) { return c.GetCurrentDir(); }, QStringLiteral("/text")},
        {"download", [&](TFtpEx& c) {
             const QString to = local.filePath(QStringLiteral("a.txt"));
             c.GetEx(QStringLiteral("/text/a.txt"), to, true, false);
             QFile f(to);
             return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
         },
         QStringLiteral("l1\r\nl2\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CapturedLog log;
        TFtpEx conn;
        server.Configure(conn);
        conn.Connect();
        conn.ChangeDirEx(QStringLiteral("/text"));
        QElapsedTimer t;
        t.start();
        while (conn.Connected() && t.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(conn.Connected());
        QString got;
        try {
            got = c.act(conn);
        } catch (const std::exception& e) {
            ADD_FAILURE() << ExceptionText(e).toStdString();
        }
        EXPECT_EQ(got, c.answer);
        EXPECT_TRUE(conn.Connected());
        const QStringList lines = log.Lines();
        EXPECT_EQ(lines.count(reopened), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.contains(timeout)) << lines.join(u'\n').toStdString();
        EXPECT_LT(lines.indexOf(timeout), lines.indexOf(reopened));
    }

    // The log-in again refused, or its greeting never done: the failure
    // says that logging in again failed and why, and then the words the
    // server ended the session with, which are in the status log before.
    struct Refused {
        const char* greetings;
        QString first;
    };
    const QString parting = QStringLiteral("サーバーが接続を閉じたときの応答: 421 Timeout.");
    const Refused refusals[] = {
        {"normal,busy",
         QStringLiteral("接続し直せませんでした: 421 Too many users, try later.\r\n") + parting + QStringLiteral("\r\n")},
        {"normal,slow-1xx", QStringLiteral("接続し直せませんでした: タイムアウトしました\r\n") + parting},
    };
    for (const Refused& r : refusals) {
        SCOPED_TRACE(r.greetings);
        HostileServer busy({QStringLiteral("--idle-421"), QStringLiteral("0.5"), QStringLiteral("--greetings"),
                            QString::fromLatin1(r.greetings)});
        ASSERT_GT(busy.Port(), 0);
        CapturedLog log;
        TFtpEx conn;
        busy.Configure(conn);
        conn.ReadTimeout = 1500;
        conn.Connect();
        QElapsedTimer t;
        t.start();
        while (conn.Connected() && t.elapsed() < 10000) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(conn.Connected());
        for (const QString& want : {r.first, QStringLiteral("接続されていません")}) {
            try {
                conn.ChangeDirEx(QStringLiteral("/text"));
                ADD_FAILURE() << "the step was answered";
            } catch (const std::exception& e) {
                EXPECT_EQ(ExceptionText(e), want);
                EXPECT_EQ(ClassifyFtpFailure(e, conn), FtpFailure::Lost);
            }
        }
        EXPECT_EQ(log.Lines().count(reopened), 1) << log.Lines().join(u'\n').toStdString();
        EXPECT_TRUE(log.Lines().contains(timeout)) << log.Lines().join(u'\n').toStdString();
        EXPECT_LT(log.Lines().indexOf(timeout), log.Lines().indexOf(reopened));
    }
}

// The log-in's reply as the session keeps it (LoginMsg): the password where
// it stands whole as a word of its own is masked; a word that only holds a
// piece of it stays.
TEST(FtpExReplies, TheLogInReplyMasksThePasswordWholeAndNothingElse)
{
    struct Case {
        const char* said;
        const char* kept;
    };
    const Case cases[] = {
        {"Current directory is /srv/secretive", "Current directory is /srv/secretive"},
        {"Current directory is /home/secret/www", "Current directory is /home/****/www"},
        {"Welcome, your password SECRET is weak", "Welcome, your password **** is weak"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        FtpServer server({QStringLiteral("--login-message"), QString::fromLatin1(c.said)});
        ASSERT_GT(server.Port(), 0);
        TFtpEx conn;
        server.Configure(conn);
        conn.Connect();
        EXPECT_EQ(conn.LoginMsg.Text, QStringList{QString::fromLatin1(c.kept)});
    }
}

TEST_F(FtpExTest, StatusLogNeverShowsThePassword)
{
    FtpServer secret({QStringLiteral("--password"), QStringLiteral("TopSecretWord")});
    ASSERT_GT(secret.Port(), 0);
    CapturedLog log;
    TFtpEx conn;
    secret.Configure(conn);
    conn.Password = QStringLiteral("TopSecretWord");
    conn.Connect();
    conn.Disconnect();
    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("Remote(FTP): Connected.")));
    for (const QString& line : lines) EXPECT_FALSE(line.contains(QLatin1String("TopSecretWord")));
}

TEST(FtpExSettings, TransferTypeByMode)
{
    struct Case {
        int mode;
        QString exts;
        QString name;
        TIdFTPTransferType want;
    };
    const QString def = QStringLiteral(".txt;.html;.htm;.cgi;.pl");
    const Case cases[] = {
        {0, def, QStringLiteral("README.TXT"), ftBinary},
        {1, def, QStringLiteral("a.tar.gz"), ftASCII},
        {2, def, QStringLiteral("README.TXT"), ftASCII},
        {2, def, QStringLiteral("a.tar.gz"), ftBinary},
        {2, def, QStringLiteral("README"), ftBinary},
        {2, def, QStringLiteral("dir.txt/README"), ftBinary},
        {2, QString(), QStringLiteral("a.txt"), ftBinary},
        {2, QStringLiteral(".txt .pl"), QStringLiteral("x.PL"), ftASCII},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        TFtpEx ftp;
        ftp.TransferMode = c.mode;
        ftp.SetAsciiExtensions(c.exts);
        ftp.SelectTransferType(c.name);
        EXPECT_EQ(ftp.TransferType, c.want);
    }
}

TEST(FtpExSettings, EncodingNamesAreExact)
{
    struct Case {
        QString name;
        QString want;
    };
    const Case cases[] = {{QStringLiteral("SJIS"), QStringLiteral("SJIS")},
                          {QStringLiteral("EUC-JP"), QStringLiteral("EUC-JP")},
                          {QStringLiteral("UTF-8"), QStringLiteral("UTF-8")},
                          {QStringLiteral("sjis"), QString()},
                          {QStringLiteral("utf-8"), QString()},
                          {QString(), QString()}};
    for (const Case& c : cases) {
        TFtpEx ftp;
        ftp.SetServerEncoding(c.name);
        EXPECT_EQ(ftp.GetServerEncoding(), c.want) << c.name.toStdString();
    }
    TFtpEx euc;
    euc.SetServerEncoding(QStringLiteral("EUC-JP"));
    EXPECT_EQ(euc.NameEncode(QStringLiteral("日本")), QByteArray("\xc6\xfc\xcb\xdc"));
    EXPECT_EQ(euc.NameDecode(QByteArray("\xc6\xfc\xcb\xdc")), QStringLiteral("日本"));
}

TEST(FtpExSettings, AssignCopiesSettingsAndSameConnectionComparesExactly)
{
    TFtpEx a;
    a.Host = QStringLiteral("Example.org");
    a.Port = 2121;
    a.Username = QStringLiteral("alice");
    a.Password = QStringLiteral("pw");
    a.Passive = true;
    a.UseMLIS = true;
    a.TransferMode = 2;
    a.ListOpt = QStringLiteral("-l");
    a.TimeZoneMinutes = 540;
    a.MdtmLocal = true;
    a.ShareSession = true;
    a.SetAsciiExtensions(QStringLiteral(".txt;.pl"));
    a.SetServerEncoding(QStringLiteral("SJIS"));
    TFtpEx b;
    b.Assign(a);
    EXPECT_EQ(b.Host, a.Host);
    EXPECT_EQ(b.Port, 2121);
    EXPECT_EQ(b.Password, QStringLiteral("pw"));
    EXPECT_TRUE(b.Passive && b.UseMLIS && b.MdtmLocal && b.ShareSession);
    EXPECT_EQ(b.TransferMode, 2);
    EXPECT_EQ(b.ListOpt, QStringLiteral("-l"));
    EXPECT_EQ(b.TimeZoneMinutes, 540);
    EXPECT_EQ(b.GetAsciiExtensions(), QStringLiteral(".txt;.pl"));
    EXPECT_EQ(b.GetServerEncoding(), QStringLiteral("SJIS"));
    EXPECT_FALSE(b.Connected());
    EXPECT_TRUE(a.SameConnection(b));
    b.Host = QStringLiteral("example.org");
    EXPECT_FALSE(a.SameConnection(b));
}

// A reply as the errors show it: each line, the code before the first as
// the server writes it ("550 " for a reply of one line, "550-" for one that
// goes on).
TEST(FtpExSettings, ReplyMessageListsEveryLine)
{
    TIdReplyRFC reply;
    reply.NumericCode = 550;
    reply.Text = {QStringLiteral("first"), QStringLiteral("second")};
    EXPECT_EQ(TFtpEx::ReplyMessage(reply), QStringLiteral("550-first\r\nsecond\r\n"));
    reply.Text = {QStringLiteral("No such file.")};
    EXPECT_EQ(TFtpEx::ReplyMessage(reply), QStringLiteral("550 No such file.\r\n"));
}

} // namespace
