// The FTP command tester against a pyftpdlib server of its own.
#include "../dialogs/FakeQuestions.h"
#include "FtpServerFixture.h"
#include "controls/LabeledEdit.h"
#include "ftp/forms/UnitTestFtpCmd.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QElapsedTimer>
#include <QThread>
#include <QtTest>
#include <thread>

class TestFtpCmdTest : public QObject {
    Q_OBJECT
private:
    // Types the command, picks the mode and presses Enter (the default button).
    static void Send(TFormTestFtpCmd& f, const QString& command, int mode)
    {
        f.ComboBoxMode->setCurrentIndex(mode);
        f.LabeledEditCommand->setText(command);
        f.ButtonSend->click();
    }

private slots:
    void init()
    {
        server = std::make_unique<FtpServer>();
        QVERIFY(server->Port() > 0);
        conn = std::make_unique<TFtpEx>();
        server->Configure(*conn);
        conn->Connect();
        log = std::make_unique<CapturedLog>();
    }
    void cleanup()
    {
        log.reset();
        conn.reset();
        server.reset();
    }

    void quoteLogsCommandReplyAndCode()
    {
        TFormTestFtpCmd f(nullptr, conn.get());
        QCOMPARE(f.windowTitle(), QStringLiteral("FTPコマンドテスト"));
        QCOMPARE(f.ComboBoxMode->currentText(), QStringLiteral("Quote"));
        f.show();
        Send(f, QStringLiteral("noop"), 0);
        const QStringList lines = log->Lines();
        QCOMPARE(lines.value(0), QStringLiteral("> noop"));
        QVERIFY(lines.value(1).contains(QLatin1String("successfully did nothing")));
        QCOMPARE(lines.value(2), QStringLiteral("200"));
        QVERIFY(f.LabeledEditCommand->text().isEmpty());
        QVERIFY(f.isVisible());
        // An error reply through Quote is reported, not raised.
        FakeQuestions questions;
        Send(f, QStringLiteral("BOGUS"), 0);
        QCOMPARE(log->Lines().last(), QStringLiteral("500"));
        QVERIFY(questions.Asked.isEmpty());
    }

    void replyOfSeveralLinesIsLoggedLineByLine()
    {
        TFormTestFtpCmd f(nullptr, conn.get());
        Send(f, QStringLiteral("HELP"), 0);
        const QStringList lines = log->Lines();
        QCOMPARE(lines.value(0), QStringLiteral("> HELP"));
        QCOMPARE(lines.last(), QStringLiteral("214"));
        QVERIFY2(lines.size() > 4, qPrintable(lines.join(u'|')));
        for (const QString& line : lines)
            QVERIFY2(!line.contains(u'\n') && !line.contains(QLatin1String("\\n")), qPrintable(line));
    }

    void siteErrorShowsTheErrorAndLogsOnlyTheCommand()
    {
        FakeQuestions questions;
        TFormTestFtpCmd f(nullptr, conn.get());
        Send(f, QStringLiteral("BOGUS"), 1);
        QCOMPARE(questions.Asked.size(), 1);
        QVERIFY(questions.Asked[0].Text.startsWith(QLatin1String("50")));
        const QStringList lines = log->Lines();
        QCOMPARE(lines.value(0), QStringLiteral("> BOGUS"));
        QVERIFY(!lines.contains(QStringLiteral("500")) && !lines.contains(QStringLiteral("501")));
        QVERIFY(f.LabeledEditCommand->text().isEmpty());
    }

