#pragma once
// Errors are exceptions: Exception carries the system's (Japanese) message,
// OsError adds the errno it came from.
#include <QString>
#include <QByteArray>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    const QString& Message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

class OsError : public Exception {
public:
    // context names what failed (a path, a library); the message is
    // "context: strerror(err)" or just strerror(err).
    explicit OsError(int err, const QString& context = QString());
    // An error whose text the system gives whole (dlerror and the like);
    // err may be 0 when there is no errno.
    struct WholeMessage {};
    OsError(WholeMessage, int err, const QString& message);
    int Errno() const noexcept { return errno_; }

private:
    int errno_;
};

// The VCL name of the OS error class, kept for code that follows the Parts.
using EOSError = OsError;

// Throws OsError for the current errno.
[[noreturn]] void ThrowLastOsError(const QString& context = QString());
