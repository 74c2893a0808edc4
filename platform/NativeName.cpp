#include "platform/NativeName.h"

#include "platform/NativeNameUtf16.h"

namespace platform {

QString FromNativeName(std::string_view bytes)
{
    const std::u16string u = Utf16FromNativeName(bytes);
    return QString(reinterpret_cast<const QChar*>(u.data()), static_cast<qsizetype>(u.size()));
}

std::string ToNativeName(const QString& name)
{
    return NativeNameFromUtf16(std::u16string_view(
        reinterpret_cast<const char16_t*>(name.utf16()), static_cast<size_t>(name.size())));
}

} // namespace platform
