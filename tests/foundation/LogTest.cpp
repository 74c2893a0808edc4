/*
 * Tests the log (TLog) and its operation scope (TLog1): what reaches the file and what reaches the
 * window's buffer, how often the window is told that lines are waiting, how outside text is
 * escaped so that each entry stays one visible line, and how reports of several lines are split.
 * Each fixture test gets a fresh temporary folder and a log path inside it. Receiver counts the
 * posted "lines waiting" events, and Drain delivers them on demand. File contents are read back
 * with FileLines, and each line is matched against kLine, which captures the padded level name and
 * the message. The last test checks that ExceptionText gives one text for every kind of exception.
 */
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
        // Only the log's own event type is counted and marked handled; any other event goes on to
        // QObject so that normal object events still work.
        if (e->type() == appevent::OpLogLines) {
            ++Posts;
            return true;
        }
        return QObject::event(e);
    }
};

int Drain(Receiver& r)
{
    // Posted events sit in the queue until delivered. Sending them here runs event()
    // synchronously, so the returned total counts every notification posted so far, not just the
    // new ones.
    QCoreApplication::sendPostedEvents(&r);
    return r.Posts;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // EXPECT rather than ASSERT because the helper returns a value; on failure the read gives an
    // empty array and later checks fail instead.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

QStringList FileLines(const QString& path)
{
    // Drops the three UTF-8 byte-order-mark bytes before decoding.
    const QString text = QString::fromUtf8(ReadAll(path).mid(3));
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A file ending in CR LF splits into a last empty piece, e.g. "H\r\nD\r\nL\r\n" gives "H",
    // "D", "L", "". Anything else there means an unterminated line.
    EXPECT_EQ(lines.takeLast(), QString()); // every line ends in CRLF
    // The first two lines are the column header and the dashes, so the result holds only logged
    // lines.
    return lines.mid(2);                    // without the header
}

// Group 1 is the level name right-justified to five characters (" Info", "Error"). Group 2 is
// everything after it, so a forged timestamp inside a message stays part of group 2.
const QRegularExpression kLine(QStringLiteral(R"(^.+? \d\d:\d\d:\d\d \[[0-9A-F]{8}\]\[([ A-Za-z]{5})\] (.*)$)"));

class LogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestApp();
        ASSERT_TRUE(dir.isValid());
        // The file lies inside the temporary folder, so QTemporaryDir removes it along with the
        // folder when the fixture ends.
        path = dir.filePath(QStringLiteral("app.log"));
    }
    QTemporaryDir dir;
    QString path;
};

} // namespace

TEST_F(LogTest, FileStartsWithBomAndHeaderAndHoldsFormattedLines)
{
    {
        // The arguments give LogDebug as the highest level written to the file and LogInfo as the
        // highest kept in the buffer. The inner block destroys the log before the file is read.
        TLog log(path, LogDebug, nullptr, appevent::OpLogLines, nullptr, LogInfo);
        // The "%1", the "100%" and the trailing blank must come out untouched, so no formatting or
        // trimming is applied to this message in the file.
        log.Info(QStringLiteral("コピー 100% %1 done "));
        // LogOther ranks above LogDebug, so this line must be missing and only two lines remain.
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
    // With an empty name no file is opened, and logging must still work without one.
    TLog none(QString(), LogOther, nullptr, appevent::OpLogLines, nullptr, LogInfo);
    EXPECT_FALSE(none.HasFile());
    none.Info(QStringLiteral("x"));
    // The parent folders do not exist and are not created, so opening fails and HasFile reports
    // false.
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
        // DebugEnabled starts false here, so "hidden" reaches neither the file nor the buffer.
        log.Debug(QStringLiteral("hidden"));
        log.DebugEnabled = true;
        log.Debug(QStringLiteral("shown"));
        QStringList taken;
        // Debug lies above the buffer level LogInfo, so even "shown" is not buffered and no event
        // is posted.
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
    // A buffer entry is the level digit followed by the text with its trailing CR LF and blank
    // removed: "copied \r\n" becomes "1copied", and Error gives the digit 0.
    log.Info(QStringLiteral("copied \r\n"));
    log.Write(LogError, QStringLiteral("failed"));
    QStringList taken;
    log.TakeBuffer(taken);
    EXPECT_EQ(taken, QStringList({QStringLiteral("1copied"), QStringLiteral("0failed")}));
    // TakeBuffer replaces the list's contents rather than appending, so a second call on the
    // emptied buffer leaves taken empty.
    log.TakeBuffer(taken);
    EXPECT_TRUE(taken.isEmpty());
}

TEST_F(LogTest, WindowIsNotifiedAtMostOncePerSecond)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    log.Info(QStringLiteral("a"));
    QThread::msleep(10);
    // This comes 10 ms after the post for "a", inside the one-second window, so no second event is
    // posted.
    log.Info(QStringLiteral("b"));
    EXPECT_EQ(Drain(r), 1);
    QThread::msleep(1010);
    // After more than a second has passed, a new line posts again.
    log.Info(QStringLiteral("c"));
    EXPECT_EQ(Drain(r), 2);
    // NotifyView posts even though "c" was just reported, so it is not held by the one-second
    // limit.
    log.NotifyView();
    EXPECT_EQ(Drain(r), 3);
}

