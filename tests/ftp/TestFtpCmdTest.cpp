// The FTP command tester against a pyftpdlib server of its own.
#include "../dialogs/FakeQuestions.h"
#include "FtpServerFixture.h"
#include "controls/LabeledEdit.h"
#include "ftp/forms/UnitTestFtpCmd.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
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
        QTest::addColumn<QString>("logged");
        QTest::newRow("PASS") << QStringLiteral("PASS hunter2") << QStringLiteral("> PASS ****");
        QTest::newRow("pass") << QStringLiteral("pass hunter2") << QStringLiteral("> pass ****");
        QTest::newRow("ACCT") << QStringLiteral("  ACCT hunter2 x") << QStringLiteral("> ACCT ****");
        QTest::newRow("passive") << QStringLiteral("PASV") << QStringLiteral("> PASV");
    }
    void passwordsNeverReachTheLog()
    {
        QFETCH(QString, command);
        QFETCH(QString, logged);
        FakeQuestions questions;
        TFormTestFtpCmd f(nullptr, conn.get());
        Send(f, command, 0);
        const QStringList lines = log->Lines();
        QCOMPARE(lines.value(0), logged);
        for (const QString& line : lines) QVERIFY(!line.contains(QLatin1String("hunter2")));
        for (const AskedBox& box : questions.Asked) QVERIFY(!box.Text.contains(QLatin1String("hunter2")));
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
    std::unique_ptr<FtpServer> server;
    std::unique_ptr<TFtpEx> conn;
    std::unique_ptr<CapturedLog> log;
};

QTEST_MAIN(TestFtpCmdTest)
#include "TestFtpCmdTest.moc"