    void passwordsNeverReachTheLog_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("logged");
        QTest::addColumn<QString>("secret");
        QTest::newRow("PASS") << QStringLiteral("PASS hunter2") << 0 << QStringLiteral("> PASS ****")
                              << QStringLiteral("hunter2");
        QTest::newRow("pass") << QStringLiteral("pass hunter2") << 0 << QStringLiteral("> pass ****")
                              << QStringLiteral("hunter2");
        QTest::newRow("ACCT") << QStringLiteral("  ACCT hunter2 x") << 0 << QStringLiteral("> ACCT ****")
                              << QStringLiteral("hunter2");
        QTest::newRow("passive") << QStringLiteral("PASV") << 0 << QStringLiteral("> PASV") << QStringLiteral("hunter2");
        // The server echoes a command it does not understand, in capitals.
        QTest::newRow("echoed in the reply") << QStringLiteral("PASS\ttopsecret2") << 0
                                             << QStringLiteral("> PASS ****") << QStringLiteral("topsecret2");
        QTest::newRow("echoed in a refusal") << QStringLiteral("PASS\tTOPSECRET2 x") << 1
                                             << QStringLiteral("> PASS ****") << QStringLiteral("TOPSECRET2");
    }
    void passwordsNeverReachTheLog()
    {
        QFETCH(QString, command);
        QFETCH(int, mode);
        QFETCH(QString, logged);
        QFETCH(QString, secret);
        FakeQuestions questions;
        TFormTestFtpCmd f(nullptr, conn.get());
        Send(f, command, mode);
        const QStringList lines = log->Lines();
        QCOMPARE(lines.value(0), logged);
        QVERIFY(lines.size() > 1);
        for (const QString& line : lines) QVERIFY2(!line.contains(secret, Qt::CaseInsensitive), qPrintable(line));
        for (const AskedBox& box : questions.Asked)
            QVERIFY2(!box.Text.contains(secret, Qt::CaseInsensitive), qPrintable(box.Text));
    }

    // A server that echoes the command cut short, and broken over two
    // lines: pieces no copy of the password matches. All that follows the
    // verb goes, on its line and on the lines after it.
    void passwordEchoedCutOrBrokenNeverReachesTheLog_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("PASS") << QStringLiteral("PASS S3cr3tWord");
        QTest::newRow("acct") << QStringLiteral("acct S3cr3tWord");
    }
    void passwordEchoedCutOrBrokenNeverReachesTheLog()
    {
        QFETCH(QString, command);
        HostileServer echoing({QStringLiteral("--echo-pass")});
        QVERIFY(echoing.Port() > 0);
        TFtpEx c;
        echoing.Configure(c);
        ConnectAndLogFromHere(c);
        FakeQuestions questions;
        TFormTestFtpCmd f(nullptr, &c);
        Send(f, command, 0);
        const QStringList lines = log->Lines();
        QCOMPARE(lines.value(1), QStringLiteral("first10: ") + command.left(4) + QStringLiteral(" ****"));
        QCOMPARE(lines.last(), QStringLiteral("530"));
        QCOMPARE(lines.size(), 5);
        for (const QString& line : lines)
            for (const char* piece : {"S3cr", "3tWord"})
                QVERIFY2(!line.contains(QLatin1String(piece), Qt::CaseInsensitive), qPrintable(line));
    }

    // Echoes of PASS's argument as servers shape them: whole or in pieces,
    // in capitals, cut short or broken over lines, with or without the
    // verb. Words that hold no piece of it stay.
    void replyMaskCoversEveryEchoShape_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("reply");
        QTest::addColumn<QStringList>("logged");
        const QString pass = QStringLiteral("PASS hunter2");
        QTest::newRow("whole") << pass << QStringList{QStringLiteral("Login incorrect: hunter2.")}
                               << QStringList{QStringLiteral("Login incorrect: ****.")};
        QTest::newRow("capitals") << pass << QStringList{QStringLiteral("HUNTER2 rejected")}
                                  << QStringList{QStringLiteral("**** rejected")};
        QTest::newRow("split, no verb") << pass << QStringList{QStringLiteral("bad: hu"), QStringLiteral("nter2 given")}
                                        << QStringList{QStringLiteral("bad: ****"), QStringLiteral("**** given")};
        QTest::newRow("glued") << QStringLiteral("acct Hunter2") << QStringList{QStringLiteral("pw=HUNTER2;ok")}
                               << QStringList{QStringLiteral("pw=****;ok")};
        QTest::newRow("in a path") << pass << QStringList{QStringLiteral("Current directory is /home/hunter2/www")}
                                   << QStringList{QStringLiteral("Current directory is /home/****/www")};
        // Only the password whole is masked: a word that holds a part of it,
        // or that it is a part of, stays.
        QTest::newRow("parts of it") << pass
                                     << QStringList{QStringLiteral("Current directory is /home/hunter"),
                                                    QStringLiteral("hunter22 nter2 'hun")}
                                     << QStringList{QStringLiteral("Current directory is /home/hunter"),
                                                    QStringLiteral("hunter22 nter2 'hun")};
        QTest::newRow("a short one") << QStringLiteral("PASS is")
                                     << QStringList{QStringLiteral("This is the current directory: /list/this")}
                                     << QStringList{QStringLiteral("This **** the current directory: /list/this")};
        QTest::newRow("other command") << QStringLiteral("NOOP hunter2") << QStringList{QStringLiteral("hunter2")}
                                       << QStringList{QStringLiteral("hunter2")};
    }
    void replyMaskCoversEveryEchoShape()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, reply);
        QFETCH(QStringList, logged);
        QCOMPARE(MaskFtpReply(command, reply), logged);
    }

    // Logging in again through the tester, USER then PASS, on a server that
    // takes PASS only right after USER: nothing goes between them.
    void logInAgainSendsPassRightAfterUser()
    {
        FtpServer strict({QStringLiteral("--strict-pass")});
        QVERIFY(strict.Port() > 0);
        TFtpEx c;
        strict.Configure(c);
        c.Connect();
        TFormTestFtpCmd f(nullptr, &c);
        Send(f, QStringLiteral("USER ") + c.Username, 0);
        QCOMPARE(log->Lines().last(), QStringLiteral("331"));
        Send(f, QStringLiteral("PASS ") + c.Password, 0);
        QCOMPARE(log->Lines().last(), QStringLiteral("230"));
        Send(f, QStringLiteral("PWD"), 0);
        QCOMPARE(log->Lines().last(), QStringLiteral("257"));
    }

    // A server whose words quote the session's password: a 421 that comes
    // unasked while the session is idle, and one in reply to a command
    // through SITE. The status log, the reply's lines, the error and the
    // box show it masked.
    void passwordQuotedInAnyReplyIsMasked()
    {
        HostileServer quoting({QStringLiteral("--idle-421"), QStringLiteral("0.5"), QStringLiteral("--say-password")});
        QVERIFY(quoting.Port() > 0);
        TFtpEx c;
        quoting.Configure(c);
        c.Password = QStringLiteral("Hunter2x");
        c.Connect();
        QElapsedTimer t;
        t.start();
        while (c.Connected() && t.elapsed() < 10000) QThread::msleep(20);
        QVERIFY(!c.Connected());
        FakeQuestions questions;
        TFormTestFtpCmd f(nullptr, &c);
        Send(f, QStringLiteral("NOOP"), 0);
        Send(f, QStringLiteral("KICK"), 1);
        const QStringList lines = log->Lines();
        QVERIFY2(lines.contains(QStringLiteral("Remote(FTP): 421 Timeout for the session with password ****.")),
                 qPrintable(lines.join(u'\n')));
        QCOMPARE(questions.Asked.size(), 1);
        QVERIFY2(questions.Asked[0].Text.contains(QStringLiteral("421 Kicked, password ****")),
                 qPrintable(questions.Asked[0].Text));
        for (const QString& line : lines) QVERIFY2(!line.contains(QLatin1String("Hunter2x")), qPrintable(line));
    }

    // After a log-in again where the folder the session stood in is not
    // known (a server whose PWD names no absolute path): a command that
    // acts in no folder is sent, one that acts in the current folder is
    // refused and the server's file stays.
    void afterALogInAgainWithTheFolderUnknownOnlyFolderCommandsAreRefused()
    {
        FtpServer idle({QStringLiteral("--idle-421"), QStringLiteral("1"), QStringLiteral("--pwd-names-last-part")});
        QVERIFY(idle.Port() > 0);
        idle.MakeFile(QStringLiteral("sub/x.txt"), "x");
        TFtpEx c;
        idle.Configure(c);
        c.Connect();
        FakeQuestions questions;
        TFormTestFtpCmd f(nullptr, &c);
        Send(f, QStringLiteral("CWD sub"), 0);
        QElapsedTimer t;
        t.start();
        while (c.Connected() && t.elapsed() < 10000) QThread::msleep(20);
        QVERIFY(!c.Connected());
        const struct {
            const char* command;
            const char* code;
        } sent[] = {{"NOOP", "200"}, {"SYST", "215"}, {"PWD", "257"}};
        for (const auto& s : sent) {
            Send(f, QString::fromLatin1(s.command), 0);
            QCOMPARE(log->Lines().last(), QString::fromLatin1(s.code));
        }
        QVERIFY(questions.Asked.isEmpty());
        Send(f, QStringLiteral("DELE x.txt"), 0);
        QCOMPARE(questions.Asked.size(), 1);
        QVERIFY2(questions.Asked[0].Text.contains(QStringLiteral("それまでのフォルダが分からないため実行しません")),
                 qPrintable(questions.Asked[0].Text));
        QVERIFY(QFileInfo::exists(idle.Local(QStringLiteral("sub/x.txt"))));
    }

    // SITE through the tester: a yes of the server's is logged as Quote
    // logs it (SITE HELP's 214 too); 202 (nothing done) and what is no 2xx
    // show the error and log only the command.
    void siteRepliesOtherThanAYesShowAnError_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("refused");
        QTest::newRow("200") << QStringList{} << QStringLiteral("CHMOD 644 a.txt") << QStringLiteral("200") << false;
        QTest::newRow("214") << QStringList{} << QStringLiteral("HELP") << QStringLiteral("214") << false;
        QTest::newRow("202") << QStringList{QStringLiteral("--site-202")} << QStringLiteral("CHMOD 644 a.txt")
                             << QStringLiteral("202") << true;
        QTest::newRow("500") << QStringList{} << QStringLiteral("BOGUS") << QStringLiteral("500") << true;
    }
    void siteRepliesOtherThanAYesShowAnError()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, command);
        QFETCH(QString, code);
        QFETCH(bool, refused);
        FtpServer site(options);
        QVERIFY(site.Port() > 0);
        site.MakeFile(QStringLiteral("a.txt"), "a");
        TFtpEx c;
        site.Configure(c);
        ConnectAndLogFromHere(c);
        FakeQuestions questions;
        TFormTestFtpCmd f(nullptr, &c);
        Send(f, command, 1);
        const QStringList lines = log->Lines();
        QCOMPARE(lines.value(0), QStringLiteral("> ") + command);
        QCOMPARE(questions.Asked.size(), refused ? 1 : 0);
        if (refused) {
            QVERIFY2(questions.Asked[0].Text.startsWith(code + u' ') || questions.Asked[0].Text.startsWith(code + u'-'),
                     qPrintable(questions.Asked[0].Text));
            QVERIFY(!lines.contains(code));
        } else {
            QCOMPARE(lines.last(), code);
        }
    }

    // After the server ended the idle session (421), the tester's PWD logs
    // in again and names the folder the session stood in, which its next
    // commands act in: it goes back there first, and the log says so. A
    // relative CWD and DELE then remove the file in that folder's sub, not
    // the one below the folder logged in to.
    void afterALogInAgainPwdNamesTheFolderTheNextCommandsActIn()
    {
        FtpServer idle({QStringLiteral("--idle-421"), QStringLiteral("1")});
        QVERIFY(idle.Port() > 0);
        idle.MakeFile(QStringLiteral("sub/x.txt"), "home's");
        idle.MakeFile(QStringLiteral("gone2/sub/x.txt"), "pane's");
        TFtpEx c;
        idle.Configure(c);
        c.Connect();
        c.ChangeDirEx(QStringLiteral("/gone2"));
        QElapsedTimer t;
        t.start();
        while (c.Connected() && t.elapsed() < 10000) QThread::msleep(20);
        QVERIFY(!c.Connected());
        FakeQuestions questions;
        TFormTestFtpCmd f(nullptr, &c);
        Send(f, QStringLiteral("PWD"), 0);
        const QStringList lines = log->Lines();
        QCOMPARE(lines.last(), QStringLiteral("257"));
        QVERIFY2(lines.contains(QStringLiteral("\"/gone2\" is the current directory.")), qPrintable(lines.join(u'\n')));
        QVERIFY2(lines.contains(QStringLiteral("Remote(FTP): 元のフォルダに戻ります: /gone2")), qPrintable(lines.join(u'\n')));
        Send(f, QStringLiteral("CWD sub"), 0);
        Send(f, QStringLiteral("DELE x.txt"), 0);
        QCOMPARE(log->Lines().last(), QStringLiteral("250"));
        QVERIFY(questions.Asked.isEmpty());
        QVERIFY(!QFileInfo::exists(idle.Local(QStringLiteral("gone2/sub/x.txt"))));
        QCOMPARE(idle.Read(QStringLiteral("sub/x.txt")), QByteArray("home's"));
    }

    void busySharedSessionSendsNothing()
    {
        FakeQuestions questions;
        TFormTestFtpCmd f(nullptr, conn.get());
        std::unique_lock<std::mutex> held(conn->SessionMutex());
        Send(f, QStringLiteral("DELE x"), 0);
        QCOMPARE(questions.Asked.size(), 1);
        held.unlock();
        QCOMPARE(log->Lines().size(), 2); // the command and the error, no reply
        Send(f, QStringLiteral("NOOP"), 0);
        QCOMPARE(log->Lines().last(), QStringLiteral("200"));
    }

private:
    // Connects c and captures the log from here on, the old capture gone
    // first.
    void ConnectAndLogFromHere(TFtpEx& c)
    {
        c.Connect();
        log.reset();
        log = std::make_unique<CapturedLog>();
    }

    std::unique_ptr<FtpServer> server;
    std::unique_ptr<TFtpEx> conn;
    std::unique_ptr<CapturedLog> log;
};

QTEST_MAIN(TestFtpCmdTest)
#include "TestFtpCmdTest.moc"
