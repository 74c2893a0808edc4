#pragma once
// A file on its way to its place: written where nobody takes it for the
// real file and given the target's name only once complete, so a cancel, a
// failure or a crash never leaves part of a file under the real name. The
// copy primitives, the downloads (FTP, update), the updater, the MP3
// encoding and new text files (shortcuts) share it.
//
// Made in an open folder, the file has no name at all while it is written
// where the file system can make one without (O_TMPFILE): nothing of it is
// seen, and nothing stays after a crash. Elsewhere, and when made beside a
// path, it has a hidden temporary name (".vesk2-<kind>-XXXXXX") in the
// target's folder, which a crash leaves behind.
//
// Unless released (or committed), the destructor closes the descriptor and
// removes the file, but only while the name still holds the file as this
// program left it (MadeFile.h): a file another program put under the name
// meanwhile, or wrote into, stays. It never throws.
#include "platform/AccessAcl.h"
#include "platform/LookedEntry.h"
#include "platform/MadeFile.h"

#include <QString>
#include <fcntl.h>
#include <string>
#include <sys/types.h>

namespace platform {

class PendingTarget {
public:
    // A file just made under name in an open folder (borrowed, kept open by
    // the caller; AT_FDCWD: name is a path), with its descriptor (for a
    // link, an O_PATH one): its identity is read from the descriptor when
    // it is closed. Without a descriptor (-1) the file is never removed.
    PendingTarget(int folder, std::string name, int fd) : path_(std::move(name)), fd_(fd), folder_(folder) {}
    PendingTarget(std::string path, int fd) : PendingTarget(AT_FDCWD, std::move(path), fd) {}
    // A new file (mode 0600) in the open folder folder (borrowed, kept open
    // by the caller), without a name where the file system allows, else
    // under a hidden name of kind. Throws OsError naming display.
    PendingTarget(int folder, const char* kind, const QString& display);
    ~PendingTarget();
    PendingTarget(const PendingTarget&) = delete;
    PendingTarget& operator=(const PendingTarget&) = delete;

    // A new hidden file (".vesk2-<kind>-XXXXXX", mode 0600) in the folder of
    // target (a native path); display names the target in the error. Throws
    // OsError.
    static std::string MakeBeside(const std::string& target, const char* kind, const QString& display, int& fd);

    int Fd() const { return fd_; }
    // The hidden name (empty while the file has none).
    const std::string& Path() const { return path_; }
    // Closes the descriptor, with the file's identity read first; returns
    // the error (0 when fine), also when the identity cannot be read. A file
    // without a name gets its hidden name first, so that it outlives the
    // descriptor.
    int CloseFd();
    // That identity, for a later removal (RemoveMadeFile); zero before.
    const FileIdentity& Made() const { return made_; }
    void Release();
    // What the destructor does, now, with its outcome: closes the
    // descriptor, removes the file while it is still the one made, and
    // releases it. Gone once released; a file without a name is gone with
    // its descriptor.
    MadeFileRemoval Discard();
    // Throws ChangedEntryError naming the hidden name (display: the
    // target's path) unless that name still holds the file made: compared
    // with the descriptor while it is open, else with the identity read from
    // it. Every commit below checks it right before its rename: a link or
    // another file put under the hidden name meanwhile is never given the
    // target's name.
    void CheckHiddenName(const QString& display) const;
    // The hidden name as a path for messages, display being the target's.
    QString HiddenShown(const QString& display) const;
    // Closes the descriptor and renames the file onto target (replacing
    // it; in the same folder for a file in an open folder), then releases
    // it. Throws OsError naming display.
    void CommitTo(const std::string& target, const QString& display);
    // The same, but only while target is still the entry replaced as it was
    // looked at when the choice to replace it was made (LookedEntry.h):
    // anything else under the name by now (another program saved over it,
    // or took it away) is never replaced: ThrowChangedSinceLooked, and the
    // file stays pending.
    void CommitOver(const std::string& target, const LookedEntry& replaced, const QString& display);
    // Gives the file the name target (in the same folder for a file in an
    // open folder, else a path) that nobody has taken: an existing one is
    // never replaced (EEXIST), and the file stays pending. Made() is then
    // the file under its name; released. A file without a name is linked
    // there from its descriptor; one with a hidden name is renamed by the
    // no-replace rename (MadeFile.h). Either only once a close checked out
    // (CloseChecked): a write the file system reports at a close fails the
    // commit, and the file stays pending.
    void CommitNew(const std::string& target, const QString& display);

private:
    // Gives a file without a name its hidden name; throws OsError.
    void Name(const QString& display);
    // Closes the descriptor of a file just put under target, with its
    // identity there; a close that fails takes it away again. Throws.
    void CloseUnder(const std::string& target, const QString& display);

    std::string path_;
    int fd_;
    int folder_ = AT_FDCWD;
    bool unnamed_ = false;
    const char* kind_ = "copy";
    FileIdentity made_;
};

// The failure of a step that was to replace an entry looked at, where the
// name holds anything else by then: EEXIST, for the caller to look again,
// "<display>: 調べた後に変更されたため、置き換えませんでした".
[[noreturn]] void ThrowChangedSinceLooked(const QString& display);

// The mode a new file takes under the process's umask (0666 less the mask);
// the temporary name starts out with 0600.
mode_t NewFileMode();

// The permission bits new contents take where they replace a file whose
// bits were old: old's, less setuid and setgid, which were given to the
// old contents (a write by the owner drops them on a local disk too).
mode_t ModeForNewContents(mode_t old);
// For the line of such a replacement: the bits old had that the new
// contents lack ("setuid", "setgid"), named; empty where it had neither.
QString SpecialBitsNotKept(mode_t old);
// For the same line: that the replaced file's ACL could not be given to the
// new contents (AclCarried::NotKept, AccessAcl.h); empty otherwise.
QString AclNotKept(AclCarried carried);
// Both, "; " between them: what new contents lack of the file they replaced
// (its mode old, its ACL as carried); empty where nothing.
QString ReplacedNotKept(mode_t old, AclCarried carried);
// Two notes on one line, "; " between them where both say something.
QString JoinNotes(const QString& a, const QString& b);

} // namespace platform
