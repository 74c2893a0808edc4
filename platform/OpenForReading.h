#pragma once
// Opening a file for its content, for every reader of the program (the
// copy, the viewers, the archives, the hash, the encoder): never waiting (a
// FIFO is opened with O_NONBLOCK, so no writer is waited for) and a regular
// file only. Built on OpenRegularFile (platform/RegularFile.h), which the
// Qt-free libraries use themselves.
#include "platform/Exception.h"

#include <QString>

namespace platform {

// The refusal of a FIFO, socket or device at path, the one text every reader
// gives: EINVAL, "<path>: 特殊ファイル(FIFO・ソケット・デバイス)はコピーしません".
// A type of its own, so that a caller that tries another way after a
// failure (the open action, when an archive would not list) lets it through.
class SpecialFileError : public OsError {
public:
    explicit SpecialFileError(const QString& path);
};

// Opens path (a link is followed) for reading. Returns the descriptor, the
// caller's to close (QFile::open(fd, ..., AutoCloseHandle) takes it over).
// Throws OsError: the error of open or fstat, EISDIR for a folder, and
// SpecialFileError for anything else that is no regular file.
int OpenForReading(const QString& path);

// Looks at path as OpenForReading does, without waiting, for a reader whose
// library opens the file itself: a FIFO, socket or device throws
// SpecialFileError. Anything else (a missing file, a folder) is left for the
// reader to meet and report as it always has.
void RefuseSpecialFile(const QString& path);

} // namespace platform
