#pragma once
// TFtpEx: the one FTP connection class. An FTP client of our own over POSIX
// sockets: every wait has the ReadTimeout (poll), so a worker thread never
// hangs on a silent server, and no event loop is needed.
//
// Contract:
// - Reply-checked operations raise FtpRefused "<code>-<line>\r\n..." for any
//   final reply outside 200..299; the connection stays usable. Every command
//   reads past preliminary replies (1xx) to its final one, within a bound on
//   their number and ReadTimeout in all; past either, or with a reply that
//   nothing asked for, the session is dropped, never read on out of step.
//   Each reply, multi-line or not, comes whole within ReadTimeout.
// - The session knows its folder by absolute path: the path a CWD sent,
//   or after a relative step (a raw CWD, CDUP, USER... through QuoteEx
//   too) the folder PWD names; where PWD is refused or names no absolute
//   path, the folder is not known. A PWD reply is read every way servers
//   write it (PwdReadings: a quote doubled or not, no quotes at all, with
//   or without words after the path); the reading that names the folder
//   the session should stand in is taken, and where none does, the path a
//   CWD sent outweighs the reply. With no such folder, a reply read more
//   than one way names the reading that a change into it proves (PWD
//   answers the same line there), or nothing; a proof that changed folder
//   and proved nothing leaves the session where no step asked, so a
//   relative step is refused (DeclinedError) until one names the folder.
// - A session the server ended (its 421, vsftpd's "500 OOPS: …" it writes
//   as its session's process exits, or its side of the connection closed)
//   is found before anything is sent on it: every operation then
//   logs in again first, once, and says so in the status log after the
//   server's parting words; where it acts in the current folder, it goes
//   back to the folder the session stood in first. Where that folder is
//   not known, or the server refuses the way back, such an operation is
//   refused with the reason (DeclinedError, or the server's reply with a
//   note) and nothing runs in another folder; one that names an absolute
//   path, or acts in no folder (a raw NOOP, SYST, PWD), still runs. A raw
//   PWD goes back first where the folder is known, so it names the folder
//   the next command acts in. A log-in that fails is that operation's
//   failure (FtpTransportError: that logging in again failed and why, then
//   the words the server ended the session with, which the status log has
//   too), and the next one does not try again.
// - A session the server ends within an operation (a 421 or an OOPS in
//   reply to a command, a refusal it closes the session after, a reset, a
//   close while a reply is awaited; not a time-out, not a stop) logs in
//   again as above and the operation goes on, but
//   nothing that may have been done goes again unlooked at:
//   1. An operation that had sent only questions (TYPE, PASV, SIZE, MDTM,
//      MLST, CWD, PWD, LIST, RETR into a file of its own, RNFR: nothing
//      that changes the server) runs once more from its start.
//   2. MKD goes again (its answer, "exists" or not, is the look), and so
//      does SITE CHMOD (a mode set twice is set once).
//   3. DELE, RMD and RNTO of absolute paths are judged by LookNow: the
//      entry (a rename's old name) still there, the step goes again; gone
//      (and a rename's new name there), it was done, and LastCmdResult is
//      the program's words saying so, code 0 (no reply of the server's
//      came); where the look cannot tell, DeclinedError with why.
//   4. Anything else (STOR, APPE, other SITE, a step without LookNow, a
//      raw command) is that command's FtpTransportError, in the server's
//      words, and the next operation logs in again.
//   Each operation goes again at most once; the status log says so.
// - Reply texts are decoded by the rule names are (NameDecode): a server's
//   UTF-8 (or the site encoding's) words read as written, and bytes that
//   form no character are kept, never replaced.
// - A listing or download answered 2xx with no preliminary reply still
//   reads what the data connection holds. In active mode the wait for the
//   server's data connection also reads the control connection: a server
//   that answers instead ("425 Can't open data connection") ends the
//   transfer with that reply, the session in step.
// - Transport failures (refused, closed, timed out) raise FtpTransportError
//   (FtpTimeoutError for a time-out). A transfer that timed out, or whose
//   reply cannot be read after a cancel, drops the connection: it is never
//   used again out of step with the server.
// - A work handler (OnWorkBegin/OnWork/OnWorkEnd) may throw to cancel a
//   transfer: the data connection is closed (reset, so an upload's server
//   sees it broke off), the server's reply to the transfer is read (2 s
//   for the whole of it, however its bytes trickle in; a server that does
//   not answer in time is dropped), and the handler's exception passes on.
//   OnWork also runs about every 100 ms while a transfer waits on a slow
//   line, for its final reply and while that reply comes in, so a cancel
//   never waits for the line. An upload's OnWork counts the bytes
//   the server has taken (acknowledged), not those handed to the system.
// - A time-out is silence: no progress on the data connection (bytes
//   taken by the server included) and no reply for ReadTimeout.
// - Names, paths and raw commands that hold CR, LF or NUL are refused
//   (Exception) before anything is sent.
// - The data connection of passive mode always goes to the control
//   connection's peer, whatever address the PASV/EPSV reply names.
// - A command's reply (outside transfers) is cut short the same way once
//   StopRequested says true, so a stop never waits on a server that
//   answers a byte now and then.
// - Nothing logs a password: the status log names states, not commands,
//   and a user name or password that cannot go out in the site's encoding
//   is refused without quoting it. The replies to USER, PASS and ACCT are
//   masked as they are read (MaskSecrets, ftp/FtpReplyText.h; PASS's and
//   ACCT's also where they echo the command cut short), so no error,
//   LoginMsg or LastCmdResult made from them holds the password. Every
//   other reply keeps its text (its numbers and paths are read), and
//   carries the password as its secret: every text made of it for the
//   user (FtpShownLines: errors, FtpReplyMessage, the status log) masks it
//   by the same rule, and so does an error that quotes a line no reply
//   could be read from.
// - A data connection that cannot be opened raises FtpNoDataConnection,
//   the session in step: PASV and EPSV refused (its reply and a note that
//   passive mode was refused), the connect to the port they name failing
//   or not answering within ReadTimeout (why, and the same note on passive
//   mode, once a NOOP shows the session still there: a session the server
//   ended meanwhile is that end; a stop, StopRequested, ends that wait as
//   FtpStopped), PORT or
//   EPRT refused (its reply and a note that active mode was
//   refused), and a transfer command answered 425 ("Can't open data
//   connection"). It is no refusal of the folder or the name: every later
//   listing and transfer of the session would fail alike.
// - A listing whose final reply says the server cut it short
//   (ListingCutShort) raises FtpListingCut once DirectoryListing holds
//   what came: nothing takes a part for the whole folder unasked. One that
//   says the server could not read the folder (ListingUnread), or that came
//   empty where MLSD refuses the folder, raises FtpListingUnread.
// - A download in binary type, or one whose data carried no line end, is
//   named only with as many bytes as the server said the file holds (the
//   size asked, SIZE, and the size its opening reply gives): otherwise it
//   fails (DeclinedError) and no file takes the name.
// One thread at a time uses an object; it has no lock of its own.
// SessionMutex() is the lock of a session shared between the pane and a
// worker (ShareSession): the worker holds it while it runs, and so does the
// pane's own listing; the command tester and the pane's look at whether it
// is online (which may take it a moment) do not send while it is held.
#include "ftp/FtpListing.h"
#include "ftp/FtpReplyText.h"
#include "ftp/FtpSocket.h"

