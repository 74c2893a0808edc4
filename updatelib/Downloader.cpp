/*
 * Fetches a URL into a temporary file beside the target and puts that file in the target's place
 * only after the transfer and all checks succeed. It can also read just a response header.
 * DownloadToFile drives HttpSession::Get with a FileReceiver. Its OnHead checks the status, the
 * size limit and whether the target may be replaced, then creates the pending file. OnBody writes
 * into that file under byte and time limits, and Commit runs only after Get reports Complete. Both
 * receivers report to the instance's progress routine, and any answer other than PROGRESS_CONTINUE
 * stops the transfer.
 */
#include "updatelib/Downloader.h"

#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/PendingTarget.h"
#include "updatelib/UpdateInstance.h"

#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updatelib {

namespace {

using Clock = std::chrono::steady_clock;
// Shortest gap between progress reports made from OnWait while no data arrives, so a silent server
// does not make the routine run more often than this.
constexpr auto kQuietProgressInterval = std::chrono::milliseconds(200);

// Why the file at target may not be replaced, empty when it may: a file
// made read-only (its owner may not write it) or one this user may not
// write stays, as creating a file over it would fail. A target that cannot
// be looked at counts as one that may not be replaced.
QString WhyNotReplaceable(const std::string& target, const QString& display)
{
    struct stat st {};
    // A missing target (ENOENT) gives an empty answer, so a first download may create it; any
    // other stat failure becomes the OS error text.
    if (::stat(target.c_str(), &st) != 0)
        return errno == ENOENT ? QString() : OsError(errno, display).Message();
    // Only regular files are tested for the owner-write bit; such a file is refused even where
    // faccessat would allow the write, as it does for root.
    if (S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0)
        return display + QStringLiteral(": 読み取り専用のファイルは置き換えません");
    // AT_EACCESS tests with the effective user and group IDs, the ones the process acts with.
    if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return OsError(errno, display).Message();
    return QString();
}

// Receives one GET into a PendingTarget; outcome_ stays Failed unless a byte or time limit set it,
// so DownloadToFile can tell why Get did not complete.
class FileReceiver : public HttpReceiver {
public:
    FileReceiver(UpdateInstance& instance, const QString& path, int* httpStatus, const DownloadRules& rules)
        : instance_(instance), path_(path), httpStatus_(httpStatus), rules_(rules), start_(Clock::now())
    {
    }

    bool OnHead(const HttpHead& head) override
    {
        // Stored before any check, so the caller sees the status even when the download is
        // refused.
        if (httpStatus_) *httpStatus_ = head.status;
        if (head.status >= 400) return false;
        // Without Content-Length total_ is 0, and the progress routine receives that as the total.
        total_ = head.hasContentLength ? head.contentLength : 0;
        // Refused before any file is made when the announced length already exceeds maxBytes; an
        // unannounced length is limited in OnBody instead.
        if (rules_.maxBytes && head.hasContentLength && head.contentLength > *rules_.maxBytes) {
            outcome_ = Download::OverByteLimit;
            return false;
        }
        // A target that may not be replaced ends the download here with Failed, before any body or
        // temporary file.
        if (!WhyNotReplaceable(platform::ToNativeName(path_), path_).isEmpty()) return false;
        try {
            int fd = -1;
            // MakeBeside puts the temporary file in the target's folder, returns its name and
            // fills fd; pending_ then holds both.
            std::string temp = platform::PendingTarget::MakeBeside(platform::ToNativeName(path_), "update", path_, fd);
            pending_.emplace(std::move(temp), fd);
        } catch (const std::exception&) {
            return false; // no folder, no room: a failed download like any other
        }
        // The first report already gives the routine the open descriptor; a stop from it ends the
        // transfer before the body.
        return Report();
    }

    bool OnBody(const char* data, std::size_t size) override
    {
        // Checked before writing, so a chunk that would take written_ past maxBytes is rejected
        // whole: maxBytes 1000, written_ 900 and a 200-byte chunk stop here.
        if (rules_.maxBytes && written_ + size > *rules_.maxBytes) {
            outcome_ = Download::OverByteLimit;
            return false;
        }
        if (OverTime()) return false;
        const int fd = pending_->Fd();
        // write may take only part of the chunk; the loop advances data by what was written and
        // retries after EINTR until the chunk is gone.
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            data += n;
            size -= size_t(n);
            written_ += std::uint64_t(n);
        }
        return Report();
    }

    // Lets the caller stop a transfer while the server is silent.
    bool OnWait() override
    {
        if (OverTime()) return false;
        // Reports only when kQuietProgressInterval has passed since the last report; in between it
        // just lets the transfer go on.
        if (Clock::now() - lastReport_ < kQuietProgressInterval) return true;
        return Report();
    }

    Download Outcome() const { return outcome_; }

