#pragma once
// Reading an archive's data with every check its compression makes. A
// compressed archive file (tar.gz, tar.xz, tar.bz2, ...) is decompressed here,
// not by libarchive's own filter: gzip is decoded with zlib, which checks the
// CRC and length at the end of each member (libarchive's gzip reader does
// not), and every other compression through a libarchive reader of its own
// whose stream we can read on after the archive's last entry, so that the
// checks at the stream's end are made too. The format reader then reads the
// decompressed stream.
//
// A file that is not compressed is read by libarchive directly (seekable, as
// zip and 7z need); such formats check each entry's data themselves.
#include "shims/archiver/ShimRead.h"

#include <memory>
#include <string>

namespace arcshim {

// The decompressed bytes of one compressed file.
class DecodedStream {
public:
    virtual ~DecodedStream() = default;
    // The next piece (valid until the next call): size 0 at the end of the
    // stream, and after it. False when the data fails a check or cannot be
    // read; Error() then says why, and every later call fails the same way.
    virtual bool Next(const void*& data, size_t& size) = 0;
    const std::string& Error() const { return error_; }
    bool Failed() const { return !error_.empty(); }
    // Reads what is left up to the stream's end; true when it checked out.
    bool Finish();

protected:
    bool Fail(std::string why);
    std::string error_;
};

struct DataReader {
    // Declared first so that the reader, which reads from it, goes first.
    std::unique_ptr<DecodedStream> stream; // null when the file is not compressed
    Reader reader;                         // null when the archive cannot be opened
    // Whether the archive could not be opened because its stream failed a check.
    bool StreamFailed() const { return stream && stream->Failed(); }
};

// An archive reader for this library's formats over the file at path.
// error, when given, receives libarchive's (or the decoder's) reason when the
// archive cannot be opened.
DataReader OpenDataReader(Dialect dialect, const std::u16string& path, const std::u16string& password = {},
                          std::u16string* error = nullptr);

} // namespace arcshim
