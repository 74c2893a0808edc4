/*
 * Builds the text of freedesktop.org Desktop Entry shortcuts and writes it to a file.
 * DesktopEntryText chooses a Link entry, whose URL comes from DesktopFileUrl, or an Application
 * entry, whose Exec line is each argument quoted by DesktopExecArgument and the joined line
 * escaped once more by DesktopEntryValue. WriteDesktopEntry takes the name from the link path,
 * makes an executable target a launcher, and hands the text to the text-file writers.
 */
#include "platform/DesktopEntry.h"

#include "platform/NativeName.h"
#include "platform/PathParts.h"
#include "platform/TextFile.h"

#include <QByteArray>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QString DesktopExecArgument(const QString& arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    // An empty argument is quoted so that it stays an argument: it becomes a pair of double
    // quotes.
    bool quote = arg.isEmpty();
    for (QChar c : arg)
        if (reserved.contains(c))
            quote = true;
    QString out;
    if (quote)
        out += u'"';
    for (QChar c : arg) {
        if (quote && (c == u'"' || c == u'`' || c == u'$' || c == u'\\'))
            out += u'\\';
        out += c;
        // Doubled in bare and quoted arguments alike, so 50% becomes 50%% and can never form a
        // field code such as %f.
        if (c == u'%')
            out += u'%';
    }
    if (quote)
        out += u'"';
    return out;
}

QString DesktopEntryValue(const QString& value)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

QString DesktopFileUrl(const QString& path)
{
    const std::string native = ToNativeName(path);
    return QStringLiteral("file://")
           + QString::fromLatin1(QByteArray(native.data(), qsizetype(native.size())).toPercentEncoding("/"));
}

QString DesktopEntryText(const QString& name, const QString& target, const QStringList& arguments,
                         const QString& workingDirectory)
{
    return DesktopEntryText(name, target, arguments, workingDirectory, !arguments.isEmpty());
}

QString DesktopEntryText(const QString& name, const QString& target, const QStringList& arguments,
                         const QString& workingDirectory, bool launcher)
{
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Name=") + DesktopEntryValue(name) + u'\n';
    if (!launcher) {
        text += QStringLiteral("Type=Link\n");
        text += QStringLiteral("URL=") + DesktopFileUrl(target) + u'\n';
        return text;
    }
    QString exec = DesktopExecArgument(target);
    for (const QString& arg : arguments)
        exec += u' ' + DesktopExecArgument(arg);
    text += QStringLiteral("Type=Application\n");
    // The second escaping: a\b is quoted as "a\\b" by DesktopExecArgument and written here as
    // "a\\\\b".
    text += QStringLiteral("Exec=") + DesktopEntryValue(exec) + u'\n';
    if (!workingDirectory.isEmpty())
        text += QStringLiteral("Path=") + DesktopEntryValue(workingDirectory) + u'\n';
    return text;
}

void WriteDesktopEntry(const QString& linkPath, const QString& target, const QStringList& arguments,
                       const QString& workingDirectory, ExistingShortcut existing)
{
    QString name = LastPart(linkPath);
    if (name.endsWith(QStringLiteral(".desktop")))
        name.chop(8);
    // A shortcut to a program starts it, as it does where shortcuts come from;
    // a link entry would only open the file.
    const std::string native = ToNativeName(target);
    struct stat st {};
    // stat follows a link, so a link to a program counts. A folder never counts, even with its
    // execute bit, since it must be a regular file.
    const bool program = ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(native.c_str(), X_OK) == 0;
    const QString text = DesktopEntryText(name, target, arguments, workingDirectory, program || !arguments.isEmpty());
    if (existing == ExistingShortcut::Replace)
        ReplaceWithTextFile(linkPath, text, TextEncoding::Ansi);
    else
        WriteNewTextFile(linkPath, text, TextEncoding::Ansi);
}

} // namespace platform
