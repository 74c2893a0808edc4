#pragma once
// Opening by its path a file the user points at, for its content: the
// readers that go by a path (the viewers and text files, the archive
// listing, the hash, the encoder) look at it first, open it only
// when it is a regular file (a FIFO, socket or device is never opened: that
// alone would let a waiting writer go or run a device's open routine), and
// never wait. The rule itself is platform/RegularFile.h: the walkers that
// read through the folder they hold (the copy, the upload, the packer) and
// the Qt-free libraries use it directly. The program's own files (its
// version notes, a library's header before it is loaded, desktop entries)
// are not read through here.
#include "platform/Exception.h"
#include "platform/LookedEntry.h"

#include <QString>

namespace platform {

// What was refused a special file: the copy makes nothing of it, a reader
// (the hash, the viewers, the archive listing, the encoder) reads nothing.
enum class SpecialFileAct { Copy, Read };

// The refusal of a FIFO, socket or device at path, the one text each act
// gives: EINVAL, "<path>: 特殊ファイル(FIFO・ソケット・デバイス)はコピーしません"
// for the copy, "…は読み込みません" for a reader. A type of its own, so that a
// caller that tries another way after a failure (the open action, when an
// archive would not list) lets it through; what the program declines
// (DeclinedError), so that a move fails that item alone.
class SpecialFileError : public DeclinedError {
public:
    explicit SpecialFileError(const QString& path, SpecialFileAct act = SpecialFileAct::Copy);
};

// Opens path (a link is followed: its target is looked at, opened, and
// compared by device and inode) for reading. Returns the descriptor, the
// caller's to close (QFile::open(fd, ..., AutoCloseHandle) takes it over).
// Throws OsError: the error of the look, open or fstat, EISDIR for a folder,
// and SpecialFileError (a reader's) for anything else that is no regular
// file.
int OpenForReading(const QString& path);

// Looks at path as OpenForReading does, without opening it, for a reader
// whose library opens the file itself: a FIFO, socket or device throws
// SpecialFileError (a reader's). Returns the look of a regular file, for
// telling afterwards whether it changed meanwhile; anything else (a missing
// file, a folder) gives no look (inode 0) and is left for the reader to
// meet and report as it always has.
LookedEntry RefuseSpecialFile(const QString& path);

} // namespace platform