#include <QStringList>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

enum TIdFTPTransferType { ftASCII, ftBinary };

// What can be told of a remote path: an entry stands there, none does, or
// nothing the server answers tells (a listing that leaves the name out).
enum class FtpPresence { Absent, Present, Unknown };

// Whether an entry stands at a remote path: RenameEx asks it before a
// rename that must replace nothing. The program's is FtpRemoteLookup, which
// looks past a server without SIZE.
class FtpEntryProbe {
public:
    virtual FtpPresence Presence(const QString& path) = 0;

protected:
    ~FtpEntryProbe() = default;
};

// A listing holds at most this many entries; past it ListDir raises
// "一覧が大きすぎます", as past 96 MiB of bytes. Both keep a listing, and the
// pane's entries made from it, well under a gigabyte.
inline constexpr std::size_t kMaxListingEntries = 1'000'000;
// How long a reply is waited for where one is due at once: once the user
// stopped, after a transfer broken off, and for one that came unasked
// (ReadTimeout where that is shorter).
inline constexpr int kFtpStopGraceMs = 2000;
enum TWorkMode { wmRead, wmWrite };

// The bytes of a transfer: as they stand in the local file and as they went
// on the wire, and the line ends (CR LF pairs) on the wire of an ASCII
// transfer (0 for a binary one). Local and Wire differ by the line ends an
// ASCII transfer converted.
struct FtpTransferBytes {
    std::int64_t Local = 0;
    std::int64_t Wire = 0;
    std::int64_t LineEnds = 0;
    // The size a download's opening reply gave ("150 ... (n bytes)"); -1:
    // none.
    std::int64_t Announced = -1;
};

