#include "ftp/FtpEx.h"

#include "platform/PendingTarget.h"
#include <optional>

#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "foundation/PathUtil.h"
#include "ftp/FtpPwdReply.h"
#include "ftp/FtpReplyText.h"
#include "platform/Iconv.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/OpenForReading.h"
#include "platform/PathParts.h"
#include "platform/RegularFile.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace {

// Preliminary replies ("120 ready in a minute", "150 working") before a
// final one: the greeting's or any command's. Past this many, or past the
// time-out since the first, the session is out of step and dropped.
constexpr int kMaxPreliminaryReplies = 64;
// A listing's bytes, and one line of it. Names are held as UTF-16, twice
// their bytes, and a pane that lists its folder again holds the old names
// until the new ones are in: 96 MiB of names is 400 MB then.
constexpr qsizetype kMaxListing = qsizetype(96) * 1024 * 1024;
constexpr qsizetype kMaxListingLine = 64 * 1024;
constexpr int kQuitTimeoutMs = 2000;
// "Service not available, closing control connection": a reply to any
// command, or to none, after which the server is gone.
constexpr int kClosingReply = 421;

// How to do without passive mode, where it fails: what it says and why.
QString PassiveModeNote(const QString& why)
{
    return QStringLiteral(" (") + why + QStringLiteral(": 「Passiveモード」のチェックを外してください)");
}

// What the server has taken of count bytes: an upload's bytes it has not
// acknowledged yet are still on their way.
std::int64_t TakenByPeer(const FtpSocket& data, TWorkMode mode, std::int64_t count)
{
    return mode == wmWrite ? count - std::min(count, data.Unacknowledged()) : count;
}

// A local file for a transfer; closes itself.
struct LocalFile {
    int fd = -1;
    ~LocalFile()
    {
        if (fd >= 0) ::close(fd);
    }
};

void WriteFully(int fd, const char* data, std::size_t size, const QString& path)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw OsError(errno, path);
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

// The ASCII type on a Unix client: CR LF on the wire, LF on disk.
class AsciiToLocal {
public:
    QByteArray Convert(const char* data, std::size_t size)
    {
        QByteArray out;
        out.reserve(static_cast<qsizetype>(size) + 1);
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (pendingCr_) {
                pendingCr_ = false;
                if (c != '\n') out += '\r';
                else ++LineEnds;
            }
            if (c == '\r') pendingCr_ = true;
            else out += c;
        }
        return out;
    }
    QByteArray Finish() { return pendingCr_ ? QByteArray("\r") : QByteArray(); }

    std::int64_t LineEnds = 0; // CR LF pairs read

private:
    bool pendingCr_ = false;
};

class AsciiToWire {
public:
    QByteArray Convert(const char* data, std::size_t size)
    {
        QByteArray out;
        out.reserve(static_cast<qsizetype>(size) + static_cast<qsizetype>(size) / 16);
        for (std::size_t i = 0; i < size; ++i) {
            const char c = data[i];
            if (c == '\n') {
                if (!lastCr_) out += '\r';
                ++LineEnds;
            }
            out += c;
            lastCr_ = c == '\r';
        }
        return out;
    }

    std::int64_t LineEnds = 0; // CR LF pairs written

private:
    bool lastCr_ = false;
};

// The size "150 Opening BINARY mode data connection for f (n bytes)."
// gives; -1: none.
std::int64_t SizeFromOpeningReply(const TIdReplyRFC& reply)
{
    static const QRegularExpression re(QStringLiteral("\\((\\d+) bytes\\)"));
    for (const QString& line : reply.Text) {
        const QRegularExpressionMatch m = re.match(line);
        bool ok = false;
        const std::int64_t size = m.hasMatch() ? m.captured(1).toLongLong(&ok) : -1;
        if (ok) return size;
    }
    return -1;
}

// Read once: umask() can only be read by setting it.
mode_t ProcessUmask()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return mask;
}

