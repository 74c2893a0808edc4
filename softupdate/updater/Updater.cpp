/*
 * Applies one update job by staging every new file under a hidden name in the destination folder
 * and only then renaming them all over their targets. If any step fails, it takes the staged files
 * back instead. StagePackage (archive entries read with libarchive) and StageCopy (one file) each
 * hand Staging::Add a writer lambda that fills the new file's descriptor. ApplyUpdate checks the
 * folder, picks the stager by FileType, and then either commits or discards. RunUpdater reads the
 * ini, waits for the host, applies the update and restarts the host, reporting each step to
 * standard error and update2.log and turning the outcome into an exit code.
 */
#include "softupdate/updater/Updater.h"

#include "foundation/PathUtil.h"
#include "platform/ArgumentList.h"
#include "platform/Exception.h"
#include "platform/MadeFile.h"
#include "platform/NativeName.h"
#include "platform/PendingTarget.h"
#include "platform/SingleInstance.h"

#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace updater {

namespace {

QString Errno(int err)
{
    // Reads strerror text for the given number, so callers must pass errno taken straight after
    // the failing call.
    return QString::fromLocal8Bit(std::strerror(err));
}

// One new file written under a hidden name in the program folder.
struct StagedFile {
    // The plain name of the target inside the folder; Add refuses any duplicate of it.
    QString name;
    // Owns the hidden file from creation until CommitTo renames it or Discard takes it back.
    std::unique_ptr<platform::PendingTarget> temp;
    // Set from AclNotKept after the ACL is carried; when it is empty, Commit lists the name bare.
    QString notKept; // what it lacks of the file it replaces
};

// Unless committed, each staged file goes again, but only while its hidden
// name still holds it as written (PendingTarget).
class Staging {
public:
    // Kept in native encoding so the hidden prefix and each target path are plain std::string
    // joins.
    explicit Staging(const QString& destDir) : dir_(platform::ToNativeName(destDir)) {}

    // A new file for name; the writer fills it through the descriptor.
    template <class Writer>
    void Add(const QString& name, mode_t mode, Writer&& write)
    {
        // Checked before anything is created, so a name with "/", or "." or "..", never yields a
        // path outside dir_.
        if (!IsPlainName(name)) throw Exception(QStringLiteral("不正なファイル名です: ") + name);
        // Each target gets exactly one new file; a second entry with a name already staged is
        // refused.
        for (const StagedFile& f : files_)
            if (f.name == name) throw Exception(QStringLiteral("ファイル名が重複しています: ") + name);
        std::string temp;
        // The hidden file is created in dir_ itself, beside its target, so the later rename stays
        // inside one folder; temp receives its path.
        const int fd = platform::MakeNewFile(AT_FDCWD, dir_ + "/.vesk2-update-", platform::NewFileName::Hidden, temp);
        if (fd < 0) throw OsError(errno, QString::fromStdString(dir_));
        // Registered before the writer runs, so if writing, chmod, ACL or fsync throws, Discard
        // still finds this partly written file.
        files_.push_back({name, std::make_unique<platform::PendingTarget>(std::move(temp), fd), {}});
        write(fd);
        // fchmod sets exactly the bits ModeFor chose, unaffected by the umask.
        if (::fchmod(fd, mode) != 0) throw OsError(errno, name);
        // The file replaced keeps its ACL (platform/AccessAcl.h).
        const std::string target = dir_ + "/" + platform::ToNativeName(name);
        files_.back().notKept = platform::AclNotKept(platform::CarryAccessAcl(AT_FDCWD, target.c_str(), fd));
        // Data reaches disk before any rename makes it visible under the real name, so a crash
        // after Commit cannot leave a partial program file.
        if (::fsync(fd) != 0) throw OsError(errno, name);
        // CloseFd reports an error number, with 0 meaning success, so a failing close also aborts
        // the update.
        if (const int err = files_.back().temp->CloseFd()) throw OsError(err, name);
    }

    // Renames every staged file over its target; returns their names, each
    // with what it lacks of the file it replaced, where anything.
    QStringList Commit()
    {
        QStringList names;
        for (const StagedFile& f : files_) {
            // Runs only after Add has fully written, synced and closed every file.
            f.temp->CommitTo(dir_ + "/" + platform::ToNativeName(f.name), f.name);
            // For example, a name "a.bin" with notKept "X" is listed as "a.bin (X)".
            names << (f.notKept.isEmpty() ? f.name : f.name + QStringLiteral(" (") + f.notKept + u')');
        }
        // Once cleared, a later Discard finds nothing to take back.
        files_.clear();
        return names;
    }

