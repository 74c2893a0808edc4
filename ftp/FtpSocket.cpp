/*
 * Wraps one non-blocking TCP socket for an FTP control or data connection: connecting by name or
 * address, listening for and accepting a data connection, writing, and reading raw bytes, lines
 * and whole numbered replies. Each wait polls, in slices of at most 100 ms when a tick is given,
 * and calls that tick between slices so a caller can check for a stop or move a deadline. Waits
 * that run while a socket sends measure their time-out from that socket's last sign of progress,
 * not from their start. buffer_ holds bytes ReadLine read past a line end; ReadSome,
 * AwaitReadable, HasUnread and PeerClosed look there before the kernel.
 */
#include "ftp/FtpSocket.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <linux/tcp.h> // the kernel's tcp_info: how far the peer has taken the data
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QString ErrnoText(int err)
{
    // strerror's text is in the C library's locale encoding, hence fromLocal8Bit.
    return QString::fromLocal8Bit(std::strerror(err));
}

void SetNonBlocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int PortOf(const sockaddr_storage& addr)
{
    // Returns 0 for a family other than IPv4 or IPv6.
    if (addr.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    if (addr.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    return 0;
}

void SetPort(sockaddr_storage& addr, int port)
{
    if (addr.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(addr).sin_port = htons(static_cast<uint16_t>(port));
    if (addr.ss_family == AF_INET6)
        reinterpret_cast<sockaddr_in6&>(addr).sin6_port = htons(static_cast<uint16_t>(port));
}

// The address of a (an IPv4 address mapped into IPv6 taken as IPv4) equals
// that of b; ports do not count.
bool SameHost(const sockaddr_storage& a, const sockaddr_storage& b)
{
    // Yields the IPv4 address of s, taking it from the last four bytes of an IPv4-mapped IPv6
    // address; false for a plain IPv6 address or another family.
    const auto v4 = [](const sockaddr_storage& s, in_addr& out) {
        if (s.ss_family == AF_INET) {
            out = reinterpret_cast<const sockaddr_in&>(s).sin_addr;
            return true;
        }
        const in6_addr& a6 = reinterpret_cast<const sockaddr_in6&>(s).sin6_addr;
        if (s.ss_family != AF_INET6 || !IN6_IS_ADDR_V4MAPPED(&a6)) return false;
        std::memcpy(&out, a6.s6_addr + 12, sizeof out);
        return true;
    };
    in_addr x{}, y{};
    const bool xv4 = v4(a, x), yv4 = v4(b, y);
    if (xv4 || yv4) return xv4 && yv4 && x.s_addr == y.s_addr;
    if (a.ss_family != AF_INET6 || b.ss_family != AF_INET6) return false;
    return std::memcmp(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr,
                       &reinterpret_cast<const sockaddr_in6&>(b).sin6_addr, sizeof(in6_addr)) == 0;
}

// How often a wait on a slow line looks for progress and runs its tick.
constexpr int kWaitSliceMs = 100;

// What shows that the peer still takes the bytes written to fd: fewer of
// them unacknowledged, more acknowledged, or its window opening as it reads
// what it holds. Kernels that do not tell leave parts at 0.
struct SendState {
    std::int64_t Unacked = 0;
    std::uint64_t Acked = 0;
    std::uint32_t PeerWindow = 0;
    bool operator==(const SendState&) const = default;
};

SendState SendStateOf(int fd)
{
    SendState state;
    if (fd < 0) return state;
    int unsent = 0;
    // SIOCOUTQ gives the bytes in the send queue that the peer has not yet acknowledged.
    if (::ioctl(fd, SIOCOUTQ, &unsent) == 0) state.Unacked = unsent;
    tcp_info info{};
    socklen_t len = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &len) == 0) {
        // The kernel reports in len how much of tcp_info it filled; a field is read only when len
        // covers it whole, so a shorter struct leaves it at 0.
        const auto has = [len](std::size_t end) { return static_cast<std::size_t>(len) >= end; };
        if (has(offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked)) state.Acked = info.tcpi_bytes_acked;
        if (has(offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd)) state.PeerWindow = info.tcpi_snd_wnd;
    }
    return state;
}

constexpr int kMaxReplyLines = 10000;
// One line of a reply.
constexpr qsizetype kMaxLineBytes = 65536;
// A whole reply, every line of it; a server has no reason to send more.
constexpr qsizetype kMaxReplyBytes = qsizetype(1024) * 1024;

bool IsCode(const QByteArray& line)
{
    // True for "220", "220 ready" and "220-first"; "2200" and "22 x" are not codes.
    return line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
           std::isdigit(static_cast<unsigned char>(line[1])) && std::isdigit(static_cast<unsigned char>(line[2])) &&
           (line.size() == 3 || line[3] == ' ' || line[3] == '-');
}

} // namespace

