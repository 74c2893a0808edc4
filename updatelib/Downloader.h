#pragma once
// The download and header steps that the update library's exports share.
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

struct UpdateInstance;

namespace updatelib {

struct HttpHead;

enum class Download {
    Complete,      // the target now holds the whole body
    Failed,        // no answer, status of 400 or more, a target that may not be replaced, broken body,
                   // stopped, refused by accept
    OverByteLimit, // longer than maxBytes
    OverTimeLimit, // not finished within timeLimit
    NotPlaced,     // complete and accepted, but the target could not be replaced
};

struct DownloadRules {
    std::optional<std::uint64_t> maxBytes;
    std::optional<std::chrono::milliseconds> timeLimit; // for the whole transfer
    // Checks the complete file under its temporary name; false keeps the old target.
    std::function<bool(const QString& path)> accept;
};

// GETs url with the instance's progress routine into a hidden file beside
// targetPath, which replaces the target only once the whole body is there,
// matched its Content-Length and passed rules.accept. A read-only target,
// or one this user may not write, is never replaced: the download fails
// before the body (NotPlaced when it became so meanwhile). On any failure
// the target stays as it was and the hidden file is removed. httpStatus receives
// the status once one was read; notPlaced, when given, why the target could
// not be replaced (NotPlaced). The new file takes the mode of the one it
// replaces, less setuid and setgid, and its ACL (platform/AccessAcl.h);
// notKept, when given, says what of it the new file lacks (Complete), empty
// where nothing. An exception of the progress routine passes through after
// the request is closed and the hidden file removed.
Download DownloadToFile(UpdateInstance& instance, const QString& url, const QString& targetPath, int* httpStatus,
                        const DownloadRules& rules = {}, QString* notPlaced = nullptr, QString* notKept = nullptr);

// Reads only the header of url's answer; false when none came.
bool ReadHead(UpdateInstance& instance, const QString& url, HttpHead& head);

} // namespace updatelib