TEST_F(LogTest, FullBufferIsReplacedByOneErrorLine)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    // With room for three entries, the fourth Info overflows.
    log.BufferLineMax = 3;
    for (int i = 0; i < 4; ++i)
        log.Info(QString::number(i));
    QStringList taken;
    log.TakeBuffer(taken);
    // On overflow the whole buffer, the new line included, is replaced by one error-level (digit
    // 0) message.
    EXPECT_EQ(taken, QStringList{QStringLiteral("0ログバッファがいっぱいのためログをクリアしました。")});
}

// A report written at once is one entry for the limit: it may clear the
// lines before it, never be cut itself, and lines after it count one each.
TEST_F(LogTest, AReportLongerThanTheBufferReachesTheWindowWhole)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    log.BufferLineMax = 3;
    QStringList report;
    for (int i = 0; i < 8; ++i)
        report << QStringLiteral("row %1").arg(i);
    QStringList expected;
    for (const QString& line : report)
        expected << u'1' + line;
    const QString cleared = QStringLiteral("0ログバッファがいっぱいのためログをクリアしました。");

    QStringList taken;
    // The eight rows count as one entry, so "after" makes two entries and nothing is cleared, even
    // though ten lines are buffered.
    log.InfoLines(report);
    log.Info(QStringLiteral("after"));
    log.TakeBuffer(taken);
    EXPECT_EQ(taken, expected + QStringList{QStringLiteral("1after")});

    log.Info(QStringLiteral("a"));
    log.Info(QStringLiteral("b"));
    log.Info(QStringLiteral("c"));
    // The buffer already holds three entries, so the report overflows it. The old lines are
    // cleared to the single message, and the report is then kept whole after it.
    log.InfoLines(report);
    log.TakeBuffer(taken);
    EXPECT_EQ(taken, QStringList{cleared} + expected);

    // Debug is above the buffer level, so neither a single line nor a report at that level is
    // buffered.
    log.Write(LogDebug, QStringLiteral("not buffered"));
    log.WriteLines(LogDebug, report);
    log.TakeBuffer(taken);
    EXPECT_TRUE(taken.isEmpty());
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
    // A first character that is not a digit, or no character at all, raises Exception rather than
    // returning a default.
    EXPECT_THROW(TLog::SplitBufferLine(QStringLiteral("x1"), level, text), Exception);
    EXPECT_THROW(TLog::SplitBufferLine(QString(), level, text), Exception);
}

TEST_F(LogTest, OperationScopeWritesStartItemsAndEndWithFailCount)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    {
        // The expected list shows the lines each call writes. BeginItem writes "kind: name ....",
        // and Fail or Success rewrites that line with the outcome. Append repeats the last line
        // plus a blank and its text. The destructor writes the end line.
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
        // This scope records no failures, so its end line carries no "fail:" count.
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

// A success report of several lines, each ended by CR LF (a server's reply
// of several lines): its first line on the item's line, the others each a
// line of their own; a lone line feed in a line is shown, not written.
TEST_F(LogTest, SuccessWithAReportOfSeveralLinesWritesEachAsALine)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    {
        TLog1 scope(QStringLiteral("FtpDelete"), &log);
        // No Start call here, so no start line is expected before the item.
        scope.BeginItem(QStringLiteral("FtpDelete"), QStringLiteral("/f.txt"));
        // The first reply line joins the outcome after ": ", the second gets a line of its own,
        // and the final CR LF adds no empty line.
        scope.Success(QStringLiteral("250-File removed.\r\nDone.\r\n"));
        scope.BeginItem(QStringLiteral("FtpDelete"), QStringLiteral("/g.txt"));
        // The bare LF is not a CR LF line end, so it is escaped as "\n" within one line.
        scope.Success(QStringLiteral("250 a\nb\r\n"));
    }
    QStringList taken;
    log.TakeBuffer(taken);
    EXPECT_EQ(taken, QStringList({
                         QStringLiteral("1FtpDelete: /f.txt ...."),
                         QStringLiteral("1FtpDelete: /f.txt .... 成功: 250-File removed."),
                         QStringLiteral("1Done."),
                         QStringLiteral("1FtpDelete: /g.txt ...."),
                         QStringLiteral("1FtpDelete: /g.txt .... 成功: 250 a\\nb"),
                         QStringLiteral("1FtpDelete 終了"),
                     }));
}

