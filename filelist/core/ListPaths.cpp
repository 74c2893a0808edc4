#include "filelist/core/ListPaths.h"

#include "platform/FindFile.h"
#include "platform/PathParts.h"

#include <QDir>
#include <QStringList>

namespace kelnor {

QString ExtractFileDir(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    if (slash == 0) return QStringLiteral("/");
    return path.left(slash);
}

QString ExtractFilePath(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString ExtractFileName(const QString& path)
{
    return platform::LastPart(path);
}

QString IncludeTrailingPathDelimiter(const QString& path)
{
    if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
    return path + QLatin1Char('/');
}

QString IncludeTrailingSlash(const QString& path)
{
    if (path.endsWith(QLatin1Char('/'))) return path;
    return path + QLatin1Char('/');
}

QString ExpandFileName(const QString& path)
{
    QString full = path;
    if (!full.startsWith(QLatin1Char('/'))) full = IncludeTrailingPathDelimiter(QDir::currentPath()) + full;
    QStringList out;
    for (const QString& part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (!out.isEmpty()) out.removeLast();
            continue;
        }
        out.append(part);
    }
    return QLatin1Char('/') + out.join(QLatin1Char('/'));
}

QString ExtractUnixFileName(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0) return QString();
    return path.mid(slash + 1);
}

bool ParseFtpUrl(const QString& url, QString& scheme, QString& user, QString& host, QString& path)
{
    if (!url.startsWith(QLatin1String("ftp://"))) return false;
    scheme = QStringLiteral("ftp");
    // The authority ends at the first "/"; inside it the user ends at the
    // last "@", so an "@" in the path or in a mail-style user stays where
    // it belongs.
    const QString rest = url.mid(6);
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    const QString authority = slash < 0 ? rest : rest.left(slash);
    path = slash < 0 ? QString() : rest.mid(slash);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    // A password typed into the address ("user:password@") is dropped
    // here, so no place, history entry or log line built from it holds any
    // of it; the login asks for it as for any address.
    if (at >= 0)
        user = authority.left(at).section(QLatin1Char(':'), 0, 0);
    host = at >= 0 ? authority.mid(at + 1) : authority;
    return true;
}

QString FtpUrlWithoutPassword(const QString& url)
{
    QString scheme, user, host, path;
    if (!ParseFtpUrl(url, scheme, user, host, path)) return url;
    const QString rest = url.mid(6);
    const QString authority = rest.left(rest.indexOf(QLatin1Char('/')));
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at < 0 || !authority.left(at).contains(QLatin1Char(':'))) return url;
    return QStringLiteral("ftp://") + user + authority.mid(at) + path;
}

QString TypedListPath(const QString& text)
{
    if (!text.startsWith(QLatin1Char('/')) || text.endsWith(QLatin1Char('/')))
        return text;
    const QString last = ExtractFileName(text);
    if (last.contains(QLatin1Char('*')) || last.contains(QLatin1Char('?')))
        return text;
    if (!platform::IsFolder(text))
        return text;
    return text + QStringLiteral("/*");
}

} // namespace kelnor
