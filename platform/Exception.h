#pragma once
// Errors are exceptions: Exception carries the system's (Japanese) message,
// OsError adds the errno it came from.
#include <QString>
#include <QStringList>
#include <QByteArray>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(const QString& message);
    // A message of the program's own over several lines (a name on one, what
    // happened on the next): the message is the lines joined by separator.
    // A log writes each as a line of its own, so a line break inside one
    // (in a name) is still shown, never written.
    explicit Exception(const QStringList& lines, const QString& separator = QStringLiteral("\n"));
    const QString& Message() const noexcept { return message_; }
    // The lines given, or the message as one line.
    QStringList Lines() const { return lines_.isEmpty() ? QStringList{message_} : lines_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    // Puts a note of the caller's after the message's last line of text
    // (before the line ends that close it). The exception keeps its type:
    // a handler adds the note and rethrows the same object ("throw;").
    void AddNote(const QString& note);

private:
    QString message_;
    QStringList lines_;
    QString separator_;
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
    OsError(WholeMessage, int err, const QStringList& lines, const QString& separator = QStringLiteral("\n"));
    int Errno() const noexcept { return errno_; }

private:
    int errno_;
};

// What the program itself declines to do, for a reason of its own rather
// than a failure of the system: an entry that is no longer the one looked
// at (ChangedEntryError), a FIFO, socket or device (SpecialFileError), a
// source that changed while it was copied or moved. errno still says which
// (ESTALE, EINVAL, EAGAIN). A type of its own, so that a walk can fail such
// an item alone and go on (the move does), where a failure of the system
// (EIO, ENOSPC, EACCES) ends it.
class DeclinedError : public OsError {
public:
    using OsError::OsError;
    // A reason with no errno behind it (a copy the program cannot prove).
    explicit DeclinedError(const QString& reason) : OsError(WholeMessage{}, 0, reason) {}
};

// The VCL name of the OS error class, kept for code that follows the Parts.
using EOSError = OsError;

// Throws OsError for the current errno.
[[noreturn]] void ThrowLastOsError(const QString& context = QString());
