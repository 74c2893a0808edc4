#include "foundation/Log.h"

#include "foundation/AppEvents.h"
#include "foundation/ExceptionText.h"
#include "platform/Exception.h"
#include "TestApp.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Counts the log's "lines waiting" events.
class Receiver : public QObject {
public:
    int Posts = 0;
    bool event(QEvent* e) override
    {
        if (e->type() == appevent::OpLogLines) {
            ++Posts;
            return true;
        }
        return QObject::event(e);
    }
};

int Drain(Receiver& r)
{
    QCoreApplication::sendPostedEvents(&r);
    return r.Posts;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QStringList FileLines(const QString& path)
{
    const QString text = QString::fromUtf8(ReadAll(path).mid(3));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.takeLast(), QString()); // every line ends in CRLF
    return lines.mid(2);                    // without the header
}

const QRegularExpression kLine(QStringLiteral(R"(^.+ \d\d:\d\d:\d\d \[[0-9A-F]{8}\]\[([ A-Za-z]{5})\] (.*)$)"));

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("app.log"));
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(LogTest, FileStartsWithBomAndHeaderAndHoldsFormattedLines)
{
    {
        TLog log(path, LogDebug, nullptr, appevent::OpLogLines, nullptr, LogInfo);
        log.Info(QStringLiteral("コピー 100% %1 done "));
        log.Write(LogOther, QStringLiteral("not written: above the file level"));
        log.Write(LogError, QStringLiteral("boom"));
    }
    const QByteArray bytes = ReadAll(path);
    ASSERT_TRUE(bytes.startsWith("\xEF\xBB\xBF" "DateTime [ThreadID][LogLevel] Message\r\n"
                                 "-------------------------------------\r\n"));
    const QStringList lines = FileLines(path);
    ASSERT_EQ(lines.size(), 2);
    const auto info = kLine.match(lines[0]);
    ASSERT_TRUE(info.hasMatch()) << lines[0].toStdString();
    EXPECT_EQ(info.captured(1), QStringLiteral(" Info"));
    EXPECT_EQ(info.captured(2), QStringLiteral("コピー 100% %1 done ")); // text unchanged in the file
    const auto error = kLine.match(lines[1]);
    ASSERT_TRUE(error.hasMatch());
    EXPECT_EQ(error.captured(1), QStringLiteral("Error"));
}

TEST_F(LogTest, EmptyFileNameOrUncreatableFileGivesNoFile)
{
    TLog none(QString(), LogOther, nullptr, appevent::OpLogLines, nullptr, LogInfo);
    EXPECT_FALSE(none.HasFile());
    none.Info(QStringLiteral("x"));
    TLog bad(dir.filePath(QStringLiteral("missing/sub/app.log")), LogOther, nullptr, appevent::OpLogLines,
             nullptr, LogInfo);
    EXPECT_FALSE(bad.HasFile());
    bad.Info(QStringLiteral("x"));
}

TEST_F(LogTest, DebugLineReachesFileButNotBufferAndOnlyWhenEnabled)
{
    Receiver r;
    {
        TLog log(path, LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
        log.Debug(QStringLiteral("hidden"));
        log.DebugEnabled = true;
        log.Debug(QStringLiteral("shown"));
        QStringList taken;
        log.TakeBuffer(taken);
        EXPECT_TRUE(taken.isEmpty());
        EXPECT_EQ(Drain(r), 0);
    }
    const QStringList lines = FileLines(path);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("[Debug] shown")));
}

TEST_F(LogTest, BufferedLinesKeepLevelAndTrimmedText)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    log.Info(QStringLiteral("copied \r\n"));
    log.Write(LogError, QStringLiteral("failed"));
    QStringList taken;
    log.TakeBuffer(taken);
    EXPECT_EQ(taken, QStringList({QStringLiteral("1copied"), QStringLiteral("0failed")}));
    log.TakeBuffer(taken);
    EXPECT_TRUE(taken.isEmpty());
}

TEST_F(LogTest, WindowIsNotifiedAtMostOncePerSecond)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    log.Info(QStringLiteral("a"));
    QThread::msleep(10);
    log.Info(QStringLiteral("b"));
    EXPECT_EQ(Drain(r), 1);
    QThread::msleep(1010);
    log.Info(QStringLiteral("c"));
    EXPECT_EQ(Drain(r), 2);
    log.NotifyView();
    EXPECT_EQ(Drain(r), 3);
}

TEST_F(LogTest, FullBufferIsReplacedByOneErrorLine)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    log.BufferLineMax = 3;
    for (int i = 0; i < 4; ++i)
        log.Info(QString::number(i));
    QStringList taken;
    log.TakeBuffer(taken);
    EXPECT_EQ(taken, QStringList{QStringLiteral("0ログバッファがいっぱいのためログをクリアしました。")});
}

TEST(LogSplitBufferLine, SplitsLevelDigitFromTextAndRejectsOtherLines)
{
    struct Case {
        QString line;
        int level;
        QString text;
    };
    for (const Case& c : {Case{QStringLiteral("1abc"), 1, QStringLiteral("abc")}, Case{QStringLiteral("0"), 0, QString()},
                          Case{QStringLiteral("31 2"), 3, QStringLiteral("1 2")}}) {
        int level = -1;
        QString text;
        TLog::SplitBufferLine(c.line, level, text);
        EXPECT_EQ(level, c.level);
        EXPECT_EQ(text, c.text);
    }
    int level;
    QString text;
    EXPECT_THROW(TLog::SplitBufferLine(QStringLiteral("x1"), level, text), Exception);
    EXPECT_THROW(TLog::SplitBufferLine(QString(), level, text), Exception);
}

