/*
 * Qt-facing wrappers over the Qt-free quoting rule. Each converts a QString to a UTF-16 view,
 * calls the CommandLineSplit function and converts the result back, so the program splits and
 * quotes as the archiver libraries do. StartDetached runs a program without waiting for it and
 * turns a failed start into an OsError.
 */
#include "platform/ArgumentList.h"

#include "platform/CommandLineSplit.h"
#include "platform/Exception.h"

#include <QProcess>

#include <cerrno>

namespace platform {

QStringList SplitArguments(const QString& commandLine)
{
    // utf16() exposes the QString's own UTF-16 units, so the view spans size() units without a
    // copy. Each SplitArgument's quoted flag is dropped here.
    const std::u16string_view line(reinterpret_cast<const char16_t*>(commandLine.utf16()),
                                   static_cast<size_t>(commandLine.size()));
    QStringList args;
    for (const SplitArgument& a : SplitCommandLine(line))
        args.append(QString::fromStdU16String(a.text));
    return args;
}

QString EscapeForQuotes(const QString& text)
{
    const std::u16string_view view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    return QString::fromStdU16String(EscapeForQuotesU16(view));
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
    // Qt's text names the failed call and the system's reason (a missing
    // program, a working folder that is none).
    if (!process.startDetached(&pid))
        throw OsError(OsError::WholeMessage{}, ENOENT,
                      program + QStringLiteral(" (") + process.errorString() + QLatin1Char(')'));
}

} // namespace platform