namespace platform {
class OpenFolder;
class PendingTarget;
}

// What an upload says of a link to a folder: EISDIR, "…: フォルダへのリンクです(…)".
OsError FolderLinkError(const QString& localPath);

// The last reply: its numeric code and its text lines (code prefix removed,
// decoded as names are).
class TFtpEx {
public:
    using WorkBeginEvent = std::function<void(TWorkMode, std::int64_t)>;
    using WorkEvent = std::function<void(TWorkMode, std::int64_t)>;
    using WorkEndEvent = std::function<void(TWorkMode)>;

    TFtpEx();
    ~TFtpEx();
    TFtpEx(const TFtpEx&) = delete;
    TFtpEx& operator=(const TFtpEx&) = delete;

    // --- Connection settings ------------------------------------------------
    QString Host;
    int Port = 21;
    QString Username;
    QString Password;
    bool Passive = false;
    int ReadTimeout = 30000; // milliseconds, every wait
    bool UseMLIS = false;    // list with MLSD where the server offers it
    TIdFTPTransferType TransferType = ftBinary;
    int BoundPortMin = 0; // active mode: the local port range (0, 0: any)
    int BoundPortMax = 0;
    // Set: every wait on the control connection (the connect, each write,
    // each reply) ends by then, however many replies the session takes;
    // for a session that has to be over within a grace. The data
    // connections keep ReadTimeout.
    FtpSocket::Deadline SessionDeadline;

    // --- Per-site options -----------------------------------------------------
    int TransferMode = 0; // 0 binary, 1 ASCII, other: by AsciiExtList
    QString ListOpt; // sent with every LIST (MLSD takes none)
    std::int64_t TimeZoneMinutes = 0;
    bool MdtmLocal = false;
    QStringList AsciiExtList;
    bool ShareSession = false;
    std::size_t MaxListingEntries = kMaxListingEntries; // tests lower it

    // --- Results ----------------------------------------------------------------
    FtpListItems DirectoryListing;
    TIdReplyRFC LastCmdResult;
    QString SystemDesc;
    TIdReplyRFC LoginMsg;
    // The last GetEx or PutEx, as far as it went.
    FtpTransferBytes LastTransferBytes;
    // The transfer commands (RETR, STOR, APPE) this object has sent, or
    // begun to send: where the count has not moved, no transfer began on
    // the server, and no file of it can be there.
    std::int64_t TransfersAsked = 0;

    WorkBeginEvent OnWorkBegin;
    WorkEvent OnWork;
    WorkEndEvent OnWorkEnd;
    // What stands at an absolute path now, looked at anew: the judge of a
    // DELE, RMD or RNTO whose reply never came (contract, step 3). Unset:
    // such a step is the session's loss.
    std::function<FtpPresence(const QString& path)> LookNow;
    // Asked about every 100 ms while a command's reply is awaited: once it
    // says true, the rest of that reply has 2 s in all, else the session is
    // dropped and Exception "中止" raised. A reply that comes in time is
    // returned as usual; the stop itself is the caller's to act on.
    std::function<bool()> StopRequested;

