// The pane's FTP listing source against pyftpdlib, and the entries made from listing items.
#include "FtpServerFixture.h"

#include "filelist/core/ListPaths.h"
#include "foundation/Config1.h"
#include "ftp/FtpAddress.h"
#include "ftp/FtpPaneListing.h"
#include "ftp/FtpSiteRules.h"
#include "tests/filelist/PathRuleCases.h"
#include "platform/FileTime.h"
#include "platform/NativeName.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <gtest/gtest.h>

namespace {

struct Listing {
    bool found = false;
    QString error; // the pane's refusal, where it did not open
    QString user, host, path;
    QStringList names;
    QStringList modes;
};

class FtpPaneListingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("pub/a.txt"), "abc");
        server.MakeDir(QStringLiteral("pub/sub"));
    }

    // What the dialog would hand back: the address's server, port (21 when
    // it names none) and folder, unless the test sets another port, and the
    // saved site filledFrom.
    bool Ask(const QString& host, int addressPort, const QString& user, const QString& path, int site,
             FtpConnectSettings& s)
    {
        ++asked;
        lastAskUser = user;
        lastAskPort = addressPort;
        lastAskSite = site;
        if (cancel) return false;
        s.Host = host;
        s.Port = port != 0 ? port : addressPort > 0 ? addressPort : 21;
        s.User = user.isEmpty() ? QStringLiteral("user") : user;
        s.Password = password;
        s.Dir = path;
        s.Passive = true;
        s.ReadTimeoutSeconds = seconds;
        s.Site = filledFrom;
        s.Encoding = encoding;
        return true;
    }

    // The server as the pane's address names it.
    QString Here() const { return QStringLiteral("127.0.0.1:%1").arg(server.Port()); }

    // Lists ftp://user@host/path through the pane's source; found: it opened.
    Listing List(const QString& user, const QString& path, const QString& host = QString())
    {
        Listing l;
        kelnor::ListingPlace place;
        const QString address =
            QStringLiteral("ftp://") + user + QLatin1Char('@') + (host.isEmpty() ? Here() : host) + path;
        try {
            pane.Open(address, place);
        } catch (const Exception& e) {
            // Only the pane's own refusal; a malformed address passes on.
            if (!e.Message().startsWith(kelnor::CannotListLines(address).join(u'\n'))) throw;
            l.error = e.Message();
            return l;
        }
        l.found = true;
        l.user = place.user;
        l.host = place.host;
        l.path = place.innerFolder;
        kelnor::FileData e;
        while (l.names.size() < 1000 && pane.Next(e)) {
            l.names << e.GetName();
            l.modes << e.Mode();
        }
        pane.Close();
        return l;
    }

    FtpServer server;
    int asked = 0;
    bool cancel = false;
    int port = 0;
    int seconds = 20;
    int filledFrom = -1;
    QString encoding;
    QString password = QStringLiteral("secret");
    int lastAskPort = -1;
    int lastAskSite = -2;
    QString lastAskUser;
    TFtpPaneListing pane{[this](const QString& h, int n, const QString& u, const QString& p, int site,
                                FtpConnectSettings& s) { return Ask(h, n, u, p, site, s); }};
};

TEST_F(FtpPaneListingTest, FirstListingConnectsAndStartsWithTheParent)
{
    CapturedLog log;
    const Listing l = List(QStringLiteral("user"), QStringLiteral("/pub/"));
    ASSERT_TRUE(l.found);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(l.path, QStringLiteral("/pub"));
    EXPECT_EQ(l.names, (QStringList{QStringLiteral(".."), QStringLiteral("a.txt"), QStringLiteral("sub")}));
    EXPECT_EQ(l.modes.value(0), QStringLiteral("d?????????"));
    EXPECT_TRUE(l.modes.value(2).startsWith(u'd'));
    ASSERT_TRUE(pane.FtpConnection);
    EXPECT_TRUE(pane.FtpConnection->Connected());
    // The system description and the log-in reply go to the operation log.
    EXPECT_TRUE(log.Lines().join(u'\n').contains(QLatin1String("UNIX Type: L8")));
}

TEST_F(FtpPaneListingTest, TheSourceAnswersForThePanesStatusBarAndLeavingDropsTheConnection)
{
    EXPECT_EQ(pane.Online(), std::optional<bool>(false));
    kelnor::ListingPlace place;
    pane.Open(QStringLiteral("ftp://user@%1/pub").arg(Here()), place);
    pane.Close();
    EXPECT_EQ(pane.StatusText(place), QStringLiteral("Remote: (ftp) %1 user").arg(Here()));
    EXPECT_EQ(pane.Online(), std::optional<bool>(true));
    // A connection the server closed is off line, though the pane still has it.
    pane.FtpConnection->Disconnect();
    ASSERT_TRUE(pane.FtpConnection);
    EXPECT_EQ(pane.Online(), std::optional<bool>(false));
    pane.Open(QStringLiteral("ftp://user@%1/pub").arg(Here()), place);
    pane.Close();
    pane.Leave();
    EXPECT_FALSE(pane.FtpConnection);
    EXPECT_EQ(pane.Online(), std::optional<bool>(false));
}