FtpSocket::FtpSocket(FtpSocket&& other) noexcept : fd_(other.fd_), buffer_(std::move(other.buffer_))
{
    // The source is left with no descriptor, so only one object owns it.
    other.fd_ = -1;
}

FtpSocket& FtpSocket::operator=(FtpSocket&& other) noexcept
{
    if (this != &other) {
        // The descriptor held so far is closed before this object takes other's.
        Close();
        fd_ = other.fd_;
        buffer_ = std::move(other.buffer_);
        other.fd_ = -1;
    }
    return *this;
}

void FtpSocket::Close() noexcept
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Read-ahead bytes belong to the closed connection and must not show up on a later one.
    buffer_.clear();
}

void FtpSocket::ShutdownWrite() noexcept
{
    // Ends the sending direction only: the peer sees the end of the data while this side can still
    // read.
    if (fd_ >= 0) ::shutdown(fd_, SHUT_WR);
}

void FtpSocket::WaitFor(short events, int timeoutMs, const WaitTick& tick)
{
    using Clock = std::chrono::steady_clock;
    // The deadline covers the whole wait; slices without events never extend it.
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd p{fd_, events, 0};
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (left <= 0) throw FtpTimeoutError(QStringLiteral("タイムアウトしました"));
        // With a tick the wait is cut into slices of at most 100 ms so tick runs between them: 250
        // ms left polls 100, 100, then 50. Without a tick one poll covers the rest.
        const int r = ::poll(&p, 1, int(tick ? std::min<long long>(kWaitSliceMs, left) : left));
        // Any returned event counts, errors and hang-ups too; the caller's next step finds out
        // which.
        if (r > 0) return;
        if (r < 0 && errno != EINTR) throw FtpTransportError(ErrnoText(errno));
        if (tick) tick();
    }
}

void FtpSocket::WaitWhileSending(short events, const FtpSocket& sending, int timeoutMs, const WaitTick& tick)
{
    using Clock = std::chrono::steady_clock;
    // Progress is read from sending, which may be this socket (WriteAll) or another one
    // (AwaitReadable waiting on one socket while another sends).
    SendState seen = SendStateOf(sending.fd_);
    Clock::time_point lastSign = Clock::now();
    pollfd p{fd_, events, 0};
    for (;;) {
        // The time-out counts from the last change seen in sending's state: with 30000 ms, a
        // transfer whose acknowledgments keep moving never times out, while 30 s without any
        // change does.
        const auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastSign).count();
        if (silent >= timeoutMs) throw FtpTimeoutError(QStringLiteral("タイムアウトしました"));
        // The poll is sliced with or without a tick, since progress can only be sampled between
        // polls.
        const int r = ::poll(&p, 1, int(std::min<long long>(kWaitSliceMs, timeoutMs - silent)));
        if (r > 0) return;
        if (r < 0 && errno != EINTR) throw FtpTransportError(ErrnoText(errno));
        if (tick) tick();
        const SendState now = SendStateOf(sending.fd_);
        // Any change in any of the three values counts; with no sending socket the state stays 0
        // and the wait is a plain time-out from its start.
        if (now != seen) {
            seen = now;
            lastSign = Clock::now();
        }
    }
}