    // Connects and logs in. Transport errors as above; a refused log-in
    // raises the reply Exception and leaves the object unconnected. A stop
    // (StopRequested) while the connect is awaited (a host that drops
    // connection attempts) raises FtpStopped within 100 ms, and so does one
    // while the greeting is awaited (a server that never greets).
    void Connect();
    // Sends QUIT when it can and closes; never throws. A session the server
    // ended while it sat idle gets no QUIT: the server's parting reply (a
    // 421), never read till now, goes to the status log. Nothing is opened
    // again afterwards.
    void Disconnect() noexcept;
    // Connected and the server has not closed the control connection.
    bool Connected() const;
    // The server's address and port as last connected to (the control
    // connection's peer: "127.0.0.1:21", "[::1]:21"), whatever name was
    // typed for it; kept after the server ends the session, so a name held
    // before the log-in again is held under the same server; empty before
    // the first connection.
    QString ServerAddress() const;
    // The server ended the session (its 421, or its side closed), and no
    // log-in has been tried since: the next operation logs in again.
    bool EndedByServer() const;
    // Closes our side of a session whose server has closed its own, the
    // server's parting words in the status log, so that a server waiting
    // for that close (one that serves a session at a time) goes on; the
    // next operation logs in again. Nothing for a session still open.
    void LetGoIfEnded() noexcept;

    // Copies the settings and options (not the connection, listing or events).
    void Assign(const TFtpEx& source);
    bool SameConnection(const TFtpEx& other) const;

    // "SJIS" (code page 932), "EUC-JP" or "UTF-8" exactly; anything else: no conversion
    // (names are bytes, read and written by the native-name rule, so a name
    // listed and sent back is the same bytes).
    void SetServerEncoding(const QString& name);
    QString GetServerEncoding() const;
    void SetAsciiExtensions(const QString& text);
    QString GetAsciiExtensions() const;
    void SelectTransferType(const QString& fileName);

    // A name as the server sent it; what NameEncode turns back into exactly
    // these bytes (bytes that are not valid in the encoding, or that read as
    // a character whose code is other bytes, stay as U+DC80..U+DCFF).
    QString NameDecode(const QByteArray& bytes) const;
    // Raises Exception for a name that has no exact form on the wire: one
    // that would come back from the server as another name.
    QByteArray NameEncode(const QString& text) const;

