#pragma once
// The no-replace rename for file systems without RENAME_NOREPLACE, and the
// errors that name a file a step of the platform made and left behind. The
// file operations and PendingTarget both rename without replacing, so this
// sits below both.
#include "platform/MadeFile.h"

#include <QString>
#include <string>

namespace platform {

// Who a failure is of: the system (OsError), or the program itself, which
// declined the step (DeclinedError, Exception.h). The errors below keep it.
enum class FailedBy { System, Program };

// The text of a failure after which a file this program made stays: the
// platform keeps no log, so the error says what was left and why.
[[noreturn]] void ThrowKeeping(int err, const QString& message, const QString& note, const QString& kept,
                               FailedBy by = FailedBy::System);

// Throws the failure (err, message) after the file this program made was
// taken back (removal): where it stays, changed since (changed) or not
// removable (stuck), the error names it (kept).
[[noreturn]] void ThrowAfterTakingBack(MadeFileRemoval removal, int err, const QString& message, const QString& changed,
                                       const QString& stuck, const QString& kept, FailedBy by = FailedBy::System);

namespace detail {
// Renames oldPath to newPath (native paths) without replacing anything there:
// a hard link and unlink where the file system has hard links, else a check
// and a rename (another program may still make newPath between the two).
// When the old name cannot go, the new one goes again only while it still
// holds the file as linked (the error names it otherwise). For callers that
// saw renameat2 refuse RENAME_NOREPLACE. Throws OsError.
void RenameNoReplaceFallback(const std::string& oldPath, const std::string& newPath);
// The same for oldName in the open folder oldDir to newName in newDir
// (AT_FDCWD: a path), which oldShown and newShown name in errors.
void RenameNoReplaceFallbackAt(int oldDir, const std::string& oldName, int newDir, const std::string& newName,
                               const QString& oldShown, const QString& newShown);
} // namespace detail

} // namespace platform
