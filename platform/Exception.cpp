/*
 * Builds each exception's message once and keeps its UTF-8 copy for what(). OsError messages come
 * from errno through strerror_r unless the caller gives the whole text.
 */
#include "platform/Exception.h"

#include <cerrno>
#include <cstring>

Exception::Exception(const QString& message) : message_(message), utf8_(message.toUtf8()) {}

Exception::Exception(const QStringList& lines, const QString& separator)
    : message_(lines.join(separator)), lines_(lines), separator_(separator), utf8_(message_.toUtf8())
{
}

void Exception::AddNote(const QString& note)
{
    if (note.isEmpty())
        return;
    const auto onLastText = [&note](QString& text) {
        // Line ends before the note are dropped: "x.txt\n" with the note " (kept)" gives "x.txt
        // (kept)".
        while (text.endsWith(u'\n') || text.endsWith(u'\r'))
            text.chop(1);
        text += note;
    };
    if (lines_.isEmpty()) {
        onLastText(message_);
    } else {
        // Its last line of text, before the empty ones that end it.
        qsizetype last = lines_.size() - 1;
        // Stops at index 0, so a list whose lines are all empty puts the note on the first line.
        while (last > 0 && lines_[last].isEmpty())
            --last;
        onLastText(lines_[last]);
        message_ = lines_.join(separator_);
    }
    // Refreshed so that what() gives the message with its note.
    utf8_ = message_.toUtf8();
}

static QString OsErrorText(int err, const QString& context)
{
    char buf[256];
    // GNU strerror_r returns the text, which may or may not be buf.
    const char* text = strerror_r(err, buf, sizeof buf);
    QString msg = QString::fromLocal8Bit(text);
    // An empty context gives strerror's text alone.
    return context.isEmpty() ? msg : context + QStringLiteral(": ") + msg;
}

OsError::OsError(int err, const QString& context) : Exception(OsErrorText(err, context)), errno_(err) {}

OsError::OsError(WholeMessage, int err, const QString& message) : Exception(message), errno_(err) {}

OsError::OsError(WholeMessage, int err, const QStringList& lines, const QString& separator)
    : Exception(lines, separator), errno_(err)
{
}

void ThrowLastOsError(const QString& context)
{
    throw OsError(errno, context);
}
