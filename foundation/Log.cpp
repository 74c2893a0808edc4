#include "foundation/Log.h"

#include "foundation/AppEvents.h"
#include "foundation/ExceptionText.h"
#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/TextFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::uint32_t TickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QString DateTimeText()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale = QLocale::system();
    return locale.toString(now.date(), QLocale::ShortFormat) + QLatin1Char(' ')
         + now.time().toString(QStringLiteral("HH:mm:ss"));
}

// The platform's right trim: drops trailing white space and control characters.
QString TrimRight(const QString& s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).unicode() <= u' ')
        --n;
    return s.left(n);
}

} // namespace

TLog::TLog(const QString& fileName, int fileLevel, QObject* notifyWindow, QEvent::Type notifyMessage,
           QObject* viewControl, int bufferLevel)
    : fileLevel_(fileLevel)
{
    if (notifyWindow) {
        notifyWindow_ = notifyWindow;
        bufferLevel_ = bufferLevel;
        notifyMessage_ = notifyMessage;
        // The first buffered line notifies at once.
        lastNotifyTick_ = TickCount() - 1000;
        view_ = viewControl;
    }
    if (fileName.isEmpty())
        return;
    const std::string native = platform::ToNativeName(fileName);
    fd_ = ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0)
        return; // no file, silently
    if (!platform::WriteAll(fd_, QByteArray("\xEF\xBB\xBF", 3))) {
        const int err = errno;
        ::close(fd_);
        fd_ = -1;
        throw OsError(err, fileName);
    }
    platform::WriteAll(fd_, QStringLiteral("DateTime [ThreadID][LogLevel] Message\r\n"
                                 "-------------------------------------\r\n").toUtf8());
}

TLog::~TLog()
{
    if (fd_ >= 0)
        ::close(fd_);
}

QString TLog::LevelName(LogLevel level)
{
    static const char* const names[] = {"Error", "Info", "Debug", "Other"};
    if (level < 0 || level > 3)
        return QString::number(level);
    return QString::fromLatin1(names[level]);
}

bool BreaksLine(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) // C0, DEL, C1 (U+0085 ends a line too)
        || c == 0x2028 || c == 0x2029;           // line and paragraph separators
}

QString OneLineName(const QString& name)
{
    return ShowCharacters(name, BreaksLine);
}

namespace {

// The log's notation of one character a text may not show as it is.
void AppendNotation(QString& out, char16_t c)
{
    if (c == u'\r')
        out += QLatin1String("\\r");
    else if (c == u'\n')
        out += QLatin1String("\\n");
    else if (c == u'\t')
        out += QLatin1String("\\t");
    else if (c == u'\\')
        out += QLatin1String("\\\\");
    else if (c < 0x80)
        out += QLatin1String("\\x") + QString::number(c, 16).rightJustified(2, u'0');
    else
        out += QLatin1String("<U+") + QString::number(c, 16).toUpper().rightJustified(4, u'0') + u'>';
}

} // namespace

namespace {

// The characters that may not stand in a log line as they are. The
// backslash starts the notation, so it is written "\\" itself: a name
// holding "\n" never reads like one holding a line feed.
bool HiddenInLogLine(char16_t c)
{
    return BreaksLine(c) || c == u'\\'
        || (c >= 0x202A && c <= 0x202E)          // embeddings and overrides
        || (c >= 0x2066 && c <= 0x2069)          // isolates
        || c == 0x200E || c == 0x200F || c == 0x061C // bidirectional marks
        || (c >= 0x200B && c <= 0x200D) || c == 0x2060 || c == 0xFEFF // zero-width blank, joiners
        || (c >= 0xFFF9 && c <= 0xFFFB);         // annotation marks
}

} // namespace

namespace {

// ShowCharacters, noting in marks (when given) where each notation stands.
QString Shown(const QString& text, bool (*hidden)(char16_t), std::vector<OneLineText::Mark>* marks)
{
    // Most texts hold nothing to show: they are kept without a copy.
    qsizetype first = 0;
    while (first < text.size() && !hidden(text[first].unicode()))
        ++first;
    if (first == text.size())
        return text;
    QString out;
    out.reserve(text.size() + 16);
    out += QStringView(text).left(first);
    for (const QChar ch : QStringView(text).mid(first)) {
        const char16_t c = ch.unicode();
        if (!hidden(c)) {
            out += ch;
            continue;
        }
        const qsizetype start = out.size();
        AppendNotation(out, c);
        if (marks)
            marks->push_back({start, out.size() - start});
    }
    return out;
}

} // namespace

QString ShowCharacters(const QString& text, bool (*hidden)(char16_t)) { return Shown(text, hidden, nullptr); }

OneLineText OneLineMarks(const QString& name)
{
    OneLineText shown;
    shown.text = Shown(name, BreaksLine, &shown.marks);
    return shown;
}

QString OneLogLine(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && (text.at(end - 1) == u'\n' || text.at(end - 1) == u'\r'))
        --end;
    return ShowCharacters(end == text.size() ? text : text.left(end), HiddenInLogLine);
}

