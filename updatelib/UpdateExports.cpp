// The C exports of libupdate.so. Only what the caller's progress routine
// raises leaves them; page values and paths are never used as format strings.
#include "updatelib/UpdateLib.h"

#include "platform/Exception.h"
#include "platform/FindFile.h"
#include "updatelib/Downloader.h"
#include "updatelib/FileMd5.h"
#include "updatelib/UpdateInstance.h"
#include "updatelib/UrlText.h"

#include <QRegularExpression>

#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>

using namespace updatelib;

namespace {

// Values are read as into the 2048-character buffer of the page checks.
constexpr int kValueBufferSize = 2048;

// A null pointer gives a null QString instead of being read, so updateCreateInstance can pass an
// absent user agent straight through.
QString Text(const char16_t* text)
{
    return text ? QString::fromUtf16(text) : QString();
}

// text cut to size - 1 characters and terminated; fillRest clears the rest of
// the buffer too. false (buffer untouched) for a null buffer or size below 1.
bool CopyOut(const QString& text, char16_t* buffer, int size, bool fillRest = false)
{
    if (!buffer || size < 1) return false;
    // For size 4 and the text "abcdef", n is 3: "abc" is copied and buffer[3] gets the terminator.
    // With size 8, n is 6, and fillRest clears buffer[6] and buffer[7].
    const qsizetype n = std::min<qsizetype>(text.size(), size - 1);
    std::copy_n(reinterpret_cast<const char16_t*>(text.utf16()), n, buffer);
    if (fillRest)
        std::fill(buffer + n, buffer + size, u'\0');
    else
        buffer[n] = u'\0';
    return true;
}

// Each caller supplies its own "\r\n" line end; lines are only ever added at the end.
void AppendLog(UpdateInstance& instance, const QString& line)
{
    instance.resultLog += line;
}

// The index-th value named name, as update2GetInfoValue gives it.
bool InfoValue(const UpdateInstance& instance, const QString& name, int index, bool resolve, QString& out)
{
    // Without a loaded page there is no value, and the same holds for an index outside the run of
    // equal names.
    if (!instance.infoMap) return false;
    const std::u16string key(reinterpret_cast<const char16_t*>(name.utf16()), size_t(name.size()));
    // equal_range gives the run of equal names in page order, so index 0 is the first meta line
    // with that name; distance and next walk the run in linear time.
    const auto [first, last] = instance.infoMap->equal_range(key);
    if (index < 0 || index >= std::distance(first, last)) return false;
    const std::u16string& value = std::next(first, index)->second;
    out = QString::fromUtf16(value.data(), qsizetype(value.size()));
    if (resolve) out = ResolveInfoUrl(instance.baseUrl, out);
    return true;
}

// A page value as the checks read it: cut to the value buffer.
bool PageValue(const UpdateInstance& instance, const char* name, bool resolve, QString& out)
{
    if (!InfoValue(instance, QLatin1String(name), 0, resolve, out)) return false;
    // Cut to 2047 characters, the most the buffer holds beside its terminator, so a longer value
    // is compared and logged in its cut form.
    out.truncate(kValueBufferSize - 1);
    return true;
}

QString ResultLine(int status)
{
    // Status 404 gives "Result = 404\r\n".
    return QStringLiteral("Result = %1\r\n").arg(status);
}

// Why the last transfer failed, as a line of the result log: a refused
// address, no answer, a broken body. Nothing where the status says it all.
// A user name and password written into an address stay out of it.
void LogTransferFailure(UpdateInstance& self)
{
    QString why = QString::fromStdString(self.http.LastError());
    if (why.isEmpty()) return;
    static const QRegularExpression userInfo(QStringLiteral("(://)[^/@\\s]*@"));
    why.replace(userInfo, QStringLiteral("\\1"));
    AppendLog(self, QStringLiteral("Error = ") + why + QStringLiteral("\r\n"));
}

// The page's size text with its digit-group commas removed.
QString RemoveCommas(QString text)
{
    return text.remove(u',');
}

// "1,048,576" -> 1048576; nothing for a text that is not digits and commas.
std::optional<std::uint64_t> PageSize(const QString& text)
{
    const QString digits = RemoveCommas(text);
    // At most 19 digits are accepted. The largest, 9999999999999999999, is below 2^64 (about
    // 1.8e19), so v never wraps. Commas anywhere are dropped, so "1,,2" reads as 12.
    if (digits.isEmpty() || digits.size() > 19) return std::nullopt;
    std::uint64_t v = 0;
    for (QChar c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        v = v * 10 + std::uint64_t(c.unicode() - u'0');
    }
    return v;
}

QString AsciiLower(QString text)
{
    // Only A to Z are folded, with no locale, so comparing two hex MD5 texts ignores their letter
    // case.
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() - u'A' + u'a');
    return text;
}

