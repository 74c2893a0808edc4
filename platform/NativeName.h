#pragma once
// File names are bytes on Linux. These two functions are the only way between
// native names and QString: UTF-8, where a byte that is not valid UTF-8 becomes
// the lone surrogate U+DC00+byte (U+DC80..U+DCFF) and turns back into that byte.
// A name in an old encoding (Shift_JIS) can so be listed, copied and renamed.
#include <QString>
#include <string>
#include <string_view>

namespace platform {

QString FromNativeName(std::string_view bytes);
// The same into out, reusing its buffer when it is not shared: for listings
// that convert one name per entry into the same record.
void FromNativeName(std::string_view bytes, QString& out);
std::string ToNativeName(const QString& name);
// Whether text holds a byte kept as U+DC80..U+DCFF: one that formed no
// character when it was read (no UTF-8 here, no character of a charset
// read with kept bytes).
bool HasKeptBytes(QStringView text);

} // namespace platform
