/*
 * Carries a file from its making to its place: made without a name or under a hidden prefixed one,
 * then renamed or linked under the target, or removed. Every commit keeps one order: close (naming
 * a nameless file first, or checking the close), check that the hidden name still holds the file,
 * rename or link, then release. made_ is read from the descriptor just before each close, so a
 * later removal takes a name away only while it still holds that file. The free functions build
 * the mode and the note lines for new contents that replace a file.
 */
#include "platform/PendingTarget.h"

#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/TakenBack.h"

#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// ".vesk2-<kind>-", which six random letters or digits follow.
std::string HiddenPrefix(const char* kind) { return std::string(".vesk2-") + kind + "-"; }

} // namespace

PendingTarget::PendingTarget(int folder, const char* kind, const QString& display)
    : fd_(-1), folder_(folder), kind_(kind)
{
    // With UnnamedWherePossible an empty path_ after the make means the file got no name, which is
    // what sets unnamed_.
    fd_ = MakeNewFile(folder, HiddenPrefix(kind), NewFileName::UnnamedWherePossible, path_);
    if (fd_ < 0) throw OsError(errno, display);
    unnamed_ = path_.empty();
}

PendingTarget::~PendingTarget() { Discard(); }

void PendingTarget::Release()
{
    path_.clear();
    unnamed_ = false;
}

MadeFileRemoval PendingTarget::Discard()
{
    // The file as this program leaves it, written in part.
    if (fd_ >= 0) {
        // Read while a descriptor still exists, since after the close only this identity lets
        // RemoveMadeFile tell the file made from one put under its name.
        ReadIdentity(fd_, made_);
        ::close(fd_);
        fd_ = -1;
    }
    if (unnamed_) {
        // Nothing but the descriptor held it.
        unnamed_ = false;
        return MadeFileRemoval::Removed;
    }
    // Already released or committed: nothing of it is removed.
    if (path_.empty()) return MadeFileRemoval::Gone;
    const MadeFileRemoval result = RemoveMadeFile(folder_, path_.c_str(), made_);
    Release();
    return result;
}

std::string PendingTarget::MakeBeside(const std::string& target, const char* kind, const QString& display, int& fd)
{
    const std::size_t slash = target.find_last_of('/');
    // For "dir/file" folder is "dir/", slash kept so the prefix appends directly; a bare name
    // gives "" and the hidden file lands in the working folder.
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name;
    fd = MakeNewFile(AT_FDCWD, folder + HiddenPrefix(kind), NewFileName::Hidden, name);
    if (fd < 0) throw OsError(errno, display);
    return name;
}

void PendingTarget::Name(const QString& display)
{
    if (!unnamed_) return;
    // The descriptor's /proc path lets linkat, following that link, give the nameless file a name;
    // an empty result means no fresh name was taken, errno holding why.
    const std::string proc = ProcPathOf(fd_);
    std::string name = MakeUnderFreshName(HiddenPrefix(kind_), [&](const std::string& fresh) {
        return ::linkat(AT_FDCWD, proc.c_str(), folder_, fresh.c_str(), AT_SYMLINK_FOLLOW) == 0;
    });
    if (name.empty()) throw OsError(errno, display);
    path_ = std::move(name);
    unnamed_ = false;
}

int PendingTarget::CloseFd()
{
    const int fd = fd_;
    if (fd < 0) return 0;
    // Named before the close so the file outlives its descriptor; if naming fails, its errno is
    // returned with the descriptor still open.
    if (unnamed_) {
        try {
            Name(QString());
        } catch (const OsError& e) {
            return e.Errno();
        }
    }
    fd_ = -1;
    // An identity that cannot be read is reported only when the close itself succeeds; a close
    // error wins.
    const int unknown = ReadIdentity(fd, made_) ? 0 : errno;
    if (::close(fd) != 0) return errno;
    return unknown;
}

QString PendingTarget::HiddenShown(const QString& display) const
{
    if (path_.find('/') != std::string::npos) return FromNativeName(path_);
    // A name made beside a path already holds its folder; one in an open folder borrows display's,
    // e.g. "/a/b.txt" with ".vesk2-copy-Q7x2Ab" gives "/a/.vesk2-copy-Q7x2Ab".
    return display.left(display.lastIndexOf(u'/') + 1) + FromNativeName(path_);
}

void PendingTarget::CheckHiddenName(const QString& display) const
{
    if (path_.empty()) return; // no name yet: nothing else can stand under it
    const bool held = fd_ >= 0 ? NameHoldsEntry(folder_, path_.c_str(), fd_) : IsStillMade(folder_, path_.c_str(), made_);
    if (!held) throw ChangedEntryError(HiddenShown(display), ChangedEntryError::MadeReason());
}

