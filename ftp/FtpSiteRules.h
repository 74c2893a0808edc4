#pragma once
// Small rules of the FTP connection settings, shared by the connection
// dialog and the pane's FTP listing.
#include <QString>
#include <cstdint>

// The dialog's time-zone text as minutes east of UTC: empty is the client's
// own standard zone; otherwise "WORD [+|-]H[:MM] [ignored]", the sign
// applying to the whole offset. Parts that cannot be read count as 0.
std::int64_t TimeZoneTextToMinutes(const QString& text);
// The user part of an FTP address: "%XX" is that byte, "%%" a "%", "+" a
// blank; the bytes are read as UTF-8. Throws Exception for a "%" without two
// hexadecimal digits after it.
QString UrlDecode(const QString& text);