TEST_F(LogTest, LineBreaksInANameAreEscapedSoOneItemIsOneLine)
{
    Receiver r;
    {
        TLog log(path, LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
        TLog1 scope(QStringLiteral("Copy"), &log);
        // The name's LF and CR become backslash escapes in both the buffer and the file, so the
        // item and its outcome each stay one line.
        scope.BeginItem(QStringLiteral("CopyFile"), QStringLiteral("a\nb\r\nc"));
        scope.Success();
        QStringList taken;
        log.TakeBuffer(taken);
        EXPECT_EQ(taken.last(), QStringLiteral("1CopyFile: a\\nb\\r\\nc .... 成功"));
    }
    const QStringList lines = FileLines(path);
    // The three lines are the item line, the outcome line and the scope's end line; the outcome is
    // lines[1].
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('|')).toStdString(); // item, outcome, end
    const auto item = kLine.match(lines[1]);
    ASSERT_TRUE(item.hasMatch()) << lines[1].toStdString();
    EXPECT_EQ(item.captured(2), QStringLiteral("CopyFile: a\\nb\\r\\nc .... 成功"));
}

// Names, server replies and library texts can neither start a line of their
// own nor turn a line around, in the file or in the window's buffer.
TEST_F(LogTest, OutsideTextsStayOneVisibleLineAtEveryLevel)
{
    struct Case {
        const char* what;
        QString text;
        QString shown;
    };
    // Made to look like a real log line; after the CR LF is escaped it must stay inside the first
    // line's message group.
    const QString forged = QStringLiteral("2024/01/01 00:00:00 [00000001][ Info] CopyFile: x .... 成功");
    // Characters below U+0080 are expected as backslash escapes, and hidden ones above that as
    // "<U+XXXX>" with four uppercase hex digits. Other characters, such as U+05D0, are kept as
    // they are, and a literal backslash is doubled so that it cannot read as an escape.
    const Case cases[] = {
        {"CR LF and a made-up line", QStringLiteral("../x\r\n") + forged, QStringLiteral("../x\\r\\n") + forged},
        {"lone LF and lone CR", QStringLiteral("a\nb\rc"), QStringLiteral("a\\nb\\rc")},
        {"escape sequences", QStringLiteral("\x1b[2J\x1b]0;t\x07"), QStringLiteral("\\x1b[2J\\x1b]0;t\\x07")},
        {"tab, NUL, DEL", QStringLiteral("a\tb") + QChar(0) + QStringLiteral("c\x7f"), QStringLiteral("a\\tb\\x00c\\x7f")},
        {"C1 next line", QStringLiteral("a") + QChar(0x85) + QStringLiteral("b"), QStringLiteral("a<U+0085>b")},
        {"line and paragraph separators", QStringLiteral("a") + QChar(0x2028) + QStringLiteral("b") + QChar(0x2029),
         QStringLiteral("a<U+2028>b<U+2029>")},
        {"override", QStringLiteral("evil") + QChar(0x202E) + QStringLiteral("txt.exe"),
         QStringLiteral("evil<U+202E>txt.exe")},
        {"embeddings", QChar(0x202A) + QStringLiteral("a") + QChar(0x202B) + QChar(0x202C) + QChar(0x202D),
         QStringLiteral("<U+202A>a<U+202B><U+202C><U+202D>")},
        {"isolates", QChar(0x2066) + QStringLiteral("a") + QChar(0x2067) + QChar(0x2068) + QChar(0x2069),
         QStringLiteral("<U+2066>a<U+2067><U+2068><U+2069>")},
        {"bidirectional marks", QStringLiteral("a\u200Eb\u200Fc\u061Cd"),
         QStringLiteral("a<U+200E>b<U+200F>c<U+061C>d")},
        {"zero-width blank, joiners, word joiner, U+FEFF", QStringLiteral("\u200Ba\u200Cb\u200Dc\u2060d\uFEFF"),
         QStringLiteral("<U+200B>a<U+200C>b<U+200D>c<U+2060>d<U+FEFF>")},
        {"annotation marks", QStringLiteral("\uFFF9a\uFFFAb\uFFFB"), QStringLiteral("<U+FFF9>a<U+FFFA>b<U+FFFB>")},
        {"a text that ends its own line", QStringLiteral("226 done\r\n"), QStringLiteral("226 done")},
        {"plain text kept, a backslash doubled", QStringLiteral("コピー a\\nb ") + QChar(0x05D0),
         QStringLiteral("コピー a\\\\nb ") + QChar(0x05D0)},
        {"backslash before a line break", QStringLiteral("a\\\nb\\"), QStringLiteral("a\\\\\\nb\\\\")},
    };
    Receiver r;
    QStringList buffered;
    {
        // Both the file level and the buffer level are LogOther, and DebugEnabled is set, so all
        // four calls per case reach both places.
        TLog log(path, LogOther, &r, appevent::OpLogLines, nullptr, LogOther);
        log.DebugEnabled = true;
        for (const Case& c : cases) {
            // The four calls per case are expected in order with level digits 0 to 3, which is why
            // the entry for case i at level L sits at i*4+L.
            log.Error(Exception(c.text));
            log.Info(c.text);
            log.Debug(c.text);
            log.Write(LogOther, c.text);
        }
        log.TakeBuffer(buffered);
    }
    const QString whole = QString::fromUtf8(ReadAll(path));
    // Every LF in the file must belong to a CR LF; a lone LF would open a visible line that
    // FileLines would not split on.
    EXPECT_EQ(whole.count(u'\n'), whole.count(QStringLiteral("\r\n"))) << "a line break of its own in the file";
    const QStringList lines = FileLines(path);
    const qsizetype levels = 4;
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases)) * levels);
    ASSERT_EQ(buffered.size(), lines.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        for (int level = 0; level < levels; ++level) {
            const qsizetype at = qsizetype(i) * levels + level;
            const auto m = kLine.match(lines[at]);
            ASSERT_TRUE(m.hasMatch()) << lines[at].toStdString();
            // The level's name padded to five characters, as kLine captures it, e.g. " Info".
            EXPECT_EQ(m.captured(1), TLog::LevelName(level).rightJustified(5, u' '));
            EXPECT_EQ(m.captured(2), cases[i].shown);
            EXPECT_EQ(buffered[at], QString::number(level) + cases[i].shown);
        }
    }
}