void PendingTarget::CommitTo(const std::string& target, const QString& display)
{
    // CloseFd also names a nameless file, so the rename below always has a hidden name to move.
    if (const int err = CloseFd()) throw OsError(err, display);
    CheckHiddenName(display);
    // This rename replaces whatever is at target; CommitOver is the variant that first checks it
    // is still the entry looked at.
    if (::renameat(folder_, path_.c_str(), folder_, target.c_str()) != 0) throw OsError(errno, display);
    Release();
}

void PendingTarget::CommitOver(const std::string& target, const LookedEntry& replaced, const QString& display)
{
    // Checked before anything is closed: on a mismatch the descriptor and the hidden file stay as
    // they were.
    if (!StillLookedEntryAt(folder_, target.c_str(), replaced)) ThrowChangedSinceLooked(display);
    CommitTo(target, display);
}

void PendingTarget::CommitNew(const std::string& target, const QString& display)
{
    // A close may report a write that failed: checked before the name is
    // given, while the descriptor still holds the file.
    if (fd_ >= 0) {
        if (const int err = CloseChecked(fd_)) throw OsError(err, display);
    }
    if (unnamed_) {
        // A link never replaces: an existing name fails with EEXIST.
        if (::linkat(AT_FDCWD, ProcPathOf(fd_).c_str(), folder_, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
            throw OsError(errno, display);
    } else {
        CheckHiddenName(display);
        std::optional<MadeFileRemoval> takenBack;
        // When NameWithoutReplacing fills takenBack, ThrowOldNameStays reports its outcome with
        // the hidden path as well as the target.
        if (const int err = NameWithoutReplacing(folder_, path_.c_str(), folder_, target.c_str(), &takenBack)) {
            if (takenBack) ThrowOldNameStays(*takenBack, err, HiddenShown(display), display);
            throw OsError(err, display);
        }
    }
    if (fd_ < 0) {
        // Closed before (CloseFd), its identity read then.
        Release();
        return;
    }
    CloseUnder(target, display);
}

void PendingTarget::CloseUnder(const std::string& target, const QString& display)
{
    // Read under its name: a link or a rename moves the change time on.
    const int fd = fd_;
    fd_ = -1;
    // Descriptor and name are dropped before the close, so a throw below never leaves the
    // destructor removing the file now at target.
    Release();
    const bool known = ReadIdentity(fd, made_);
    if (::close(fd) == 0) return;
    const int err = errno;
    // Written in part after all: the name goes again while it is the file.
    if (known) RemoveMadeFile(folder_, target.c_str(), made_);
    throw OsError(err, display);
}

void ThrowChangedSinceLooked(const QString& display)
{
    throw OsError(OsError::WholeMessage{}, EEXIST,
                  QStringLiteral("%1: 調べた後に変更されたため、置き換えませんでした").arg(display));
}

mode_t NewFileMode()
{
    // umask() can only be read by setting it; read once.
    static const mode_t mask = [] {
        // 022 is set only to read the old mask back, restored at once; e.g. mask 022 gives 0644,
        // mask 077 gives 0600.
        const mode_t m = ::umask(022);
        ::umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

// E.g. old 0104755 gives 0755: the file-type bits go with the mask, setuid and setgid are dropped.
mode_t ModeForNewContents(mode_t old) { return old & 07777 & ~mode_t(S_ISUID | S_ISGID); }

QString SpecialBitsNotKept(mode_t old)
{
    QStringList bits;
    if (old & S_ISUID) bits << QStringLiteral("setuid");
    if (old & S_ISGID) bits << QStringLiteral("setgid");
    // Neither bit: an empty note, which JoinNotes leaves out.
    if (bits.isEmpty()) return {};
    return QStringLiteral("置き換えたファイルの %1 は新しい内容には付けていません").arg(bits.join(QStringLiteral(", ")));
}

QString ReplacedNotKept(mode_t old, AclCarried carried) { return JoinNotes(SpecialBitsNotKept(old), AclNotKept(carried)); }

QString JoinNotes(const QString& a, const QString& b)
{
    // E.g. "x" with "" gives "x"; "x" with "y" gives "x; y".
    return a.isEmpty() || b.isEmpty() ? a + b : a + QStringLiteral("; ") + b;
}

QString AclNotKept(AclCarried carried)
{
    // Only NotKept makes a note; every other AclCarried value gives none.
    if (carried != AclCarried::NotKept) return {};
    return QStringLiteral("置き換えたファイルの ACL は新しい内容に付けられませんでした"
                          "(グループの権限は ACL の所有グループの項目にしました)");
}

} // namespace platform
