/*
 * Performs a GET with libcurl, one request per hop, and follows redirects itself so that
 * IsAllowedUrl checks every address before it is fetched. libcurl's C callbacks share a Hop.
 * OnHeaderLine parses the status and the Content-Length, Last-Modified and Location headers, and
 * at the blank line ending the final header it calls OnHead. OnBodyData counts the body and passes
 * it on, and OnTransferInfo enforces the read time-out and calls OnWait. A callback records why it
 * stopped in Hop::stop and returns a value that makes libcurl abort. Get maps that reason to an
 * outcome and lastError_, and rethrows any receiver exception.
 */
#include "updatelib/HttpTransfer.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>

namespace updatelib {

namespace {

using Clock = std::chrono::steady_clock;

// Get makes at most kMaxRedirects + 1 requests: the first one and ten redirects.
constexpr int kMaxRedirects = 10;
// How often OnWait is called while a transfer runs.
constexpr auto kWaitInterval = std::chrono::milliseconds(200);

// libcurl needs its global init before handles are made; call_once runs it once even when sessions
// are built on several threads.
void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct UrlParts {
    std::string scheme;
    std::string host;
};

// False when libcurl cannot parse url or finds no scheme or host in it; out may then be partly
// filled.
bool SplitUrl(const std::string& url, UrlParts& out)
{
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK;
    char* part = nullptr;
    if (ok && curl_url_get(u, CURLUPART_SCHEME, &part, 0) == CURLUE_OK) {
        out.scheme = part;
        curl_free(part);
    } else {
        ok = false;
    }
    part = nullptr;
    if (ok && curl_url_get(u, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        out.host = part;
        curl_free(part);
    } else {
        ok = false;
    }
    curl_url_cleanup(u);
    return ok;
}

bool IsLoopbackHost(const std::string& host)
{
    // libcurl gives an IPv6 host with its brackets, hence "[::1]".
    if (host == "localhost" || host == "[::1]") return true;
    in_addr a{};
    if (::inet_pton(AF_INET, host.c_str(), &a) != 1) return false;
    return (ntohl(a.s_addr) >> 24) == 127;
}

// Location resolved against the address that answered with it.
bool ResolveLocation(const std::string& base, const std::string& location, std::string& out)
{
    // Setting the location onto a handle that already holds base makes libcurl resolve it: "../z"
    // against the base path "/x/y" gives "/z" on the same scheme and host, while an absolute URL
    // replaces base.
    CURLU* u = curl_url();
    if (!u) return false;
    bool ok = curl_url_set(u, CURLUPART_URL, base.c_str(), 0) == CURLUE_OK
              && curl_url_set(u, CURLUPART_URL, location.c_str(), 0) == CURLUE_OK;
    char* full = nullptr;
    if (ok && curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK) {
        out = full;
        curl_free(full);
    } else {
        ok = false;
    }
    curl_url_cleanup(u);
    return ok;
}

// Header lines arrive with their CRLF, which only the trailing side strips.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

// Folds ASCII letters only.
bool EqualsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// At most 19 digits keep v below 10^19, inside uint64; signs, spaces and empty text fail, and
// leading zeros are accepted.
bool ParseDecimal(std::string_view s, std::uint64_t& out)
{
    if (s.empty() || s.size() > 19) return false;
    std::uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + std::uint64_t(c - '0');
    }
    out = v;
    return true;
}

// Why a callback ended the hop; None means libcurl finished on its own.
enum class Stop { None, Head, Redirect, Receiver, Timeout, TooLong, Broken };

// State of one hop (one request without following redirects).
struct Hop {
    HttpReceiver* receiver = nullptr;
    const HttpSettings* settings = nullptr;
    HttpHead head;
    std::string location;
    // Set once the final header reached OnHead; later header lines are trailers.
    bool gotHead = false;
    Stop stop = Stop::None;
    std::uint64_t received = 0;
    // A receiver's exception, kept because it must not cross libcurl's C frames; Get rethrows it.
    std::exception_ptr error;
    Clock::time_point lastActivity;
    Clock::time_point lastWait;
    // -1 so that the first progress callback counts as activity.
    curl_off_t lastCount = -1;