TEST_F(FtpPaneListingTest, SameHostAndUserReuseTheConnection)
{
    ASSERT_TRUE(List(QStringLiteral("user"), QStringLiteral("/pub")).found);
    TFtpEx* first = pane.FtpConnection.get();
    ASSERT_TRUE(List(QStringLiteral("user"), QStringLiteral("/pub/sub")).found);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pane.FtpConnection.get(), first);

    // No path, another user or another host: a new dialog and connection.
    struct Case {
        QString user;
        QString path;
        QString host;
    };
    const Case cases[] = {{QStringLiteral("user"), QString(), Here()},
                          {QStringLiteral("anonymous"), QStringLiteral("/pub"), Here()},
                          {QStringLiteral("user"), QStringLiteral("/pub"), QStringLiteral("localhost:%1").arg(server.Port())}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user.toStdString() + " " + c.path.toStdString() + " " + c.host.toStdString());
        const int before = asked;
        List(c.user, c.path, c.host);
        EXPECT_EQ(asked, before + 1);
    }
}

// Going up (Backspace) from a folder that another client removed with its
// parent: the pane goes on to the nearest folder above that the server
// has, on the same connection and without the dialog. A folder that is not
// above the one shown fails as before.
TEST_F(FtpPaneListingTest, GoingUpFromARemovedFolderStopsAtTheNearestOneThere)
{
    server.MakeDir(QStringLiteral("pub/a/b/c"));
    ASSERT_TRUE(List(QStringLiteral("user"), QStringLiteral("/pub/a/b/c")).found);
    TFtpEx* session = pane.FtpConnection.get();
    ASSERT_TRUE(QDir(server.Local(QStringLiteral("pub/a"))).removeRecursively());
    const Listing up = List(QStringLiteral("user"), QStringLiteral("/pub/a/b"));
    ASSERT_TRUE(up.found) << up.error.toStdString();
    EXPECT_EQ(up.path, QStringLiteral("/pub"));
    EXPECT_EQ(up.names, (QStringList{QStringLiteral(".."), QStringLiteral("a.txt"), QStringLiteral("sub")}));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(pane.FtpConnection.get(), session);
    EXPECT_FALSE(List(QStringLiteral("user"), QStringLiteral("/pub/gone")).found);
}

// A folder q"x beside a folder q, on servers that write PWD with the quote
// doubled, as it is (as Pure-FTPd does) and with no quotes at all: the pane
// stands in q"x and lists q"x; on the server without quotes a plain folder
// lists too.
TEST(FtpPaneListingPwd, ThePaneStandsInTheFolderItWentTo)
{
    for (const char* style : {"", "undoubled", "unquoted"}) {
        SCOPED_TRACE(*style ? style : "doubled");
        FtpServer server(*style ? QStringList{QStringLiteral("--pwd-style"), QString::fromLatin1(style)} : QStringList{});
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("q\"x/in-qx.txt"), "qx");
        server.MakeFile(QStringLiteral("q/in-q.txt"), "q");
        server.MakeDir(QStringLiteral("sub"));
        TFtpPaneListing pane(AnswerConnect());
        for (const QString& folder : {QStringLiteral("/q\"x"), QStringLiteral("/sub")}) {
            kelnor::ListingPlace place;
            pane.Open(QStringLiteral("ftp://user@127.0.0.1:%1").arg(server.Port()) + folder, place);
            QStringList names;
            for (kelnor::FileData e; names.size() < 100 && pane.Next(e);) names << e.GetName();
            pane.Close();
            EXPECT_EQ(place.innerFolder, folder);
            if (folder.contains(u'"')) {
                EXPECT_EQ(names, (QStringList{QStringLiteral(".."), QStringLiteral("in-qx.txt")}));
            }
        }
    }
}

// Waits (10 s at most) until the server has ended the session.
bool AwaitEnd(const TFtpEx& session)
{
    QElapsedTimer t;
    t.start();
    while (session.Connected() && t.elapsed() < 10000) QThread::msleep(20);
    return !session.Connected();
}

