#pragma once
// libupdate.so: the program's HTTP client for software updates. The update
// clients load it by name ("update.dll"), create one instance per run, and
// drive it through these C exports.
//
// Texts are NUL-terminated UTF-16; local paths follow the native-name rule of
// platform/NativeName.h. Every caller buffer comes with its size in
// characters and is never written past: a text is cut to size - 1
// characters and always terminated. A buffer of size below 1 (or null) is
// left alone and the export returns 0.
//
// Transfers: HTTPS with certificate checks (the CA file named by the
// environment variable VESK2_UPDATE_CA_FILE is added when set), plain HTTP
// only from a loopback host, redirects followed under the same rule. Every
// transfer has a connect and a read time-out, and the progress routine can
// stop it; it is also called while a server is silent. A body that ends
// before or goes past its Content-Length fails. Every download goes to a
// hidden name beside its target and replaces the target only once complete
// (and, for update2GetFile, checked); a failed one leaves the target as it
// was and nothing else behind.
//
// Exceptions: only what the caller's progress routine raises leaves an export,
// after the request and the target file are closed. One instance per thread
// at a time; instances share nothing.
#include "platform/CopyProgress.h"

#include <cstdint>

#define UPDATE_API __attribute__((visibility("default")))

struct UpdateInstance;

extern "C" {

// A new instance, or null. proxy: null = direct; "default" (any case) = the
// system's proxy settings (the *_proxy environment variables); otherwise
// "host:port" of a proxy, which hosts without a dot and loopback hosts bypass
// when bypassLocal is exactly 1.
UPDATE_API UpdateInstance* updateCreateInstance(const char16_t* userAgent, const char16_t* proxy, int bypassLocal);
// Closes and frees everything; null is ignored.
UPDATE_API void updateReleaseInstance(UpdateInstance* instance);
// routine (null: none) is called with (Content-Length or 0, bytes written so
// far, 0, 0, 0, 0, -1, target fd, data); a non-zero answer stops the transfer.
UPDATE_API void updateSetProgressRoutine(UpdateInstance* instance, platform::CopyProgressRoutine routine, void* data);

// The result log into buffer; 1, or 0 for a bad buffer.
UPDATE_API int updateGetResultLog(UpdateInstance* instance, char16_t* buffer, int size);
UPDATE_API void updateSetResultLogClear(UpdateInstance* instance);
// Length of the result log in characters, without the terminator.
UPDATE_API int updateGetResultLogSize(UpdateInstance* instance);

// Asks the server about url and compares with localFile. statusOk and
// localExists are required; newerTime (FILETIME: the server's Last-Modified
// when later than the local file, else 0) and newSize (the server's
// Content-Length when it differs, else 0) may be null. 1 when the server
// answered and every requested comparison was made.
UPDATE_API int updateCheckNewFile(UpdateInstance* instance, const char16_t* url, const char16_t* localFile,
                                  int* statusOk, int* localExists, std::uint64_t* newerTime,
                                  std::uint64_t* newSize);
// Downloads url into localPath. httpStatus receives the status once one was
// read. 1 when the whole body was written.
UPDATE_API int updateGetFile(UpdateInstance* instance, const char16_t* url, const char16_t* localPath,
                             int* httpStatus);
// As updateGetFile into directory immediately followed by the URL's last part.
UPDATE_API int updateGetFile2(UpdateInstance* instance, const char16_t* url, const char16_t* directory,
                              int* httpStatus);

// The index-th value named name (page order); resolveUrl exactly 1 puts the
// page's folder URL before a relative value. 1, or 0 when there is none.
UPDATE_API int update2GetInfoValue(UpdateInstance* instance, const char16_t* name, int index, char16_t* buffer,
                                   int size, int resolveUrl);
// Number of pairs of the loaded page; 0 without one.
UPDATE_API int update2GetInfoCount(UpdateInstance* instance);
// The index-th pair in name order (UTF-16 code units; equal names in page order).
UPDATE_API int update2GetInfoKeyValue(UpdateInstance* instance, int index, char16_t* nameBuffer, int nameSize,
                                      char16_t* valueBuffer, int valueSize);
UPDATE_API int update2GetInfoKeyCount(UpdateInstance* instance, const char16_t* name);

// Downloads the page at infoUrl to workDir + "info.html", checks its appid
// and its values, logs them, and sets isNew when its version is newer than
// currentVersion; then fetches "release" and "history" into workDir +
// "release.txt" / "history.txt", whose paths go to the two optional buffers.
// Each of the three may hold at most 1 MiB and must arrive within 60 s; a
// page over either limit fails with a line saying so after "Result = ",
// a page that cannot take its place with "Save NG (<why>)", and any other
// failed page with its reason as "Error = <why>" where there is one (a
// refused address, no answer, a broken body; an address's user name and
// password are left out). 1 when the page was read and passed every check.
UPDATE_API int update2CheckNewFile(UpdateInstance* instance, const char16_t* appId, const char16_t* infoUrl,
                                   const char16_t* currentVersion, const char16_t* workDir, int* isNew,
                                   char16_t* releasePathOut, char16_t* historyPathOut, int pathSize);
// Downloads url into localPath and checks it against the page's "size" and
// "md5". 1 only when both values are on the page and both match: a file
// for which this returns 0 must not be used. A failed transfer logs
// "Result = <status>" and its reason, as update2CheckNewFile does.
UPDATE_API int update2GetFile(UpdateInstance* instance, const char16_t* url, const char16_t* localPath);
// As update2GetFile into directory immediately followed by the URL's last part.
UPDATE_API int update2GetFile2(UpdateInstance* instance, const char16_t* url, const char16_t* directory);

} // extern "C"

// The exports' signatures, for the clients that bind them by name.
using updateCreateInstance_t = decltype(&updateCreateInstance);
using updateReleaseInstance_t = decltype(&updateReleaseInstance);
using updateSetProgressRoutine_t = decltype(&updateSetProgressRoutine);
using updateGetResultLog_t = decltype(&updateGetResultLog);
using updateSetResultLogClear_t = decltype(&updateSetResultLogClear);
using updateGetResultLogSize_t = decltype(&updateGetResultLogSize);
using updateCheckNewFile_t = decltype(&updateCheckNewFile);
using updateGetFile_t = decltype(&updateGetFile);
using updateGetFile2_t = decltype(&updateGetFile2);
using update2GetInfoValue_t = decltype(&update2GetInfoValue);
using update2GetInfoCount_t = decltype(&update2GetInfoCount);
using update2GetInfoKeyValue_t = decltype(&update2GetInfoKeyValue);
using update2GetInfoKeyCount_t = decltype(&update2GetInfoKeyCount);
using update2CheckNewFile_t = decltype(&update2CheckNewFile);
using update2GetFile_t = decltype(&update2GetFile);
using update2GetFile2_t = decltype(&update2GetFile2);
