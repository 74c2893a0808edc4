#pragma once
// The object behind the update library's handle: the connection state, the
// caller's progress routine, the loaded update page and the result log.
#include "platform/CopyProgress.h"
#include "updatelib/HttpTransfer.h"
#include "updatelib/InfoPage.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <memory>

namespace updatelib {

// An information page, and the release notes and history it names, are
// small texts: a longer one is refused, and so is one the server does not
// finish within the time limit (however slowly it keeps sending).
inline constexpr std::uint64_t kPageByteLimit = 1024 * 1024;
inline constexpr std::chrono::milliseconds kPageTimeLimit{60000};

} // namespace updatelib

struct UpdateInstance {
    explicit UpdateInstance(updatelib::HttpSettings settings) : http(std::move(settings)) {}

    updatelib::HttpSession http;
    platform::CopyProgressRoutine progressRoutine = nullptr;
    void* progressData = nullptr;
    std::unique_ptr<updatelib::InfoMap> infoMap;
    QString resultLog;
    QString baseUrl;
    // How long an information page or a text it names may take in all.
    std::chrono::milliseconds pageTimeLimit = updatelib::kPageTimeLimit;
};

namespace updatelib {

// The environment variable that names an extra CA file for the certificate
// checks (a throw-away authority of the tests); read only here.
inline constexpr const char* kCaFileVariable = "VESK2_UPDATE_CA_FILE";

// Settings for updateCreateInstance's arguments; false for a named proxy
// that is empty.
bool MakeHttpSettings(const QString& userAgent, const char16_t* proxy, int bypassLocal, HttpSettings& out);

} // namespace updatelib
