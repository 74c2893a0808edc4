// libFuzzer target: a desktop file's text through the entry and run readers
// and its Exec line through the field-code expansion.
#include "platform/DesktopApplications.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    auto app = platform::ParseDesktopApplication(text, QStringLiteral("/f.desktop"), QStringLiteral("f.desktop"));
    if (!app) {
        app = platform::DesktopApplication{};
        app->Exec = QString::fromUtf8(text);
    }
    platform::ParseDesktopRun(text, QStringLiteral("/f.desktop"));
    platform::ExpandDesktopExec(*app, {});
    platform::ExpandDesktopExec(*app, {QStringLiteral("/a"), QStringLiteral("/b c")});
    return 0;
}