void FtpSocket::AwaitReadable(const FtpSocket& sending, int timeoutMs, const WaitTick& tick)
{
    if (fd_ < 0) throw FtpTransportError(QStringLiteral("接続されていません"));
    // Buffered bytes are readable now, and a poll on the descriptor would not see them.
    if (!buffer_.isEmpty()) return;
    WaitWhileSending(POLLIN, sending, timeoutMs, tick);
}

std::int64_t FtpSocket::Unacknowledged() const { return SendStateOf(fd_).Unacked; }

void FtpSocket::Abort() noexcept
{
    if (fd_ < 0) return;
    // Lingering on with a zero time makes close reset the connection and drop unsent data at once
    // instead of closing gracefully.
    const linger reset{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    Close();
}

void FtpSocket::ConnectHost(const QString& host, int port, int timeoutMs, const WaitTick& tick)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray h = host.toUtf8();
    const QByteArray p = QByteArray::number(port);
    const int rc = ::getaddrinfo(h.constData(), p.constData(), &hints, &list);
    if (rc != 0) throw FtpTransportError(host + QStringLiteral(": ") + QString::fromLocal8Bit(gai_strerror(rc)));
    QString lastError;
    // Each address getaddrinfo returns is tried in turn; a transport error only moves on to the
    // next, keeping its text for the final error.
    for (addrinfo* ai = list; ai; ai = ai->ai_next) {
        sockaddr_storage addr{};
        std::memcpy(&addr, ai->ai_addr, ai->ai_addrlen);
        try {
            ConnectAddress(addr, ai->ai_addrlen, timeoutMs, tick);
            ::freeaddrinfo(list);
            return;
        } catch (const FtpTransportError& e) {
            lastError = e.Message();
        } catch (...) {
            ::freeaddrinfo(list);
            throw;
        }
    }
    ::freeaddrinfo(list);
    // Reached only when every address failed; the message carries the last address's error.
    throw FtpTransportError(host + QStringLiteral(": ") + lastError);
}

void FtpSocket::ConnectAddress(const sockaddr_storage& addr, socklen_t len, int timeoutMs, const WaitTick& tick)
{
    // Any earlier connection and its read-ahead are dropped first.
    Close();
    fd_ = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw FtpTransportError(ErrnoText(errno));
    SetNonBlocking(fd_);
    if (::connect(fd_, reinterpret_cast<const sockaddr*>(&addr), len) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect; writability then marks the
        // end of the attempt.
        if (errno != EINPROGRESS) {
            const int err = errno;
            Close();
            throw FtpTransportError(ErrnoText(err));
        }
        try {
            WaitFor(POLLOUT, timeoutMs, tick);
        } catch (...) {
            Close();
            throw;
        }
        // Writability only says the attempt ended; SO_ERROR tells whether it succeeded.
        int err = 0;
        socklen_t errLen = sizeof err;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &errLen);
        if (err != 0) {
            Close();
            throw FtpTransportError(ErrnoText(err));
        }
    }
    // Disables Nagle's algorithm so short writes such as command lines go out at once.
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

void FtpSocket::Listen(const sockaddr_storage& addr, socklen_t len, int portMin, int portMax)
{
    Close();
    fd_ = ::socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw FtpTransportError(ErrnoText(errno));
    SetNonBlocking(fd_);
    // A port of the range stays in TIME_WAIT after each transfer; without
    // this a small range would run dry after one transfer per port.
    const int one = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_storage local = addr;
    int err = 0;
    bool bound = false;
    // Both bounds 0 or less let the kernel choose the port.
    if (portMin <= 0 && portMax <= 0) {
        SetPort(local, 0);
        bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), len) == 0;
        err = errno;
    } else {
        // Ports are tried upward from max(1, portMin) and the first that binds is kept; a portMax
        // below portMin tries portMin only, so 5000 and 0 try just 5000.
        for (int port = std::max(1, portMin); port <= std::min(65535, std::max(portMin, portMax)) && !bound; ++port) {
            SetPort(local, port);
            bound = ::bind(fd_, reinterpret_cast<const sockaddr*>(&local), len) == 0;
            err = errno;
        }
    }
    // A backlog of 1: one data connection is expected per listener.
    if (!bound || ::listen(fd_, 1) != 0) {
        // err comes from the last bind tried, or from listen when a bind succeeded.
        if (bound) err = errno;
        Close();
        throw FtpTransportError(ErrnoText(err));
    }
}