// A folder the pane cannot show: the error's first lines say what failed,
// the way there (no server, a folder refused) or the listing of the folder
// the server took the change into (passive mode refused or its port never
// answering, and how to do without it; the server's own failure); after
// them it says why, as the log does: where the server ended the pane's
// session before it went, why logging in again failed and the words the
// server ended the session with.
TEST(FtpPaneListingErrors, TheErrorSaysWhyAsTheLogDoes)
{
    const QString refused = QString::fromLocal8Bit(std::strerror(ECONNREFUSED));
    const QString withoutPassive = QStringLiteral("「Passiveモード」のチェックを外してください");
    // What failed, as the error's second line says it.
    static constexpr const char* toFolder = "ディレクトリが変更できません。";
    static constexpr const char* listing = "フォルダの一覧を取得できません。";
    // What the server does before the pane opens the folder.
    enum class Server { Stays, Gone, ListsThenGoes };
    struct Row {
        const char* What;
        QStringList Options = {};
        const char* Folder = "pub";
        Server Does = Server::Stays;
        const char* Failed = toFolder;
        QStringList Says = {};
        int TimeoutSeconds = 10;
    };
    const Row rows[] = {
        {.What = "PASV and EPSV refused",
         .Options = {QStringLiteral("--refuse"), QStringLiteral("PASV"), QStringLiteral("--refuse"), QStringLiteral("EPSV")},
         .Failed = listing,
         .Says = {QStringLiteral("パッシブモードを拒否されました"), withoutPassive}},
        {.What = "a passive port that never answers",
         .Options = {QStringLiteral("--dead-passive")},
         .Failed = listing,
         .Says = {QStringLiteral("タイムアウトしました"), QStringLiteral("パッシブモードのデータ接続ができません"),
                  withoutPassive},
         .TimeoutSeconds = 2},
        {.What = "the server fails the listing",
         .Options = {QStringLiteral("--listing-fails"), QStringLiteral("500 OOPS: vsf_sysutil_recv_peek: no data")},
         .Failed = listing,
         .Says = {QStringLiteral("500 OOPS: vsf_sysutil_recv_peek: no data")}},
        // A folder the user may enter and not read (0333), in each server's
        // manner: an empty data connection and a 226.
        {.What = "vsftpd cannot read the folder",
         .Options = {QStringLiteral("--unreadable"), QStringLiteral("pub"), QStringLiteral("--unreadable-as"),
                     QStringLiteral("vsftpd"), QStringLiteral("--no-mlst")},
         .Failed = listing,
         .Says = {QStringLiteral("226 Transfer done (but failed to open directory).")}},
        {.What = "Pure-FTPd cannot read the folder",
         .Options = {QStringLiteral("--unreadable"), QStringLiteral("pub"), QStringLiteral("--unreadable-as"),
                     QStringLiteral("pureftpd")},
         .Failed = listing,
         .Says = {QStringLiteral("226-Sorry, we were unable to read [.]")}},
        {.What = "ProFTPD cannot read the folder",
         .Options = {QStringLiteral("--unreadable"), QStringLiteral("pub"), QStringLiteral("--unreadable-as"),
                     QStringLiteral("proftpd")},
         .Failed = listing,
         .Says = {QStringLiteral("550 /pub: Permission denied")}},
        {.What = "no such folder", .Folder = "missing", .Says = {QStringLiteral("550 ")}},
        {.What = "no server", .Does = Server::Gone, .Says = {refused}},
        {.What = "the session ended idle, then the server went",
         .Options = {QStringLiteral("--idle-421"), QStringLiteral("1")},
         .Does = Server::ListsThenGoes,
         .Says = {QStringLiteral("接続し直せませんでした: ") + QStringLiteral("127.0.0.1: ") + refused,
                  QStringLiteral("サーバーが接続を閉じたときの応答: 421 Control connection timed out.")}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.What);
        auto server = std::make_unique<FtpServer>(r.Options);
        const int port = server->Port();
        ASSERT_GT(port, 0);
        server->MakeDir(QStringLiteral("pub"));
        TFtpPaneListing pane(AnswerConnect([&r](FtpConnectSettings& s) {
            s.ReadTimeoutSeconds = r.TimeoutSeconds;
            // The site's list options, as a server that takes them reads them.
            if (r.Options.contains(QStringLiteral("--unreadable"))) s.ListOpt = QStringLiteral("-alL");
        }));
        const QString address = QStringLiteral("ftp://user@127.0.0.1:%1/%2").arg(port).arg(QLatin1String(r.Folder));
        kelnor::ListingPlace place;
        if (r.Does == Server::ListsThenGoes) {
            pane.Open(address, place);
            pane.Close();
            ASSERT_TRUE(AwaitEnd(*pane.FtpConnection));
        }
        if (r.Does != Server::Stays) server.reset();
        CapturedLog log;
        QString error;
        try {
            pane.Open(address, place);
        } catch (const Exception& e) {
            error = e.Message();
        }
        const QString text = log.Lines().join(u'\n');
        const QString heading = address + u'\n' + QString::fromUtf8(r.Failed) + QStringLiteral("\n..._|￣|○\n\n");
        EXPECT_TRUE(error.startsWith(heading)) << error.toStdString();
        for (const QString& says : r.Says) {
            EXPECT_TRUE(error.contains(says)) << error.toStdString();
            EXPECT_TRUE(text.contains(says)) << text.toStdString();
        }
        if (r.Does != Server::ListsThenGoes) {
            // "421 " as a reply starts: the address's port may hold the digits.
            EXPECT_FALSE(error.contains(QStringLiteral("421 "))) << error.toStdString();
            EXPECT_FALSE(error.contains(QStringLiteral("サーバーが接続を閉じたときの応答"))) << error.toStdString();
        }
    }
}

