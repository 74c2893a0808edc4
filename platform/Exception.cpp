#include "platform/Exception.h"

#include <cerrno>
#include <cstring>

Exception::Exception(const QString& message) : message_(message), utf8_(message.toUtf8()) {}

Exception::Exception(const QStringList& lines, const QString& separator)
    : message_(lines.join(separator)), lines_(lines), utf8_(message_.toUtf8())
{
}

static QString OsErrorText(int err, const QString& context)
{
    char buf[256];
    // GNU strerror_r returns the text, which may or may not be buf.
    const char* text = strerror_r(err, buf, sizeof buf);
    QString msg = QString::fromLocal8Bit(text);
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