FtpSocket FtpSocket::Adopt(int fd)
{
    // Wraps an already connected descriptor with an empty buffer; the result owns it from now on.
    FtpSocket s;
    s.fd_ = fd;
    return s;
}

FtpSocket FtpSocket::Accept(int timeoutMs, const sockaddr_storage& peer, const FtpSocket* control)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // An empty socket back means the control connection has a reply waiting, buffered or
        // readable, before any data connection came; the listener stays open then and the caller
        // reads that reply.
        if (control && !control->buffer_.isEmpty()) return {};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p[2] = {{fd_, POLLIN, 0}, {control ? control->fd_ : -1, POLLIN, 0}};
        // The time left is recomputed each pass, so retries after EINTR or a dropped stranger do
        // not extend the deadline.
        const int r = ::poll(p, 2, int(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            const int err = errno;
            // A time-out or a poll failure closes the listener before throwing.
            Close();
            if (r == 0) throw FtpTimeoutError(QStringLiteral("タイムアウトしました"));
            throw FtpTransportError(ErrnoText(err));
        }
        // A connection that came with the reply is taken first.
        if (!(p[0].revents & POLLIN)) return {};
        sockaddr_storage from{};
        socklen_t len = sizeof from;
        const int fd = ::accept4(fd_, reinterpret_cast<sockaddr*>(&from), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int err = errno;
            // Passing accept failures, a connection aborted before it was taken among them, go
            // back to waiting.
            if (err == EINTR || err == EAGAIN || err == EWOULDBLOCK || err == ECONNABORTED) continue;
            Close();
            throw FtpTransportError(ErrnoText(err));
        }
        // Only a connection from the host of peer is taken; its port is not compared.
        if (!SameHost(from, peer)) {
            ::close(fd); // not the server: someone else found the port
            continue;
        }
        // The listener is closed once the data connection is taken; the new socket is already
        // non-blocking and close-on-exec from accept4.
        Close();
        return Adopt(fd);
    }
}

void FtpSocket::WriteAll(const char* data, std::size_t size, int timeoutMs, const WaitTick& tick)
{
    if (fd_ < 0) throw FtpTransportError(QStringLiteral("接続されていません"));
    while (size > 0) {
        // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error, thrown below, instead
        // of a signal.
        const ssize_t n = ::send(fd_, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            data += n;
            size -= static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full buffer empties only as fast as the line takes it.
            WaitWhileSending(POLLOUT, *this, timeoutMs, tick);
            continue;
        }
        throw FtpTransportError(ErrnoText(errno));
    }
}

void FtpSocket::WaitReadable(int timeoutMs, const Deadline& deadline, const WaitTick& tick)
{
    using Clock = std::chrono::steady_clock;
    // Two limits apply: silence of timeoutMs from this call, and the caller's deadline for the
    // whole read; the earlier one bounds each poll.
    const Clock::time_point silentUntil = Clock::now() + std::chrono::milliseconds(timeoutMs);
    pollfd p{fd_, POLLIN, 0};
    for (;;) {
        const Clock::time_point end = deadline && *deadline < silentUntil ? *deadline : silentUntil;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        // With a tick each poll lasts at most 100 ms, without one up to timeoutMs; a limit already
        // past polls with 0 and only takes what has come.
        const int r = ::poll(&p, 1, int(std::clamp<long long>(left, 0, std::max(0, tick ? kWaitSliceMs : timeoutMs))));
        if (r < 0 && errno != EINTR) throw FtpTransportError(ErrnoText(errno));
        // Also when a byte came: a reply that trickles in without a pause
        // still sees the stop and its deadline (which tick may move).
        if (tick) tick();
        const Clock::time_point now = Clock::now();
        // The deadline is checked before r, so it ends a wait even when bytes came.
        if (deadline && now >= *deadline) throw FtpTimeoutError(QStringLiteral("タイムアウトしました"));
        if (r > 0) return;
        if (now >= silentUntil) throw FtpTimeoutError(QStringLiteral("タイムアウトしました"));
    }
}

