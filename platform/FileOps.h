#pragma once
// Single file-system actions on local paths. Every function throws OsError
// (with the path it failed on) and never reports a failure as success.
// Symbolic links are handled as links: copied, moved, renamed and deleted
// themselves, never their targets.
#include "platform/CopyProgress.h"
#include "platform/FileTime.h"
#include "platform/LookedEntry.h"
#include "platform/MadeFile.h"

#include <QString>
#include <cstdint>
#include <string>

namespace platform {

class OpenFolder;

// What a copy does with an entry at the destination's name: the caller's
// answer to a conflict, carried down to the step that makes the file.
enum class ExistingTarget {
    Replace, // replaced (the user chose so, or the caller always does)
    Keep,    // there was none when the caller looked: one that appears
             // meanwhile stays untouched and the step fails with EEXIST
};

// Copies one file (a symbolic link is copied as a link) with its mode and
// times. The data goes to a file of its own in the destination's folder
// (PendingTarget.h: without a name where the file system allows, else a
// hidden one), which takes the destination's name only once complete: a
// new destination by a rename or link that never replaces (an entry that
// came meanwhile: EEXIST, as with existing Keep), an existing one (with
// existing Keep: EEXIST, nothing changed) by a rename over it. So the
// destination's name holds the old file or the whole new one, never part of
// one, whatever ends the copy. A partial file goes only while it is still as
// the copy left it; one another program saved over or wrote into stays, and
// the error's text names it.
// Declined (DeclinedError, EINVAL) when both paths name the same file, with EISDIR for
// folders and EACCES for a read-only destination (no owner write bit).
// The routine may be null; its cancel ends the copy with ECANCELED.
// Holes of a sparse file stay holes. Extended attributes (POSIX ACLs among
// them) are copied; those the target cannot take do not fail the copy but
// are named in *warning (when given; empty when all were copied). A file
// replaced gives the copy its own access ACL (AccessAcl.h) over the
// source's mode; where it cannot, *warning says the ACL was not kept. A FIFO,
// socket or device is not copied (EINVAL, SpecialFileError). A source whose
// size or last write time differs at the end from when it was opened
// (another program wrote or cut it meanwhile) fails the copy (EAGAIN,
// DeclinedError, a message that names it), and the partial file goes as
// after any failure.
// With sourceIn (the open folder that holds source's last part, a walk's
// Here()), the source is taken from that folder by its name, never through
// a link, wherever source's path leads by now; a name gone from it is
// GoneEntryError (OpenFolder.h). With destinationIn (the open folder that
// holds destination's last part), the copy is made, looked at and named
// there, wherever destination's path leads by now; without it, in the
// folder the path leads to when the copy starts.
// With existing Replace and replacing (the destination as the caller looked
// at it when it chose to replace it), that entry alone is replaced, and only
// unchanged: whatever else holds the name when the copy starts or is put in
// place (another program saved over it, or took it away) fails the copy
// with EEXIST (ThrowChangedSinceLooked, PendingTarget.h), nothing changed,
// for the caller to look again. Without it, whatever is there is replaced.
void CopyFileWithProgress(const QString& source, const QString& destination, CopyProgressRoutine routine,
                          void* data, QString* warning = nullptr, ExistingTarget existing = ExistingTarget::Replace,
                          const OpenFolder* sourceIn = nullptr, const LookedEntry* replacing = nullptr,
                          const OpenFolder* destinationIn = nullptr);
// The first step of CopyFileWithProgress alone, into an open folder: copies
// a regular file to a name (one part) that nobody has taken in that folder,
// wherever its path leads by now, and returns false, with nothing changed,
// when the name exists by the time the copy is complete or the source is
// not a regular file (a FIFO, socket or device is looked at, never opened).
// It never replaces or touches an existing entry. made gets the new file's
// identity as the copy left it under its name, for RemoveMadeFile; a cancel
// or a failure leaves nothing under the name.
// sourceIn as for CopyFileWithProgress.
bool CopyFileToNewName(const QString& source, const OpenFolder& folder, const QString& name,
                       CopyProgressRoutine routine, void* data, FileIdentity& made, QString* warning = nullptr,
                       const OpenFolder* sourceIn = nullptr);

// Moves one entry by renaming it. Across file systems a file or link is
// copied with progress and the source deleted only after the copy succeeded,
// and only while its name still holds the entry copied, unchanged: a
// version another program saved under the name meanwhile stays, the copy of
// the old one too, and the move fails naming the source (EAGAIN,
// DeclinedError). A source
// that cannot be deleted fails the move, and its copy goes again
// while it is still as copied, unless it replaced an existing destination
// or the source has vanished meanwhile (the error's text then names the copy
// that stays, as it names one another program changed). A folder across
// file systems fails with EXDEV, for the caller to move its contents.
// Without replaceExisting an existing destination fails with EEXIST, also
// one another program puts there while the move runs (a rename that never
// replaces, a copy as with ExistingTarget::Keep); with it a file is
// replaced, except a read-only one (EACCES); replacing as for the copy, for
// a rename within a file system too. A link is never moved
// onto the file it leads to, nor onto another name of the same file
// (DeclinedError, EINVAL, "移動元と移動先が同じファイルです").
// warning as for the copy, when a move across file systems copies.
// sourceIn and destinationIn as for CopyFileWithProgress: the source is
// renamed, read and removed through the one, and renamed or copied into the
// other.
void MoveFileWithProgress(const QString& source, const QString& destination, CopyProgressRoutine routine,
                          void* data, bool replaceExisting, QString* warning = nullptr,
                          const OpenFolder* sourceIn = nullptr, const LookedEntry* replacing = nullptr,
                          const OpenFolder* destinationIn = nullptr);

// Copies the extended attributes of one entry (a folder, say) to another;
// returns the warning text for those the target could not take, else empty.
QString CopyExtendedAttributes(const QString& from, const QString& to);
// The same into an open folder.
QString CopyExtendedAttributesTo(const QString& from, const OpenFolder& to);

// Renames without ever replacing an existing entry (EEXIST). A change of
// letter case on a case-insensitive file system is allowed.
void RenameNoReplace(const QString& oldPath, const QString& newPath);
// The same for two names (one part each) of an open folder.
void RenameNoReplaceIn(const OpenFolder& folder, const QString& oldName, const QString& newName);
// The same for the entry name (one part) of an open folder, to a new path
// (across file systems: EXDEV). Where the file system has no rename that
// refuses to replace, a link and an unlink stand in (for a folder, or without
// hard links, a rename onto a claim of the name): NameWithoutReplacing,
// MadeFile.h.
void RenameNoReplaceFrom(const OpenFolder& folder, const QString& name, const QString& newPath);
// The same to the name newName (one part) of another open folder.
void RenameNoReplaceFrom(const OpenFolder& folder, const QString& name, const OpenFolder& to, const QString& newName);

// Creates a folder; an existing entry is a failure (EEXIST).
void MakeDirectory(const QString& path);
// Creates a folder with the permissions of templateFolder (the owner keeps
// full access, since a read-only folder does not forbid writing into it in the
// system's file model). EEXIST when the path exists. The mode goes to the
// folder made, through its descriptor: one swapped for a link or another
// folder right after the make is ChangedEntryError (OpenFolder.h), nothing
// changed.
void MakeDirectoryLike(const QString& templateFolder, const QString& path);
// Creates an empty file; an existing entry is a failure (EEXIST).
void MakeEmptyFile(const QString& path);

// Deletes a file or a symbolic link (never a folder).
void DeleteFile(const QString& path);
// Removes an empty folder.
void RemoveDirectory(const QString& path);

// Writes the attribute bits that exist here: read-only (0x01) set clears every
// write bit, cleared gives the owner write permission. The other bits are
// ignored. A symbolic link has no mode of its own and is never changed (nor
// its target); it reads as its target does, so read-only asked for a link
// whose target is writable (or missing) is refused (ENOTSUP): it cannot be
// done. Cleared, there is nothing to do: a link can always be removed.
// The entry is looked at and changed through one descriptor that holds it
// (no link followed): the mode goes to the entry looked at, wherever it is
// by then, never to what another program puts under its name meanwhile.
void SetFileAttributes(const QString& path, std::uint32_t attributes);
// The same for the entry name (one part) of an open folder.
void SetFileAttributesIn(const OpenFolder& folder, const QString& name, std::uint32_t attributes);
// Sets the last access and last write times (0 keeps a time) of an open
// folder, through its descriptor. The creation time cannot be set here.
void SetFolderTimes(const OpenFolder& folder, FILETIME64 lastAccessTime, FILETIME64 lastWriteTime);
// Sets the last write time of the entry itself (not following a link) to
// exactly time: every value is a time here, 0 is 1601-01-01. A time the file
// system cannot hold (it would store another: before 1901 or after 2446 on
// ext4, say, or anything before 1601, which read back as no time) is refused
// with EINVAL and a message that says so, and the entry keeps the time it
// had. The owner may set it without write permission, so the mode is never
// touched. As for the attributes, the time goes to the entry looked at.
void SetLastWriteTime(const QString& path, FILETIME64 time);
// The same for the entry name (one part) of an open folder.
void SetLastWriteTimeIn(const OpenFolder& folder, const QString& name, FILETIME64 time);

// The folder for temporary files, the one reading of it for the whole
// program: $TMPDIR when it is an absolute path to a folder (without a
// trailing "/"), else /tmp. Never empty.
QString TempPath();
// Creates a new folder with a unique name made from prefix in folder
// (TempPath() when empty) and returns its path. The folder exists on return,
// so no other process can take the name in between.
QString MakeTempDirectory(const QString& prefix, const QString& folder);

// The path with every symbolic link and "." or ".." of its existing part
// resolved; the part that does not exist yet is appended as written.
QString CanonicalPath(const QString& path);

} // namespace platform
