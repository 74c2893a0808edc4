#pragma once
// One TCP socket with a time-out on every wait (poll), for the FTP control
// and data connections. The workers are plain threads, so nothing here needs
// an event loop. Every failure throws FtpTransportError; a wait that runs
// past the time-out throws FtpTimeoutError.
#include "platform/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <sys/socket.h>

// A transport failure: refused or lost connection, time-out. The reply-checked
// operations pass it through unchanged.
class FtpTransportError : public Exception {
public:
    using Exception::Exception;
};
class FtpTimeoutError : public FtpTransportError {
public:
    using FtpTransportError::FtpTransportError;
};

// A server's reply: its code and the text of every line, and the secrets
// of the session it came on (its password), which no text made of it for
// the user shows (TFtpEx::ShownLines).
struct TIdReplyRFC {
    int NumericCode = 0;
    QStringList Text;
    QStringList Secrets;
};

class FtpSocket {
public:
    // Called about every 100 ms while a wait lasts; may throw to end it.
    using WaitTick = std::function<void()>;

    FtpSocket() = default;
    // Takes over a connected stream socket (closed with this object).
    static FtpSocket Adopt(int fd);
    ~FtpSocket() { Close(); }
    FtpSocket(FtpSocket&& other) noexcept;
    FtpSocket& operator=(FtpSocket&& other) noexcept;
    FtpSocket(const FtpSocket&) = delete;
    FtpSocket& operator=(const FtpSocket&) = delete;

    // Resolves host and connects within timeoutMs, each address in turn;
    // tick as ConnectAddress's, and what it throws ends the whole connect.
    void ConnectHost(const QString& host, int port, int timeoutMs, const WaitTick& tick = {});
    // Connects to an address already resolved (the data connection goes to
    // the control connection's peer). tick, when given, runs about every
    // 100 ms of the wait and may throw to end it.
    void ConnectAddress(const sockaddr_storage& addr, socklen_t len, int timeoutMs, const WaitTick& tick = {});
    // Listens on addr's host with a port from [portMin, portMax] (0, 0: any).
    void Listen(const sockaddr_storage& addr, socklen_t len, int portMin, int portMax);
    // Accepts one connection from a listening socket within timeoutMs, and
    // only one from peer's address (the server of the control connection):
    // a connection from anywhere else is closed and the wait goes on. The
    // listener is closed afterwards. Given control, the wait also ends when
    // control has something to read first (the server answered instead of
    // connecting): then an unopened socket comes back and the listener
    // stays open.
    FtpSocket Accept(int timeoutMs, const sockaddr_storage& peer, const FtpSocket* control = nullptr);

    bool IsOpen() const { return fd_ >= 0; }
    // The peer has closed its side (no wait).
    bool PeerClosed() const;
    // Bytes have come that nobody has read yet (no wait).
    bool HasUnread() const;
    void Close() noexcept;
    // Half-close: tells the peer that no more data comes.
    void ShutdownWrite() noexcept;

    // Writes everything. A wait for room ends after timeoutMs of silence:
    // while the peer still takes bytes (acknowledges them, opens its
    // window) the line is slow, not dead. tick runs during the waits.
    void WriteAll(const char* data, std::size_t size, int timeoutMs, const WaitTick& tick = {});
    void WriteAll(const QByteArray& data, int timeoutMs) { WriteAll(data.constData(), data.size(), timeoutMs); }
    // Waits until there is something to read (a reply), while sending (the
    // data connection of a transfer, already written to the end) may still
    // be handing its bytes to the peer: the time-out counts from the last
    // sign of progress on sending, not from the start of the wait. tick
    // runs during the wait.
    void AwaitReadable(const FtpSocket& sending, int timeoutMs, const WaitTick& tick);
    // Bytes written that the peer has not acknowledged yet (0 where the
    // system does not say).
    std::int64_t Unacknowledged() const;
    // Drops what is not sent yet and resets the connection, so the peer
    // learns that the data broke off rather than ended.
    void Abort() noexcept;
    // A point in time by which a whole read must be done, however its bytes
    // trickle in; none: each wait has its time-out only.
    using Deadline = std::optional<std::chrono::steady_clock::time_point>;
    // Asked about every 100 ms while a reply is awaited: true once the
    // reader wants to stop.
    using StopTest = std::function<bool()>;

    // Reads up to size bytes; 0 at the peer's end of data.
    std::size_t ReadSome(char* data, std::size_t size, int timeoutMs);
    // One line without its CR LF (a bare LF also ends it); false at the end
    // of data before any byte. Lines longer than 64 KiB are refused. Each
    // wait ends after timeoutMs of silence, and never past deadline; tick,
    // when given, runs about every 100 ms of it and may throw to end it.
    bool ReadLine(QByteArray& line, int timeoutMs, const Deadline& deadline = {}, const WaitTick& tick = {});
    // One reply, all lines of a multi-line one ("123-" ... "123 "). Throws
    // FtpTransportError at the end of data and for a line that is no reply.
    // The whole reply, every line of it, comes within timeoutMs of the call
    // and by the deadline when given (FtpTimeoutError past either): a server
    // that keeps sending lines, or a byte now and then, cannot hold the
    // reader. Once stopped says true, the rest of the reply has graceMs in
    // all.
    TIdReplyRFC ReadReply(int timeoutMs, const Deadline& deadline = {}, const StopTest& stopped = {}, int graceMs = 0);

    bool LocalAddress(sockaddr_storage& addr, socklen_t& len) const;
    bool PeerAddress(sockaddr_storage& addr, socklen_t& len) const;
    int LocalPort() const;

private:
    // Waits timeoutMs at most for events; tick as ConnectAddress's.
    void WaitFor(short events, int timeoutMs, const WaitTick& tick);
    // Waits for something to read: timeoutMs of silence at most, and never
    // past deadline, which is read again each round (tick may move it).
    // tick, when given, runs at every wake (at least every 100 ms, and
    // whenever bytes came) and may throw to end it.
    void WaitReadable(int timeoutMs, const Deadline& deadline, const WaitTick& tick);
    // ReadSome past the read-ahead buffer, waiting as WaitReadable.
    std::size_t Receive(char* data, std::size_t size, int timeoutMs, const Deadline& deadline, const WaitTick& tick);
    // WaitFor, where the time-out is silence on sending (see AwaitReadable).
    void WaitWhileSending(short events, const FtpSocket& sending, int timeoutMs, const WaitTick& tick);

    int fd_ = -1;
    QByteArray buffer_; // read ahead by ReadLine
};