    // Runs a receiver call and turns an exception into false, with stop set to Receiver.
    template <class F>
    bool Guard(F&& f)
    {
        try {
            return f();
        } catch (...) {
            error = std::current_exception();
            stop = Stop::Receiver;
            return false;
        }
    }
};

bool IsRedirect(int status)
{
    // Only these statuses are followed; others, such as 300 or 304, reach OnHead like any answer.
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Returning anything but length makes libcurl abort the transfer, and Hop::stop records why.
size_t OnHeaderLine(char* buffer, size_t size, size_t count, void* data)
{
    Hop& hop = *static_cast<Hop*>(data);
    const size_t length = size * count;
    hop.lastActivity = Clock::now();
    if (hop.gotHead) return length; // trailers after a chunked body
    const std::string_view line = Trim(std::string_view(buffer, length));
    if (line.substr(0, 5) == "HTTP/") {
        // A new status line starts a new response, for example after a 100 Continue, so the
        // earlier one's values are dropped.
        hop.head = HttpHead{};
        hop.location.clear();
        const size_t space = line.find(' ');
        std::uint64_t code = 0;
        // The code is the three characters after the first space: "HTTP/1.1 404 Not Found" gives
        // 404 and "HTTP/2 200" gives 200.
        if (space == std::string_view::npos || !ParseDecimal(Trim(line.substr(space + 1, 3)), code)) {
            hop.stop = Stop::Broken;
            return 0;
        }
        hop.head.status = int(code);
        return length;
    }
    if (line.empty()) {
        // A 1xx answer's blank line is passed over, because the real status line follows.
        if (hop.head.status >= 100 && hop.head.status < 200) return length; // an interim answer
        // A redirect without Location is handed to OnHead as the final answer.
        if (IsRedirect(hop.head.status) && !hop.location.empty()) {
            hop.stop = Stop::Redirect;
            return 0;
        }
        hop.gotHead = true;
        if (!hop.Guard([&] { return hop.receiver->OnHead(hop.head); })) {
            // An exception from OnHead has already set stop to Receiver, which is kept; a plain
            // false becomes Head.
            if (hop.stop == Stop::None) hop.stop = Stop::Head;
            return 0;
        }
        return length;
    }
    const size_t colon = line.find(':');
    // Lines without a colon are ignored.
    if (colon == std::string_view::npos) return length;
    const std::string_view name = Trim(line.substr(0, colon));
    const std::string_view value = Trim(line.substr(colon + 1));
    if (EqualsNoCase(name, "content-length")) {
        std::uint64_t n = 0;
        // A repeated header overwrites the earlier one; an unparsable value leaves
        // hasContentLength false.
        hop.head.hasContentLength = ParseDecimal(value, n);
        hop.head.contentLength = n;
    } else if (EqualsNoCase(name, "last-modified")) {
        // curl_getdate returns -1 for a date it cannot read, which leaves hasLastModified false.
        const time_t t = curl_getdate(std::string(value).c_str(), nullptr);
        hop.head.hasLastModified = t != time_t(-1);
        if (hop.head.hasLastModified) {
            timespec ts{};
            ts.tv_sec = t;
            hop.head.lastModified = platform::FileTimeFromTimespec(ts);
        }
    } else if (EqualsNoCase(name, "location")) {
        hop.location = std::string(value);
    }
    return length;
}

size_t OnBodyData(char* buffer, size_t size, size_t count, void* data)
{
    Hop& hop = *static_cast<Hop*>(data);
    const size_t length = size * count;
    hop.lastActivity = Clock::now();
    // Body data before a final header counts as a malformed answer.
    if (!hop.gotHead) {
        hop.stop = Stop::Broken;
        return 0;
    }
    hop.received += length;
    // Checked before the receiver sees the chunk, so it never gets bytes past the announced
    // length.
    if (hop.head.hasContentLength && hop.received > hop.head.contentLength) {
        hop.stop = Stop::TooLong;
        return 0;
    }
    if (!hop.Guard([&] { return hop.receiver->OnBody(buffer, length); })) {
        hop.stop = Stop::Receiver;
        return 0;
    }
    return length;
}

// now is the byte count downloaded so far; a change in it counts as activity, as header and body
// callbacks do.
int OnTransferInfo(void* data, curl_off_t, curl_off_t now, curl_off_t, curl_off_t)
{
    Hop& hop = *static_cast<Hop*>(data);
    const auto t = Clock::now();
    if (now != hop.lastCount) {
        hop.lastCount = now;
        hop.lastActivity = t;
    }
    // Silence longer than readTimeoutMs aborts the hop: with 60000, one minute without new bytes.
    // This also covers connecting, since lastActivity starts with the hop.
    if (t - hop.lastActivity > std::chrono::milliseconds(hop.settings->readTimeoutMs)) {
        hop.stop = Stop::Timeout;
        return 1;
    }
    // OnWait runs at most once per kWaitInterval, also while nothing arrives.
    if (t - hop.lastWait >= kWaitInterval) {
        hop.lastWait = t;
        if (!hop.Guard([&] { return hop.receiver->OnWait(); })) {
            hop.stop = Stop::Receiver;
            return 1;
        }
    }
    return 0;
}

} // namespace

bool IsAllowedUrl(const std::string& url, std::string* why)
{
    UrlParts parts;
    if (!SplitUrl(url, parts)) {
        if (why) *why = "not a URL";
        return false;
    }
    // https is always allowed, http only for loopback hosts, and any other scheme is refused.
    if (parts.scheme == "https") return true;
    if (parts.scheme == "http" && IsLoopbackHost(parts.host)) return true;
    if (why) *why = parts.scheme == "http" ? "plain HTTP from a host that is not loopback" : "scheme not allowed";
    return false;
}

bool BypassesProxy(const std::string& url)
{
    UrlParts parts;
    if (!SplitUrl(url, parts)) return false;
    // A host without a dot, such as a bare machine name, also goes direct.
    return IsLoopbackHost(parts.host) || parts.host.find('.') == std::string::npos;
}

HttpSession::HttpSession(HttpSettings settings) : settings_(std::move(settings))
{
    GlobalInit();
    curl_ = curl_easy_init();
    if (!curl_) throw std::runtime_error("curl_easy_init failed");
}

HttpSession::~HttpSession()
{
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

HttpOutcome HttpSession::Get(const std::string& startUrl, HttpReceiver& receiver)
{
    CURL* curl = static_cast<CURL*>(curl_);
    // lastError_ describes only the latest call.
    lastError_.clear();
    std::string url = startUrl;
    // Frees the list on every return and when an exception is rethrown.
    struct Headers {
        curl_slist* list = nullptr;
        ~Headers() { curl_slist_free_all(list); }
    } headers;
    // The answer must come from the server, never from a cache on the way.
    headers.list = curl_slist_append(headers.list, "Cache-Control: no-cache");
    headers.list = curl_slist_append(headers.list, "Pragma: no-cache");

    // hopCount 0 is the start address, and each redirect takes the next value.
    for (int hopCount = 0; hopCount <= kMaxRedirects; ++hopCount) {
        std::string why;
        // Checked at every hop, so a redirect cannot lead to another scheme or to plain HTTP on a
        // host that is not loopback.
        if (!IsAllowedUrl(url, &why)) {
            lastError_ = why + ": " + url;
            return HttpOutcome::Failed;
        }
        // A fresh Hop for each request, so nothing from a redirect answer carries into the next
        // one.
        Hop hop;
        hop.receiver = &receiver;
        hop.settings = &settings_;
        hop.lastActivity = hop.lastWait = Clock::now();
        char errorText[CURL_ERROR_SIZE] = {};

        // Reset drops every option of the previous hop before all of them are set again.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // libcurl must not follow redirects itself, or a new address would skip IsAllowedUrl.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for its time-outs, which programs with threads need.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_USERAGENT, settings_.userAgent.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        if (!settings_.caFile.empty()) curl_easy_setopt(curl, CURLOPT_CAINFO, settings_.caFile.c_str());
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(settings_.connectTimeoutMs));
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, 256L * 1024L);
        // Without this, a proxy's CONNECT answer and its blank line would reach OnHeaderLine and
        // be taken for the final header.
        curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        switch (settings_.proxyMode) {
        case ProxyMode::Direct:
            // An empty proxy disables proxies, including ones named by environment variables.
            curl_easy_setopt(curl, CURLOPT_PROXY, "");
            break;
        case ProxyMode::System:
            break; // libcurl reads the *_proxy environment variables
        case ProxyMode::Named:
            // An empty NOPROXY list keeps the environment's no_proxy from applying; bypassLocal
            // decides instead, per hop, by setting an empty proxy.
            curl_easy_setopt(curl, CURLOPT_NOPROXY, "");
            curl_easy_setopt(curl, CURLOPT_PROXY,
                             settings_.bypassLocal && BypassesProxy(url) ? "" : settings_.proxy.c_str());
            break;
        }
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeaderLine);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnBodyData);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnTransferInfo);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hop);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);

        const CURLcode rc = curl_easy_perform(curl);
        // errorText ends with this iteration, so libcurl's pointer to it is cleared first.
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
        if (hop.error) std::rethrow_exception(hop.error);

        // Stops are handled before rc, since each callback abort also yields a libcurl error code.
        switch (hop.stop) {
        case Stop::Head:
            return HttpOutcome::StoppedAtHead;
        case Stop::Redirect: {
            std::string next;
            if (!ResolveLocation(url, hop.location, next)) {
                lastError_ = "bad redirect: " + hop.location;
                return HttpOutcome::Failed;
            }
            url = next;
            continue;
        }
        case Stop::Receiver:
            lastError_ = "stopped";
            return HttpOutcome::Failed;
        case Stop::Timeout:
            lastError_ = "no answer within the read time-out";
            return HttpOutcome::Failed;
        case Stop::TooLong:
            lastError_ = "body longer than its Content-Length";
            return HttpOutcome::Failed;
        case Stop::Broken:
            lastError_ = "malformed answer";
            return HttpOutcome::Failed;
        case Stop::None:
            break;
        }
        if (rc != CURLE_OK) {
            lastError_ = errorText[0] ? errorText : curl_easy_strerror(rc);
            return HttpOutcome::Failed;
        }
        if (!hop.gotHead) {
            lastError_ = "no answer";
            return HttpOutcome::Failed;
        }
        // Without an announced Content-Length, any body length counts as complete.
        if (hop.head.hasContentLength && hop.received != hop.head.contentLength) {
            lastError_ = "body shorter than its Content-Length";
            return HttpOutcome::Failed;
        }
        return HttpOutcome::Complete;
    }
    // Reached when the eleventh response is still a redirect.
    lastError_ = "too many redirects";
    return HttpOutcome::Failed;
}

} // namespace updatelib