// A server that stops a listing at 5 names and says so only in its final
// reply (Pure-FTPd's cap): the pane shows what came, and its log says, in
// the server's words, that the listing is not the whole folder; a folder
// within the cap is listed without a word, and so is one whose path the
// final reply names with the word in it (FileZilla Server's manner).
TEST(FtpPaneListingCutShort, ThePaneShowsWhatCameAndTheLogSaysItIsIncomplete)
{
    const QStringList capped{QStringLiteral("--list-cap"), QStringLiteral("5")};
    const QStringList namesFolder{QStringLiteral("--list-end-reply"), QStringLiteral("226 Successfully transferred \"%s\"")};
    struct Row {
        const char* Folder;
        const QStringList& Options;
        int Files;
        bool Cut;
    };
    const Row rows[] = {
        {"big", capped, 8, true},
        {"small", capped, 5, false},
        {"truncated-logs", namesFolder, 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Folder);
        FtpServer server(row.Options);
        ASSERT_GT(server.Port(), 0);
        for (int i = 0; i < row.Files; ++i)
            server.MakeFile(QStringLiteral("%1/f%2.txt").arg(QLatin1String(row.Folder)).arg(i), "f");
        for (const bool mlsd : {false, true}) {
            SCOPED_TRACE(mlsd ? "MLSD" : "LIST");
            TFtpPaneListing pane(AnswerConnect([mlsd](FtpConnectSettings& s) {
                s.UseMLST = mlsd;
                s.ReadTimeoutSeconds = 20;
            }));
            CapturedLog log;
            kelnor::ListingPlace place;
            pane.Open(QStringLiteral("ftp://user@127.0.0.1:%1/%2").arg(server.Port()).arg(QLatin1String(row.Folder)),
                      place);
            QStringList names;
            kelnor::FileData e;
            while (names.size() < 100 && pane.Next(e)) names << e.GetName();
            pane.Close();
            const QString text = log.Lines().join(u'\n');
            names.sort();
            EXPECT_EQ(names, (QStringList{"..", "f0.txt", "f1.txt", "f2.txt", "f3.txt", "f4.txt"}));
            EXPECT_EQ(text.contains(QStringLiteral("Output truncated to 5 matches")), row.Cut) << text.toStdString();
            EXPECT_EQ(text.contains(QStringLiteral("フォルダの一覧は不完全です")), row.Cut) << text.toStdString();
        }
    }
}

// A server that waits after a listing's last byte, here 6 s, until the
// client closes the data connection, and only then answers (ProFTPD as
// shipped): the pane lists its folder, and goes on to another, at once, as
// on a plain server.
TEST(FtpPaneListingLingeringClose, ThePaneListsAtOnce)
{
    for (const bool lingering : {false, true}) {
        SCOPED_TRACE(lingering ? "lingering close" : "plain close");
        FtpServer server(lingering ? QStringList{QStringLiteral("--lingering-close"), QStringLiteral("6")} : QStringList{});
        ASSERT_GT(server.Port(), 0);
        server.MakeFile(QStringLiteral("pub/a.txt"), "abc");
        server.MakeDir(QStringLiteral("pub/sub"));
        TFtpPaneListing pane(AnswerConnect([](FtpConnectSettings& s) {
            s.ListOpt = QStringLiteral("-alL");
            s.ReadTimeoutSeconds = 20;
        }));
        for (const char* folder : {"/pub", "/pub/sub", "/pub"}) {
            SCOPED_TRACE(folder);
            kelnor::ListingPlace place;
            QElapsedTimer t;
            t.start();
            pane.Open(QStringLiteral("ftp://user@127.0.0.1:%1%2").arg(server.Port()).arg(QLatin1String(folder)), place);
            QStringList names;
            for (kelnor::FileData e; names.size() < 100 && pane.Next(e);) names << e.GetName();
            pane.Close();
            EXPECT_LT(t.elapsed(), 3000);
            EXPECT_EQ(place.innerFolder, QLatin1String(folder));
            if (QByteArray(folder) == "/pub") {
                EXPECT_EQ(names, (QStringList{QStringLiteral(".."), QStringLiteral("a.txt"), QStringLiteral("sub")}));
            }
        }
    }
}