QStringList ReportLines(const QString& text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void TLog::Write(LogLevel level, const QString& text) noexcept
{
    std::lock_guard guard(lock_);
    WriteLocked(level, text);
    if (!Buffers(level))
        return;
    if (++bufferEntries_ > BufferLineMax.load())
        ClearBufferLocked();
}

void TLog::WriteLines(LogLevel level, const QStringList& lines) noexcept
{
    std::lock_guard guard(lock_);
    // A report is one entry for the buffer's limit: the lines waiting may be
    // cleared before it, never a part of it, or a long table would lose its
    // head before the window shows it.
    const bool buffered = Buffers(level) && !lines.isEmpty();
    if (buffered && bufferEntries_ > 0 && bufferEntries_ + 1 > BufferLineMax.load())
        ClearBufferLocked();
    for (const QString& line : lines)
        WriteLocked(level, line);
    if (buffered)
        ++bufferEntries_;
}

bool TLog::Buffers(LogLevel level) const
{
    return notifyWindow_ && level <= bufferLevel_;
}

void TLog::ClearBufferLocked() noexcept
{
    try {
        buffer_.clear();
        buffer_.append(QStringLiteral("0ログバッファがいっぱいのためログをクリアしました。"));
        bufferEntries_ = 1;
    } catch (...) {
    }
}

void TLog::WriteLocked(LogLevel level, const QString& text) noexcept
{
    const bool toFile = fd_ >= 0 && level <= fileLevel_;
    const bool toBuffer = Buffers(level);
    if (!toFile && !toBuffer)
        return;
    QString oneLine;
    try {
        oneLine = OneLogLine(text);
    } catch (...) {
        return;
    }
    if (toFile) {
        try {
            // The time text only for the file: the buffer does not show it,
            // and formatting it for every line slows workers that log each entry.
            const QString when = DateTimeText();
            const auto threadId = static_cast<std::uint32_t>(::gettid());
            // "%s [%08X][%5s] %s\r\n", built by concatenation so that a "%" in
            // the text is never taken for a placeholder.
            const QString line = when + QStringLiteral(" [")
                               + QString::number(threadId, 16).toUpper().rightJustified(8, QLatin1Char('0'))
                               + QStringLiteral("][") + LevelName(level).rightJustified(5, QLatin1Char(' '))
                               + QStringLiteral("] ") + oneLine + QStringLiteral("\r\n");
            // One write per line, so lines of several threads never interleave.
            platform::WriteAll(fd_, line.toUtf8());
        } catch (...) {
        }
    }
    if (toBuffer) {
        try {
            buffer_.append(QString::number(level) + TrimRight(oneLine));
            const std::uint32_t t = TickCount();
            // Wrapping difference, so the tick counter's overflow does not stop posts.
            if (t - lastNotifyTick_ >= 1000) {
                lastNotifyTick_ = t;
                PostNotify();
            }
        } catch (...) {
        }
    }
}

void TLog::Error(const std::exception& e) noexcept
{
    QStringList lines;
    try {
        lines = ExceptionLines(e);
    } catch (...) {
        return;
    }
    WriteLines(LogError, lines);
}

void TLog::PostNotify()
{
    // postEvent is thread-safe and takes ownership of the event.
    QCoreApplication::postEvent(notifyWindow_, new appevent::AppEvent(notifyMessage_, 0, 0));
}

void TLog::NotifyView()
{
    if (notifyWindow_)
        PostNotify();
}

void TLog::TakeBuffer(QStringList& list)
{
    std::lock_guard guard(lock_);
    list = buffer_;
    buffer_.clear();
    bufferEntries_ = 0;
}

void TLog::SplitBufferLine(const QString& line, int& level, QString& text)
{
    if (line.isEmpty() || !line.at(0).isDigit() || line.at(0).unicode() > u'9')
        throw Exception(QStringLiteral("'%1' は有効な整数値ではありません").arg(line.left(1)));
    level = line.at(0).unicode() - u'0';
    text = line.mid(1);
}

TLog1::TLog1(const QString& name, TLog* log) : Name(name), log_(log) {}

TLog1::~TLog1()
{
    if (!log_)
        return;
    if (FailCount == 0)
        log_->Info(Name + QStringLiteral(" 終了"));
    else
        log_->Info(Name + QStringLiteral(" 終了 fail:%1").arg(FailCount));
}

void TLog1::Start()
{
    Line = Name + QStringLiteral(" 開始");
    if (log_)
        log_->Info(Line);
}

void TLog1::BeginItem(const QString& action, const QString& target)
{
    settled_ = false;
    Line = action + QStringLiteral(": ") + target + QStringLiteral(" ....");
    if (log_)
        log_->Info(Line);
}

void TLog1::Success(const QString& text)
{
    ++SuccessCount;
    StartOutcome();
    QStringList lines = ReportLines(text);
    const QString first = lines.isEmpty() ? QString() : lines.takeFirst();
    AppendLines(first.isEmpty() ? QStringLiteral("成功") : QStringLiteral("成功: ") + first, lines);
}

void TLog1::Fail(const QString& text)
{
    FailLines(text, {});
}

void TLog1::FailException(const std::exception& e)
{
    QStringList lines = ExceptionLines(e);
    const QString first = lines.takeFirst();
    FailLines(first, lines);
}

void TLog1::FailLines(const QString& text, const QStringList& more)
{
    ++FailCount;
    StartOutcome();
    AppendLines(text.isEmpty() ? QStringLiteral("失敗") : QStringLiteral("失敗: ") + text, more);
}

void TLog1::StartOutcome()
{
    // An item that already has its outcome keeps it: a later failure (of the
    // walk after a folder was made, say) gets a line of its own. A Line the
    // caller set itself since is a new item.
    if (settled_ && Line == settledLine_)
        Line = Name;
    settled_ = true;
}

void TLog1::Append(const QString& text)
{
    AppendLines(text, {});
}

void TLog1::AppendLines(const QString& text, const QStringList& more)
{
    Line += QLatin1Char(' ') + text;
    if (settled_)
        settledLine_ = Line;
    if (!log_)
        return;
    if (more.isEmpty())
        log_->Info(Line);
    else
        log_->InfoLines(QStringList{Line} + more);
}

void TLog1::Abort()
{
    if (log_)
        log_->Info(Name + QStringLiteral(" 中止"));
}