    // Takes back the staged files not yet in place; returns a line for each
    // hidden file that stays.
    QStringList Discard()
    {
        QStringList left;
        for (const StagedFile& f : files_) {
            // Taken before Discard, so the message can still name the file afterwards.
            const QString path = platform::FromNativeName(f.temp->Path());
            switch (f.temp->Discard()) {
            case platform::MadeFileRemoval::Changed:
                left << QStringLiteral("一時ファイルは途中で変更されたため、削除せずに残しました: ") + path;
                break;
            case platform::MadeFileRemoval::Failed:
                // Errno(errno) relies on Discard leaving the removal's error in errno.
                left << QStringLiteral("一時ファイルを削除できませんでした: ") + path + QStringLiteral(": ") + Errno(errno);
                break;
            // A file removed now, or already gone, needs no line.
            case platform::MadeFileRemoval::Removed:
            case platform::MadeFileRemoval::Gone:
                break;
            }
        }
        // Cleared so a repeated Discard or Commit does nothing.
        files_.clear();
        return left;
    }

private:
    std::string dir_;
    std::vector<StagedFile> files_;
};

void WriteAll(int fd, const char* data, size_t size, const QString& name)
{
    // Loops because write may take only part of the buffer: with 100 bytes and 60 written, data
    // advances by 60 and the remaining 40 go in the next call; EINTR is retried.
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw OsError(errno, name);
        }
        data += n;
        size -= size_t(n);
    }
}

// The mode a new file takes: the package's permission bits when it has
// them, else those of the file it replaces, else rw-r--r--.
mode_t ModeFor(const std::string& target, mode_t packaged)
{
    // Group and other write and the special bits are dropped: 0666 becomes 0644 and 0777 becomes
    // 0755. The file type bits in a stat mode (StageCopy) are masked away too.
    if (packaged & 0777) return packaged & 0755;
    struct stat st {};
    // stat follows a symlinked target; when there is no target at all, the default below applies.
    if (::stat(target.c_str(), &st) == 0) return st.st_mode & 0755;
    return 0644;
}

void StagePackage(const Update2Job& job, Staging& staging)
{
    std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
    // All filters and formats are enabled, so any archive libarchive recognises is accepted,
    // whatever the FileType name says.
    archive_read_support_filter_all(a.get());
    archive_read_support_format_all(a.get());
    const std::string src = platform::ToNativeName(job.SrcFname);
    if (archive_read_open_filename(a.get(), src.c_str(), 64 * 1024) != ARCHIVE_OK)
        throw Exception(QStringLiteral("パッケージを開けません: ") + job.SrcFname + QStringLiteral(": ")
                        + QString::fromLocal8Bit(archive_error_string(a.get())));
    archive_entry* entry = nullptr;
    int rc;
    // Any result other than ARCHIVE_OK ends the loop, and anything but ARCHIVE_EOF, ARCHIVE_WARN
    // included, is then reported below as a broken package.
    while ((rc = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK) {
        const char* rawName = archive_entry_pathname(entry);
        // A null pathname becomes an empty name rather than a null conversion.
        const QString name = platform::FromNativeName(rawName ? rawName : "");
        // Directories, links and other types make the whole package fail, before anything has been
        // committed.
        if (archive_entry_filetype(entry) != AE_IFREG)
            throw Exception(QStringLiteral("ファイル以外の項目は扱えません: ") + name);
        // Uses the trimmed DestDir from ApplyUpdate, so it matches the path Staging renames onto.
        const std::string target = platform::ToNativeName(job.DestDir) + "/" + platform::ToNativeName(name);
        // The writer must run now, inside Add, while libarchive is still positioned at this
        // entry's data.
        staging.Add(name, ModeFor(target, archive_entry_perm(entry)), [&](int fd) {
            const void* block;
            size_t size;
            la_int64_t offset;
            int r;
            la_int64_t written = 0;
            while ((r = archive_read_data_block(a.get(), &block, &size, &offset)) == ARCHIVE_OK) {
                // Gaps between data blocks are skipped with lseek and become holes. For example, a
                // block of 4096 bytes at 0 followed by 10 bytes at 8192 seeks to 8192 and leaves
                // written at 8202.
                if (offset != written && ::lseek(fd, offset, SEEK_SET) < 0) throw OsError(errno, name);
                WriteAll(fd, static_cast<const char*>(block), size, name);
                written = offset + la_int64_t(size);
            }
            if (r != ARCHIVE_EOF)
                throw Exception(QStringLiteral("パッケージが壊れています: ") + name + QStringLiteral(": ")
                                + QString::fromLocal8Bit(archive_error_string(a.get())));
            // The length becomes the end of the last block written, or 0 for an entry with no
            // data.
            if (::ftruncate(fd, written) != 0) throw OsError(errno, name);
        });
    }
    if (rc != ARCHIVE_EOF)
        throw Exception(QStringLiteral("パッケージが壊れています: ") + job.SrcFname + QStringLiteral(": ")
                        + QString::fromLocal8Bit(archive_error_string(a.get())));
}

void StageCopy(const Update2Job& job, Staging& staging)
{
    const QString name = QFileInfo(job.SrcFname).fileName();
    const std::string src = platform::ToNativeName(job.SrcFname);
    const int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) throw OsError(errno, job.SrcFname);
    struct Closer {
        int fd;
        // Closes the source on every path out, exceptions included.
        ~Closer() { ::close(fd); }
    } closer{in};
    struct stat st {};
    // Checks the descriptor already opened, so the type test applies to the very file that is
    // read.
    if (::fstat(in, &st) != 0) throw OsError(errno, job.SrcFname);
    if (!S_ISREG(st.st_mode)) throw Exception(QStringLiteral("ファイル以外の項目は扱えません: ") + job.SrcFname);
    const std::string target = platform::ToNativeName(job.DestDir) + "/" + platform::ToNativeName(name);
    staging.Add(name, ModeFor(target, st.st_mode), [&](int fd) {
        char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(in, buf, sizeof buf);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw OsError(errno, job.SrcFname);
            }
            // A read of 0 marks the end of the source.
            if (n == 0) break;
            WriteAll(fd, buf, size_t(n), name);
        }
    });
}

} // namespace