TEST_F(LogTest, AReportOfSeveralLinesIsWrittenLineByLineEachShownAsOne)
{
    Receiver r;
    QStringList buffered;
    {
        TLog log(path, LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
        // ReportLines splits on CR LF and drops the empty piece after the final one, but keeps the
        // blank line in the middle, which becomes the entry "1". The lone LF inside "x\ny" is
        // escaped afterwards by the log.
        log.InfoLines(ReportLines(QStringLiteral("Name  Size\r\n\r\nx\ny  1\r\n")));
        log.TakeBuffer(buffered);
    }
    EXPECT_EQ(buffered, (QStringList{QStringLiteral("1Name  Size"), QStringLiteral("1"), QStringLiteral("1x\\ny  1")}));
    const QStringList lines = FileLines(path);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("] x\\ny  1")));
    // An empty text gives no lines at all, not one empty line.
    EXPECT_EQ(ReportLines(QString()), QStringList{});
}

// A message of the program's own over several lines (an archive that cannot
// be read, a folder that cannot be listed) is written a line each, without
// its blank lines, whether logged as an error or as an item's failure; a
// line break inside a line (in a name) is still shown, and a text that is
// not the program's own stays one line.
TEST_F(LogTest, TheProgramsOwnLinesAreWrittenAsLinesAndNamesInsideStayEscaped)
{
    struct Case {
        const char* what;
        Exception error;
        QStringList shown;
    };
    // An Exception built from a list writes each element as a line and escapes line breaks inside
    // an element. Empty elements are dropped, unlike blank lines in ReportLines. A single text
    // with CR LF stays one escaped line.
    const Case cases[] = {
        {"archive that cannot be read",
         Exception(QStringList{QStringLiteral("/d/bad\nname.zip"), QStringLiteral("アーカイブを読み込めません。"),
                               QStringLiteral("libarchive: truncated")}),
         {QStringLiteral("/d/bad\\nname.zip"), QStringLiteral("アーカイブを読み込めません。"),
          QStringLiteral("libarchive: truncated")}},
        {"blank lines and CR LF between",
         Exception(QStringList{QStringLiteral("/x"), QStringLiteral("ディレクトリが変更できません。"), QString(),
                               QStringLiteral("No such file or directory")},
                   QStringLiteral("\r\n")),
         {QStringLiteral("/x"), QStringLiteral("ディレクトリが変更できません。"), QStringLiteral("No such file or directory")}},
        {"one text with a line break", Exception(QStringLiteral("550 a\r\nb")), {QStringLiteral("550 a\\r\\nb")}},
    };
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList taken;
        log.Error(c.error);
        log.TakeBuffer(taken);
        QStringList expected;
        for (const QString& line : c.shown)
            expected << QStringLiteral("0") + line;
        EXPECT_EQ(taken, expected);

        {
            TLog1 scope(QStringLiteral("UnPack"), &log);
            scope.BeginItem(QStringLiteral("UnPack"), QStringLiteral("a.zip"));
            // FailException puts the first line after "失敗: " on the item's line, gives each
            // further line its own entry, and the scope's end line then counts one failure.
            scope.FailException(c.error);
        }
        // taken still holds the error lines from above; TakeBuffer overwrites them.
        log.TakeBuffer(taken);
        expected = QStringList{QStringLiteral("1UnPack: a.zip ....")};
        expected << QStringLiteral("1UnPack: a.zip .... 失敗: ") + c.shown[0];
        for (const QString& line : c.shown.mid(1))
            expected << QStringLiteral("1") + line;
        expected << QStringLiteral("1UnPack 終了 fail:1");
        EXPECT_EQ(taken, expected);
    }
}

