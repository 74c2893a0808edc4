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
    RenameNoReplaceFallbackAt(AT_FDCWD, oldPath, AT_FDCWD, newPath, FromNativeName(oldPath), FromNativeName(newPath));
}

void RenameNoReplaceFallbackAt(int oldDir, const std::string& oldName, int newDir, const std::string& newName,
                               const QString& oldShown, const QString& newShown)
{
    const char* o = oldName.c_str();
    const char* n = newName.c_str();
    struct stat os {};
    if (::fstatat(oldDir, o, &os, AT_SYMLINK_NOFOLLOW) != 0) throw OsError(errno, oldShown);
    if (!S_ISDIR(os.st_mode)) {
        // Held open, the file tells the identity the new name must still have
        // when it is taken back.
        const int held = ::openat(oldDir, o, O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (held < 0) throw OsError(errno, oldShown);
        // link() fails on an existing name, so nothing can be replaced.
        const bool linked = ::linkat(oldDir, o, newDir, n, 0) == 0;
        const int linkErr = errno;
        FileIdentity made;
        if (linked) ReadIdentity(held, made);
        ::close(held);
        if (linked) {
            if (::unlinkat(oldDir, o, 0) == 0) return;
            // The old name stays; the new one goes while it still holds the
            // file as linked (another program may have put its own there, or
            // removed the old name, which leaves the new one all there is).
            const int err = errno;
            const QString message = OsError(err, oldShown).Message();
            ThrowAfterTakingBack(RemoveMadeFile(newDir, n, made), err, message,
                                 QStringLiteral("新しい名前のファイルは変更されたため、削除せずに残しました"),
                                 QStringLiteral("新しい名前のファイルを削除できませんでした"), newShown);
        }
        if (linkErr == EEXIST) throw OsError(EEXIST, newShown);
        if (linkErr != EPERM && linkErr != EOPNOTSUPP && linkErr != EMLINK) throw OsError(linkErr, newShown);
    }
    // Folders, and file systems without hard links: check, then rename.
    struct stat ns {};
    if (::fstatat(newDir, n, &ns, AT_SYMLINK_NOFOLLOW) == 0) throw OsError(EEXIST, newShown);
    if (errno != ENOENT) throw OsError(errno, newShown);
    if (::renameat(oldDir, o, newDir, n) != 0) throw OsError(errno, newShown);
}

} // namespace detail

} // namespace platform
