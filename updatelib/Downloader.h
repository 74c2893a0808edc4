#pragma once
// The download and header steps that the update library's exports share.
#include <QString>

#include <cstdint>
#include <optional>

struct UpdateInstance;

namespace updatelib {

struct HttpHead;

// GETs url into a new file at targetPath with the instance's progress
// routine. httpStatus receives the status once one was read (a status of
// 400 or more, like a refused address or no answer, leaves an existing file
// untouched). 1 when the whole body was written and matched its
// Content-Length and, when given, did not exceed maxBytes; 0 otherwise (a
// partial file stays). An exception of the progress routine passes through
// after the request and the file are closed.
int DownloadToFile(UpdateInstance& instance, const QString& url, const QString& targetPath, int* httpStatus,
                   std::optional<std::uint64_t> maxBytes = std::nullopt);

// Reads only the header of url's answer; false when none came.
bool ReadHead(UpdateInstance& instance, const QString& url, HttpHead& head);

} // namespace updatelib
