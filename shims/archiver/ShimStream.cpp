#include "shims/archiver/ShimStream.h"

#include "platform/NativeNameUtf16.h"

#include <archive.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace arcshim {

bool DecodedStream::Fail(std::string why)
{
    if (error_.empty())
        error_ = why.empty() ? std::string("damaged data") : std::move(why);
    return false;
}

bool DecodedStream::Next(const void*& data, size_t& size)
{
    if (!Read(data, size))
        return false;
    decoded_ += size;
    return true;
}

StreamEnd DecodedStream::Finish(std::uint64_t floor)
{
    const std::uint64_t allowance = std::max(floor, decoded_);
    const std::uint64_t limit = decoded_ + allowance;
    const void* data = nullptr;
    size_t size = 0;
    while (Next(data, size)) {
        if (size == 0)
            return StreamEnd::Sound;
        if (decoded_ > limit) {
            note_ = "more than " + std::to_string(allowance) + " bytes follow the archive's end";
            return StreamEnd::Unchecked;
        }
    }
    return StreamEnd::Damaged;
}

bool DecodedStream::FailsWithin(std::uint64_t limit)
{
    const std::uint64_t end = decoded_ + limit;
    const void* data = nullptr;
    size_t size = 0;
    while (decoded_ < end) {
        if (!Next(data, size))
            return true;
        if (size == 0)
            return false;
    }
    return false;
}

namespace {

constexpr size_t kBlock = 64 * 1024;

// gzip through zlib, which checks each member's CRC-32 and length at its
// end. Members follow one another as gzip writes them; bytes after the last
// member that do not start another one end the stream, as gzip has it.
class GzipStream : public DecodedStream {
public:
    explicit GzipStream(int fd) : fd_(fd), in_(kBlock), out_(kBlock)
    {
        if (inflateInit2(&z_, 15 + 16) == Z_OK)
            started_ = true;
        else
            Fail("gzip: the decoder cannot start");
    }
    ~GzipStream() override
    {
        if (started_)
            inflateEnd(&z_);
        close(fd_);
    }
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

protected:
    bool Read(const void*& data, size_t& size) override
    {
        data = out_.data();
        size = 0;
        if (Failed())
            return false;
        if (!broken_.empty())
            return Fail(broken_);
        z_.next_out = out_.data();
        z_.avail_out = static_cast<uInt>(out_.size());
        while (z_.avail_out == out_.size() && !ended_) {
            if (z_.avail_in == 0 && !Fill())
                return false;
            if (betweenMembers_) {
                if (z_.avail_in == 0 || z_.next_in[0] != 0x1f) {
                    ended_ = true;
                    break;
                }
                inflateReset(&z_);
                betweenMembers_ = false;
            }
            if (z_.avail_in == 0) {
                broken_ = "gzip: unexpected end of file";
                break;
            }
            const int rc = inflate(&z_, Z_NO_FLUSH);
            if (rc == Z_STREAM_END) {
                betweenMembers_ = true;
            } else if (rc != Z_OK && rc != Z_BUF_ERROR) {
                broken_ = std::string("gzip: ") + (z_.msg != nullptr ? z_.msg : "damaged data");
                break;
            }
        }
        size = out_.size() - z_.avail_out;
        // What came before a failed check still goes out, so that the reader
        // learns which entries the stream held; the failure follows.
        if (!broken_.empty() && size == 0)
            return Fail(broken_);
        return true;
    }

private:
    // More input, unless the file has ended (avail_in then stays 0).
    bool Fill()
    {
        if (eof_)
            return true;
        ssize_t n;
        do
            n = read(fd_, in_.data(), in_.size());
        while (n < 0 && errno == EINTR);
        if (n < 0)
            return Fail(std::string("read error: ") + std::strerror(errno));
        if (n == 0)
            eof_ = true;
        z_.next_in = in_.data();
        z_.avail_in = static_cast<uInt>(n);
        return true;
    }