TEST_F(FtpPaneListingTest, PortInTheAddressReachesTheDialogAndStaysInTheAddress)
{
    const Listing l = List(QStringLiteral("user"), QStringLiteral("/pub"));
    ASSERT_TRUE(l.found);
    EXPECT_EQ(lastAskPort, server.Port());
    ASSERT_TRUE(pane.FtpConnection);
    EXPECT_EQ(pane.FtpConnection->Host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(pane.FtpConnection->Port, server.Port());
    // The pane's address keeps the port, so going on from it reuses the
    // connection; the same server without the port is port 21, another one.
    EXPECT_EQ(l.host, Here());
    ASSERT_TRUE(List(QStringLiteral("user"), QStringLiteral("/pub/sub"), l.host).found);
    EXPECT_EQ(asked, 1);
    port = server.Port();
    ASSERT_TRUE(List(QStringLiteral("user"), QStringLiteral("/pub"), QStringLiteral("127.0.0.1")).found);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(lastAskPort, 0);
}

// A connection made again for the address of the last one, as after the
// server dropped it, is made with the saved site the last one was made
// with; another address, or one after the pane left FTP, with none.
TEST_F(FtpPaneListingTest, AConnectionMadeAgainForItsAddressTakesItsSite)
{
    struct Case {
        const char* what;
        std::function<void()> between;
        QString user;
        int site;
    };
    const Case cases[] = {
        {"the server dropped it", [&] { pane.FtpConnection->Disconnect(); }, QStringLiteral("user"), 1},
        {"a folder refused, the connection gone", [&] { List(QStringLiteral("user"), QStringLiteral("/missing")); },
         QStringLiteral("user"), 1},
        {"another user", [] {}, QStringLiteral("anonymous"), -1},
        {"the pane left FTP", [&] { pane.Leave(); }, QStringLiteral("user"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pane.Leave();
        filledFrom = 1;
        ASSERT_TRUE(List(QStringLiteral("user"), QStringLiteral("/pub")).found);
        EXPECT_EQ(lastAskSite, -1);
        EXPECT_EQ(pane.ConnectionSite(), 1);
        c.between();
        filledFrom = -1;
        ASSERT_TRUE(List(c.user, QStringLiteral("/pub")).found);
        EXPECT_EQ(lastAskSite, c.site);
    }
}

// Numbers from the dialog that the connection cannot use: a time-out is
// bounded (0 would end every wait at once, a negative one none, and past
// 2147483 seconds it overflows), a port past 65535 is refused, never cut to
// another port.
TEST_F(FtpPaneListingTest, TimeOutIsBoundedAndAPortOutOfRangeRefused)
{
    struct Case {
        const char* what;
        int seconds;
        int portAbove; // added to the server's port
        int readTimeout; // milliseconds; 0: refused
    };
    const Case cases[] = {
        {"as given", 30, 0, 30000},
        {"zero", 0, 0, 1000},
        {"negative", -1, 0, 1000},
        {"past what milliseconds hold", 3000000, 0, 2147483000},
        {"a port past 65535", 20, 65536, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pane.Leave();
        seconds = c.seconds;
        port = server.Port() + c.portAbove;
        CapturedLog log;
        const Listing l = List(QStringLiteral("user"), QStringLiteral("/pub"));
        ASSERT_EQ(l.found, c.readTimeout != 0);
        if (!l.found) {
            EXPECT_FALSE(pane.FtpConnection);
            EXPECT_TRUE(log.Lines().join(u'\n').contains(QString::number(port))) << log.Lines().join(u'\n').toStdString();
            continue;
        }
        ASSERT_TRUE(pane.FtpConnection);
        EXPECT_EQ(pane.FtpConnection->ReadTimeout, c.readTimeout);
    }
}

// A port written in the address that no connection can use is refused as
// the dialog refuses one, before the dialog: never taken for part of the
// server's name (which then fails as a folder that cannot be changed to).
TEST_F(FtpPaneListingTest, AddressWithAPortOutOfRangeIsRefusedBeforeTheDialog)
{
    for (const char* typed : {"70000", "0"}) {
        SCOPED_TRACE(typed);
        try {
            List(QStringLiteral("anonymous"), QStringLiteral("/pub"), QStringLiteral("127.0.0.1:") + QLatin1String(typed));
            ADD_FAILURE() << "listed";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), FtpPortRefusal(QLatin1String(typed)));
        }
        EXPECT_EQ(asked, 0);
        EXPECT_FALSE(pane.FtpConnection);
    }
}

TEST(FtpAddress, HostAndPortSplitFromTheAddress)
{
    struct Case {
        const char* address;
        const char* user; // decoded
        const char* host;
        int port;
        const char* path;
        bool badPort = false; // digits that are no port: refused
    };
    const Case cases[] = {
        {"ftp://host:2121/", "", "host", 2121, "/"},
        {"ftp://host/pub", "", "host", 0, "/pub"},
        {"ftp://host", "", "host", 0, ""},
        {"ftp://user@127.0.0.2:2121/pub/dir", "user", "127.0.0.2", 2121, "/pub/dir"},
        {"ftp://user@127.0.0.2/pub", "user", "127.0.0.2", 0, "/pub"},
        {"ftp://me%40mail.example@host:21/x", "me@mail.example", "host", 21, "/x"},
        {"ftp://me%40mail.example@127.0.0.2:990/", "me@mail.example", "127.0.0.2", 990, "/"},
        {"ftp://[::1]:2121/", "", "::1", 2121, "/"},
        {"ftp://[::1]/", "", "::1", 0, "/"},
        {"ftp://host:/", "", "host", 0, "/"},
        // Not a port: the whole text stays the server's name.
        {"ftp://host:abc/", "", "host:abc", 0, "/"},
        {"ftp://host:70000/", "", "host:70000", 0, "/", true},
        {"ftp://host:0/", "", "host:0", 0, "/", true},
        {"ftp://[::1]:99999999999/", "", "[::1]:99999999999", 0, "/", true},
        {"ftp://host:+21/", "", "host:+21", 0, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        QString scheme, user, hostPort, path;
        ASSERT_TRUE(kelnor::ParseFtpUrl(QString::fromUtf8(c.address), scheme, user, hostPort, path));
        QString host;
        int port = -1;
        EXPECT_EQ(SplitFtpHostPort(hostPort, host, port), !c.badPort);
        EXPECT_EQ(UrlDecode(user), QString::fromUtf8(c.user));
        EXPECT_EQ(host, QString::fromUtf8(c.host));
        EXPECT_EQ(port, c.port);
        EXPECT_EQ(path, QString::fromUtf8(c.path));
    }
}

TEST(FtpAddress, PortJoinedOnlyWhenNotTwentyOne)
{
    EXPECT_EQ(JoinFtpHostPort(QStringLiteral("host"), 21), QStringLiteral("host"));
    EXPECT_EQ(JoinFtpHostPort(QStringLiteral("host"), 2121), QStringLiteral("host:2121"));
    EXPECT_EQ(JoinFtpHostPort(QStringLiteral("::1"), 2121), QStringLiteral("[::1]:2121"));
    QString host;
    int port = 0;
    SplitFtpHostPort(JoinFtpHostPort(QStringLiteral("::1"), 2121), host, port);
    EXPECT_EQ(host, QStringLiteral("::1"));
    EXPECT_EQ(port, 2121);
}

TEST_F(FtpPaneListingTest, UrlEncodedUserIsDecodedForTheComparison)
{
    ASSERT_TRUE(List(QStringLiteral("user"), QStringLiteral("/pub")).found);
    ASSERT_TRUE(List(QStringLiteral("%75ser"), QStringLiteral("/pub")).found);
    EXPECT_EQ(asked, 1);
    EXPECT_THROW(List(QStringLiteral("%zz"), QStringLiteral("/pub")), Exception);
}

TEST_F(FtpPaneListingTest, CancelOrFailureLeavesNoConnection)
{
    ASSERT_TRUE(List(QStringLiteral("user"), QStringLiteral("/pub")).found);
    // A cancel is no failure: nothing to say but that.
    cancel = true;
    EXPECT_THROW(List(QStringLiteral("user"), QString()), kelnor::EListingCancelled);
    EXPECT_FALSE(pane.FtpConnection);
    cancel = false;

    // A folder the server refuses: logged, the connection is dropped, and
    // the next listing asks again.
    CapturedLog log;
    ASSERT_TRUE(List(QStringLiteral("user"), QStringLiteral("/pub")).found);
    const int before = asked;
    EXPECT_FALSE(List(QStringLiteral("user"), QStringLiteral("/missing")).found);
    EXPECT_FALSE(pane.FtpConnection);
    EXPECT_TRUE(log.Lines().join(u'\n').contains(QLatin1String("550 ")));
    ASSERT_TRUE(List(QStringLiteral("user"), QStringLiteral("/pub")).found);
    EXPECT_EQ(asked, before + 1);

    // Nobody listening: logged, no connection.
    port = 1;
    EXPECT_FALSE(List(QStringLiteral("user"), QString()).found);
    EXPECT_FALSE(pane.FtpConnection);
}

// A password the site's encoding cannot carry: the pane logs why it could
// not connect, at Error level, without the password.
TEST_F(FtpPaneListingTest, PasswordTheEncodingCannotCarryIsNotLogged)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("SJIS"), QStringLiteral("pässwörd")},
        {QStringLiteral("EUC-JP"), QStringLiteral("S3cr€tW")},
    };
    for (const auto& [siteEncoding, secret] : cases) {
        SCOPED_TRACE(siteEncoding.toStdString());
        encoding = siteEncoding;
        password = secret;
        pane.DropFtpConnection();
        CapturedLog log;
        EXPECT_FALSE(List(QStringLiteral("user"), QStringLiteral("/pub")).found);
        EXPECT_FALSE(pane.FtpConnection);
        const QString text = log.Lines().join(u'\n');
        EXPECT_TRUE(text.contains(QStringLiteral("サーバーへ送れない文字を含むパスワードです"))) << text.toStdString();
        EXPECT_FALSE(text.contains(secret)) << text.toStdString();
    }
}

