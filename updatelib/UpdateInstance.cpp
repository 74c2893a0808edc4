/*
 * Turns updateCreateInstance's raw arguments into HttpSettings: the user agent, a proxy mode
 * chosen from the proxy text, local bypass for a named proxy only, and an extra CA file from the
 * environment when it is set and non-empty.
 */
#include "updatelib/UpdateInstance.h"

#include <cstdlib>

namespace updatelib {

bool MakeHttpSettings(const QString& userAgent, const char16_t* proxy, int bypassLocal, HttpSettings& out)
{
    out.userAgent = userAgent.toStdString();
    if (!proxy) {
        out.proxyMode = ProxyMode::Direct;
    } else if (QString::fromUtf16(proxy).compare(QLatin1String("default"), Qt::CaseInsensitive) == 0) {
        out.proxyMode = ProxyMode::System;
    } else {
        const QString named = QString::fromUtf16(proxy).trimmed();
        if (named.isEmpty()) return false;
        out.proxyMode = ProxyMode::Named;
        out.proxy = named.toStdString();
        out.bypassLocal = bypassLocal == 1;
    }
    if (const char* ca = std::getenv(kCaFileVariable); ca && *ca) out.caFile = ca;
    return true;
}

} // namespace updatelib
