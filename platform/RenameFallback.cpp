#include "platform/RenameFallback.h"

#include "platform/Exception.h"
#include "platform/NativeName.h"

#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

[[noreturn]] void ThrowLines(FailedBy by, int err, const QStringList& lines)
{
    if (by == FailedBy::Program)
        throw DeclinedError(OsError::WholeMessage{}, err, lines);
    throw OsError(OsError::WholeMessage{}, err, lines);
}

} // namespace

void ThrowKeeping(int err, const QString& message, const QString& note, const QString& kept, FailedBy by)
{
    ThrowLines(by, err, QStringList{message, note + QStringLiteral(": ") + kept});
}

void ThrowAfterTakingBack(MadeFileRemoval removal, int err, const QString& message, const QString& changed,
                          const QString& stuck, const QString& kept, FailedBy by)
{
    if (removal == MadeFileRemoval::Changed)
        ThrowKeeping(err, message, changed, kept, by);
    if (removal == MadeFileRemoval::Failed)
        ThrowKeeping(err, message, stuck, kept, by);
    ThrowLines(by, err, QStringList{message});
}

namespace detail {

void RenameNoReplaceFallback(const std::string& oldPath, const std::string& newPath)
{
    const QString newName = FromNativeName(newPath);
    struct stat os {};
    if (::lstat(oldPath.c_str(), &os) != 0) throw OsError(errno, FromNativeName(oldPath));
    if (!S_ISDIR(os.st_mode)) {
        // Held open, the file tells the identity the new name must still have
        // when it is taken back.
        const int held = ::open(oldPath.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (held < 0) throw OsError(errno, FromNativeName(oldPath));
        // link() fails on an existing name, so nothing can be replaced.
        const bool linked = ::link(oldPath.c_str(), newPath.c_str()) == 0;
        const int linkErr = errno;
        FileIdentity made;
        if (linked) ReadIdentity(held, made);
        ::close(held);
        if (linked) {
            if (::unlink(oldPath.c_str()) == 0) return;
            // The old name stays; the new one goes while it still holds the
            // file as linked (another program may have put its own there, or
            // removed the old name, which leaves the new one all there is).
            const int err = errno;
            const QString message = OsError(err, FromNativeName(oldPath)).Message();
            ThrowAfterTakingBack(RemoveMadeFile(AT_FDCWD, newPath.c_str(), made), err, message,
                                 QStringLiteral("新しい名前のファイルは変更されたため、削除せずに残しました"),
                                 QStringLiteral("新しい名前のファイルを削除できませんでした"), newName);
        }
        if (linkErr == EEXIST) throw OsError(EEXIST, newName);
        if (linkErr != EPERM && linkErr != EOPNOTSUPP && linkErr != EMLINK) throw OsError(linkErr, newName);
    }
    // Folders, and file systems without hard links: check, then rename.
    struct stat ns {};
    if (::lstat(newPath.c_str(), &ns) == 0) throw OsError(EEXIST, newName);
    if (errno != ENOENT) throw OsError(errno, newName);
    if (::rename(oldPath.c_str(), newPath.c_str()) != 0) throw OsError(errno, newName);
}

} // namespace detail

} // namespace platform
