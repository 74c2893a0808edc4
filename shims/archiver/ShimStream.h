#pragma once
// Reading an archive's data with every check its compression makes. A
// compressed archive file (tar.gz, tar.xz, tar.bz2, ...) is decompressed here,
// not by libarchive's own filter: gzip, xz and zstd are decoded with their
// own libraries, one member (stream, frame) after another, each checked at its
// end (libarchive's gzip reader checks no CRC); bytes after a member that do
// not start another one end the data, as gzip has it, so an archive followed
// by junk keeps its entries (libarchive's xz and zstd readers fail there).
// Every other compression goes through a libarchive reader of its own whose
// stream we can read on after the archive's last entry, so that the checks at
// the stream's end are made too. The format reader then reads the
// decompressed stream.
//
// What follows the archive's last entry is read only so far: a few kilobytes
// of compressed zeros decode to gigabytes. Past that bound the closing check
// is given up (StreamEnd::Unchecked) and the entries stand.
//
// A file that is not compressed is read by libarchive directly (seekable, as
// zip and 7z need); such formats check each entry's data themselves.
#include "shims/archiver/ShimRead.h"

#include <cstdint>
#include <memory>
#include <string>

namespace arcshim {

// How much Finish reads past the archive's end at least (it reads as much as
// the entries took when that is more), and how far a stream is read to learn
// whether a compressed file that shows no archive is a damaged one.
inline constexpr std::uint64_t kTrailFloor = 16u << 20;
inline constexpr std::uint64_t kProbeLimit = 4u << 20;

enum class StreamEnd {
    Sound,     // read to its end, and every check held
    Damaged,   // a check failed or the file could not be read (Error())
    Unchecked, // more followed than the bound allows; its end was not read
    // The archive's data checked out to the end of the member that holds its
    // end; a member that begins after it failed (Error()). Those bytes are
    // not the archive's, as junk after it is not.
    TrailDamaged,
};

// The decompressed bytes of one compressed file.
class DecodedStream {
public:
    virtual ~DecodedStream() = default;
    // The next piece (valid until the next call): size 0 at the end of the
    // stream, and after it. False when the data fails a check or cannot be
    // read; Error() then says why, and every later call fails the same way.
    bool Next(const void*& data, size_t& size);
    const std::string& Error() const { return error_; }
    bool Failed() const { return !error_.empty(); }
    // The failure was no damage: the data asks for more memory than the
    // decoder is allowed to take (a zstd window past its limit).
    bool OverLimit() const { return overLimit_; }
    // The bytes delivered so far.
    std::uint64_t Decoded() const { return decoded_; }
    // How much of the compressed file is read so far, and its size: how far
    // the reading is.
    virtual std::uint64_t FileRead() const { return 0; }
    std::uint64_t FileSize() const { return fileSize_; }
    // The compression's name as a method text shows it ("gzip", "xz"); empty
    // when not known.
    virtual std::string Method() const = 0;
    // After the archive's last entry, which ended archiveEnd bytes into the
    // stream: reads on to the stream's end, so that its closing checks are
    // made, but no more than max(floor, Decoded()) bytes. Unchecked leaves
    // Note() saying so.
    StreamEnd Finish(std::uint64_t archiveEnd, std::uint64_t floor = kTrailFloor);
    const std::string& Note() const { return note_; }
    // Reads on at most limit bytes; true when the stream fails a check
    // within them (Error() says why).
    bool FailsWithin(std::uint64_t limit);

protected:
    virtual bool Read(const void*& data, size_t& size) = 0;
    // Where in the stream the member that failed began; 0 where the stream
    // has no members of its own to tell (its failure may lie anywhere).
    virtual std::uint64_t FailedMemberStart() const { return 0; }
    // The first failure stays: its reason, and whether it was a memory limit.
    bool Fail(std::string why, bool overLimit = false);
    // The compressed file is the one open at fd: FileSize() is its size.
    void KnowFile(int fd);

private:
    std::string error_;
    bool overLimit_ = false;
    std::uint64_t decoded_ = 0;
    std::uint64_t fileSize_ = 0;
    std::string note_;
};

struct DataReader {
    DataReader() = default;
    DataReader(DataReader&&) = default;
    // The reader, which reads from the stream, goes before its stream.
    DataReader& operator=(DataReader&& other) noexcept
    {
        reader.reset();
        stream = std::move(other.stream);
        reader = std::move(other.reader);
        return *this;
    }
    // Declared first so that the reader, which reads from it, goes first.
    std::unique_ptr<DecodedStream> stream; // null when the file is not compressed
    Reader reader;                         // null when the archive cannot be opened
    // Whether the archive could not be opened because its stream failed a check.
    bool StreamFailed() const { return stream && stream->Failed(); }
    // The stream's Finish after the archive's last entry was read (a stream
    // is there).
    StreamEnd FinishStream(std::uint64_t floor = kTrailFloor);
};

// An archive reader for this library's formats over the file at path.
// error, when given, receives libarchive's (or the decoder's) reason when the
// archive cannot be opened. A compressed file whose data shows no archive is
// read on a little (kProbeLimit): when its stream fails a check there, it is
// a damaged archive (StreamFailed), not a file of another kind.
DataReader OpenDataReader(Dialect dialect, const std::u16string& path, const std::u16string& password = {},
                          std::u16string* error = nullptr);

// The decoder's reason when the file at path is compressed and its stream
// fails a check within its first kProbeLimit bytes; empty otherwise. A
// damaged block at its start turns a compressed tar into bytes in which no
// format shows.
std::u16string EarlyStreamDamage(const std::u16string& path);

} // namespace arcshim
