/*
 * Splits a server address into its name and port, and joins them back, by text alone. A bracketed
 * name may carry a port after its closing bracket, and a plain name only after its single colon;
 * anything else stays whole as the name, with port 0.
 */
#include "ftp/FtpAddress.h"

#include <algorithm>

bool SplitFtpHostPort(const QString& text, QString& host, int& port, QString* badPort)
{
    host = text;
    port = 0;
    qsizetype colon = -1;
    if (text.startsWith(u'[')) {
        const qsizetype close = text.indexOf(u']');
        if (close < 0) return true;
        if (close + 1 < text.size() && text[close + 1] != u':') return true;
        host = text.mid(1, close - 1);
        colon = close + 1 < text.size() ? close + 1 : -1;
    } else {
        colon = text.indexOf(u':');
        // More than one colon: an IPv6 address without brackets, no port.
        if (colon < 0 || text.indexOf(u':', colon + 1) >= 0) return true;
        host = text.left(colon);
    }
    if (colon < 0) return true;
    const QString digits = text.mid(colon + 1);
    if (digits.isEmpty()) return true; // "host:" names no port
    bool ok = false;
    const int value = digits.toInt(&ok);
    const bool plain = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    // For example, "h:70000" is all digits but out of range, so host stays "h:70000", badPort gets
    // "70000" and the result is false. "h:8x" is not all digits, so the host is the whole text and
    // the result is true.
    if (!ok || !plain || value < 1 || value > 65535) {
        host = text;
        if (plain && badPort) *badPort = digits;
        return !plain;
    }
    port = value;
    return true;
}

QString JoinFtpHostPort(const QString& host, int port)
{
    // Port 21 is FTP's usual port, so "ftp" with 21 joins back as plain "ftp", and so does a port
    // of 0 or less (none written).
    if (port == 21 || port <= 0) return host;
    // Brackets wherever the name alone would be read otherwise.
    const QString name = host.contains(u':') || host.startsWith(u'[') ? u'[' + host + u']' : host;
    return name + u':' + QString::number(port);
}