// Why a file that no value contradicts is still refused: an unverified
// file is never offered for use.
void LogMissingValues(UpdateInstance& self, bool hasSize, bool hasMd5)
{
    if (hasSize && hasMd5) return;
    // With hasSize false and hasMd5 true, the line is "Verify NG (no size on the page)\r\n".
    const char* missing = !hasSize && !hasMd5 ? "no size and no md5" : !hasSize ? "no size" : "no md5";
    AppendLog(self, QStringLiteral("Verify NG (%1 on the page)\r\n").arg(QLatin1String(missing)));
}

// The size and MD5 checks of a downloaded file against the page, each
// logged; true only when both values are there and both match.
bool CheckAgainstPage(UpdateInstance& self, const QString& path)
{
    QString sizeText;
    // Each check runs only when the page has its value. A skipped one is logged, and through
    // LogMissingValues it still makes the result false.
    const bool hasSize = PageValue(self, "size", false, sizeText);
    if (hasSize) {
        platform::FindData found;
        // A file that cannot be looked up fails without a log line.
        if (!platform::GetFindData(path, found)) return false;
        // The sizes are compared as text: "1,048,576" becomes "1048576" and must equal the file's
        // byte count written in decimal, so a leading zero or space on the page gives a mismatch.
        if (RemoveCommas(sizeText) != QString::number(found.Size)) {
            AppendLog(self, QStringLiteral("Size Check NG\r\n"));
            return false;
        }
        AppendLog(self, QStringLiteral("Size Check OK\r\n"));
    } else {
        AppendLog(self, QStringLiteral("Size Check Skip\r\n"));
    }

    QString expected;
    if (!PageValue(self, "md5", false, expected)) {
        AppendLog(self, QStringLiteral("MD5 Check Skip\r\n"));
        LogMissingValues(self, hasSize, false);
        return false;
    }
    // Failures of GetFileMD5 are caught here and logged as "MD5 Check Error" lines, so they end in
    // a false result instead of leaving the export.
    try {
        if (AsciiLower(expected) != AsciiLower(GetFileMD5(path))) {
            AppendLog(self, QStringLiteral("MD5 Check NG\r\n"));
            return false;
        }
    } catch (const Exception& e) {
        AppendLog(self, QStringLiteral("MD5 Check Error (") + e.Message() + QStringLiteral(")\r\n"));
        return false;
    } catch (const std::exception& e) {
        AppendLog(self,
                  QStringLiteral("MD5 Check Error (") + QString::fromLocal8Bit(e.what()) + QStringLiteral(")\r\n"));
        return false;
    }
    AppendLog(self, QStringLiteral("MD5 Check OK\r\n"));
    LogMissingValues(self, hasSize, true);
    // The MD5 matched here, so the result depends only on whether there was a size to check.
    return hasSize;
}

} // namespace

