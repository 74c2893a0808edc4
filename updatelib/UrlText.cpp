/*
 * Small text helpers for update addresses: splitting a URL at its last "/", joining relative page
 * values to a base, and passing version comparison on to CompareVersion.
 */
#include "updatelib/UrlText.h"

#include "foundation/VersionInfo.h"

namespace updatelib {

int CompareDottedVersion(const QString& first, const QString& second)
{
    return CompareVersion(first, second);
}

QString GetUrlDirectory(const QString& url)
{
    const qsizetype slash = url.lastIndexOf(u'/');
    return slash < 0 ? QString() : url.left(slash + 1);
}

QString GetUrlFileName(const QString& url)
{
    return url.mid(GetUrlDirectory(url).size());
}

QString ResolveInfoUrl(const QString& base, const QString& value)
{
    for (const char16_t* prefix : {u"http://", u"https://"})
        if (value.startsWith(QString::fromUtf16(prefix), Qt::CaseSensitive)) return value;
    return base + value;
}

} // namespace updatelib
