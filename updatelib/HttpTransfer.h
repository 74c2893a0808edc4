#pragma once
// One GET over libcurl with the update library's rules: HTTPS with
// certificate checks, plain HTTP only from a loopback host, redirects
// followed by hand (at most ten) under the same rule, connect and read
// time-outs, and a body that must match its Content-Length.
#include "platform/FileTime.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace updatelib {

enum class ProxyMode { Direct, System, Named };

struct HttpSettings {
    std::string userAgent;
    ProxyMode proxyMode = ProxyMode::Direct;
    std::string proxy;          // "host:port" for ProxyMode::Named
    bool bypassLocal = false;   // Named: hosts without a dot and loopback hosts go direct
    std::string caFile;         // added to the certificate checks when not empty
    int connectTimeoutMs = 30000;
    int readTimeoutMs = 60000;  // longest silence once connecting started
};

struct HttpHead {
    int status = 0;
    bool hasContentLength = false;
    std::uint64_t contentLength = 0;
    bool hasLastModified = false;
    FILETIME64 lastModified = 0;
};

// What a GET delivers. Each callback may throw; the exception leaves HttpGet
// after the transfer is closed.
class HttpReceiver {
public:
    virtual ~HttpReceiver() = default;
    // The header of the final response; false stops before the body.
    virtual bool OnHead(const HttpHead& head) = 0;
    // A piece of the body; false stops the transfer.
    virtual bool OnBody(const char* data, std::size_t size) = 0;
    // Called a few times a second while the transfer runs, also while the
    // server is silent; false stops the transfer.
    virtual bool OnWait() { return true; }
};

enum class HttpOutcome {
    Complete,      // head and the whole body delivered
    StoppedAtHead, // OnHead answered false
    Failed,        // refused address, no answer, time-out, broken or stopped body
};

// The reusable connection state of one instance (the "internet handle").
class HttpSession {
public:
    // Throws std::runtime_error when libcurl cannot give a handle.
    explicit HttpSession(HttpSettings settings);
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    HttpSettings& Settings() { return settings_; }
    // Why the last GET failed (for tests and diagnostics).
    const std::string& LastError() const { return lastError_; }

    HttpOutcome Get(const std::string& url, HttpReceiver& receiver);

private:
    HttpSettings settings_;
    void* curl_ = nullptr;
    std::string lastError_;
};

// An address the library may fetch: https, or http whose host is
// "localhost", 127.0.0.0/8 or [::1]. why receives the reason for a refusal.
bool IsAllowedUrl(const std::string& url, std::string* why = nullptr);

// Whether url's host is reached without the proxy when bypassLocal is set.
bool BypassesProxy(const std::string& url);

} // namespace updatelib