    // LIST (with the site's options) or MLSD of the current folder into
    // DirectoryListing. A listing the server cut short raises FtpListingCut
    // with DirectoryListing holding the entries that came; a caller that
    // can use them (the pane, a look for one name) asks ClassifyFtpFailure.
    // A folder the server could not read raises FtpListingUnread: where its
    // final reply says so, and where a LIST whose options ask for "." and
    // ".." (the site's "-alL") sent nothing at all (a server that lists
    // them of a folder it reads sends nothing for one it cannot read) and
    // MLSD of the same folder, where the server offers it, is refused. That
    // MLSD is the one command more, for such a listing alone; its entries
    // are not taken. With options that leave "." out, an empty folder and
    // one ProFTPD cannot read list alike, and both are taken as empty.
    void ListDir(bool details);
    // Whether ListDir lists with MLSD: UseMLIS, and the server offers it.
    // Otherwise it sends LIST with the site's options.
    bool ListsWithMlsd() const { return UseMLIS && mlsd_; }
    // LIST with the site's options less every "L" (an option that makes a
    // server list a link by its target), whatever UseMLIS says: the listing
    // in which a server that marks links marks them. Throws as ListDir.
    void ListDirLinksMarked();
    QString GetCurrentDir();
    // Downloads to localPath; an existing file there is replaced only with
    // canOverwrite (or appended to with resume), and never when it is
    // read-only (OsError EACCES, as a local copy refuses it). Without
    // canOverwrite, a file that appears at localPath meanwhile is not
    // replaced either (OsError EEXIST).
    void GetEx(const QString& remoteName, const QString& localPath, bool canOverwrite, bool resume);
    // How a complete download goes to its place: commit gives the pending
    // file the name of its target in its folder (PendingTarget::CommitNew,
    // or CommitTo over an entry it has checked, giving the pending file that
    // entry's ACL first: platform::CarryAccessAcl) and returns true, or
    // returns false to drop it.
    using DownloadCommit = std::function<bool(platform::PendingTarget& file)>;
    // Downloads to a file of its own in the open folder folder
    // (platform::PendingTarget: without a name where the file system allows,
    // else a hidden one), for the name name there, and hands it to commit
    // once the server has answered the transfer as complete and the bytes
    // are as many as sizeAsked (SIZE before the transfer; -1: not known)
    // and the opening reply said (where the size is exact for the type:
    // DeclinedError "…: ダウンロード中にサーバーのファイルが変わりました…"
    // otherwise); false when commit dropped it. What commit throws passes
    // on, the pending file removed. A read-only file at name is refused as
    // above, before anything is sent. The file takes the mode of the file
    // at name, less setuid and setgid (platform::ModeForNewContents), else
    // a new file's.
    bool GetEx(const QString& remoteName, const platform::OpenFolder& folder, const QString& name,
               const DownloadCommit& commit, std::int64_t sizeAsked = -1);
    // Sends a regular file (a link to one is that file); a link to a folder
    // raises OsError EISDIR "…: フォルダへのリンクです(…)", anything else
    // OsError "…特殊ファイル(FIFO・ソケット・デバイス)はコピーしません", both
    // before anything is sent, and it never waits on a FIFO. Exactly the size
    // seen at the start goes: a file whose size changes meanwhile fails
    // with OsError "転送中にサイズが変わりました: …".
    void PutEx(const QString& localPath, const QString& remoteName, bool append);
    // The same for the regular file open as fd (the caller's to close, read
    // from its start; localPath names it), which the caller opened and
    // checked itself: through a walk's held folder, say.
    void PutEx(int fd, const QString& localPath, const QString& remoteName, bool append);
    void ChangeDirEx(const QString& path);
    // CWD: true when the server takes it, false when it refuses; every
    // other failure (a broken connection, a name that cannot be sent)
    // passes on.
    bool ChangeDirTest(const QString& path);
    // SIZE, asked in binary type unless type says ASCII (where a server that
    // answers gives the size its file has on the wire); -1 where the server
    // gives no size (or refuses TYPE A). A reply that ends the session
    // (421) is no such answer: ThrowIfEnded.
    std::int64_t SizeEx(const QString& name, TIdFTPTransferType type = ftBinary);
    // MDTM of path: the reply's code (LastCmdResult holds the reply); never
    // raises for a reply. Unlike QuoteEx it leaves the transfer type known.
    std::uint16_t MdtmEx(const QString& path);
    // MLST of path where the server offers it (FEAT): Present with the
    // entry's facts in out (its type, size and time, UTC), Absent where the
    // server answers 550 (no entry it lets the user see: a refusal looks
    // the same), Unknown where it offers no MLST (nothing is sent) or
    // answers otherwise. A reply that ends the session is no answer
    // (ThrowIfEnded); transport failures pass on.
    FtpPresence MlstEx(const QString& path, FtpListItem& out);
    // STAT of path: the server's line for that one entry on the control
    // connection (ftplisting::ParseStatEntry), with its mode, size and
    // listed time. Present with the entry in out, Unknown where the server
    // refuses or gives no such one line (a folder's STAT lists its own). A
    // reply that ends the session is no answer (ThrowIfEnded); transport
    // failures pass on.
    FtpPresence StatEx(const QString& path, FtpListItem& out);
    // Where the last reply ended the session (a 421), or the server closed
    // it: the session is lost, FtpTransportError in the server's words. A
    // question whose refusal means "no answer" asks this before taking it so.
    void ThrowIfEnded() const;
    void MakeDirEx(const QString& path);
    void DeleteEx(const QString& name);
    void RemoveDirEx(const QString& path);
    // RNFR/RNTO. With refuseExisting, a new name that it finds raises
    // "既に存在するためRenameできません", and one it cannot tell about
    // "既に存在するかどうか確かめられないためRenameできません", before
    // anything is renamed: DeclinedError, the program's own refusal.
    void RenameEx(const QString& oldName, const QString& newName, FtpEntryProbe* refuseExisting = nullptr);
    std::uint16_t QuoteEx(const QString& command);
    // SITE with the command text; raises the reply Exception for a reply
    // outside 2xx and for 202 ("superfluous at this site": nothing done).
    void SiteEx(const QString& command);

    // The status log line ("Remote(FTP): " + text) in the operation log.
    static void LogStatus(const QString& text);
    // FtpReplyMessage and FtpShownLines (ftp/FtpReplyText.h).
    static QString ReplyMessage(const TIdReplyRFC& reply);
    static QStringList ShownLines(const TIdReplyRFC& reply);

    std::mutex& SessionMutex() { return sessionMutex_; }

private:
    enum class Encoding { None, ShiftJis, EucJp, Utf8 };