extern "C" {

UpdateInstance* updateCreateInstance(const char16_t* userAgent, const char16_t* proxy, int bypassLocal)
{
    // Everything is caught, so no exception crosses the C boundary. A failure to build the
    // settings or the instance gives null.
    try {
        HttpSettings settings;
        if (!MakeHttpSettings(Text(userAgent), proxy, bypassLocal, settings)) return nullptr;
        return new UpdateInstance(std::move(settings));
    } catch (...) {
        return nullptr;
    }
}

void updateReleaseInstance(UpdateInstance* instance)
{
    // Deleting null does nothing, which is how a null handle is ignored.
    delete instance;
}

void updateSetProgressRoutine(UpdateInstance* instance, platform::CopyProgressRoutine routine, void* data)
{
    if (!instance) return;
    // A second call replaces both values; a null routine removes the current one.
    instance->progressRoutine = routine;
    instance->progressData = data;
}

int updateGetResultLog(UpdateInstance* instance, char16_t* buffer, int size)
{
    if (!instance) return 0;
    // Without fillRest, only the text and its terminator are written.
    return CopyOut(instance->resultLog, buffer, size) ? 1 : 0;
}

void updateSetResultLogClear(UpdateInstance* instance)
{
    if (instance) instance->resultLog.clear();
}

int updateGetResultLogSize(UpdateInstance* instance)
{
    // Clamped to INT_MAX, so a very long log cannot wrap into a negative int.
    return instance ? int(std::min<qsizetype>(instance->resultLog.size(), INT_MAX)) : 0;
}

int updateCheckNewFile(UpdateInstance* instance, const char16_t* url, const char16_t* localFile, int* statusOk,
                       int* localExists, std::uint64_t* newerTime, std::uint64_t* newSize)
{
    if (!instance || !url || !localFile || !statusOk || !localExists) return 0;
    platform::FindData local;
    // The local file is looked up before the request, so localExists is set even when the HEAD
    // request fails and 0 is returned.
    const bool exists = platform::GetFindData(Text(localFile), local);
    *localExists = exists ? 1 : 0;
    HttpHead head;
    if (!ReadHead(*instance, Text(url), head)) return 0;
    *statusOk = head.status < 400 ? 1 : 0;
    // For an error status or a missing local file nothing is compared: the result is 1, and
    // newerTime and newSize keep whatever the caller put there.
    if (head.status >= 400 || !exists) return 1;
    // If the server says 2000 and the local file says 1000, newerTime is 2000; an equal or older
    // server time gives 0. Because this runs first, a missing Content-Length later leaves newSize
    // unwritten while newerTime is already set.
    if (newerTime) {
        if (!head.hasLastModified) return 0;
        *newerTime = head.lastModified > local.LastWriteTime ? head.lastModified : 0;
    }
    if (newSize) {
        if (!head.hasContentLength) return 0;
        *newSize = head.contentLength != local.Size ? head.contentLength : 0;
    }
    return 1;
}

int updateGetFile(UpdateInstance* instance, const char16_t* url, const char16_t* localPath, int* httpStatus)
{
    if (!instance || !url || !localPath) return 0;
    // Every Download result other than Complete gives 0; httpStatus is passed on as given.
    return DownloadToFile(*instance, Text(url), Text(localPath), httpStatus) == Download::Complete ? 1 : 0;
}

int updateGetFile2(UpdateInstance* instance, const char16_t* url, const char16_t* directory, int* httpStatus)
{
    if (!instance || !url || !directory) return 0;
    const QString path = Text(directory) + GetUrlFileName(Text(url));
    return DownloadToFile(*instance, Text(url), path, httpStatus) == Download::Complete ? 1 : 0;
}

int update2GetInfoValue(UpdateInstance* instance, const char16_t* name, int index, char16_t* buffer, int size,
                        int resolveUrl)
{
    if (!instance || !name) return 0;
    QString value;
    // resolveUrl counts only when it is exactly 1. fillRest clears the whole buffer past the
    // value.
    if (!InfoValue(*instance, Text(name), index, resolveUrl == 1, value)) return 0;
    return CopyOut(value, buffer, size, true) ? 1 : 0;
}

int update2GetInfoCount(UpdateInstance* instance)
{
    // Each meta pair counts, duplicates included; the total is clamped to INT_MAX.
    return instance && instance->infoMap ? int(std::min<size_t>(instance->infoMap->size(), INT_MAX)) : 0;
}

int update2GetInfoKeyValue(UpdateInstance* instance, int index, char16_t* nameBuffer, int nameSize,
                           char16_t* valueBuffer, int valueSize)
{
    if (!instance || !instance->infoMap || index < 0) return 0;
    const InfoMap& map = *instance->infoMap;
    if (size_t(index) >= map.size()) return 0;
    // std::next walks the map from its start, so a loop over every index takes quadratic time.
    const auto& [name, value] = *std::next(map.begin(), index);
    // Both copies run before the results are combined, so a good name buffer is filled even when
    // the value buffer is bad.
    const bool a = CopyOut(QString::fromUtf16(name.data(), qsizetype(name.size())), nameBuffer, nameSize, true);
    const bool b = CopyOut(QString::fromUtf16(value.data(), qsizetype(value.size())), valueBuffer, valueSize, true);
    return a && b ? 1 : 0;
}

int update2GetInfoKeyCount(UpdateInstance* instance, const char16_t* name)
{
    if (!instance || !instance->infoMap || !name) return 0;
    // Names must match code unit for code unit; there is no case folding.
    return int(instance->infoMap->count(std::u16string(name)));
}

int update2CheckNewFile(UpdateInstance* instance, const char16_t* appId, const char16_t* infoUrl,
                        const char16_t* currentVersion, const char16_t* workDir, int* isNew,
                        char16_t* releasePathOut, char16_t* historyPathOut, int pathSize)
{
    if (!instance || !appId || !infoUrl || !currentVersion || !workDir || !isNew) return 0;
    UpdateInstance& self = *instance;
    const QString dir = Text(workDir);
    const QString pagePath = dir + QStringLiteral("info.html");
    const QString releasePath = dir + QStringLiteral("release.txt");
    const QString historyPath = dir + QStringLiteral("history.txt");
    // The output paths are written before anything is fetched, so the caller has them whatever the
    // result. A null buffer is skipped by CopyOut.
    CopyOut(releasePath, releasePathOut, pathSize);
    CopyOut(historyPath, historyPathOut, pathSize);
    // Relative "release" and "history" values are later resolved against this folder URL.
    self.baseUrl = GetUrlDirectory(Text(infoUrl));
    *isNew = 0;

    int status = 0;
    // The page and both texts it names share the byte limit kPageByteLimit and the instance's time
    // limit, with no check of the file.
    const DownloadRules pageRules{kPageByteLimit, self.pageTimeLimit, {}};
    QString notPlaced;
    const Download page = DownloadToFile(self, Text(infoUrl), pagePath, &status, pageRules, &notPlaced);
    if (page != Download::Complete) {
        AppendLog(self, ResultLine(status));
        // Only a page failure gets a reason line; the later release and history downloads log
        // nothing.
        if (page == Download::OverByteLimit)
            AppendLog(self, QStringLiteral("Page Size NG (over %1 byte)\r\n").arg(kPageByteLimit));
        else if (page == Download::OverTimeLimit)
            AppendLog(self, QStringLiteral("Page Time NG (over %1 s)\r\n").arg(self.pageTimeLimit.count() / 1000.0));
        else if (page == Download::NotPlaced)
            AppendLog(self, QStringLiteral("Save NG (") + notPlaced + QStringLiteral(")\r\n"));
        else
            LogTransferFailure(self);
        return 0;
    }
    // The assignment replaces any earlier page. When loading fails the map is null, so the info
    // exports report nothing until a page loads.
    self.infoMap = LoadInfoFile(pagePath);
    if (!self.infoMap) return 0;

    QString value;
    // The appid must be present, non-empty and equal to appId, with case counting. A mismatch
    // returns 0 without a log line.
    if (!PageValue(self, "appid", false, value) || value.isEmpty() || value != Text(appId)) return 0;

    // Values that must be there, not empty and without "%", each logged first.
    struct Checked {
        const char* name;
        const char* label;
        const char* suffix;
    };
    const Checked checked[] = {
        {"version", "Version = ", "\r\n"},
        {"md5", "MD5 = ", "\r\n"},
        {"date", "Date = ", "\r\n"},
        {"size", "Size = ", " byte\r\n"},
    };
    QString pageVersion;
    for (const Checked& c : checked) {
        // A missing value returns 0 before its line is logged, while an empty value or one holding
        // "%" is logged and then refused.
        if (!PageValue(self, c.name, false, value)) return 0;
        AppendLog(self, QLatin1String(c.label) + value + QLatin1String(c.suffix));
        if (value.isEmpty() || value.contains(u'%')) return 0;
        // This is set on the first pass only, since that value already passed the emptiness check,
        // so pageVersion holds the page's "version".
        if (pageVersion.isNull()) pageVersion = value;
    }
    // "comment" is required too, but it may be empty or hold "%"; it is logged after a blank line.
    if (!PageValue(self, "comment", false, value)) return 0;
    AppendLog(self, QStringLiteral("\r\n") + value + QStringLiteral("\r\n"));

    // An equal or older page version still counts as success: the result is 1 with isNew 0, and no
    // texts are fetched.
    if (CompareDottedVersion(pageVersion, Text(currentVersion)) <= 0) return 1;
    *isNew = 1;
    int ignored = 0;
    // The results of these two downloads are ignored. A missing value or a failed transfer leaves
    // its target as it was, and the export still returns 1.
    if (PageValue(self, "release", true, value)) DownloadToFile(self, value, releasePath, &ignored, pageRules);
    if (PageValue(self, "history", true, value)) DownloadToFile(self, value, historyPath, &ignored, pageRules);
    return 1;
}

int update2GetFile(UpdateInstance* instance, const char16_t* url, const char16_t* localPath)
{
    if (!instance || !url || !localPath) return 0;
    UpdateInstance& self = *instance;
    QString sizeText;
    // "size" and "md5" come from the loaded page. With no page, both are absent and the file is
    // refused.
    const bool hasSize = PageValue(self, "size", false, sizeText);

    // A body that goes past the page's size is stopped as soon as it does.
    // The file replaces the target only after both checks passed; until
    // then it has a hidden name of its own, and a failure removes it.
    bool checked = false;
    // A size that PageSize cannot read sets no byte limit, and the text comparison in
    // CheckAgainstPage then refuses the file. The callback records that it ran, so its own log
    // lines explain the result.
    const DownloadRules rules{hasSize ? PageSize(sizeText) : std::nullopt, std::nullopt, [&](const QString& path) {
                                  checked = true;
                                  return CheckAgainstPage(self, path);
                              }};
    int status = 0;
    QString notPlaced;
    QString notKept;
    switch (DownloadToFile(self, Text(url), Text(localPath), &status, rules, &notPlaced, &notKept)) {
    case Download::Complete:
        // notKept is only logged here; the download still counts as complete.
        if (!notKept.isEmpty())
            AppendLog(self, QStringLiteral("Save OK (") + notKept + QStringLiteral(")\r\n"));
        return 1;
    case Download::OverByteLimit: // more than the page's size
        AppendLog(self, QStringLiteral("Size Check NG\r\n"));
        return 0;
    case Download::NotPlaced:
        AppendLog(self, QStringLiteral("Save NG (") + notPlaced + QStringLiteral(")\r\n"));
        return 0;
    default:
        // Once the check has run it has already logged why the file was refused, so no Result line
        // follows.
        if (checked) return 0;
        AppendLog(self, ResultLine(status));
        LogTransferFailure(self);
        return 0;
    }
}

int update2GetFile2(UpdateInstance* instance, const char16_t* url, const char16_t* directory)
{
    if (!instance || !url || !directory) return 0;
    const QString path = Text(directory) + GetUrlFileName(Text(url));
    // path lives until the call returns and utf16() is NUL-terminated, so its data can be passed
    // as the C text.
    return update2GetFile(instance, url, reinterpret_cast<const char16_t*>(path.utf16()));
}

} // extern "C"