TEST_F(LogTest, AnItemHasOneOutcomeAndALaterOneGetsItsOwnLine)
{
    Receiver r;
    TLog log(QString(), LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
    {
        TLog1 scope(QStringLiteral("Move"), &log);
        scope.BeginItem(QStringLiteral("MakeDir"), QStringLiteral("/t/d"));
        scope.Success();
        // The item already has its success, so this failure gets a line of its own headed by the
        // scope name, not the item's line.
        scope.Fail(QStringLiteral("Permission denied(/s/d/locked/*)"));
        scope.BeginItem(QStringLiteral("MoveFile"), QStringLiteral("f"));
        scope.Fail(QStringLiteral("x"));
        // Likewise a second Fail on the same item is written under the scope name.
        scope.Fail(QStringLiteral("y"));
        // Setting Line directly makes the next outcome append to that text instead of to an item
        // line.
        scope.Line = QStringLiteral("Error:/x"); // an item the caller wrote itself
        scope.Fail(QStringLiteral("z"));
        EXPECT_EQ(scope.SuccessCount, 1u);
        // Each Success or Fail call counts, including those after an item's first outcome: one
        // success and four failures.
        EXPECT_EQ(scope.FailCount, 4u);
    }
    QStringList taken;
    log.TakeBuffer(taken);
    for (const QString& line : taken)
        EXPECT_FALSE(line.contains(QStringLiteral("成功")) && line.contains(QStringLiteral("失敗")))
            << line.toStdString();
    EXPECT_TRUE(taken.contains(QStringLiteral("1Move 失敗: Permission denied(/s/d/locked/*)")))
        << taken.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(taken.contains(QStringLiteral("1MoveFile: f .... 失敗: x")));
    EXPECT_TRUE(taken.contains(QStringLiteral("1Move 失敗: y")));
    EXPECT_TRUE(taken.contains(QStringLiteral("1Error:/x 失敗: z")));
}

TEST_F(LogTest, LinesFromManyThreadsArriveWhole)
{
    constexpr int kThreads = 8;
    constexpr int kLines = 400;
    Receiver r;
    QStringList buffered;
    {
        TLog log(path, LogDebug, &r, appevent::OpLogLines, nullptr, LogInfo);
        // Room for every Info line plus each scope's end line, so the buffer is never cleared to
        // the overflow message.
        log.BufferLineMax = kThreads * (kLines + 1);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&log, t] {
                // The scope is never started, so it adds only its end line when the thread's
                // lambda returns.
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
        // The end line of each thread's scope carries no thread and line number, so it is skipped.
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
        }
    }
}