    void SendLine(const QByteArray& line);
    // What a look found of a step the server ended the session before
    // answering (contract, steps 2 and 3), and the words for the log.
    struct Unanswered {
        enum How { Again, Done, Unsure } Is = Unsure;
        QString Words;
    };
    using Judge = std::function<Unanswered()>;
    // Runs op, an operation from its start, as the contract's steps say
    // where the server ends the session in it; judge, given, tells a step
    // that may have been done. Within another operation, op runs alone:
    // the outer one goes again.
    template <typename Op>
    auto Redone(const Op& op, const Judge& judge = {}) -> decltype(op());
    // The judge of a DELE or RMD of path, of a RNTO of from to to (step 3);
    // none where a path is relative or nothing looks.
    Judge Removed(const QString& path, const QString& what);
    Judge Renamed(const QString& from, const QString& to);
    // The server ended the session (ended_), counted.
    void MarkEnded() noexcept;
    // At the start of every operation, before it sends anything: a session
    // the server ended logs in again (once: a failed log-in passes on, as
    // the contract says) and, with inFolder, goes back to the folder it
    // stood in, or refuses the operation where it cannot. Unread bytes
    // that are no 421 drop the session: out of step.
    void ReopenIfEnded(bool inFolder);
    // Back to folder_ after a log-in again (ReopenIfEnded), said in the
    // status log; the server's refusal, with a note, where it cannot.
    void GoBack();
    // The session stands in folder (an absolute path).
    void StandIn(const QString& folder);
    // After a step that may have moved the session: the folder PWD names,
    // else sent where that is an absolute path, else not known (also, with
    // nothing sent, after a log-in step that awaits its next line).
    // LastCmdResult stays the step's reply; a stop passes on.
    void LearnFolder(const QString& sent);
    // The lines of a log-in again that failed with e: that logging in again
    // failed, and why; then the server's parting words (its lines, none
    // where it said nothing), which the user would otherwise find only in
    // the status log.
    static QStringList ReopenFailure(const Exception& e, const QStringList& parting);
    // The folder the PWD reply in LastCmdResult names (PwdReadings), where
    // the session should stand in expected (an absolute path; empty: no
    // folder is expected): the reading that names expected; else, where
    // sent (expected is the path a CWD sent), expected itself; else the
    // one reading; else the one a change into it proves
    // (ProvePwdReading). None where nothing tells. LastCmdResult may be
    // another reply afterwards.
    std::optional<QString> FolderOfPwd(const QString& expected, bool sent);
    // Of readings, the absolute path a change into it proves the folder
    // the PWD line named: PWD answers that line again there. The session
    // stands where the last change took it (StandIn); none where no
    // reading is proved, and where a change was taken, the session has
    // strayed (Away::Strayed): a relative step is refused until a step
    // names its folder again.
    std::optional<QString> ProvePwdReading(const QStringList& readings, const QString& line);
    // A download's bytes against the sizes the server gave (GetEx).
    void RequireWholeDownload(const QString& remoteName, std::int64_t sizeAsked) const;
    // The reply's lines decoded as NameDecode decodes a name.
    void DecodeReply(TIdReplyRFC& reply) const;
    // What came unasked, read within the stop's grace; none when it could
    // not be read whole.
    std::optional<TIdReplyRFC> ReadUnasked() noexcept;
    // The server ended the session: its parting reply (when one came) to the
    // status log, our side closed, the next operation logs in again.
    void LetGo(const std::optional<TIdReplyRFC>& parting) noexcept;
    // ReadTimeout, or what is left of it before SessionDeadline.
    int WaitMs() const;
    // deadline, or SessionDeadline where that comes first.
    FtpSocket::Deadline WaitUntil(const FtpSocket::Deadline& deadline) const;
    // For a connect's wait (the control connection's, a passive data
    // port's): raises FtpStopped once StopRequested says true, so a host
    // that drops connection attempts is waited for no longer than a stop.
    FtpSocket::WaitTick ConnectTick() const;
    // The final reply (ReadFinalReply), each wait within ReadTimeout, all
    // of it by deadline when given. onWait, when given, runs about every 100 ms while the reply is
    // awaited and may throw to stop: the rest of the reply is still read,
    // within 2 s of the stop in all (else the session is dropped), and then
    // onWait's exception passes on.
    const TIdReplyRFC& ReadReply(const FtpSocket::Deadline& deadline = {}, const FtpSocket::WaitTick& onWait = {});
    // One reply into LastCmdResult, each wait within ReadTimeout, all of it
    // by deadline when given, and within 2 s once stopped says true
    // (FtpSocket::ReadReply); a reply not read whole drops the session.
    const TIdReplyRFC& ReadReplyUnless(const FtpSocket::Deadline& deadline, const FtpSocket::StopTest& stopped);
    // Replies past preliminary ones (1xx) to the final one: at most
    // kMaxPreliminaryReplies of them, all within ReadTimeout of the first
    // (and the stop's grace of its moment), else the session is dropped and
    // FtpTransportError endless raised.
    const TIdReplyRFC& ReadFinalReply(FtpSocket::Deadline deadline, const FtpSocket::StopTest& stopped,
                                      const QString& endless);
    // Sends line and reads its final reply; with firstReply only the first
    // reply (a transfer's preliminary one). Unread bytes before the line goes
    // out are replies nothing asked for: the session is dropped
    // (FtpTransportError) rather than read on out of step.
    const TIdReplyRFC& Command(const QByteArray& line, bool firstReply = false);
    void CheckReply() const;
    void RequireConnected() const;
    void SetType(TIdFTPTransferType type);
    // SetType without raising for a refusal: false, the reply kept.
    bool TrySetType(TIdFTPTransferType type);
    // The data connection of passive mode, connected; of active mode, the
    // listener the server is told of. FtpNoDataConnection where none opens.
    FtpSocket OpenPassive();
    FtpSocket OpenActiveListener();
    // A transfer command answered 425: FtpNoDataConnection.
    void ThrowIfNoDataConnection() const;
    // Runs a data command: body moves the bytes and returns how many it
    // moved (a reading body reads to the end of the data; a writing one
    // half-closes after its last byte). Leaves the final reply in
    // LastCmdResult; throws for transport failures and cancels. The data
    // connection of a read is closed before the final reply is awaited:
    // a server with a lingering close answers only then. The wait for that
    // reply times out only after ReadTimeout without progress (an upload's
    // bytes still draining to a slow server count), and calls OnWork
    // meanwhile, so a cancel ends it.
    void Transfer(const QByteArray& command, TWorkMode mode, std::int64_t size,
                  const std::function<std::int64_t(FtpSocket&)>& body);
    // After a LIST of the current folder that asked for "." and sent
    // nothing at all: MLSD of it, whose refusal (or words, ListingUnread)
    // raises FtpListingUnread.
    void ConfirmReadable();
    // STOR (APPE) of the open regular file fd as name; PutEx without the open.
    void PutOpenFile(int fd, const QString& localPath, const QByteArray& name, bool append);
    // PutOpenFile's one try, of size bytes.
    void Store(int fd, const QString& localPath, const QByteArray& name, bool append, std::int64_t size);
    // DELE or RMD (verb) of path: DeleteEx, RemoveDirEx.
    void Remove(const QString& verb, const QString& path);
    // GetCurrentDir's, ListDir's and RenameEx's one try.
    QString CurrentDir();
    void ListOnce();
    void RenameOnce(const QString& oldName, const QString& newName, FtpEntryProbe* refuseExisting);
    // RETR of name into the open file out (from offset, with REST), through
    // Transfer; raises the reply of a refusal.
    void Retrieve(const QByteArray& name, int out, std::int64_t offset, const QString& localPath);
    void Drop() noexcept;
    QByteArray Encoded(const QString& verb, const QString& name) const;
    // NameEncode of text that goes out after verb; the refusal of USER's,
    // PASS's or ACCT's text does not quote it.
    QByteArray EncodeAfter(const QString& verb, const QString& text) const;

