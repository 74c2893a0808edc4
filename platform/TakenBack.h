#pragma once
// The errors that name a file a step of the platform made and left behind:
// the file operations, PendingTarget and the trash share them.
#include "platform/MadeFile.h"

#include <QString>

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

// The failure (err) of a no-replace rename (NameWithoutReplacing) whose new
// name was made but whose old one could not go: the old name's error and,
// where the new name stays (takenBack), why; oldShown and newShown name them.
[[noreturn]] void ThrowOldNameStays(MadeFileRemoval takenBack, int err, const QString& oldShown,
                                    const QString& newShown);

} // namespace platform