    int fd_;
    z_stream z_{};
    bool started_ = false;
    std::vector<unsigned char> in_, out_;
    bool eof_ = false;
    bool betweenMembers_ = false;
    bool ended_ = false;
    std::string broken_; // a failure met after data that is still to go out
};

// Any other compression through libarchive's own decoders, read as one raw
// stream: we can go on reading it after the archive's last entry.
class FilterStream : public DecodedStream {
public:
    // Owns fd, which inner reads. A reader that could not be opened leaves a
    // stream that fails with why.
    FilterStream(int fd, Reader inner, const char* why) : fd_{fd}, inner_(std::move(inner))
    {
        if (why != nullptr)
            Fail(why);
    }

protected:
    bool Read(const void*& data, size_t& size) override
    {
        data = nullptr;
        size = 0;
        if (Failed())
            return false;
        while (!ended_) {
            la_int64_t offset = 0;
            const int rc = archive_read_data_block(inner_.get(), &data, &size, &offset);
            if (rc == ARCHIVE_EOF) {
                ended_ = true;
                break;
            }
            // A decoder's warning is a stream that did not check out.
            if (rc != ARCHIVE_OK) {
                const char* why = archive_error_string(inner_.get());
                return Fail(why != nullptr ? why : "damaged data");
            }
            if (size > 0)
                return true;
        }
        data = nullptr;
        size = 0;
        return true;
    }

private:
    struct Descriptor {
        int fd;
        ~Descriptor() { close(fd); }
    };
    Descriptor fd_; // declared first: closed after the reader that reads it
    Reader inner_;
    bool ended_ = false;
};

bool StartsGzip(int fd)
{
    unsigned char head[4] = {};
    // The method byte (deflate) and the reserved flag bits tell gzip from an
    // LHA header that happens to start with the same two bytes.
    return pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head) && head[0] == 0x1f
           && head[1] == 0x8b && head[2] == 8 && (head[3] & 0xE0) == 0;
}

// The decoder for a compressed file; null for a file that is not compressed
// (or that cannot be opened: the format reader then says why).
std::unique_ptr<DecodedStream> OpenDecoded(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return nullptr;
    }
    if (StartsGzip(fd))
        return std::make_unique<GzipStream>(fd);
    Reader inner(archive_read_new());
    archive_read_support_filter_all(inner.get());
    archive_read_support_format_raw(inner.get());
    // The file itself is open and readable: a reader that fails to open over
    // it met a decoder that took the file and failed on its first block, a
    // whole bzip2 block (or an xz stream) whose check failed.
    if (archive_read_open_fd(inner.get(), fd, kBlock) != ARCHIVE_OK) {
        const char* why = archive_error_string(inner.get());
        return std::make_unique<FilterStream>(fd, nullptr, why != nullptr ? why : "damaged data");
    }
    archive_entry* entry = nullptr;
    const bool headed = archive_read_next_header(inner.get(), &entry) == ARCHIVE_OK;
    // One filter is the file itself: nothing to decompress.
    if (archive_filter_count(inner.get()) <= 1) {
        inner.reset();
        close(fd);
        return nullptr;
    }
    const char* why = headed ? nullptr : archive_error_string(inner.get());
    if (!headed && why == nullptr)
        why = "damaged data";
    return std::make_unique<FilterStream>(fd, std::move(inner), why);
}

la_ssize_t ReadDecoded(archive* a, void* client, const void** buffer)
{
    auto* stream = static_cast<DecodedStream*>(client);
    size_t size = 0;
    if (!stream->Next(*buffer, size)) {
        archive_set_error(a, EILSEQ, "%s", stream->Error().c_str());
        return -1;
    }
    return static_cast<la_ssize_t>(size);
}

} // namespace

std::u16string EarlyStreamDamage(const std::u16string& path)
{
    const std::unique_ptr<DecodedStream> stream = OpenDecoded(ToNative(path));
    if (!stream || !stream->FailsWithin(kProbeLimit))
        return {};
    return platform::Utf16FromNativeName(stream->Error());
}

DataReader OpenDataReader(Dialect dialect, const std::u16string& path, const std::u16string& password,
                          std::u16string* error)
{
    DataReader out;
    out.stream = OpenDecoded(ToNative(path));
    if (!out.stream) {
        out.reader = OpenReader(dialect, path, password, error);
        return out;
    }
    out.reader = NewReader(dialect, password);
    if (archive_read_open(out.reader.get(), out.stream.get(), nullptr, ReadDecoded, nullptr) != ARCHIVE_OK) {
        if (!out.stream->Failed())
            out.stream->FailsWithin(kProbeLimit);
        if (error != nullptr)
            *error = out.stream->Failed() ? platform::Utf16FromNativeName(out.stream->Error())
                                          : ErrorText(out.reader.get());
        out.reader.reset();
    }
    return out;
}

} // namespace arcshim