    // The control connection's peer as text, read once it is connected.
    QString PeerText() const;

    FtpSocket control_;
    // PeerText of the last connection.
    QString serverAddress_;
    bool loggedIn_ = false;
    bool mlsd_ = false;
    int currentType_ = -1;
    Encoding encoding_ = Encoding::None;
    // The server ended the session; no log-in has been tried since.
    bool ended_ = false;
    // How often the server ended a session of this object (MarkEnded).
    std::uint64_t ends_ = 0;
    // A command that may change the server (any but a question) went out
    // in the operation under way; and one is under way (Redone).
    bool acted_ = false;
    bool inOperation_ = false;
    // The lines of the reply the server ended the session with, unasked (as
    // FtpReplyLines, without the last line's end); empty where it said
    // nothing, and once a log-in is tried.
    QStringList parting_;
    // Where the session stands: folder_ (an absolute path); with neither
    // set nor folderUnknown_, the folder it logged in to; folderUnknown_: a
    // step led where no answer named.
    QString folder_;
    bool folderUnknown_ = false;
    // Not where the last step led, and why: logged in again since and not
    // back there yet; or taken elsewhere by a proof that proved no reading
    // (ProvePwdReading), the folder left not known.
    enum class Away { No, LoggedInAgain, Strayed };
    Away away_ = Away::No;
    std::mutex sessionMutex_;
};

