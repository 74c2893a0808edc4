#include "platform/ArgumentList.h"

#include "platform/Exception.h"

#include <QProcess>

#include <cerrno>

namespace platform {

QStringList SplitArguments(const QString& commandLine)
{
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    const qsizetype n = commandLine.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = commandLine.at(i);
        if (quoted) {
            if (c == u'\\' && i + 1 < n && (commandLine.at(i + 1) == u'"' || commandLine.at(i + 1) == u'\\')) {
                current += commandLine.at(++i);
            } else if (c == u'"') {
                quoted = false;
            } else {
                current += c;
            }
            continue;
        }
        if (c == u'"') {
            quoted = true;
            inArg = true; // "" is an empty argument
        } else if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            if (inArg)
                args.append(current);
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg)
        args.append(current);
    return args;
}

QString EscapeForQuotes(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

QString QuoteArgument(const QString& text)
{
    return QLatin1Char('"') + EscapeForQuotes(text) + QLatin1Char('"');
}

void StartDetached(const QString& program, const QStringList& args, const QString& dir)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!dir.isEmpty())
        process.setWorkingDirectory(dir);
    qint64 pid = 0;
    if (!process.startDetached(&pid))
        throw OsError(ENOENT, program + QStringLiteral(" (") + process.errorString() + QLatin1Char(')'));
}

} // namespace platform