std::size_t FtpSocket::Receive(char* data, std::size_t size, int timeoutMs, const Deadline& deadline,
                               const WaitTick& tick)
{
    if (fd_ < 0) throw FtpTransportError(QStringLiteral("接続されていません"));
    for (;;) {
        const ssize_t n = ::recv(fd_, data, size, 0);
        // 0 means the peer closed. Receive never looks at buffer_; ReadSome and ReadLine take from
        // it first.
        if (n >= 0) return static_cast<std::size_t>(n);
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            // Each wait starts its own silence period, so timeoutMs is the longest gap between
            // bytes while the deadline bounds the total.
            WaitReadable(timeoutMs, deadline, tick);
            continue;
        }
        throw FtpTransportError(ErrnoText(errno));
    }
}

std::size_t FtpSocket::ReadSome(char* data, std::size_t size, int timeoutMs)
{
    if (fd_ < 0) throw FtpTransportError(QStringLiteral("接続されていません"));
    // Bytes ReadLine read past a line come first, so none is lost between a line read and a raw
    // read.
    if (!buffer_.isEmpty()) {
        const std::size_t n = std::min<std::size_t>(size, static_cast<std::size_t>(buffer_.size()));
        std::memcpy(data, buffer_.constData(), n);
        buffer_.remove(0, static_cast<qsizetype>(n));
        return n;
    }
    // No deadline and no tick: only silence of timeoutMs ends the wait.
    return Receive(data, size, timeoutMs, {}, {});
}

bool FtpSocket::ReadLine(QByteArray& line, int timeoutMs, const Deadline& deadline, const WaitTick& tick)
{
    for (;;) {
        // Lines end at LF and a CR before it is dropped: a buffer "220 ok\r\n331" gives "220 ok"
        // and keeps "331".
        const qsizetype lf = buffer_.indexOf('\n');
        if (lf >= 0) {
            line = buffer_.left(lf);
            buffer_.remove(0, lf + 1);
            if (line.endsWith('\r')) line.chop(1);
            return true;
        }
        // A buffer over 64 KiB without a line end fails instead of growing without bound.
        if (buffer_.size() > kMaxLineBytes) throw FtpTransportError(QStringLiteral("応答が長すぎます"));
        // What is read ahead stays in the buffer when the wait fails.
        char chunk[4096];
        const std::size_t n = Receive(chunk, sizeof chunk, timeoutMs, deadline, tick);
        // At end of stream a last line without LF is still returned; false comes only when nothing
        // is left.
        if (n == 0) {
            if (buffer_.isEmpty()) return false;
            line = buffer_;
            buffer_.clear();
            if (line.endsWith('\r')) line.chop(1);
            return true;
        }
        buffer_.append(chunk, static_cast<qsizetype>(n));
    }
}