// The server's own "no": the final reply a reply-checked operation does
// not take. Its message is TFtpEx::ReplyMessage; a log shows each line of
// the reply as a line of its own.
class FtpRefused : public Exception {
public:
    explicit FtpRefused(const TIdReplyRFC& reply);
};
// The user's stop, seen by an FTP step: it passes on as 中止 from every step
// (with a note after it, where a step has one).
class FtpStopped : public Exception {
public:
    FtpStopped();
    explicit FtpStopped(const QString& message);
};
// A name or command text that cannot go out as itself (a character the
// site's encoding lacks, CR, LF or NUL): refused before anything is sent, so
// the session is as it was; the item fails and the rest goes on.
class FtpUnsendable : public Exception {
public:
    using Exception::Exception;
};

// The server cut a listing short, and said so in its final reply
// (ListingCutShort). The message is the reply, with a note that the listing
// is not the whole folder. The entries that came are in DirectoryListing:
// each is there, and what is not among them is not known.
class FtpListingCut : public Exception {
public:
    explicit FtpListingCut(const TIdReplyRFC& reply);
};
// The server could not read the folder it was asked to list: its final
// reply says so (ListingUnread), or it sent nothing at all and refused
// MLSD of the folder (see ListDir). No listing, never an empty folder: a
// refusal in the server's words (FtpFailure::Refused), with a note.
class FtpListingUnread : public FtpRefused {
public:
    explicit FtpListingUnread(const TIdReplyRFC& reply);
};
// No data connection could be opened for a listing or transfer (see the
// contract above); the message says why, in the server's words where it
// answered. The session stays in step, but nothing that needs a data
// connection can go on it: a job fails with it, never taking it for a
// refusal of the folder or the name it was for.
class FtpNoDataConnection : public Exception {
public:
    using Exception::Exception;
};

// What an error an FTP step met means for the walk or item that met it.
// Each error is classified once, here: every catch that decides how a walk
// or an item goes on after an FTP step asks this, and none tells the kinds
// apart by the exception's type or text. Every stop of the workers' own is
// an FtpStopped (the shared conflict rules' cancel is their Exception, a
// Local one, which ends every walk all the same). Catches that decide
// nothing need not ask: those that clean up and rethrow; the connection's
// own, which make the kinds (a transport failure drops the session); those
// of purely local steps (a local folder made, a download committed); the
// operation's end and the dialogs, which show any failure as it is; and
// the upload's removal of its own hidden file, which runs while another
// failure may pass on and so never throws: whatever stops it leaves the
// file named, and the caller checks for a stop before it goes on.
enum class FtpFailure {
    Refused,    // the server's own "no" (FtpRefused); the session goes on
    // A listing the server cut short (FtpListingCut): its folder is not
    // walked (its item fails with the server's words), the session goes on.
    Cut,
    // No data connection opens (FtpNoDataConnection): no listing or
    // transfer can go on the session, the job fails with why.
    NoData,
    Lost,       // transport failure or closed session: nothing later is answered
    Stopped,    // the user's stop
    Unsendable, // the name cannot be sent: this item fails, the rest goes on
    Local,      // a local error (OsError) or one of our own checks
};
// Lost wins over Refused, Cut and NoData: a refusal on a session closed
// since (a 421) is no answer the walk can go on from.
FtpFailure ClassifyFtpFailure(const std::exception& e, const TFtpEx& connection);