bool WaitForHost(const Update2Job& job, int waitMs)
{
    // No mutex name means there is nothing to wait for.
    if (job.MutexName.isEmpty()) return true;
    platform::SingleInstanceLock lock(job.MutexName);
    if (!lock.AcquireWithin(waitMs)) return false;
    // The lock is only a sign that the host has ended; holding it would keep the restarted host
    // from starting.
    lock.Release(); // the host may take it again once it is restarted
    return true;
}

QStringList ApplyUpdate(const Update2Job& job)
{
    // The trailing slash is removed because the stagers append "/" + name: "/opt/app/" becomes
    // "/opt/app", while "/" stays as it is.
    const QString dir = job.DestDir.endsWith(u'/') && job.DestDir.size() > 1 ? job.DestDir.chopped(1) : job.DestDir;
    const std::string nativeDir = platform::ToNativeName(dir);
    struct stat st {};
    if (::stat(nativeDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        throw Exception(QStringLiteral("更新先ディレクトリがありません: ") + dir);
    // Checked up front so an unwritable folder is reported as such, before any hidden file is
    // attempted.
    if (::access(nativeDir.c_str(), W_OK) != 0)
        throw Exception(QStringLiteral("更新先ディレクトリに書き込めません: ") + dir + QStringLiteral(": ") + Errno(errno));
    // The stagers get this copy with the trimmed folder, so the targets they compute match
    // Staging's dir_.
    Update2Job target = job;
    target.DestDir = dir;
    Staging staging(dir);
    try {
        // FileType must match exactly; an unknown one throws inside the try, where Discard finds
        // nothing.
        if (job.FileType == QLatin1String(kFileTypeCabExtract))
            StagePackage(target, staging);
        else if (job.FileType == QLatin1String(kFileTypeFileCopy))
            StageCopy(target, staging);
        else
            throw Exception(QStringLiteral("不明な FileType です: ") + job.FileType);
        // Commit is inside the try, so an Exception thrown while renaming also goes through
        // Discard.
        return staging.Commit();
    } catch (const Exception& e) {
        const QStringList left = staging.Discard();
        // With nothing left behind, the original exception propagates unchanged; otherwise its
        // lines are followed by one line per hidden file that stays.
        if (left.isEmpty()) throw;
        throw Exception(e.Lines() + left);
    }
}

void RestartHost(const Update2Job& job)
{
    if (job.ExecPath.isEmpty()) return;
    // Arguments are split without a shell, and the program starts in ExecPath's folder (QFileInfo
    // gives "." for a bare name).
    platform::StartDetached(job.ExecPath, platform::SplitArguments(job.ExecParam), QFileInfo(job.ExecPath).path());
}

int RunUpdater(const QStringList& arguments, int waitMs)
{
    QString logPath;
    // Until logPath is set (before the usage check), lines go only to standard error; the log is
    // opened per line, and open failures are ignored.
    const auto say = [&](const QString& line) {
        std::fprintf(stderr, "vesk2-update: %s\n", line.toUtf8().constData());
        if (logPath.isEmpty()) return;
        QFile log(logPath);
        if (log.open(QIODevice::Append | QIODevice::Text)) log.write((line + u'\n').toUtf8());
    };
    if (arguments.size() != 1) {
        say(QStringLiteral("使い方: vesk2-update <update2.ini>"));
        return 1;
    }
    // The log is made absolute beside the ini, so a relative argument resolves against the current
    // folder.
    logPath = QFileInfo(arguments[0]).absolutePath() + QStringLiteral("/update2.log");
    Update2Job job;
    try {
        job = ReadUpdate2Ini(arguments[0]);
    } catch (const Exception& e) {
        say(e.Message());
        return 1;
    }
    say(QStringLiteral("更新: ") + job.Title);
    if (!WaitForHost(job, waitMs)) {
        say(QStringLiteral("終了を待ちきれませんでした: ") + job.Title);
        // On timeout nothing is applied and the host is not started.
        return 2;
    }
    int code = 0;
    try {
        for (const QString& name : ApplyUpdate(job)) say(QStringLiteral("更新しました: ") + name);
    } catch (const Exception& e) {
        say(QStringLiteral("更新できませんでした: ") + e.Message());
        code = 3;
    }
    // The restart is attempted even after a failed update, so the host comes back with its old
    // files.
    try {
        RestartHost(job);
    } catch (const Exception& e) {
        say(QStringLiteral("再起動できませんでした: ") + e.Message());
        // A restart failure turns success into 3; a failed update already has 3.
        if (code == 0) code = 3;
    }
    return code;
}

} // namespace updater