TEST_F(LogTest, OperationScopeWritesStartItemsAndEndWithFailCount)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    {
        TLog1 scope(QStringLiteral("MakeDir"), &log);
        scope.Start();
        scope.BeginItem(QStringLiteral("MakeDir"), QStringLiteral("/tmp/x"));
        scope.Fail(QStringLiteral("exists"));
        scope.BeginItem(QStringLiteral("MakeDir"), QStringLiteral("/tmp/y"));
        scope.Success();
        scope.Append(QStringLiteral("(2)"));
        scope.Abort();
        EXPECT_EQ(scope.SuccessCount, 1u);
        EXPECT_EQ(scope.FailCount, 1u);
    }
    {
        TLog1 ok(QStringLiteral("Copy"), &log);
        ok.Start();
    }
    QStringList taken;
    log.TakeBuffer(taken);
    EXPECT_EQ(taken, QStringList({
                         QStringLiteral("1MakeDir 開始"),
                         QStringLiteral("1MakeDir: /tmp/x ...."),
                         QStringLiteral("1MakeDir: /tmp/x .... 失敗: exists"),
                         QStringLiteral("1MakeDir: /tmp/y ...."),
                         QStringLiteral("1MakeDir: /tmp/y .... 成功"),
                         QStringLiteral("1MakeDir: /tmp/y .... 成功 (2)"),
                         QStringLiteral("1MakeDir 中止"),
                         QStringLiteral("1MakeDir 終了 fail:1"),
                         QStringLiteral("1Copy 開始"),
                         QStringLiteral("1Copy 終了"),
                     }));
}

TEST_F(LogTest, AccessDeniedErrorsGetTheHintOnlyWhenSet)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    const OsError denied(EACCES, QStringLiteral("/root/x"));
    log.Error(denied);
    SetAccessDeniedHint(QStringLiteral("管理者モードで再実行してください"));
    log.Error(denied);
    TLog1 scope(QStringLiteral("Delete"), &log);
    scope.FailException(OsError(ENOENT, QStringLiteral("/x")));
    SetAccessDeniedHint(QString());
    QStringList taken;
    log.TakeBuffer(taken);
    ASSERT_EQ(taken.size(), 3);
    EXPECT_EQ(taken[0], QStringLiteral("0") + denied.Message());
    EXPECT_EQ(taken[1], QStringLiteral("0") + denied.Message() + QStringLiteral(", 管理者モードで再実行してください"));
    EXPECT_FALSE(taken[2].contains(QStringLiteral("管理者")));
}

TEST_F(LogTest, LinesFromManyThreadsArriveWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    Receiver r;
    QStringList buffered;
    {
        TLog log(path, LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
        log.BufferLineMax = kThreads * (kLines + 1);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&log, t] {
                TLog1 scope(QStringLiteral("T%1").arg(t), &log);
                for (int i = 0; i < kLines; ++i)
                    log.Info(QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(200, QLatin1Char('x')));
            });
        for (auto& th : threads)
            th.join();
        log.TakeBuffer(buffered);
    }
    const QStringList lines = FileLines(path);
    ASSERT_EQ(lines.size(), kThreads * (kLines + 1));
    ASSERT_EQ(buffered.size(), kThreads * (kLines + 1));
    std::vector<int> next(kThreads, 0);
    const QRegularExpression item(QStringLiteral(R"(^thread (\d+) line (\d+) x{200}$)"));
    for (const QString& line : lines) {
        const auto m = kLine.match(line);
        ASSERT_TRUE(m.hasMatch()) << line.toStdString();
        if (m.captured(2).endsWith(QStringLiteral("終了")))
            continue;
        const auto im = item.match(m.captured(2));
        ASSERT_TRUE(im.hasMatch()) << line.toStdString();
        // Each thread's lines keep their order.
        EXPECT_EQ(im.captured(2).toInt(), next[im.captured(1).toInt()]++);
    }
    for (const QString& line : buffered)
        EXPECT_TRUE(line.startsWith(QStringLiteral("1thread ")) || line.endsWith(QStringLiteral("終了")));
}

// One error reads the same in a message box and in the log, whatever kind of
// exception carries it.
TEST(ExceptionTextTest, OwnAndForeignExceptionsGiveOneText)
{
    const QString text = QStringLiteral("コピーできません: ü");
    struct Case {
        const char* name;
        std::function<void()> raise;
        QString expected;
    } cases[] = {
        {"own exception", [&] { throw Exception(text); }, text},
        {"library exception with UTF-8 text", [&] { throw std::runtime_error(text.toStdString()); }, text},
        {"system error", [] { throw OsError(ENOENT, QStringLiteral("x")); }, OsError(ENOENT, "x").Message()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.raise();
        } catch (const std::exception& e) {
            EXPECT_EQ(ExceptionText(e), c.expected);
            EXPECT_EQ(LogMessageOf(e), c.expected);
        }
    }
}
