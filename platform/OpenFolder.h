#pragma once
// A folder held open by its descriptor. Names made in it and removed from it
// through the descriptor stay in that folder even when another program moves
// it away or puts a link to another folder under its path meanwhile.
#include "platform/Exception.h"
#include "platform/LookedEntry.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace platform {

// What a destination folder was when MakeOrOpenFolderIn took it.
enum class FolderTaken {
    Made,     // made now
    Existing, // a folder was there
    Link,     // a link to a folder was there, and is used as it is
};

class OpenFolder {
public:
    // Opens path as a folder, without read access to its listing (a folder
    // that may only be written into opens too). Throws OsError naming path;
    // with followLink clear, a link as the last part fails (ELOOP or ENOTDIR).
    OpenFolder(const QString& path, bool followLink);
    // Opens the folder name (one part) inside parent, never through a link
    // (ELOOP or ENOTDIR) unless followLink is set, with read access to its
    // listing. Throws OsError naming path, the folder's path for messages.
    OpenFolder(const OpenFolder& parent, const QString& name, const QString& path, bool followLink = false);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    int Fd() const { return fd_; }
    const QString& Path() const { return path_; }
    // The path a name in it had when the folder was opened, for messages.
    QString PathOf(const QString& name) const;
    // The folder held as it was opened, for telling whether a path, or
    // another hold, still leads to it (IsSameEntry); its device and inode
    // as a key, and the device for the file system it is on.
    const LookedEntry& Looked() const { return looked_; }
    std::uint64_t Device() const { return looked_.Device; }
    std::uint64_t Inode() const { return looked_.Inode; }
    // The folder that holds this one, through its own ".." (or, where this
    // folder may not be searched, through parentPath), but only while it is
    // still the folder listed (IsSameEntry): anything else (this folder was
    // moved, or a link was put on the way) is refused with an OsError naming
    // parentPath.
    std::unique_ptr<OpenFolder> Parent(const QString& parentPath, const LookedEntry& listed) const;
    // The same folder through a descriptor of its own, to keep after this
    // one is closed. Throws OsError naming the path.
    std::unique_ptr<OpenFolder> Copy() const;
    // The folder name (one part) inside parent, for the steps that make,
    // name and remove entries in it and set its times: with its listing
    // readable where that is allowed, else (a folder one may only write
    // into) for those steps alone. Never through a link unless followLink is
    // set. Throws OsError naming path.
    static std::unique_ptr<OpenFolder> ToWriteIn(const OpenFolder& parent, const QString& name, const QString& path,
                                                 bool followLink);

private:
    friend std::unique_ptr<OpenFolder> MakeFolderIn(const OpenFolder&, const QString&, const QString&, const mode_t*);
    OpenFolder(int fd, const QString& path);
    void ReadIdentity();

    QString path_;
    int fd_;
    LookedEntry looked_;
};

// An entry that is no longer the one a step looked at (another program
// swapped, replaced or changed it meanwhile): ESTALE, "<path>: " + Reason().
// A type of its own, so that a step that tries another way after a failure
// can say why it did.
class ChangedEntryError : public DeclinedError {
public:
    explicit ChangedEntryError(const QString& path);
    // With a reason of its own ("<path>: " + reason), for an entry the step
    // made rather than listed.
    ChangedEntryError(const QString& path, const QString& reason);
    static QString Reason();
    // The reason for a folder that is no longer the one a step made.
    static QString MadeReason();
};

// An entry that is gone since the listing named it (another program removed
// it meanwhile): ENOENT, "<path>: " + Reason(). Declined like a changed
// one: the walk fails that item alone and goes on.
class GoneEntryError : public DeclinedError {
public:
    explicit GoneEntryError(const QString& path);
    static QString Reason();
};

// Throws unless path is still the entry looked at, unchanged
// (platform::StillLookedEntryAt, a final link not followed): GoneEntryError
// when nothing is there any more, OsError with the look's errno when it
// cannot be looked at, ChangedEntryError when it holds another entry or the
// entry changed. in,
// when given, holds path's last part (a walk's Here()): the name is looked
// at there.
void CheckLookedEntry(const OpenFolder* in, const QString& path, const LookedEntry& looked);

// A folder's own permission bits as a step found them, kept with the folder
// itself: it is held by a descriptor of its own, so the bits go back to
// that folder wherever it is by then (renamed, moved to the trash), never to
// an entry that took its name meanwhile.
class HeldFolderMode {
public:
    // Holds the folder at path (in, when given, holds path's last part),
    // never through a link, and only while it is the entry looked at
    // (device, inode and kind: its times move with every entry inside, and
    // with a rename or a mode of its own): ChangedEntryError otherwise.
    // Throws OsError naming path when it cannot be opened.
    HeldFolderMode(const OpenFolder* in, const QString& path, const LookedEntry& looked);
    ~HeldFolderMode();
    HeldFolderMode(const HeldFolderMode&) = delete;
    HeldFolderMode& operator=(const HeldFolderMode&) = delete;

    // The permission bits (07777) it had when it was held.
    std::uint32_t Mode() const { return mode_; }
    // Gives the folder held exactly mode. Throws OsError naming the path.
    void Set(std::uint32_t mode) const;
    void PutBack() const { Set(mode_); }

private:
    QString path_;
    int fd_ = -1;
    bool pathOnly_ = false; // held without read access (O_PATH)
    std::uint32_t mode_ = 0;
};

// Gives the folder at path exactly mode, as HeldFolderMode would, holding
// it only for this.
void SetFolderMode(const OpenFolder* in, const QString& path, const LookedEntry& looked, std::uint32_t mode);

// Makes the folder name (one part) in parent and holds it: private until it
// has its mode (mode: its permission bits, the owner keeping full access;
// null: those a new folder takes), which it gets through the folder held.
// What is opened must be the folder made (no link followed; on parent's file
// system and the process's own): one swapped for a link or another folder
// right after the make is ChangedEntryError and nothing of it is touched.
// An existing entry fails with EEXIST, the system's failures with their
// OsError; path names the folder in errors.
std::unique_ptr<OpenFolder> MakeFolderIn(const OpenFolder& parent, const QString& name, const QString& path,
                                         const mode_t* mode);

// The folder name (one part) of parent, for the steps below it: made when
// nothing is there (mode: its permission bits, where given, with the owner
// keeping full access; else those a new folder takes), else the folder
// there opened, or the one a link there leads to. What is there is decided
// once, at one look, and what is opened must be what was made or looked at
// (device and inode; made: on parent's file system and the process's own):
// a folder swapped for a link or another folder meanwhile is never entered
// (ChangedEntryError). Anything else at the name fails with EEXIST, the
// system's failures with their OsError; path names the folder in errors.
std::unique_ptr<OpenFolder> MakeOrOpenFolderIn(const OpenFolder& parent, const QString& name, const QString& path,
                                               const mode_t* mode, FolderTaken& taken);

// The entries of an open folder, acted on through its descriptor: a name is
// one part, never a path. Each throws OsError naming the entry's path.
// Deletes a file or a symbolic link (never a folder).
void DeleteFileIn(const OpenFolder& folder, const QString& name);
// Removes an empty folder.
void RemoveDirectoryIn(const OpenFolder& folder, const QString& name);

// A copy of folder to keep beyond a walk's step, shared: kept, the copy made
// last, is given back while it holds the same folder, else replaced by a new
// one. Null, with kept cleared, when no copy can be made.
std::shared_ptr<const OpenFolder> KeepCopy(const OpenFolder& folder, std::shared_ptr<const OpenFolder>& kept);

} // namespace platform