// A read-only file is not replaced, as a local copy does not replace one
// (root could; the owner's write bit is what says read-only here). name in
// the open folder dir (AT_FDCWD: a path).
void RefuseReadOnly(int dir, const std::string& name, const QString& localPath)
{
    struct stat own {};
    if (::fstatat(dir, name.c_str(), &own, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISLNK(own.st_mode)
        && !(own.st_mode & S_IWUSR))
        throw OsError(EACCES, localPath);
}

const char* CharsetOf(int encoding)
{
    switch (encoding) {
    // Shift_JIS as Windows writes it: ①, 髙 and the other NEC and IBM
    // characters; ASCII stays ASCII (no yen sign for the backslash).
    case 1: return "CP932";
    case 2: return "EUC-JP";
    case 3: return "UTF-8";
    default: return nullptr;
    }
}

// The verb of a raw command line.
QString FirstWord(const QString& line)
{
    const QString trimmed = line.trimmed();
    qsizetype end = 0;
    while (end < trimmed.size() && !trimmed[end].isSpace()) ++end;
    return trimmed.left(end);
}

// The refusal of text that cannot go out after verb. A log-in command's
// text is not quoted: the pane logs the refusal, and a password, or a part
// of it, never reaches the log.
FtpUnsendable UnsendableText(const QString& verb, const QString& text)
{
    if (verb.compare(QLatin1String("USER"), Qt::CaseInsensitive) == 0)
        return FtpUnsendable(QStringLiteral("サーバーへ送れない文字を含むユーザー名です"));
    if (verb.compare(QLatin1String("PASS"), Qt::CaseInsensitive) == 0 ||
        verb.compare(QLatin1String("ACCT"), Qt::CaseInsensitive) == 0)
        return FtpUnsendable(QStringLiteral("サーバーへ送れない文字を含むパスワードです"));
    return FtpUnsendable(QStringLiteral("サーバーへ送れない文字を含む名前です: ") + text);
}

// A name from the server: without a site encoding by the native-name rule;
// with one, bytes that are not valid in it, or that read as a character
// whose code is other bytes, stay as escapes, so the name goes back as the
// bytes it came as. decoder is the charset's, opened once.
QString DecodeName(const QByteArray& bytes, platform::ExactDecoder* decoder)
{
    if (!decoder) return platform::FromNativeName(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    return decoder->Decode(bytes);
}

// The lines of a listing no parser could read, in the operation log, so an
// entry the pane does not show is not missed without a word.
void LogUnreadLines(const ftplisting::ListingParser& parser, platform::ExactDecoder* decoder)
{
    TLog* log = OperationLog();
    if (!log || parser.UnreadCount() == 0) return;
    for (const QByteArray& line : parser.UnreadLines())
        log->Write(LogError, QStringLiteral("一覧の行を読めません: ") + DecodeName(line, decoder));
    const qsizetype more = parser.UnreadCount() - parser.UnreadLines().size();
    if (more > 0) log->Write(LogError, QStringLiteral("一覧の行を読めません: ほかに%1行").arg(more));
}

// Whether ls options ask for every entry, "." and ".." among them ("-alL"),
// as servers that take options list them of every folder they can read.
bool AsksForDots(const QString& options)
{
    const QStringList words = options.split(u' ', Qt::SkipEmptyParts);
    return std::any_of(words.begin(), words.end(),
                       [](const QString& word) { return word.startsWith(u'-') && word.contains(u'a'); });
}

// A raw command that acts in no folder, whatever its argument: it runs
// where the folder is not known.
bool ActsInNoFolder(const QString& verb)
{
    for (const char* v : {"NOOP", "SYST", "PWD", "XPWD", "FEAT", "HELP", "TYPE", "MODE", "STRU", "PASV", "EPSV",
                          "PORT", "EPRT", "OPTS", "QUIT", "REIN", "USER", "PASS", "ACCT", "ABOR", "ALLO", "REST",
                          "LANG", "CLNT", "AUTH", "PBSZ", "PROT", "CCC"})
        if (verb.compare(QLatin1String(v), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A raw command after which the session may stand in another folder.
bool MovesSession(const QString& verb)
{
    for (const char* v : {"CWD", "CDUP", "XCWD", "XCUP", "USER", "PASS", "ACCT", "REIN", "SMNT"})
        if (verb.compare(QLatin1String(v), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A command that changes nothing on the server (the session's own state
// aside): asked again on a new session, it does nothing twice.
bool OnlyAsks(const QString& verb)
{
    for (const char* v : {"TYPE", "PASV", "EPSV", "PORT", "EPRT", "REST", "SIZE", "MDTM", "MLST", "CWD", "XCWD",
                          "CDUP", "XCUP", "PWD", "XPWD", "LIST", "NLST", "MLSD", "RETR", "RNFR", "FEAT", "SYST",
                          "NOOP", "STAT", "OPTS", "HELP", "USER", "PASS", "ACCT"})
        if (verb.compare(QLatin1String(v), Qt::CaseInsensitive) == 0) return true;
    return false;
}

// A reply the server ends the session with: 421, as the standard has a
// server say it closes, and vsftpd's "500 OOPS: …", which it writes as its
// session's process exits (also when that process was killed).
bool EndsTheSession(const TIdReplyRFC& reply)
{
    if (reply.NumericCode == kClosingReply) return true;
    return reply.NumericCode == 500 && reply.Text.value(0).startsWith(QLatin1String("OOPS:"));
}

// The log-in commands whose replies may echo a secret.
bool IsLogInVerb(const QString& verb)
{
    for (const char* v : {"USER", "PASS", "ACCT"})
        if (verb.compare(QLatin1String(v), Qt::CaseInsensitive) == 0) return true;
    return false;
}

} // namespace

TFtpEx::TFtpEx() = default;

TFtpEx::~TFtpEx() { Drop(); }

void TFtpEx::LogStatus(const QString& text)
{
    if (TLog* log = OperationLog()) log->Info(QStringLiteral("Remote(FTP): ") + text);
}

QString TFtpEx::ReplyMessage(const TIdReplyRFC& reply) { return FtpReplyMessage(reply); }

QStringList TFtpEx::ShownLines(const TIdReplyRFC& reply) { return FtpShownLines(reply); }

// --- Names ---------------------------------------------------------------------

void TFtpEx::SetServerEncoding(const QString& name)
{
    if (name == QLatin1String("SJIS")) encoding_ = Encoding::ShiftJis;
    else if (name == QLatin1String("EUC-JP")) encoding_ = Encoding::EucJp;
    else if (name == QLatin1String("UTF-8")) encoding_ = Encoding::Utf8;
    else encoding_ = Encoding::None;
}

QString TFtpEx::GetServerEncoding() const
{
    switch (encoding_) {
    case Encoding::ShiftJis: return QStringLiteral("SJIS");
    case Encoding::EucJp: return QStringLiteral("EUC-JP");
    case Encoding::Utf8: return QStringLiteral("UTF-8");
    case Encoding::None: break;
    }
    return QString();
}

QString TFtpEx::NameDecode(const QByteArray& bytes) const
{
    const char* charset = CharsetOf(static_cast<int>(encoding_));
    std::optional<platform::ExactDecoder> decoder;
    if (charset) decoder.emplace(charset);
    return DecodeName(bytes, decoder ? &*decoder : nullptr);
}

QByteArray TFtpEx::NameEncode(const QString& text) const { return EncodeAfter(QString(), text); }

QByteArray TFtpEx::EncodeAfter(const QString& verb, const QString& text) const
{
    // A name goes out as itself or not at all: a stand-in character would
    // act on another file than the one the user named.
    const auto refuse = [&] { return UnsendableText(verb, text); };
    const char* charset = CharsetOf(static_cast<int>(encoding_));
    if (!charset) {
        const std::string bytes = platform::ToNativeName(text);
        if (platform::FromNativeName(bytes) != text) throw refuse();
        return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    QByteArray out;
    if (!platform::EncodeWithEscapes(text, charset, out)) throw refuse();
    // Several characters share one code (〜 and ～, ¥ and \ in CP932): only
    // the one the server's name reads as goes out.
    if (NameDecode(out) != text) throw refuse();
    return out;
}

QByteArray TFtpEx::Encoded(const QString& verb, const QString& name) const
{
    QByteArray line = verb.toLatin1();
    if (!name.isNull()) line += ' ' + EncodeAfter(verb, name);
    return line;
}

void TFtpEx::SetAsciiExtensions(const QString& text)
{
    AsciiExtList.clear();
    for (const QString& part : text.split(QRegularExpression(QStringLiteral("[; ]")), Qt::SkipEmptyParts))
        AsciiExtList.append(part);
}

QString TFtpEx::GetAsciiExtensions() const { return AsciiExtList.join(QLatin1Char(';')); }

void TFtpEx::SelectTransferType(const QString& fileName)
{
    if (TransferMode == 1) {
        TransferType = ftASCII;
        return;
    }
    if (TransferMode == 0 || AsciiExtList.isEmpty()) {
        TransferType = ftBinary;
        return;
    }
    const qsizetype sep = std::max({fileName.lastIndexOf(u'\\'), fileName.lastIndexOf(u':'), fileName.lastIndexOf(u'/')});
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString ext = dot > sep ? fileName.mid(dot) : QString();
    TransferType = !ext.isEmpty() && AsciiExtList.contains(ext, Qt::CaseInsensitive) ? ftASCII : ftBinary;
}

// --- Settings ----------------------------------------------------------------------

void TFtpEx::Assign(const TFtpEx& source)
{
    Passive = source.Passive;
    Password = source.Password;
    Port = source.Port;
    TransferType = source.TransferType;
    Username = source.Username;
    BoundPortMax = source.BoundPortMax;
    BoundPortMin = source.BoundPortMin;
    Host = source.Host;
    ReadTimeout = source.ReadTimeout;
    UseMLIS = source.UseMLIS;
    TransferMode = source.TransferMode;
    ListOpt = source.ListOpt;
    TimeZoneMinutes = source.TimeZoneMinutes;
    MdtmLocal = source.MdtmLocal;
    AsciiExtList = source.AsciiExtList;
    ShareSession = source.ShareSession;
    MaxListingEntries = source.MaxListingEntries;
    encoding_ = source.encoding_;
}

bool TFtpEx::SameConnection(const TFtpEx& other) const
{
    return Host == other.Host && Port == other.Port && Username == other.Username;
}

// --- Control connection ----------------------------------------------------------

bool TFtpEx::Connected() const
{
    return control_.IsOpen() && loggedIn_ && !control_.PeerClosed();
}

QString TFtpEx::ServerAddress() const
{
    return serverAddress_;
}

QString TFtpEx::PeerText() const
{
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (!control_.PeerAddress(peer, len)) return QString();
    char host[INET6_ADDRSTRLEN] = {};
    if (peer.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(peer);
        inet_ntop(AF_INET, &v4.sin_addr, host, sizeof host);
        return QString::fromLatin1(host) + u':' + QString::number(ntohs(v4.sin_port));
    }
    if (peer.ss_family != AF_INET6) return QString();
    const auto& v6 = reinterpret_cast<const sockaddr_in6&>(peer);
    const QString port = QString::number(ntohs(v6.sin6_port));
    // An IPv4 server reached over a dual-stack socket is that IPv4 address.
    if (IN6_IS_ADDR_V4MAPPED(&v6.sin6_addr)) {
        inet_ntop(AF_INET, &v6.sin6_addr.s6_addr[12], host, sizeof host);
        return QString::fromLatin1(host) + u':' + port;
    }
    inet_ntop(AF_INET6, &v6.sin6_addr, host, sizeof host);
    return u'[' + QString::fromLatin1(host) + QStringLiteral("]:") + port;
}

bool TFtpEx::EndedByServer() const
{
    return ended_ || (control_.IsOpen() && loggedIn_ && control_.PeerClosed());
}

int TFtpEx::WaitMs() const
{
    if (!SessionDeadline) return ReadTimeout;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*SessionDeadline -
                                                                            std::chrono::steady_clock::now());
    return int(std::clamp<long long>(left.count(), 0, ReadTimeout));
}

FtpSocket::Deadline TFtpEx::WaitUntil(const FtpSocket::Deadline& deadline) const
{
    if (SessionDeadline && (!deadline || *SessionDeadline < *deadline)) return SessionDeadline;
    return deadline;
}

FtpSocket::WaitTick TFtpEx::ConnectTick() const
{
    return [this] {
        if (StopRequested && StopRequested()) throw FtpStopped();
    };
}

std::optional<TIdReplyRFC> TFtpEx::ReadUnasked() noexcept
{
    const auto soon = std::chrono::milliseconds(std::min(ReadTimeout, kFtpStopGraceMs));
    try {
        TIdReplyRFC reply = control_.ReadReply(ReadTimeout, WaitUntil(std::chrono::steady_clock::now() + soon));
        DecodeReply(reply);
        return reply;
    } catch (...) {
        return std::nullopt;
    }
}

void TFtpEx::DecodeReply(TIdReplyRFC& reply) const
{
    // Whatever the server says, it may quote the password (an idle 421
    // naming the session): shown, it is masked.
    if (!Password.isEmpty()) reply.Secrets = {Password};
    for (QString& line : reply.Text) {
        // Most replies are ASCII, which every rule reads as itself.
        if (std::all_of(line.cbegin(), line.cend(), [](QChar c) { return c.unicode() < 0x80; })) continue;
        line = NameDecode(line.toLatin1());
    }
}

void TFtpEx::LetGo(const std::optional<TIdReplyRFC>& parting) noexcept
{
    parting_.clear();
    if (parting) {
        try {
            for (const QString& line : FtpReplyLines(*parting))
                if (!line.isEmpty()) parting_ << line;
        } catch (...) {
            parting_.clear();
        }
        for (const QString& line : parting_) LogStatus(line);
    }
    Drop();
    MarkEnded();
}

void TFtpEx::MarkEnded() noexcept
{
    ended_ = true;
    ++ends_;
}

void TFtpEx::LetGoIfEnded() noexcept
{
    if (!control_.IsOpen() || !loggedIn_ || !control_.PeerClosed()) return;
    std::optional<TIdReplyRFC> said;
    if (control_.HasUnread()) said = ReadUnasked();
    LetGo(said && EndsTheSession(*said) ? said : std::nullopt);
}

void TFtpEx::ReopenIfEnded(bool inFolder)
{
    if (control_.IsOpen() && loggedIn_) {
        if (control_.HasUnread()) {
            // Whatever came unasked would be read as the next command's
            // reply. A server that ends an idle session says why first
            // ("421 Timeout.").
            const std::optional<TIdReplyRFC> said = ReadUnasked();
            if (!said || !EndsTheSession(*said)) {
                Drop();
                throw FtpTransportError(QStringLiteral("応答が命令と合わないため切断しました"));
            }
            LetGo(said);
        } else if (control_.PeerClosed()) {
            LetGo(std::nullopt);
        }
    }
    if (ended_) {
        LogStatus(QStringLiteral("サーバーが接続を閉じたため接続し直します"));
        // Where the old session stood, which the log-in forgets.
        const QString stoodIn = folder_;
        const bool unknown = folderUnknown_;
        const QStringList parting = parting_;
        try {
            Connect();
        } catch (const FtpStopped&) {
            throw;
        } catch (const Exception& e) {
            throw FtpTransportError(ReopenFailure(e, parting), QStringLiteral("\r\n"));
        }
        folder_ = stoodIn;
        folderUnknown_ = unknown;
        away_ = unknown || !stoodIn.isEmpty() ? Away::LoggedInAgain : Away::No;
    }
    if (!inFolder || away_ == Away::No) return;
    // A relative name, or the current folder, means the folder the user
    // stood in: never the one the new session logged in to, nor one a proof
    // went through.
    if (away_ == Away::Strayed)
        throw DeclinedError(QStringLiteral("PWDの応答からフォルダを確かめられず、それまでのフォルダに戻れないため実行しません"
                                           "(絶対パスで指定するか、フォルダを移動し直してください)"));
    if (folderUnknown_)
        throw DeclinedError(QStringLiteral("サーバーが接続を閉じたため接続し直しましたが、それまでのフォルダが分からないため実行しません"
                                           "(絶対パスで指定するか、フォルダを移動し直してください)"));
    GoBack();
}

void TFtpEx::GoBack()
{
    LogStatus(QStringLiteral("元のフォルダに戻ります: ") + folder_);
    Command(Encoded(QStringLiteral("CWD"), folder_));
    if (LastCmdResult.NumericCode / 100 != 2) {
        FtpRefused refused(LastCmdResult);
        refused.AddNote(QStringLiteral(" (サーバーが接続を閉じたため接続し直しましたが、元のフォルダに戻れないため実行しません: ")
                        + folder_ + QLatin1Char(')'));
        throw refused;
    }
    away_ = Away::No;
}

QStringList TFtpEx::ReopenFailure(const Exception& e, const QStringList& parting)
{
    const QStringList why = e.Lines();
    QStringList lines = QStringList{QStringLiteral("接続し直せませんでした: ") + why.value(0)} + why.mid(1);
    if (parting.isEmpty()) return lines;
    // The server's own words go with it: the user reads this failure, not
    // the status log.
    const bool ended = lines.last().isEmpty();
    if (ended) lines.removeLast();
    lines << QStringLiteral("サーバーが接続を閉じたときの応答: ") + parting.first();
    lines += parting.mid(1);
    if (ended) lines << QString();
    return lines;
}

template <typename Op>
auto TFtpEx::Redone(const Op& op, const Judge& judge) -> decltype(op())
{
    if (inOperation_) return op();
    inOperation_ = true;
    const auto within = qScopeGuard([this] { inOperation_ = false; });
    for (int round = 0;; ++round) {
        acted_ = false;
        const std::uint64_t ends = ends_;
        // Ended by the server in this round: a stop ends the operation.
        const auto endedHere = [&] { return ended_ && ends_ != ends && !(StopRequested && StopRequested()); };
        // The server's words, or what ended the session.
        QString why;
        try {
            if constexpr (std::is_void_v<decltype(op())>) {
                op();
                if (round > 0 || acted_ || !endedHere()) return;
            } else {
                auto result = op();
                if (round > 0 || acted_ || !endedHere()) return result;
            }
            // A 421 taken for an answer (MDTM's code) is none: asked again.
            why = FtpReplyLines(LastCmdResult).value(0);
        } catch (const FtpStopped&) {
            throw;
        } catch (const FtpUnsendable&) {
            throw;
        } catch (const OsError&) {
            throw; // of this machine, or the program's own refusal
        } catch (const Exception& e) {
            // A refusal the server closed the session after was its last
            // word, no answer.
            if (!ended_ && loggedIn_ && control_.IsOpen() && control_.PeerClosed()) {
                MarkEnded();
                Drop();
            }
            if (round > 0 || !endedHere()) throw;
            why = e.Lines().value(0).trimmed();
            if (acted_) {
                if (!judge) throw;
                // A look may take the session elsewhere: it goes back.
                const QString stood = folderUnknown_ ? QString() : folder_;
                const Unanswered found = judge();
                if (!stood.isEmpty() && folder_ != stood && away_ == Away::No) ChangeDirEx(stood);
                if (found.Is == Unanswered::Unsure) {
                    LogStatus(found.Words);
                    DeclinedError unsure(found.Words);
                    unsure.AddNote(QStringLiteral(" (") + why + QLatin1Char(')'));
                    throw unsure;
                }
                if (found.Is == Unanswered::Done) {
                    LogStatus(found.Words);
                    if constexpr (std::is_void_v<decltype(op())>) {
                        LastCmdResult = TIdReplyRFC{0, {found.Words}, {}};
                        return;
                    } else {
                        throw;
                    }
                }
            }
        }
        LogStatus(QStringLiteral("サーバーが応答の前に接続を閉じたため、やり直します")
                  + (why.isEmpty() ? QString() : QStringLiteral(" (") + why + QLatin1Char(')')));
    }
}

TFtpEx::Judge TFtpEx::Removed(const QString& path, const QString& what)
{
    if (!LookNow || !path.startsWith(u'/')) return {};
    return [this, path, what] {
        switch (LookNow(path)) {
        case FtpPresence::Present:
            return Unanswered{Unanswered::Again, {}};
        case FtpPresence::Absent:
            return Unanswered{Unanswered::Done,
                              QStringLiteral("サーバーが応答の前に接続を閉じましたが、%1は済んでいます").arg(what)};
        case FtpPresence::Unknown:
            break;
        }
        return Unanswered{Unanswered::Unsure,
                          QStringLiteral("サーバーが応答の前に接続を閉じたため、%1が済んだか確かめられません").arg(what)};
    };
}

TFtpEx::Judge TFtpEx::Renamed(const QString& from, const QString& to)
{
    if (!LookNow || !from.startsWith(u'/') || !to.startsWith(u'/')) return {};
    return [this, from, to] {
        const QString what = QStringLiteral("名前の変更");
        // The old name still stands: nothing was renamed.
        const FtpPresence old = LookNow(from);
        if (old == FtpPresence::Present) return Unanswered{Unanswered::Again, {}};
        if (old == FtpPresence::Absent && LookNow(to) == FtpPresence::Present)
            return Unanswered{Unanswered::Done,
                              QStringLiteral("サーバーが応答の前に接続を閉じましたが、%1は済んでいます").arg(what)};
        return Unanswered{Unanswered::Unsure,
                          QStringLiteral("サーバーが応答の前に接続を閉じたため、%1が済んだか確かめられません").arg(what)};
    };
}

void TFtpEx::StandIn(const QString& folder)
{
    folder_ = folder;
    folderUnknown_ = false;
    away_ = Away::No;
}

void TFtpEx::LearnFolder(const QString& sent)
{
    const TIdReplyRFC step = LastCmdResult;
    // A log-in midway (USER's 331, PASS's 332) takes its next line and no
    // other: the folder is known only once it is done.
    const bool midway = step.NumericCode / 100 == 3;
    // Where the step leads: the path sent, or a relative one from the
    // folder known (which tells a reply read two ways, and no more: a
    // server may have gone through a link).
    const bool absolute = sent.startsWith(u'/');
    QString expected = absolute ? sent : QString();
    if (!absolute && !sent.isEmpty() && !folderUnknown_ && !folder_.isEmpty())
        expected = CombinePath(folder_, sent, u'/');
    // Not known until something tells.
    folder_.clear();
    folderUnknown_ = true;
    away_ = Away::No;
    std::optional<QString> named;
    try {
        if (Connected() && !midway && Command("PWD").NumericCode == 257) named = FolderOfPwd(expected, absolute);
    } catch (const FtpStopped&) {
        LastCmdResult = step;
        throw;
    } catch (const std::exception&) {
        // Lost meanwhile: the next operation logs in again, and the folder
        // is not known.
    }
    LastCmdResult = step;
    if (named && named->startsWith(u'/')) StandIn(*named);
    else if (absolute) StandIn(sent);
}

void TFtpEx::RequireConnected() const
{
    if (!control_.IsOpen()) throw FtpTransportError(QStringLiteral("接続されていません"));
}

void TFtpEx::SendLine(const QByteArray& line)
{
    RequireConnected();
    if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
        throw FtpUnsendable(QStringLiteral("FTPコマンドに改行またはNUL文字は使えません"));
    try {
        control_.WriteAll(line + "\r\n", WaitMs());
    } catch (const FtpTransportError&) {
        // A reset that came before the line: the server ended the session.
        if (loggedIn_ && control_.PeerClosed()) MarkEnded();
        Drop();
        throw;
    }
}

const TIdReplyRFC& TFtpEx::ReadReplyUnless(const FtpSocket::Deadline& deadline, const FtpSocket::StopTest& stopped)
{
    try {
        LastCmdResult = control_.ReadReply(ReadTimeout, WaitUntil(deadline), stopped,
                                           std::min(ReadTimeout, kFtpStopGraceMs));
    } catch (const FtpTransportError& e) {
        // A reply we could not read leaves the session out of step; one the
        // server ended meanwhile is opened again by the next operation.
        if (loggedIn_ && control_.PeerClosed()) MarkEnded();
        Drop();
        // The line it could not read is quoted, masked as replies are.
        if (!Password.isEmpty() && !dynamic_cast<const FtpTimeoutError*>(&e)) {
            const QStringList shown = MaskSecrets(e.Lines(), {Password});
            if (shown != e.Lines()) throw FtpTransportError(shown);
        }
        throw;
    }
    DecodeReply(LastCmdResult);
    if (EndsTheSession(LastCmdResult)) {
        if (loggedIn_) MarkEnded();
        else ended_ = false;
        Drop();
    }
    return LastCmdResult;
}

const TIdReplyRFC& TFtpEx::ReadFinalReply(FtpSocket::Deadline deadline, const FtpSocket::StopTest& stopped,
                                           const QString& endless)
{
    using Clock = std::chrono::steady_clock;
    // Once stopped, every reply still to come shares one grace.
    std::optional<Clock::time_point> stoppedAt;
    FtpSocket::StopTest test;
    if (stopped) {
        test = [&] {
            if (!stoppedAt && stopped()) stoppedAt = Clock::now();
            return bool(stoppedAt);
        };
    }
    for (int n = 0; ReadReplyUnless(deadline, test).NumericCode / 100 == 1; ++n) {
        if (n >= kMaxPreliminaryReplies) {
            Drop();
            throw FtpTransportError(endless);
        }
        // A server that keeps saying "wait" is given the time-out in all.
        Clock::time_point limit = Clock::now() + std::chrono::milliseconds(ReadTimeout);
        if (stoppedAt) limit = std::min(limit, *stoppedAt + std::chrono::milliseconds(std::min(ReadTimeout, kFtpStopGraceMs)));
        if (!deadline || limit < *deadline) deadline = limit;
    }
    return LastCmdResult;
}

const TIdReplyRFC& TFtpEx::ReadReply(const FtpSocket::Deadline& deadline, const FtpSocket::WaitTick& onWait)
{
    std::exception_ptr stop;
    FtpSocket::StopTest stopped;
    if (onWait) {
        stopped = [&] {
            try {
                onWait();
            } catch (...) {
                stop = std::current_exception();
            }
            return bool(stop);
        };
    }
    try {
        ReadFinalReply(deadline, stopped, QStringLiteral("応答が準備中のまま終わりません"));
    } catch (const FtpTransportError&) {
        if (stop) std::rethrow_exception(stop);
        throw;
    }
    if (stop) std::rethrow_exception(stop);
    return LastCmdResult;
}

const TIdReplyRFC& TFtpEx::Command(const QByteArray& line, bool firstReply)
{
    // Whatever came unasked would be read as this command's reply. A server
    // that ended the session within an operation says why first ("421
    // Timeout."): that is what the user sees.
    if (control_.HasUnread()) {
        const std::optional<TIdReplyRFC> unasked = ReadUnasked();
        if (unasked && EndsTheSession(*unasked)) {
            if (loggedIn_) MarkEnded();
            else ended_ = false;
            Drop();
            throw FtpTransportError(FtpReplyLines(*unasked), QStringLiteral("\r\n"));
        }
        Drop();
        throw FtpTransportError(QStringLiteral("応答が命令と合わないため切断しました"));
    }
    const qsizetype space = line.indexOf(' ');
    const QString verb = QString::fromLatin1(line.left(space < 0 ? line.size() : space));
    // Told before it goes: a session that ends now may have done it.
    if (!OnlyAsks(verb)) acted_ = true;
    SendLine(line);
    bool stopped = false;
    FtpSocket::StopTest stop;
    if (StopRequested) stop = [&] { return stopped = stopped || StopRequested(); };
    // The replies to the log-in's commands may echo the password, whole or
    // (PASS's and ACCT's) the command cut short: masked before anything can
    // show them.
    QStringList secrets;
    SecretEcho echo = SecretEcho::Quoted;
    if (IsLogInVerb(verb)) {
        secrets << Password;
        if (space >= 0 && verb.compare(QLatin1String("USER"), Qt::CaseInsensitive) != 0) {
            const QByteArray argument = line.mid(space + 1);
            secrets << QString::fromLatin1(argument) << NameDecode(argument);
            echo = SecretEcho::Command;
        }
    }
    try {
        if (firstReply) ReadReplyUnless({}, stop);
        else ReadFinalReply({}, stop, QStringLiteral("応答が準備中のまま終わりません"));
    } catch (const FtpTransportError& e) {
        if (stopped) throw FtpStopped();
        // A line that is no reply is quoted in the error.
        if (!secrets.isEmpty()) {
            const QString masked = MaskSecrets({e.Message()}, secrets, echo).join(QString());
            if (masked != e.Message()) throw FtpTransportError(masked);
        }
        throw;
    }
    if (!secrets.isEmpty()) LastCmdResult.Text = MaskSecrets(LastCmdResult.Text, secrets, echo);
    return LastCmdResult;
}

void TFtpEx::CheckReply() const
{
    const int code = LastCmdResult.NumericCode;
    if (code < 200 || code >= 300) throw FtpRefused(LastCmdResult);
}

void TFtpEx::Drop() noexcept
{
    const bool wasOpen = control_.IsOpen();
    control_.Close();
    loggedIn_ = false;
    currentType_ = -1;
    if (wasOpen) LogStatus(QStringLiteral("Disconnected."));
}

void TFtpEx::Connect()
{
    Drop();
    // A log-in tried is the one try a session the server ended gets.
    ended_ = false;
    parting_.clear();
    folder_.clear();
    folderUnknown_ = false;
    away_ = Away::No;
    LogStatus(QStringLiteral("Resolving hostname %1.").arg(Host));
    LogStatus(QStringLiteral("Connecting to %1.").arg(Host));
    // A host that drops connection attempts is waited for the time-out, or
    // till a stop (a job logging in again mid-walk).
    control_.ConnectHost(Host, Port, WaitMs(), ConnectTick());
    serverAddress_ = PeerText();
    try {
        // A server that keeps saying "wait" is given the time-out in all; a
        // stop ends the wait at once: nothing of a session not yet logged in
        // is kept, so there is nothing to keep in step (a server that never
        // greets held a log-out for the grace).
        const auto deadline = WaitUntil(std::chrono::steady_clock::now() + std::chrono::milliseconds(ReadTimeout));
        FtpSocket::StopTest stop;
        if (StopRequested) {
            stop = [this] {
                if (StopRequested()) throw FtpStopped();
                return false;
            };
        }
        ReadFinalReply(deadline, stop, QStringLiteral("接続の準備が終わりません"));
        CheckReply();
        LogStatus(QStringLiteral("Connected."));
        Command(Encoded(QStringLiteral("USER"), Username));
        if (LastCmdResult.NumericCode == 331) Command(Encoded(QStringLiteral("PASS"), Password));
        CheckReply();
        LoginMsg = LastCmdResult;
        loggedIn_ = true;
        mlsd_ = false;
        if (Command("FEAT").NumericCode == 211)
            for (const QString& feature : LastCmdResult.Text)
                if (feature.trimmed().startsWith(QLatin1String("MLST"), Qt::CaseInsensitive)) mlsd_ = true;
        SystemDesc.clear();
        if (Command("SYST").NumericCode / 100 == 2) SystemDesc = LastCmdResult.Text.join(QStringLiteral("\r\n"));
    } catch (...) {
        Drop();
        ended_ = false;
        throw;
    }
}

void TFtpEx::Disconnect() noexcept
{
    if (control_.IsOpen()) {
        LogStatus(QStringLiteral("Disconnecting."));
        try {
            if (control_.HasUnread()) {
                // A server that ended an idle session said why ("421
                // Timeout."), unread until now: the log shows it, and nothing
                // is written into the closed session.
                const std::optional<TIdReplyRFC> said = ReadUnasked();
                if (said && EndsTheSession(*said)) LetGo(said);
            } else {
                const int wait = std::min(WaitMs(), kQuitTimeoutMs);
                const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait);
                control_.WriteAll(QByteArrayLiteral("QUIT\r\n"), wait);
                QByteArray line;
                control_.ReadLine(line, wait, until);
            }
        } catch (...) {
            // The server may already be gone; closing is all that is left.
        }
        Drop();
    }
    // Closed by us: nothing to open again.
    ended_ = false;
}

// --- Data connections ----------------------------------------------------------------

void TFtpEx::SetType(TIdFTPTransferType type)
{
    if (!TrySetType(type)) throw FtpRefused(LastCmdResult);
}

bool TFtpEx::TrySetType(TIdFTPTransferType type)
{
    if (currentType_ == type) return true;
    const int code = Command(type == ftASCII ? QByteArrayLiteral("TYPE A") : QByteArrayLiteral("TYPE I")).NumericCode;
    if (code < 200 || code >= 300) return false;
    currentType_ = type;
    return true;
}

FtpSocket TFtpEx::OpenPassive()
{
    sockaddr_storage peer{};
    socklen_t len = 0;
    if (!control_.PeerAddress(peer, len)) throw FtpTransportError(QStringLiteral("接続されていません"));
    int port = -1;
    if (peer.ss_family == AF_INET) {
        Command("PASV");
        if (LastCmdResult.NumericCode == 227) {
            // "227 Entering Passive Mode (h1,h2,h3,h4,p1,p2)": the host part is
            // ignored; data goes to the server we are talking to.
            static const QRegularExpression re(QStringLiteral("(\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)"));
            const QRegularExpressionMatch m = re.match(LastCmdResult.Text.join(u' '));
            if (m.hasMatch()) {
                const int p1 = m.captured(5).toInt(), p2 = m.captured(6).toInt();
                if (p1 < 256 && p2 < 256) port = p1 * 256 + p2;
            }
        }
    }
    if (port < 0) {
        Command("EPSV");
        if (LastCmdResult.NumericCode == 229) {
            static const QRegularExpression re(QStringLiteral("\\((.)\\1\\1(\\d+)\\1\\)"));
            const QRegularExpressionMatch m = re.match(LastCmdResult.Text.join(u' '));
            if (m.hasMatch()) port = m.captured(2).toInt();
        }
    }
    if (port <= 0 || port > 65535) {
        // Refused; or a port nobody can connect to, which is no refusal.
        const int code = LastCmdResult.NumericCode;
        // A session the server ended (421) refused nothing.
        if (!Connected()) throw FtpRefused(LastCmdResult);
        FtpNoDataConnection none(FtpReplyLines(LastCmdResult), QStringLiteral("\r\n"));
        if (code != 227 && code != 229)
            none.AddNote(PassiveModeNote(QStringLiteral("パッシブモードを拒否されました")));
        throw none;
    }
    if (peer.ss_family == AF_INET) reinterpret_cast<sockaddr_in&>(peer).sin_port = htons(static_cast<uint16_t>(port));
    else reinterpret_cast<sockaddr_in6&>(peer).sin6_port = htons(static_cast<uint16_t>(port));
    FtpSocket data;
    try {
        // A port that never answers is waited for the time-out, or till a stop.
        data.ConnectAddress(peer, len, ReadTimeout, ConnectTick());
    } catch (const FtpTransportError& e) {
        // A server whose session ended meanwhile (its process gone) refuses
        // the port too: it is asked whether it is still there, and its end
        // passes on as the session's.
        Command("NOOP");
        ThrowIfEnded();
        // Nothing was sent for it: the session is in step. A port that
        // refuses or never answers (a firewall between) is passive mode
        // failing as surely as a refused PASV.
        FtpNoDataConnection none(e.Message());
        none.AddNote(PassiveModeNote(QStringLiteral("パッシブモードのデータ接続ができません")));
        throw none;
    }
    return data;
}

FtpSocket TFtpEx::OpenActiveListener()
{
    sockaddr_storage local{};
    socklen_t len = 0;
    if (!control_.LocalAddress(local, len)) throw FtpTransportError(QStringLiteral("接続されていません"));
    FtpSocket listener;
    listener.Listen(local, len, BoundPortMin, BoundPortMax);
    const int port = listener.LocalPort();
    char host[INET6_ADDRSTRLEN] = {};
    if (local.ss_family == AF_INET) {
        inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in&>(local).sin_addr, host, sizeof host);
        QByteArray h(host);
        h.replace('.', ',');
        Command("PORT " + h + ',' + QByteArray::number(port / 256) + ',' + QByteArray::number(port % 256));
    } else {
        inet_ntop(AF_INET6, &reinterpret_cast<sockaddr_in6&>(local).sin6_addr, host, sizeof host);
        Command("EPRT |2|" + QByteArray(host) + '|' + QByteArray::number(port) + '|');
    }
    const int code = LastCmdResult.NumericCode;
    if (code >= 200 && code < 300) return listener;
    // A session the server ended (421) refused nothing.
    if (!Connected()) throw FtpRefused(LastCmdResult);
    FtpNoDataConnection refused(FtpReplyLines(LastCmdResult), QStringLiteral("\r\n"));
    refused.AddNote(QStringLiteral(" (アクティブモードを拒否されました: 「Passiveモード」にチェックを入れてください)"));
    throw refused;
}

void TFtpEx::ThrowIfNoDataConnection() const
{
    // "425 Can't open data connection": the server could not reach the
    // data connection, or take ours; no folder or name was refused.
    if (LastCmdResult.NumericCode == 425 && Connected())
        throw FtpNoDataConnection(FtpReplyLines(LastCmdResult), QStringLiteral("\r\n"));
}

void TFtpEx::Transfer(const QByteArray& command, TWorkMode mode, std::int64_t size,
                      const std::function<std::int64_t(FtpSocket&)>& body)
{
    RequireConnected();
    FtpSocket data = Passive ? OpenPassive() : OpenActiveListener();
    // From here the server may begin a file, whatever becomes of the reply.
    ++TransfersAsked;
    Command(command, true);
    // A final reply with no preliminary one may still come after the data
    // was sent: what the data connection holds is read, never taken for
    // nothing. Bytes to send have nobody to take them.
    bool answered = false;
    const auto goesOn = [&] {
        const int kind = LastCmdResult.NumericCode / 100;
        answered = kind == 2 && mode == wmRead;
        if (kind == 2 && !answered)
            throw Exception(QStringLiteral("データを送る前に転送の完了が応答されました: ") + ReplyMessage(LastCmdResult));
        return kind == 1 || answered;
    };
    if (!goesOn()) {
        ThrowIfNoDataConnection();
        return; // refused: the caller checks the reply
    }
    if (!Passive) {
        // Only the server may connect, as passive mode only connects to it.
        sockaddr_storage server{};
        socklen_t len = 0;
        if (!control_.PeerAddress(server, len)) throw FtpTransportError(QStringLiteral("接続されていません"));
        try {
            // The server may answer instead of connecting ("425 Can't open
            // data connection"): its reply ends the wait, and the transfer.
            FtpSocket accepted = data.Accept(ReadTimeout, server, answered ? nullptr : &control_);
            if (!accepted.IsOpen()) {
                ReadReply();
                if (!goesOn()) {
                    ThrowIfNoDataConnection();
                    return;
                }
                accepted = data.Accept(ReadTimeout, server);
            }
            data = std::move(accepted);
        } catch (const FtpTransportError&) {
            Drop(); // the server's answer to the command would come out of step
            throw;
        }
    }
    if (mode == wmRead && size <= 0) size = std::max<std::int64_t>(0, SizeFromOpeningReply(LastCmdResult));
    bool replyRead = answered;
    try {
        if (OnWorkBegin) OnWorkBegin(mode, size);
        const std::int64_t count = body(data);
        // A listing's or download's body read to the end of the data. Some
        // servers (ProFTPD) close with a lingering close: after the last
        // byte they wait for our side to close too, and only then answer.
        // An upload keeps its socket: the bytes still draining show the
        // wait below progress, and its half-close told the server the end.
        if (mode == wmRead) data.Close();
        // The server answers once it has every byte; on a slow line an
        // upload's last ones are still on their way long after they were
        // written. The wait lasts while they move, and a cancel ends it.
        const FtpSocket::WaitTick work = [&] {
            if (OnWork) OnWork(mode, TakenByPeer(data, mode, count));
        };
        if (!answered) {
            control_.AwaitReadable(data, ReadTimeout, work);
            // A reply that comes a byte at a time is still no reason to miss a
            // stop; ReadReply keeps the session in step or drops it.
            replyRead = true;
            ReadReply({}, work);
        }
        if (OnWorkEnd) OnWorkEnd(mode);
    } catch (const FtpTimeoutError&) {
        Drop();
        throw;
    } catch (...) {
        // Cancelled or a local failure: break the data channel off, then
        // take the server's answer to the transfer so the session stays in
        // step; when that answer does not come soon, the session is dropped.
        data.Abort();
        if (!replyRead) {
            try {
                ReadReply(std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(ReadTimeout, kFtpStopGraceMs)));
            } catch (...) {
                Drop();
            }
        }
        throw;
    }
    data.Close();
}

// --- Operations ----------------------------------------------------------------------

void TFtpEx::ListDir(bool /*details*/)
{
    Redone([&] { ListOnce(); });
}

void TFtpEx::ListOnce()
{
    const bool mlsd = ListsWithMlsd();
    // The site's list options go with every LIST, also where MLSD was
    // wanted and the server has none: a plain LIST hides the dot-names.
    const bool withOptions = !mlsd && !ListOpt.isEmpty();
    QByteArray command = mlsd ? QByteArrayLiteral("MLSD") : QByteArrayLiteral("LIST");
    if (withOptions) command += ' ' + NameEncode(ListOpt);
    ReopenIfEnded(true);
    SetType(ftASCII);
    // Parsed and decoded as it arrives: the server takes longer to send a
    // long listing than we take to read it, so little is left at the end.
    const QDate today = QDate::currentDate();
    const char* charset = CharsetOf(static_cast<int>(encoding_));
    std::optional<platform::ExactDecoder> decoder;
    if (charset) decoder.emplace(charset);
    // The last listing goes first: a pane that lists its folder again
    // would otherwise hold two.
    FtpListItems().swap(DirectoryListing);
    const auto tooLarge = [] { return Exception(QStringLiteral("一覧が大きすぎます")); };
    FtpListItems items;
    std::optional<ftplisting::ListingParser> parser;
    size_t decoded = 0;
    qsizetype streamed = 0; // bytes the last listing's data connection held
    // As NameDecode, with one conversion for the whole listing; a name that
    // decodes to one that cannot be an entry is dropped.
    const auto decodeNew = [&] {
        size_t kept = decoded;
        for (size_t i = decoded; i < items.size(); ++i) {
            FtpListItem& item = items[i];
            item.FileName = DecodeName(item.FileName.toLatin1(), decoder ? &*decoder : nullptr);
            if (!ftplisting::IsAcceptableName(item.FileName)) continue;
            if (kept != i) items[kept] = std::move(item);
            ++kept;
        }
        items.resize(kept);
        decoded = kept;
    };
    const auto body = [&](FtpSocket& data) {
        constexpr qsizetype kChunk = 65536;
        std::vector<char> chunk(static_cast<size_t>(kChunk));
        qsizetype used = 0;
        for (;;) {
            const std::size_t n = data.ReadSome(chunk.data(), static_cast<std::size_t>(kChunk), ReadTimeout);
            if (n == 0) break;
            if (used + static_cast<qsizetype>(n) > kMaxListing) throw tooLarge();
            used += static_cast<qsizetype>(n);
            parser->Add(QByteArrayView(chunk.data(), static_cast<qsizetype>(n)), items);
            if (items.size() > MaxListingEntries || parser->LongestLine() > kMaxListingLine) throw tooLarge();
            decodeNew();
            if (OnWork) OnWork(wmRead, used);
        }
        parser->Finish(items);
        if (items.size() > MaxListingEntries || parser->LongestLine() > kMaxListingLine) throw tooLarge();
        decodeNew();
        streamed = used;
        return std::int64_t(used);
    };
    const auto listWith = [&](const QByteArray& line, bool machine) {
        items.clear();
        decoded = 0;
        streamed = 0;
        parser.emplace(machine, today);
        Transfer(line, wmRead, 0, body);
    };
    listWith(command, mlsd);
    // Some servers take the list options for a folder name and refuse
    // them; the plain LIST then still lists the folder.
    const int code = LastCmdResult.NumericCode;
    const bool plain = withOptions && (code == 550 || code == 501);
    if (plain) listWith("LIST", false);
    CheckReply();
    if (ListingUnread(LastCmdResult)) throw FtpListingUnread(LastCmdResult);
    // Nothing at all where "." was asked for: a server that lists it of a
    // folder it reads (ProFTPD) sends nothing for one it cannot read, and
    // says so only to MLSD.
    if (withOptions && !plain && streamed == 0 && mlsd_ && AsksForDots(ListOpt)) ConfirmReadable();
    const std::optional<TIdReplyRFC> cut = ListingCutShort(LastCmdResult) ? std::optional(LastCmdResult) : std::nullopt;
    LogUnreadLines(*parser, decoder ? &*decoder : nullptr);
    const auto linkArrow = [](const FtpListItem& item) { return item.NameIs == FtpListedName::LinkArrow; };
    if (!mlsd && mlsd_ && std::any_of(items.begin(), items.end(), linkArrow)) {
        // A link line that does not tell where the link's name ends: the
        // server's MLSD names each entry exactly.
        FtpListItems listed = std::move(items);
        try {
            listWith("MLSD", true);
            CheckReply();
            ftplisting::TakeMachineNames(listed, items, [&](const QString& piece) {
                return DecodeName(piece.toLatin1(), decoder ? &*decoder : nullptr);
            });
        } catch (const std::exception& e) {
            // Cut short, it cannot tell every name either: the names stay
            // as the LIST lines leave them, not vouched for.
            const FtpFailure failure = ClassifyFtpFailure(e, *this);
            if (failure != FtpFailure::Refused && failure != FtpFailure::Cut) throw;
        }
        items = std::move(listed);
    }
    ftplisting::MarkSharedNames(items);
    DirectoryListing = std::move(items);
    if (cut) throw FtpListingCut(*cut);
}

void TFtpEx::ConfirmReadable()
{
    // Only whether the server reads the folder is asked: what it lists is
    // read past, within the listing's bound.
    const auto drain = [&](FtpSocket& data) {
        std::vector<char> chunk(65536);
        std::int64_t used = 0;
        for (;;) {
            const std::size_t n = data.ReadSome(chunk.data(), chunk.size(), ReadTimeout);
            if (n == 0) return used;
            used += static_cast<std::int64_t>(n);
            if (used > kMaxListing) throw Exception(QStringLiteral("一覧が大きすぎます"));
        }
    };
    Transfer("MLSD", wmRead, 0, drain);
    if (LastCmdResult.NumericCode / 100 != 2 || ListingUnread(LastCmdResult)) throw FtpListingUnread(LastCmdResult);
}

QString TFtpEx::GetCurrentDir()
{
    return Redone([&] { return CurrentDir(); });
}

QString TFtpEx::CurrentDir()
{
    ReopenIfEnded(true);
    Command("PWD");
    if (LastCmdResult.NumericCode != 257) throw FtpRefused(LastCmdResult);
    const TIdReplyRFC reply = LastCmdResult;
    // Where the session went by an absolute path, it knows its folder: the
    // reply only says how the server writes it.
    const bool known = !folderUnknown_ && !folder_.isEmpty();
    const std::optional<QString> path = FolderOfPwd(known ? folder_ : QString(), known);
    if (!path) {
        Exception unread(ReplyMessage(reply));
        unread.AddNote(QStringLiteral(" (PWDの応答からフォルダを読み取れません)"));
        throw unread;
    }
    if (path->startsWith(u'/')) StandIn(*path);
    return *path;
}

std::optional<QString> TFtpEx::FolderOfPwd(const QString& expected, bool sent)
{
    const QString line = LastCmdResult.Text.value(0);
    const QStringList readings = PwdReadings(line);
    if (!expected.isEmpty()) {
        if (const std::optional<QString> same = PwdReadingOf(readings, expected)) return same;
        // A reply read otherwise does not outweigh the path the server took.
        if (sent) return expected;
    }
    if (readings.size() == 1) return readings.first();
    return ProvePwdReading(readings, line);
}

std::optional<QString> TFtpEx::ProvePwdReading(const QStringList& readings, const QString& line)
{
    bool moved = false;
    // The session stands in a folder the proof went to, which no step of
    // the caller's asked for, and the one it left is not known: also where
    // the proof broke off (a stop, a session lost).
    const auto strayed = [&] {
        if (!moved) return;
        folder_.clear();
        folderUnknown_ = true;
        away_ = Away::Strayed;
    };
    try {
        for (const QString& reading : readings) {
            if (!reading.startsWith(u'/')) continue;
            try {
                if (!ChangeDirTest(reading)) continue;
            } catch (const FtpUnsendable&) {
                continue;
            }
            moved = true;
            if (Command("PWD").NumericCode == 257 && LastCmdResult.Text.value(0) == line) return reading;
        }
    } catch (...) {
        strayed();
        throw;
    }
    strayed();
    return std::nullopt;
}

void TFtpEx::GetEx(const QString& remoteName, const QString& localPath, bool canOverwrite, bool resume)
{
    const std::string native = platform::ToNativeName(localPath);
    struct stat st {};
    const bool exists = ::stat(native.c_str(), &st) == 0;
    if (exists && !canOverwrite && !resume) throw OsError(EEXIST, localPath);
    if (!(resume && exists && st.st_size > 0)) {
        // Into the folder the path leads to now, held for the download.
        const QString name = platform::LastPart(localPath);
        std::unique_ptr<platform::OpenFolder> folder;
        try {
            folder = std::make_unique<platform::OpenFolder>(platform::FolderPart(localPath), true);
        } catch (const OsError& e) {
            throw OsError(e.Errno(), localPath);
        }
        const std::string target = platform::ToNativeName(name);
        GetEx(remoteName, *folder, name, [&](platform::PendingTarget& file) {
            if (canOverwrite || resume) {
                // The file replaced keeps its ACL (platform/AccessAcl.h).
                platform::CarryAccessAcl(folder->Fd(), target.c_str(), file.Fd());
                file.CommitTo(target, localPath);
            } else {
                file.CommitNew(target, localPath);
            }
            return true;
        });
        return;
    }
    SelectTransferType(remoteName);
    const QByteArray name = NameEncode(remoteName);
    RefuseReadOnly(AT_FDCWD, native, localPath);
    LocalFile resumed;
    resumed.fd = ::open(native.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (resumed.fd < 0) throw OsError(errno, localPath);
    Retrieve(name, resumed.fd, st.st_size, localPath);
}

bool TFtpEx::GetEx(const QString& remoteName, const platform::OpenFolder& folder, const QString& localName,
                   const DownloadCommit& commit, std::int64_t sizeAsked)
{
    SelectTransferType(remoteName);
    const QByteArray name = NameEncode(remoteName);
    const std::string native = platform::ToNativeName(localName);
    const QString localPath = folder.PathOf(localName);
    struct stat st {};
    const bool exists = ::fstatat(folder.Fd(), native.c_str(), &st, 0) == 0;
    RefuseReadOnly(folder.Fd(), native, localPath);

    // A fresh download goes to a file of its own in the target's folder and
    // takes its name only when complete, so a cancel never leaves half a
    // file under it.
    std::optional<platform::PendingTarget> pending; // removed unless committed
    Redone([&] {
        // A try the server broke off leaves nothing: the next has a file of its own.
        pending.reset();
        pending.emplace(folder.Fd(), "ftp", localPath);
        Retrieve(name, pending->Fd(), 0, localPath);
    });
    RequireWholeDownload(remoteName, sizeAsked);
    ::fchmod(pending->Fd(), exists ? platform::ModeForNewContents(st.st_mode) : (0666 & ~ProcessUmask()));
    return commit(*pending);
}

void TFtpEx::RequireWholeDownload(const QString& remoteName, std::int64_t sizeAsked) const
{
    const FtpTransferBytes& got = LastTransferBytes;
    // In TYPE A the wire carries CR LF where the server's file may hold LF
    // (or not, as the server likes): its size counts the same bytes only
    // where no line end went.
    if (TransferType == ftASCII && got.LineEnds > 0) return;
    for (const std::int64_t size : {sizeAsked, got.Announced}) {
        if (size < 0 || size == got.Wire) continue;
        // Another client cut the file (a log rotated) or wrote on: what
        // came is no whole copy of anything.
        throw DeclinedError(OsError::WholeMessage{}, EAGAIN,
                            remoteName
                                + QStringLiteral(": ダウンロード中にサーバーのファイルが変わりました"
                                                 "(受け取ったのは %1 バイト、サーバーが答えたサイズは %2 バイト)")
                                      .arg(got.Wire)
                                      .arg(size));
    }
}

void TFtpEx::Retrieve(const QByteArray& name, int out, std::int64_t offset, const QString& localPath)
{
    LastTransferBytes = {};
    ReopenIfEnded(!name.startsWith('/'));
    SetType(TransferType);
    if (offset > 0) {
        Command("REST " + QByteArray::number(offset));
        if (LastCmdResult.NumericCode != 350) throw FtpRefused(LastCmdResult);
    }
    const bool ascii = TransferType == ftASCII;
    Transfer("RETR " + name, wmRead, 0, [&](FtpSocket& data) {
        // The reply that opened the transfer may say how much comes.
        LastTransferBytes.Announced = SizeFromOpeningReply(LastCmdResult);
        AsciiToLocal toLocal;
        // Large writes: the socket delivers small pieces, the disk likes
        // big ones.
        std::vector<char> buf(1024 * 1024);
        std::int64_t count = 0;
        for (bool end = false; !end;) {
            std::size_t n = 0;
            while (n < buf.size() / 2) {
                const std::size_t got = data.ReadSome(buf.data() + n, buf.size() - n, ReadTimeout);
                if (got == 0) {
                    end = true;
                    break;
                }
                n += got;
            }
            if (n == 0) break;
            if (ascii) {
                const QByteArray local = toLocal.Convert(buf.data(), n);
                WriteFully(out, local.constData(), static_cast<std::size_t>(local.size()), localPath);
                LastTransferBytes.Local += local.size();
            } else {
                WriteFully(out, buf.data(), n, localPath);
                LastTransferBytes.Local += static_cast<std::int64_t>(n);
            }
            count += static_cast<std::int64_t>(n);
            LastTransferBytes.Wire = count;
            LastTransferBytes.LineEnds = toLocal.LineEnds;
            if (OnWork) OnWork(wmRead, count);
        }
        if (ascii) {
            const QByteArray rest = toLocal.Finish();
            WriteFully(out, rest.constData(), static_cast<std::size_t>(rest.size()), localPath);
            LastTransferBytes.Local += rest.size();
        }
        return count;
    });
    CheckReply();
}

OsError FolderLinkError(const QString& localPath)
{
    return OsError(OsError::WholeMessage{}, EISDIR,
                   localPath + QStringLiteral(": フォルダへのリンクです(リンクの先のフォルダは送りません)"));
}

void TFtpEx::PutEx(const QString& localPath, const QString& remoteName, bool append)
{
    SelectTransferType(localPath);
    const QByteArray name = NameEncode(remoteName);
    // A FIFO would wait for a writer and a device never ends: regular files
    // only (a link to one is that file), opened without waiting.
    const std::string native = platform::ToNativeName(localPath);
    const platform::RegularFileReader file(native.c_str());
    if (!file.IsOpen()) {
        const int error = errno;
        if (error == EINVAL) throw platform::SpecialFileError(localPath);
        struct stat link {};
        if (error == EISDIR && ::lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
            throw FolderLinkError(localPath);
        throw OsError(error, localPath);
    }
    PutOpenFile(file.Fd(), localPath, name, append);
}

void TFtpEx::PutEx(int fd, const QString& localPath, const QString& remoteName, bool append)
{
    SelectTransferType(localPath);
    const QByteArray name = NameEncode(remoteName);
    if (::lseek(fd, 0, SEEK_SET) != 0) throw OsError(errno, localPath);
    PutOpenFile(fd, localPath, name, append);
}

void TFtpEx::PutOpenFile(int fd, const QString& localPath, const QByteArray& name, bool append)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw OsError(errno, localPath);
    // The size seen now is what goes: a file another program changes
    // meanwhile fails rather than sending more, or less, than that.
    const std::int64_t size = st.st_size;
    Redone([&] { Store(fd, localPath, name, append, size); });
}

void TFtpEx::Store(int fd, const QString& localPath, const QByteArray& name, bool append, std::int64_t size)
{
    const auto changed = [&] {
        return OsError(OsError::WholeMessage{}, EIO, QStringLiteral("転送中にサイズが変わりました: ") + localPath);
    };
    LastTransferBytes = {};
    ReopenIfEnded(!name.startsWith('/'));
    SetType(TransferType);
    const bool ascii = TransferType == ftASCII;
    Transfer((append ? "APPE " : "STOR ") + name, wmWrite, size, [&](FtpSocket& data) {
        AsciiToWire toWire;
        std::vector<char> buf(256 * 1024);
        std::int64_t count = 0;
        std::int64_t shown = 0;
        // What the server has taken, never less than shown before (the
        // line ends of an ASCII transfer make the counts differ a little).
        const auto report = [&] {
            if (!OnWork) return;
            shown = std::max(shown, TakenByPeer(data, wmWrite, count));
            OnWork(wmWrite, shown);
        };
        for (;;) {
            // One byte past the size tells a file that grew.
            const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
                static_cast<std::int64_t>(buf.size()), size - count + 1));
            const ssize_t n = ::read(fd, buf.data(), want);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) throw OsError(errno, localPath);
            if (n == 0) {
                if (count != size) throw changed();
                break;
            }
            if (count + n > size) throw changed();
            if (ascii) {
                const QByteArray wire = toWire.Convert(buf.data(), static_cast<std::size_t>(n));
                data.WriteAll(wire.constData(), static_cast<std::size_t>(wire.size()), ReadTimeout, report);
                LastTransferBytes.Wire += wire.size();
                LastTransferBytes.LineEnds = toWire.LineEnds;
            } else {
                data.WriteAll(buf.data(), static_cast<std::size_t>(n), ReadTimeout, report);
                LastTransferBytes.Wire += n;
            }
            count += n;
            LastTransferBytes.Local = count;
            report();
        }
        data.ShutdownWrite();
        return count;
    });
    CheckReply();
}

void TFtpEx::ChangeDirEx(const QString& path)
{
    const QByteArray line = Encoded(QStringLiteral("CWD"), path);
    const bool absolute = path.startsWith(u'/');
    Redone([&] {
        ReopenIfEnded(!absolute);
        Command(line);
        CheckReply();
        // A relative path may go through links: where it leads, the server says.
        if (absolute) StandIn(path);
        else LearnFolder(path);
    });
}

bool TFtpEx::ChangeDirTest(const QString& path)
{
    try {
        ChangeDirEx(path);
        return true;
    } catch (const Exception& e) {
        // Only the server's "no" says the path is no folder to enter.
        if (ClassifyFtpFailure(e, *this) != FtpFailure::Refused) throw;
        return false;
    }
}

std::int64_t TFtpEx::SizeEx(const QString& name, TIdFTPTransferType type)
{
    const QByteArray line = Encoded(QStringLiteral("SIZE"), name);
    return Redone([&]() -> std::int64_t {
        ReopenIfEnded(!name.startsWith(u'/'));
        // Many servers refuse SIZE in ASCII mode; one that refuses TYPE I
        // still gets its SIZE, and its answer decides.
        if (!TrySetType(type)) {
            ThrowIfEnded();
            if (type == ftASCII) return -1;
        }
        Command(line);
        if (LastCmdResult.NumericCode != 213) {
            ThrowIfEnded();
            return -1;
        }
        bool ok = false;
        const std::int64_t size = LastCmdResult.Text.value(0).trimmed().toLongLong(&ok);
        return ok ? size : -1;
    });
}

std::uint16_t TFtpEx::MdtmEx(const QString& path)
{
    const QByteArray line = Encoded(QStringLiteral("MDTM"), path);
    return Redone([&] {
        ReopenIfEnded(!path.startsWith(u'/'));
        Command(line);
        return static_cast<std::uint16_t>(LastCmdResult.NumericCode);
    });
}

FtpPresence TFtpEx::MlstEx(const QString& path, FtpListItem& out)
{
    if (!mlsd_) return FtpPresence::Unknown;
    const QByteArray line = Encoded(QStringLiteral("MLST"), path);
    return Redone([&] {
        ReopenIfEnded(!path.startsWith(u'/'));
        Command(line);
        const int code = LastCmdResult.NumericCode;
        if (code / 100 != 2) {
            ThrowIfEnded();
            return code == 550 ? FtpPresence::Absent : FtpPresence::Unknown;
        }
        // The facts stand on the one line that begins with a blank; the
        // name after them is not needed.
        for (const QString& text : LastCmdResult.Text) {
            if (!text.startsWith(u' ')) continue;
            return ftplisting::ParseMlsdLine(text.mid(1).toLatin1(), out) ? FtpPresence::Present
                                                                            : FtpPresence::Unknown;
        }
        return FtpPresence::Unknown;
    });
}

FtpPresence TFtpEx::StatEx(const QString& path, FtpListItem& out)
{
    const QByteArray line = Encoded(QStringLiteral("STAT"), path);
    return Redone([&] {
        ReopenIfEnded(!path.startsWith(u'/'));
        Command(line);
        if (LastCmdResult.NumericCode / 100 != 2) {
            ThrowIfEnded();
            return FtpPresence::Unknown;
        }
        // The lines as the server sent them: a name's bytes are read as the
        // listing reads them.
        QList<QByteArray> lines;
        for (const QString& text : LastCmdResult.Text) {
            try {
                lines << NameEncode(text);
            } catch (const Exception&) {
                lines << QByteArray();
            }
        }
        if (!ftplisting::ParseStatEntry(lines, line.mid(5), QDate::currentDate(), out)) return FtpPresence::Unknown;
        out.FileName = NameDecode(out.FileName.toLatin1());
        return FtpPresence::Present;
    });
}

void TFtpEx::ThrowIfEnded() const
{
    if (!Connected()) throw FtpTransportError(FtpReplyLines(LastCmdResult), QStringLiteral("\r\n"));
}

void TFtpEx::MakeDirEx(const QString& path)
{
    const QByteArray line = Encoded(QStringLiteral("MKD"), path);
    // Made by the first, it answers that it exists: a refusal the caller
    // looks at.
    const Judge again = [] { return Unanswered{Unanswered::Again, {}}; };
    Redone(
        [&] {
            ReopenIfEnded(!path.startsWith(u'/'));
            Command(line);
            CheckReply();
        },
        again);
}

void TFtpEx::DeleteEx(const QString& name) { Remove(QStringLiteral("DELE"), name); }

void TFtpEx::RemoveDirEx(const QString& path) { Remove(QStringLiteral("RMD"), path); }

void TFtpEx::Remove(const QString& verb, const QString& path)
{
    const QByteArray line = Encoded(verb, path);
    Redone(
        [&] {
            ReopenIfEnded(!path.startsWith(u'/'));
            Command(line);
            CheckReply();
        },
        Removed(path, QStringLiteral("削除")));
}

void TFtpEx::RenameEx(const QString& oldName, const QString& newName, FtpEntryProbe* refuseExisting)
{
    Redone([&] { RenameOnce(oldName, newName, refuseExisting); }, Renamed(oldName, newName));
}

void TFtpEx::RenameOnce(const QString& oldName, const QString& newName, FtpEntryProbe* refuseExisting)
{
    const QByteArray from = Encoded(QStringLiteral("RNFR"), oldName);
    const QByteArray to = Encoded(QStringLiteral("RNTO"), newName);
    if (to.contains('\r') || to.contains('\n') || to.contains('\0'))
        throw FtpUnsendable(QStringLiteral("FTPコマンドに改行またはNUL文字は使えません"));
    // The names may be a listing's, which the probe replaces.
    const bool relative = !oldName.startsWith(u'/') || !newName.startsWith(u'/');
    if (refuseExisting) {
        // The probe may list the new name's folder, which changes the
        // folder: names relative to this one are looked for, and renamed,
        // from here.
        const QString here = relative ? GetCurrentDir() : QString();
        const QString target = newName.startsWith(u'/') ? newName : CombinePath(here, newName, u'/');
        const FtpPresence found = refuseExisting->Presence(target);
        if (relative) ChangeDirEx(here);
        if (found == FtpPresence::Present) throw DeclinedError(QStringLiteral("既に存在するためRenameできません"));
        if (found == FtpPresence::Unknown)
            throw DeclinedError(QStringLiteral("既に存在するかどうか確かめられないためRenameできません"));
    }
    ReopenIfEnded(relative);
    Command(from);
    if (LastCmdResult.NumericCode != 350) CheckReply();
    Command(to);
    CheckReply();
}

FtpRefused::FtpRefused(const TIdReplyRFC& reply) : Exception(FtpReplyLines(reply), QStringLiteral("\r\n")) {}

FtpListingCut::FtpListingCut(const TIdReplyRFC& reply) : Exception(FtpReplyLines(reply), QStringLiteral("\r\n"))
{
    AddNote(QStringLiteral(" (サーバーが一覧を途中で打ち切ったため、フォルダの一覧は不完全です)"));
}

FtpListingUnread::FtpListingUnread(const TIdReplyRFC& reply) : FtpRefused(reply)
{
    AddNote(QStringLiteral(" (サーバーがフォルダを読めないため、一覧を取得できません)"));
}

FtpStopped::FtpStopped() : Exception(QStringLiteral("中止")) {}

FtpStopped::FtpStopped(const QString& message) : Exception(message) {}

FtpFailure ClassifyFtpFailure(const std::exception& e, const TFtpEx& connection)
{
    if (dynamic_cast<const FtpStopped*>(&e)) return FtpFailure::Stopped;
    if (dynamic_cast<const FtpUnsendable*>(&e)) return FtpFailure::Unsendable;
    // No later command on the session can be answered either.
    if (dynamic_cast<const FtpTransportError*>(&e) || !connection.Connected()) return FtpFailure::Lost;
    if (dynamic_cast<const FtpNoDataConnection*>(&e)) return FtpFailure::NoData;
    if (dynamic_cast<const FtpListingCut*>(&e)) return FtpFailure::Cut;
    if (dynamic_cast<const FtpRefused*>(&e)) return FtpFailure::Refused;
    return FtpFailure::Local;
}

std::uint16_t TFtpEx::QuoteEx(const QString& command)
{
    const QString verb = FirstWord(command);
    const QByteArray line = EncodeAfter(verb, command);
    // A command whose argument is an absolute path ("CWD /sub", "DELE
    // /sub/x") acts in no folder, nor does one of the session's own (NOOP,
    // SYST, PWD); any other may.
    const QString argument = command.trimmed().mid(verb.size()).trimmed();
    const bool changes = verb.compare(QLatin1String("CWD"), Qt::CaseInsensitive) == 0 ||
                         verb.compare(QLatin1String("XCWD"), Qt::CaseInsensitive) == 0;
    const bool up = verb.compare(QLatin1String("CDUP"), Qt::CaseInsensitive) == 0 ||
                    verb.compare(QLatin1String("XCUP"), Qt::CaseInsensitive) == 0;
    ReopenIfEnded(!argument.startsWith(u'/') && !ActsInNoFolder(verb));
    // PWD names the folder the next command acts in: after a log-in again,
    // the one the session stood in, where it is known.
    const bool names = verb.compare(QLatin1String("PWD"), Qt::CaseInsensitive) == 0 ||
                       verb.compare(QLatin1String("XPWD"), Qt::CaseInsensitive) == 0;
    if (names && away_ == Away::LoggedInAgain && !folderUnknown_) GoBack();
    Command(line);
    // A raw TYPE may have changed the type under us, a raw CWD the folder.
    currentType_ = -1;
    if (MovesSession(verb) && LastCmdResult.NumericCode < 400)
        LearnFolder(changes ? argument : up ? QStringLiteral("..") : QString());
    return static_cast<std::uint16_t>(LastCmdResult.NumericCode);
}

void TFtpEx::SiteEx(const QString& command)
{
    const QByteArray line = "SITE " + NameEncode(command);
    // A mode set twice is set once; what another SITE does is not known.
    Judge again;
    if (command.startsWith(QLatin1String("CHMOD "), Qt::CaseInsensitive))
        again = [] { return Unanswered{Unanswered::Again, {}}; };
    Redone(
        [&] {
            ReopenIfEnded(true);
            Command(line);
            // "202 Command not implemented, superfluous at this site":
            // nothing was done. Any other 2xx is the server's yes (SITE HELP
            // answers 214).
            const int code = LastCmdResult.NumericCode;
            if (code / 100 != 2 || code == 202) throw FtpRefused(LastCmdResult);
        },
        again);
}

void TFtpEx::ListDirLinksMarked()
{
    QStringList words = ListOpt.split(u' ', Qt::SkipEmptyParts);
    for (QString& word : words)
        if (word.startsWith(u'-')) word.remove(u'L');
    words.removeAll(QStringLiteral("-"));
    // ListDir reads these two; they are the site's again afterwards,
    // whatever happens.
    struct Restore {
        TFtpEx& c;
        bool useMlis;
        QString options;
        ~Restore() { c.UseMLIS = useMlis, c.ListOpt = options; }
    } restore{*this, UseMLIS, ListOpt};
    UseMLIS = false;
    ListOpt = words.join(u' ');
    ListDir(true);
}
