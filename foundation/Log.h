#pragma once
// The application log: a thread-safe sink for one-line messages with a level.
// Lines go to an optional UTF-8 log file and to a bounded line buffer that the
// window drains on its own thread after the log posts it a "lines waiting"
// event (at most once a second). TLog1 is one operation's scope over a log:
// start, item, outcome, cancel and end lines with counts.
#include <QEvent>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <vector>

class QObject;

// Levels: a lower number is more important; only 0..3 exist.
using LogLevel = int;
inline constexpr LogLevel LogError = 0;
inline constexpr LogLevel LogInfo = 1;
inline constexpr LogLevel LogDebug = 2;
inline constexpr LogLevel LogOther = 3;

// A text as the logs write it: one line. Names, server replies and library
// texts reach the log, and none of them may start a line of its own, turn
// the line around or hide a character, in the file or in the window. Line
// breaks at the end (a text that ends its own line) are dropped; every other
// control character, U+2028/U+2029, the bidirectional marks, embeddings,
// overrides and isolates and the invisible format characters (zero-width
// blank, joiners, word joiner, U+FEFF, the annotation marks) are shown:
// "\r", "\n", "\t", "\x1b", "<U+0085>", "<U+202E>", "<U+200B>". A backslash
// is written "\\", so a name holding "\" and "n" never reads like one
// holding a line feed.
QString OneLogLine(const QString& text);
// The text with each character that hidden() names written in the log's
// notation above ("\n", "\x1b", "<U+2028>", "\\" for a backslash); the
// text itself when it holds none, without a copy.
QString ShowCharacters(const QString& text, bool (*hidden)(char16_t));
// The characters that end a line of text where they stand (or, U+009C, the
// text drawn at all): C0 and C1 controls, DEL, U+2028 and U+2029. Every text
// shown on one line shows them.
bool BreaksLine(char16_t c);
// A name or path as one row of a list: the characters BreaksLine names in
// the log's notation ("a", LF, "b" shows as "a\\nb"), so a name never takes
// two rows; the text itself when it holds none.
QString OneLineName(const QString& name);
// OneLineName with where each mark stands in its text: a list draws the
// marks apart from the letters (foundation/widgets/OneLineNames.h), since a
// name may hold the very characters of a mark ("\\" and "n"). No marks and
// no copy for a name that holds no such character.
struct OneLineText {
    struct Mark {
        qsizetype start;
        qsizetype length;
    };
    QString text;
    std::vector<Mark> marks;
};
OneLineText OneLineMarks(const QString& name);
// The lines of a report that a library of ours ends with CR LF each, for
// TLog::WriteLines: cut at CR LF only (a lone CR or LF stays in its line, to
// be shown), without the empty line after the last CR LF.
QStringList ReportLines(const QString& text);

class TLog {
public:
    // fileName empty: no file. notifyWindow null: no buffer, no posts.
    // notifyMessage is the event type posted (appevent::OpLogLines, ...).
    // viewControl is kept for the window that shows the log; the log never
    // reads it. A file that cannot be created leaves the log without one;
    // a failure to write its byte-order mark throws OsError.
    TLog(const QString& fileName, int fileLevel, QObject* notifyWindow, QEvent::Type notifyMessage,
         QObject* viewControl, int bufferLevel);
    ~TLog();
    TLog(const TLog&) = delete;
    TLog& operator=(const TLog&) = delete;

    // Writes text as one line (OneLogLine). Never throws.
    void Write(LogLevel level, const QString& text) noexcept;
    void Info(const QString& text) noexcept { Write(LogInfo, text); }
    // A report of the program's own that spans lines (a table, a reply of
    // several lines): each entry is written as one line, as Write does, and
    // no other thread's line comes between them. For the buffer's limit the
    // report is one entry: it reaches the window whole. Never throws.
    void WriteLines(LogLevel level, const QStringList& lines) noexcept;
    void InfoLines(const QStringList& lines) noexcept { WriteLines(LogInfo, lines); }
    void Debug(const QString& text) noexcept
    {
        if (DebugEnabled)
            Write(LogDebug, text);
    }
    // The exception's message, a line for each of its own lines
    // (ExceptionLines, foundation/ExceptionText.h).
    void Error(const std::exception& e) noexcept;

    // Posts the notify event (no-op without a notify window).
    void NotifyView();
    // Replaces list with the buffered lines in written order and empties the
    // buffer. Only for a log with a notify window.
    void TakeBuffer(QStringList& list);
    // A buffered line is the level digit followed by the text. Throws
    // Exception when the first character is no digit.
    static void SplitBufferLine(const QString& line, int& level, QString& text);

    static QString LevelName(LogLevel level);

    // Set by the creator from the GUI thread at any time. BufferLineMax
    // counts entries (a Write, or a WriteLines report): past it the waiting
    // entries are replaced by one line that says so.
    std::atomic<int> ViewLineMax{64};
    std::atomic<int> BufferLineMax{1024};
    std::atomic<bool> DebugEnabled{false};

    // VCL colour values (0x00BBGGRR) per level, for the view.
    static constexpr std::array<std::uint32_t, 4> LevelColors{0x0000FF, 0x000000, 0xFF0000, 0x808080};

    QObject* View() const { return view_; }
    bool HasFile() const { return fd_ >= 0; }

private:
    void PostNotify();
    // One line of Write, under lock_; the buffer's limit is the caller's.
    void WriteLocked(LogLevel level, const QString& text) noexcept;
    bool Buffers(LogLevel level) const;
    // Replaces the waiting lines by the line that says they were cleared.
    void ClearBufferLocked() noexcept;

    std::mutex lock_;
    int fileLevel_;
    int fd_ = -1;
    int bufferLevel_ = 0;
    QStringList buffer_;
    int bufferEntries_ = 0; // entries in buffer_ (a report is one)
    QObject* notifyWindow_ = nullptr;
    QEvent::Type notifyMessage_ = QEvent::None;
    QObject* view_ = nullptr;
    std::uint32_t lastNotifyTick_ = 0;
};

// One operation's log scope; belongs to one thread.
class TLog1 {
public:
    TLog1(const QString& name, TLog* log);
    virtual ~TLog1();
    TLog1(const TLog1&) = delete;
    TLog1& operator=(const TLog1&) = delete;

    void Start();
    // An item takes one outcome: Success or Fail on an item that has one
    // already starts a new line, "<Name> 成功|失敗...". Every line goes
    // through TLog::Write, so a line break in a name is shown, not written.
    void BeginItem(const QString& action, const QString& target);
    // text may be a report of several lines, each ended by CR LF (a
    // server's reply of several lines, ReportLines): its first line goes on
    // the item's line, the others follow as lines of their own.
    void Success(const QString& text = QString());
    void Fail(const QString& text = QString());
    // Fail with the first line of the message (ExceptionLines); its other
    // lines follow the outcome line as lines of their own.
    void FailException(const std::exception& e);
    void Append(const QString& text);
    void Abort();

    std::uint32_t SuccessCount = 0;
    std::uint32_t FailCount = 0;
    QString Line;
    const QString Name;

private:
    void StartOutcome();
    // Fail or Append with more lines written right after the line.
    void FailLines(const QString& text, const QStringList& more);
    void AppendLines(const QString& text, const QStringList& more);

    TLog* log_;
    bool settled_ = false;
    QString settledLine_; // Line as its outcome left it
};
