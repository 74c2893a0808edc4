#pragma once
// Text conversion for exactly one named encoding (Shift_JIS, CP932, EUC-JP,
// UTF-8...) through glibc iconv. Never touches the process-wide locale.
#include <QByteArray>
#include <QString>

namespace platform {

// Decodes bytes in the named charset; returns false (and leaves out empty)
// when the bytes are not valid in it or the charset is unknown.
bool DecodeWith(const QByteArray& bytes, const char* charset, QString& out);
// Encodes; characters the charset lacks become "?".
QByteArray EncodeWith(const QString& text, const char* charset);

} // namespace platform