// The pane's folder is the one PWD names, byte for byte: "\\" is a name
// character on the server, also as the second byte of a Shift_JIS character
// on a site without a name encoding. What is done by the pane's path (the
// folder and the entry's name) reaches the file listed there, never the one
// of a folder whose name differs in "\\" and "/".
TEST_F(FtpPaneListingTest, CommandsByThePanesPathReachTheListedFolder)
{
    enum Op { Delete, Download, Rename };
    struct Case {
        const char* what;
        QByteArray folder; // on the server's disk, below the root
        QByteArray twin;   // the folder "\\" as "/" would reach
        QString encoding = {};
    };
    const Case cases[] = {
        {"a backslash in the name", "a\\b", "a/b"},
        {"a folder and its subfolder", "a/b", "a\\b"},
        {"Shift_JIS 95 5C, no name encoding", "\x95\x5c", "\x95"},
        {"a byte that is no character, then 5C", "x\xff\x5cy", "x\xff/y"},
        {"Shift_JIS site, a pair it keeps as bytes", "\x85\x5c", "\x85", QStringLiteral("SJIS")},
    };
    const std::string root = server.Root().toStdString() + '/';
    const auto make = [&](const QByteArray& folder, const QByteArray& data) {
        std::string path = root;
        for (const QByteArray& part : folder.split('/')) {
            path += part.toStdString() + '/';
            ::mkdir(path.c_str(), 0755);
        }
        // Names as bytes: not every one of them is text.
        const int fd = ::open((path + "x.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, data.constData(), data.size()), data.size());
        ::close(fd);
    };
    const auto read = [&](const QByteArray& rel) {
        const int fd = ::open((root + rel.toStdString()).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return QByteArray("<missing>");
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        ::close(fd);
        return QByteArray(buf, n > 0 ? n : 0);
    };
    QTemporaryDir local;
    for (const Case& c : cases) {
        for (const Op op : {Delete, Download, Rename}) {
            SCOPED_TRACE(std::string(c.what) + " / " + std::to_string(op));
            encoding = c.encoding;
            pane.DropFtpConnection();
            TFtpEx names; // the site's reading of names
            names.SetServerEncoding(c.encoding);
            make(c.folder, "listed");
            make(c.twin, "other");
            ::unlink((root + c.folder.toStdString() + "/y.txt").c_str());
            CapturedLog log;
            const Listing l = List(QStringLiteral("user"), names.NameDecode('/' + c.folder));
            ASSERT_TRUE(l.found) << log.Lines().join(u'\n').toStdString();
            ASSERT_TRUE(l.names.contains(QStringLiteral("x.txt")));
            EXPECT_EQ(names.NameEncode(l.path), '/' + c.folder);
            TFtpEx& conn = *pane.FtpConnection;
            const QString file = kelnor::IncludeTrailingSlash(l.path) + QStringLiteral("x.txt");
            const QString copy = local.filePath(QStringLiteral("x.txt"));
            QFile::remove(copy);
            switch (op) {
            case Delete:
                conn.DeleteEx(file);
                EXPECT_EQ(read(c.folder + "/x.txt"), QByteArray("<missing>"));
                break;
            case Download: {
                conn.GetEx(file, copy, true, false);
                QFile f(copy);
                EXPECT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), QByteArray("listed"));
                break;
            }
            case Rename:
                conn.RenameEx(file, kelnor::IncludeTrailingSlash(l.path) + QStringLiteral("y.txt"));
                EXPECT_EQ(read(c.folder + "/y.txt"), QByteArray("listed"));
                break;
            }
            EXPECT_EQ(read(c.twin + "/x.txt"), QByteArray("other"));
        }
        // Names that are not text: the temporary folder's own clean-up
        // would not find them.
        for (const QByteArray& folder : {c.folder, c.twin})
            std::filesystem::remove_all(root + folder.split('/').first().toStdString());
    }
}

TEST(FtpPaneListing, PathRulesStayBelowTheServersRootAddress)
{
    TFtpPaneListing listing(
        [](const QString&, int, const QString&, const QString&, int, FtpConnectSettings&) { return false; });
    kelnor::ListingPlace place;
    place.scheme = QStringLiteral("ftp");
    place.user = QStringLiteral("u");
    place.host = QStringLiteral("127.0.0.2:2121");
    place.innerFolder = QStringLiteral("/pub/dir");
    place.path = place.folder = QStringLiteral("ftp://u@127.0.0.2:2121/pub/dir");
    kelnor::ListingPlace root = place;
    root.innerFolder = QStringLiteral("/");
    kelnor::ListingPlace slash = place;
    slash.innerFolder = QStringLiteral("/pub/dir/");
    QString name;
    ExpectPathRules({
        {"into a folder", listing.RelativePath(place, QStringLiteral("sub")), "ftp://u@127.0.0.2:2121/pub/dir/sub"},
        {"up", listing.RelativePath(place, QStringLiteral("..")), "ftp://u@127.0.0.2:2121/pub"},
        {"up at the root stays there", listing.RelativePath(root, QStringLiteral("..")), "ftp://u@127.0.0.2:2121/"},
        {"within the root", listing.PathInRoot(place, QStringLiteral("/x")), "ftp://u@127.0.0.2:2121/x"},
        {"the root", listing.RootPath(place), "ftp://u@127.0.0.2:2121/"},
        {"title", listing.FolderTitle(place), "dir"},
        {"title with a trailing slash", listing.FolderTitle(slash), "dir"},
        {"title at the root", listing.FolderTitle(root), "/"},
        {"folder of a file", listing.FileFolder(QStringLiteral("ftp://u@h/pub/a.txt"), name), "ftp://u@h/pub"},
        {"the file's name", name, "a.txt"},
    });
    kelnor::ListingPlace pub = place;
    pub.innerFolder = QStringLiteral("/pub");
    EXPECT_EQ(listing.FolderLeft(place, pub), std::optional<QString>(QStringLiteral("dir")));
    EXPECT_EQ(listing.FolderLeft(place, root), std::nullopt);
}

// An MLSD listing without the size fact gives a file no size: the pane's
// entry has none either (shown blank), not 0; a folder is a folder.
TEST(FtpPaneListingSizes, ASizeTheListingDidNotGiveStaysUnknown)
{
    FtpServer server({QStringLiteral("--mlsd-without-size")});
    ASSERT_GT(server.Port(), 0);
    server.MakeFile(QStringLiteral("pub/a.txt"), "abc");
    server.MakeDir(QStringLiteral("pub/sub"));
    TFtpPaneListing pane([&](const QString& host, int, const QString&, const QString& path, int,
                             FtpConnectSettings& s) {
        s.Host = host;
        s.Port = server.Port();
        s.User = QStringLiteral("user");
        s.Password = QStringLiteral("secret");
        s.Dir = path;
        s.Passive = true;
        s.UseMLST = true;
        return true;
    });
    kelnor::ListingPlace place;
    pane.Open(QStringLiteral("ftp://user@127.0.0.1:%1/pub").arg(server.Port()), place);
    std::map<QString, kelnor::FileData> entries;
    kelnor::FileData e;
    while (entries.size() < 10 && pane.Next(e)) entries[e.GetName()] = e;
    pane.Close();
    ASSERT_EQ(entries.count(QStringLiteral("a.txt")), 1u);
    EXPECT_FALSE(entries[QStringLiteral("a.txt")].SizeKnown());
    EXPECT_TRUE(entries[QStringLiteral("sub")].IsDirectory());
}

TEST(FtpEntry, ModeOwnerAndTime)
{
    struct Case {
        QString perm;
        bool unix;
        TIdDirItemType type;
        bool utc;
        std::int64_t zone;
        QString wantMode;
        QString wantTime; // UTC
        QString wantOwner;
    };
    const Case cases[] = {
        {QStringLiteral("-rwxr-xr-x"), true, ditDirectory, false, 540, QStringLiteral("drwxr-xr-x"),
         QStringLiteral("2024-05-01 03:00:00"), QStringLiteral("alice")},
        {QStringLiteral("lrwxr-xr-x"), true, ditSymbolicLink, false, 0, QStringLiteral("lrwxr-xr-x"),
         QStringLiteral("2024-05-01 12:00:00"), QStringLiteral("alice")},
        {QStringLiteral("-rwxr-xr-x"), true, ditFile, false, -180, QStringLiteral("-rwxr-xr-x"),
         QStringLiteral("2024-05-01 15:00:00"), QStringLiteral("alice")},
        // MLSD: already UTC, no owner.
        {QStringLiteral("-rw-r--r--"), false, ditFile, true, 540, QStringLiteral("-rw-r--r--"),
         QStringLiteral("2024-05-01 12:00:00"), QString()},
        {QString(), false, ditDirectory, true, 0, QStringLiteral("d"), QStringLiteral("2024-05-01 12:00:00"), QString()},
        {QString(), false, ditFile, true, 0, QString(), QStringLiteral("2024-05-01 12:00:00"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wantMode.toStdString());
        FtpListItem item;
        item.FileName = QStringLiteral("名前 with blank");
        item.Size = 42;
        item.SetTexts(c.perm, QStringLiteral("alice"), QStringLiteral("staff"));
        item.IsUnixItem = c.unix;
        item.ItemType = c.type;
        item.ModifiedDate = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);
        item.ModifiedIsUtc = c.utc;
        kelnor::FileData entry;
        MakeFtpEntry(item, c.zone, entry);
        EXPECT_EQ(entry.Mode(), c.wantMode);
        EXPECT_EQ(entry.IsDirectory(), c.type == ditDirectory);
        EXPECT_EQ(entry.GetName(), item.FileName);
        EXPECT_EQ(entry.Owner(), c.wantOwner);
        EXPECT_EQ(entry.size, 42u);
        EXPECT_EQ(platform::DateTimeFromFileTime(entry.lastWrite).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                  c.wantTime);
    }
}

} // namespace