    // Puts the complete file in the target's place once accepted; Failed
    // or NotPlaced (the target untouched, why in notPlaced) otherwise.
    // notKept: what the new file lacks of the one it replaced.
    Download Commit(QString* notPlaced, QString* notKept)
    {
        // No pending file means OnHead never accepted a head.
        if (!pending_) return Download::Failed;
        struct stat old {};
        const std::string target = platform::ToNativeName(path_);
        const bool replaces = ::stat(target.c_str(), &old) == 0;
        // The new file takes a mode derived from the old one's by ModeForNewContents, or the
        // default new-file mode when there is no target yet.
        const mode_t mode = replaces ? platform::ModeForNewContents(old.st_mode) : platform::NewFileMode();
        // Mode and ACL are set through the still-open descriptor, so this must happen before
        // CloseFd.
        if (::fchmod(pending_->Fd(), mode) != 0) return Download::Failed;
        if (replaces) {
            const platform::AclCarried acl = platform::CarryAccessAcl(AT_FDCWD, target.c_str(), pending_->Fd());
            if (notKept) *notKept = platform::ReplacedNotKept(old.st_mode, acl);
        }
        // Closed before accept, so the check sees the whole file; an error reported by close fails
        // the download.
        if (pending_->CloseFd() != 0) return Download::Failed;
        // accept sees the temporary file's name, not the target's.
        if (rules_.accept && !rules_.accept(platform::FromNativeName(pending_->Path()))) return Download::Failed;
        // Made read-only while the body came.
        if (const QString why = WhyNotReplaceable(target, path_); !why.isEmpty()) {
            if (notPlaced) *notPlaced = why;
            return Download::NotPlaced;
        }
        // CommitTo may throw the platform Exception, whose Message is kept, or another
        // std::exception, whose what() text is decoded with the local 8-bit codec.
        try {
            pending_->CommitTo(target, path_);
        } catch (const Exception& e) {
            if (notPlaced) *notPlaced = e.Message();
            return Download::NotPlaced;
        } catch (const std::exception& e) {
            if (notPlaced) *notPlaced = QString::fromLocal8Bit(e.what());
            return Download::NotPlaced;
        }
        return Download::Complete;
    }

private:
    bool OverTime()
    {
        // Time runs from the receiver's construction, so connecting and redirects count against
        // timeLimit.
        if (!rules_.timeLimit || Clock::now() - start_ <= *rules_.timeLimit) return false;
        outcome_ = Download::OverTimeLimit;
        return true;
    }

    bool Report()
    {
        lastReport_ = Clock::now();
        // Without a progress routine every report lets the transfer continue.
        if (!instance_.progressRoutine) return true;
        // Reports bytes written so far against total_; the descriptor is -1 when OnWait reports
        // before the pending file exists.
        return instance_.progressRoutine(std::int64_t(total_), std::int64_t(written_), 0, 0, 0,
                                         platform::CALLBACK_CHUNK_FINISHED, -1, pending_ ? pending_->Fd() : -1,
                                         instance_.progressData)
               == platform::PROGRESS_CONTINUE;
    }

    UpdateInstance& instance_;
    QString path_;
    int* httpStatus_;
    // Held by reference, so the rules must outlive the receiver, as DownloadToFile's parameter
    // does.
    const DownloadRules& rules_;
    const Clock::time_point start_;
    std::optional<platform::PendingTarget> pending_; // removed unless committed
    Download outcome_ = Download::Failed;
    std::uint64_t total_ = 0;
    std::uint64_t written_ = 0;
    Clock::time_point lastReport_ = Clock::now();
};

// Copies the final header into the caller's HttpHead and stops before any body; got_ tells whether
// OnHead ran at all.
class HeadReceiver : public HttpReceiver {
public:
    HeadReceiver(UpdateInstance& instance, HttpHead& head) : instance_(instance), head_(head) {}
    bool OnHead(const HttpHead& head) override
    {
        head_ = head;
        got_ = true;
        // false makes Get end with StoppedAtHead, so no body is read.
        return false;
    }
    bool OnBody(const char*, std::size_t) override { return false; }
    // The caller's routine may stop a silent server here too.
    bool OnWait() override
    {
        return !instance_.progressRoutine
               || instance_.progressRoutine(0, 0, 0, 0, 0, platform::CALLBACK_CHUNK_FINISHED, -1, -1,
                                            instance_.progressData)
                      == platform::PROGRESS_CONTINUE;
    }
    bool got_ = false;

private:
    UpdateInstance& instance_;
    HttpHead& head_;
};

} // namespace

Download DownloadToFile(UpdateInstance& instance, const QString& url, const QString& targetPath, int* httpStatus,
                        const DownloadRules& rules, QString* notPlaced, QString* notKept)
{
    FileReceiver receiver(instance, targetPath, httpStatus, rules);
    // Any result but Complete, including a refused head, returns the reason the receiver recorded,
    // and the pending file goes with the receiver.
    if (instance.http.Get(url.toStdString(), receiver) != HttpOutcome::Complete) return receiver.Outcome();
    // Commit runs only once the body matched any announced Content-Length.
    return receiver.Commit(notPlaced, notKept);
}

bool ReadHead(UpdateInstance& instance, const QString& url, HttpHead& head)
{
    HeadReceiver receiver(instance, head);
    // Get's outcome is ignored: StoppedAtHead is the expected result, and only got_ says whether a
    // header arrived.
    instance.http.Get(url.toStdString(), receiver);
    return receiver.got_;
}

} // namespace updatelib