bool FtpSocket::PeerClosed() const
{
    // With no descriptor the connection counts as closed.
    if (fd_ < 0) return true;
    // Buffered bytes mean there is a reply to read, so the connection is not taken as closed.
    if (!buffer_.isEmpty()) return false;
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    // A zero-time poll: nothing pending means the peer is still there.
    if (::poll(&p, 1, 0) <= 0) return false;
    // A server that closes says so first ("421 timed out"): the unread line
    // does not make the connection usable again.
    if (p.revents & (POLLHUP | POLLERR | POLLRDHUP)) return true;
    char c = 0;
    // Readable with no hang-up flag: a peek of 0 bytes is the end of stream, more is data still to
    // come.
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

bool FtpSocket::HasUnread() const
{
    if (fd_ < 0) return false;
    if (!buffer_.isEmpty()) return true;
    char c = 0;
    // Peeks without waiting: true only when a byte is already there; a closed peer gives false.
    return ::recv(fd_, &c, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
}

bool FtpSocket::LocalAddress(sockaddr_storage& addr, socklen_t& len) const
{
    len = sizeof addr;
    // len is set to the full size first, as getsockname expects; false with no socket.
    return fd_ >= 0 && ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
}

bool FtpSocket::PeerAddress(sockaddr_storage& addr, socklen_t& len) const
{
    len = sizeof addr;
    return fd_ >= 0 && ::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
}

int FtpSocket::LocalPort() const
{
    sockaddr_storage addr{};
    socklen_t len = 0;
    // 0 when there is no socket or the family is neither IPv4 nor IPv6.
    return LocalAddress(addr, len) ? PortOf(addr) : 0;
}

TIdReplyRFC FtpSocket::ReadReply(int timeoutMs, const Deadline& deadline, const StopTest& stopped, int graceMs)
{
    // One deadline for the whole reply: the time-out from now or the one
    // given, brought forward to graceMs after a stop.
    Deadline limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // A caller's deadline earlier than the time-out wins.
    if (deadline && *deadline < *limit) limit = deadline;
    bool stopping = false;
    WaitTick tick;
    // The stop is asked about every 100 ms, however often bytes come.
    std::chrono::steady_clock::time_point asked;
    // asked starts at the clock's epoch, so the first tick asks at once; after a stop the reply
    // gets graceMs more, never beyond the limit already set.
    if (stopped) {
        tick = [&] {
            const auto now = std::chrono::steady_clock::now();
            if (stopping || now - asked < std::chrono::milliseconds(kWaitSliceMs)) return;
            asked = now;
            if (!stopped()) return;
            stopping = true;
            const auto grace = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
            if (!limit || grace < *limit) limit = grace;
        };
    }
    TIdReplyRFC reply;
    QByteArray line;
    qsizetype bytes = 0;
    const auto readLine = [&] {
        if (!ReadLine(line, timeoutMs, limit, tick)) throw FtpTransportError(QStringLiteral("接続が切断されました"));
        // Each line is counted with 2 bytes for its CR LF, so the 1 MiB cap covers the reply as
        // sent.
        bytes += line.size() + 2;
        if (bytes > kMaxReplyBytes) throw FtpTransportError(QStringLiteral("応答が長すぎます"));
    };
    readLine();
    // The first line must begin with a three-digit code; its first 80 bytes go into the error.
    if (!IsCode(line)) throw FtpTransportError(QStringLiteral("不正な応答です: ") + QString::fromLatin1(line.left(80)));
    const QByteArray code = line.left(3);
    reply.NumericCode = code.toInt();
    // Latin-1 keeps each byte as one character, so no byte is lost or refused here; the bare "220"
    // gives an empty text line.
    reply.Text.append(QString::fromLatin1(line.mid(4)));
    // A hyphen after the code opens a reply of several lines that ends at a line starting with the
    // same code and a blank, or at the bare code.
    if (line.size() > 3 && line[3] == '-') {
        const QByteArray last = code + ' ';
        for (int n = 0;; ++n) {
            // Lines are capped apart from bytes, so a flood of empty lines also ends.
            if (n >= kMaxReplyLines) throw FtpTransportError(QStringLiteral("応答が長すぎます"));
            readLine();
            // "230-Hi", " note", "230-More", "230 Done" gives the text "Hi", " note", "More",
            // "Done": lines with "230-" lose it, other middle lines stay whole.
            if (line.startsWith(last) || line == code) {
                reply.Text.append(QString::fromLatin1(line.mid(4)));
                break;
            }
            reply.Text.append(QString::fromLatin1(line.startsWith(code + '-') ? line.mid(4) : line));
        }
    }
    return reply;
}
