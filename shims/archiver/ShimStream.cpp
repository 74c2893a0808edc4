#include "shims/archiver/ShimStream.h"

#include "platform/NativeNameUtf16.h"
#include "platform/RegularFile.h"
#include "shims/archiver/ShimProgress.h"

#include <archive.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <lzma.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace arcshim {

bool DecodedStream::Fail(std::string why, bool overLimit)
{
    if (error_.empty()) {
        error_ = why.empty() ? std::string("damaged data") : std::move(why);
        overLimit_ = overLimit;
    }
    return false;
}

void DecodedStream::KnowFile(int fd)
{
    struct stat st {};
    if (fstat(fd, &st) == 0)
        fileSize_ = static_cast<std::uint64_t>(st.st_size);
}

bool DecodedStream::Next(const void*& data, size_t& size)
{
    if (!Read(data, size))
        return false;
    decoded_ += size;
    return true;
}

StreamEnd DecodedStream::Finish(std::uint64_t archiveEnd, std::uint64_t floor)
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
    // Every byte of the archive came from members whose checks held.
    if (FailedMemberStart() >= archiveEnd && archiveEnd > 0)
        return StreamEnd::TrailDamaged;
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

// One member of a compressed file (a gzip member, an xz stream, a zstd
// frame) decoded at a time, each with the checks its format makes at its end.
class Codec {
public:
    // OverLimit: the member needs more memory than the decoder may take.
    enum class Step { Going, MemberEnd, Broken, OverLimit };
    virtual ~Codec() = default;
    virtual const char* Name() const = 0;
    // The bytes StartsMember wants to see.
    virtual size_t HeadSize() const = 0;
    // Whether head (HeadSize() bytes, fewer at the file's end) starts a member.
    virtual bool StartsMember(const unsigned char* head, size_t size) const = 0;
    // Zero bytes between members are padding (xz's stream padding).
    virtual bool SkipsZeros() const { return false; }
    // Ready for the next member; false with why when the decoder cannot start.
    virtual bool Begin(std::string& why) = 0;
    // Decodes from in into out, moving both on.
    virtual Step Decode(const unsigned char*& in, size_t& inSize, unsigned char*& out, size_t& outSize,
                        std::string& why) = 0;
};

// zlib checks each member's CRC-32 and length at its end.
class GzipCodec : public Codec {
public:
    ~GzipCodec() override
    {
        if (started_)
            inflateEnd(&z_);
    }
    const char* Name() const override { return "gzip"; }
    size_t HeadSize() const override { return 2; }
    bool StartsMember(const unsigned char* head, size_t size) const override
    {
        return size >= 2 && head[0] == 0x1f && head[1] == 0x8b;
    }
    bool Begin(std::string& why) override
    {
        if (started_)
            return inflateReset(&z_) == Z_OK || (why = "the decoder cannot start", false);
        started_ = inflateInit2(&z_, 15 + 16) == Z_OK;
        if (!started_)
            why = "the decoder cannot start";
        return started_;
    }
    Step Decode(const unsigned char*& in, size_t& inSize, unsigned char*& out, size_t& outSize,
                std::string& why) override
    {
        z_.next_in = const_cast<unsigned char*>(in);
        z_.avail_in = static_cast<uInt>(std::min<size_t>(inSize, kBlock));
        z_.next_out = out;
        z_.avail_out = static_cast<uInt>(std::min<size_t>(outSize, kBlock));
        const uInt inBefore = z_.avail_in, outBefore = z_.avail_out;
        const int rc = inflate(&z_, Z_NO_FLUSH);
        in += inBefore - z_.avail_in;
        inSize -= inBefore - z_.avail_in;
        out += outBefore - z_.avail_out;
        outSize -= outBefore - z_.avail_out;
        if (rc == Z_STREAM_END)
            return Step::MemberEnd;
        if (rc == Z_OK || rc == Z_BUF_ERROR)
            return Step::Going;
        why = z_.msg != nullptr ? z_.msg : "damaged data";
        return Step::Broken;
    }

private:
    z_stream z_{};
    bool started_ = false;
};

// liblzma checks each block and the index and footer at a stream's end.
class XzCodec : public Codec {
public:
    ~XzCodec() override { lzma_end(&x_); }
    const char* Name() const override { return "xz"; }
    size_t HeadSize() const override { return sizeof kXzMagic; }
    bool StartsMember(const unsigned char* head, size_t size) const override
    {
        return size >= sizeof kXzMagic && std::memcmp(head, kXzMagic, sizeof kXzMagic) == 0;
    }
    bool SkipsZeros() const override { return true; }
    bool Begin(std::string& why) override
    {
        // One stream at a time: what follows it is ours to look at.
        if (lzma_stream_decoder(&x_, UINT64_MAX, 0) == LZMA_OK)
            return true;
        why = "the decoder cannot start";
        return false;
    }
    Step Decode(const unsigned char*& in, size_t& inSize, unsigned char*& out, size_t& outSize,
                std::string& why) override
    {
        x_.next_in = in;
        x_.avail_in = inSize;
        x_.next_out = out;
        x_.avail_out = outSize;
        const lzma_ret rc = lzma_code(&x_, LZMA_RUN);
        in = x_.next_in;
        inSize = x_.avail_in;
        out = x_.next_out;
        outSize = x_.avail_out;
        switch (rc) {
        case LZMA_STREAM_END:
            return Step::MemberEnd;
        case LZMA_OK:
        case LZMA_BUF_ERROR:
            return Step::Going;
        case LZMA_MEMLIMIT_ERROR:
            why = "more memory needed than allowed";
            return Step::OverLimit;
        case LZMA_MEM_ERROR:
            why = "out of memory";
            break;
        case LZMA_FORMAT_ERROR:
            why = "not in the xz format";
            break;
        case LZMA_OPTIONS_ERROR:
            why = "unsupported options";
            break;
        default:
            why = "corrupted input data";
            break;
        }
        return Step::Broken;
    }

private:
    static constexpr unsigned char kXzMagic[6] = {0xFD, '7', 'z', 'X', 'Z', 0x00};
    lzma_stream x_ = LZMA_STREAM_INIT;
};

// libzstd checks each frame's content checksum, when it has one, at its end.
class ZstdCodec : public Codec {
public:
    ZstdCodec() : z_(ZSTD_createDStream()) {}
    ~ZstdCodec() override { ZSTD_freeDStream(z_); }
    ZstdCodec(const ZstdCodec&) = delete;
    ZstdCodec& operator=(const ZstdCodec&) = delete;
    const char* Name() const override { return "zstd"; }
    size_t HeadSize() const override { return 4; }
    bool StartsMember(const unsigned char* head, size_t size) const override
    {
        if (size < 4)
            return false;
        // A frame, or a skippable frame (magic 0x184D2A50 to 0x184D2A5F).
        return (head[0] == 0x28 && head[1] == 0xB5 && head[2] == 0x2F && head[3] == 0xFD)
               || ((head[0] & 0xF0) == 0x50 && head[1] == 0x2A && head[2] == 0x4D && head[3] == 0x18);
    }
    bool Begin(std::string& why) override
    {
        if (z_ != nullptr && !ZSTD_isError(ZSTD_DCtx_reset(z_, ZSTD_reset_session_only)))
            return true;
        why = "the decoder cannot start";
        return false;
    }
    Step Decode(const unsigned char*& in, size_t& inSize, unsigned char*& out, size_t& outSize,
                std::string& why) override
    {
        ZSTD_inBuffer source{in, inSize, 0};
        ZSTD_outBuffer target{out, outSize, 0};
        const size_t rc = ZSTD_decompressStream(z_, &target, &source);
        in += source.pos;
        inSize -= source.pos;
        out += target.pos;
        outSize -= target.pos;
        if (ZSTD_isError(rc)) {
            why = ZSTD_getErrorName(rc);
            // A frame made with a long window: sound data this decoder will
            // not take on.
            return ZSTD_getErrorCode(rc) == ZSTD_error_frameParameter_windowTooLarge ? Step::OverLimit
                                                                                     : Step::Broken;
        }
        // 0: the frame is decoded and flushed whole.
        return rc == 0 ? Step::MemberEnd : Step::Going;
    }

private:
    ZSTD_DStream* z_;
};

// Members follow one another as the compressors write them; bytes after a
// member that do not start another one end the stream, as gzip has it (and
// as libarchive reads bzip2): what the archive holds stays readable.
class MemberStream : public DecodedStream {
public:
    MemberStream(int fd, std::unique_ptr<Codec> codec) : fd_(fd), codec_(std::move(codec)), in_(kBlock), out_(kBlock)
    {
        KnowFile(fd);
    }
    ~MemberStream() override { close(fd_); }
    MemberStream(const MemberStream&) = delete;
    MemberStream& operator=(const MemberStream&) = delete;

    std::string Method() const override { return codec_->Name(); }
    std::uint64_t FileRead() const override { return fileRead_; }

protected:
    std::uint64_t FailedMemberStart() const override { return memberStart_; }

    bool Read(const void*& data, size_t& size) override
    {
        data = out_.data();
        size = 0;
        if (Failed())
            return false;
        if (!broken_.empty())
            return Fail(broken_, brokenOverLimit_);
        unsigned char* out = out_.data();
        size_t room = out_.size();
        while (room == out_.size() && !ended_) {
            if (betweenMembers_) {
                if (!SkipPadding())
                    return false;
                std::string why;
                if (!codec_->StartsMember(in_.data() + at_, held_)) {
                    ended_ = true;
                    break;
                }
                memberStart_ = Decoded() + (out_.size() - room);
                if (!codec_->Begin(why)) {
                    broken_ = std::string(codec_->Name()) + ": " + why;
                    break;
                }
                betweenMembers_ = false;
            }
            if (held_ == 0 && !Hold(1))
                return false;
            const unsigned char* in = in_.data() + at_;
            size_t left = held_;
            const size_t roomBefore = room;
            std::string why;
            const Codec::Step step = codec_->Decode(in, left, out, room, why);
            const size_t taken = held_ - left;
            at_ += taken;
            held_ = left;
            if (step == Codec::Step::MemberEnd) {
                betweenMembers_ = true;
            } else if (step == Codec::Step::Broken || step == Codec::Step::OverLimit) {
                broken_ = std::string(codec_->Name()) + ": " + why;
                brokenOverLimit_ = step == Codec::Step::OverLimit;
                break;
            } else if (taken == 0 && room == roomBefore) {
                // Nothing more comes of what is left: the file ended inside
                // a member.
                broken_ = std::string(codec_->Name()) + ": unexpected end of file";
                break;
            }
        }
        size = out_.size() - room;
        // What came before a failed check still goes out, so that the reader
        // learns which entries the stream held; the failure follows.
        if (!broken_.empty() && size == 0)
            return Fail(broken_, brokenOverLimit_);
        return true;
    }

private:
    // At least want bytes held unless the file ends first; false when the
    // file cannot be read.
    bool Hold(size_t want)
    {
        if (held_ >= want || eof_)
            return true;
        std::memmove(in_.data(), in_.data() + at_, held_);
        at_ = 0;
        while (held_ < want && !eof_) {
            ssize_t n;
            do
                n = read(fd_, in_.data() + held_, in_.size() - held_);
            while (n < 0 && errno == EINTR);
            if (n < 0)
                return Fail(std::string("read error: ") + std::strerror(errno));
            if (n == 0)
                eof_ = true;
            held_ += static_cast<size_t>(n);
            fileRead_ += static_cast<std::uint64_t>(n);
        }
        return true;
    }

    // Between members: the zeros the format allows there go, and the head of
    // what follows is held.
    bool SkipPadding()
    {
        for (;;) {
            if (!Hold(codec_->HeadSize()))
                return false;
            if (!codec_->SkipsZeros())
                return true;
            size_t zeros = 0;
            while (zeros < held_ && in_[at_ + zeros] == 0)
                ++zeros;
            if (zeros == 0)
                return true;
            at_ += zeros;
            held_ -= zeros;
        }
    }

    int fd_;
    std::unique_ptr<Codec> codec_;
    std::vector<unsigned char> in_, out_;
    size_t at_ = 0;   // where the unread input starts in in_
    size_t held_ = 0; // how much unread input in_ holds
    bool eof_ = false;
    bool betweenMembers_ = true;
    bool ended_ = false;
    std::uint64_t memberStart_ = 0; // where the member being read began in the stream
    std::string broken_; // a failure met after data that is still to go out
    bool brokenOverLimit_ = false;
    std::uint64_t fileRead_ = 0;
};

// Any other compression through libarchive's own decoders, read as one raw
// stream: we can go on reading it after the archive's last entry.
class FilterStream : public DecodedStream {
public:
    // Owns fd, which inner reads. A reader that could not be opened leaves a
    // stream that fails with why.
    FilterStream(int fd, Reader inner, const char* why) : fd_{fd}, inner_(std::move(inner))
    {
        KnowFile(fd);
        if (why != nullptr)
            Fail(why);
        if (inner_ && archive_filter_count(inner_.get()) > 1)
            if (const char* name = archive_filter_name(inner_.get(), 0))
                method_ = name;
    }

    std::string Method() const override { return method_; }
    std::uint64_t FileRead() const override
    {
        const la_int64_t n = inner_ ? archive_filter_bytes(inner_.get(), -1) : 0;
        return n > 0 ? static_cast<std::uint64_t>(n) : 0;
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
    std::string method_;
    bool ended_ = false;
};

// The decoder of our own for the file's first bytes; null for the rest.
std::unique_ptr<Codec> OwnCodec(int fd)
{
    unsigned char head[6] = {};
    const ssize_t n = pread(fd, head, sizeof head, 0);
    if (n < 4)
        return nullptr;
    // The method byte (deflate) and the reserved flag bits tell gzip from an
    // LHA header that happens to start with the same two bytes.
    if (head[0] == 0x1f && head[1] == 0x8b && head[2] == 8 && (head[3] & 0xE0) == 0)
        return std::make_unique<GzipCodec>();
    std::unique_ptr<Codec> codec = std::make_unique<XzCodec>();
    if (codec->StartsMember(head, static_cast<size_t>(n)))
        return codec;
    codec = std::make_unique<ZstdCodec>();
    if (codec->StartsMember(head, static_cast<size_t>(n)))
        return codec;
    return nullptr;
}

// The decoder for a compressed file; null for a file that is not compressed
// (or that cannot be opened: the format reader then says why).
std::unique_ptr<DecodedStream> OpenDecoded(const std::string& path)
{
    // Without waiting: a FIFO gives no decoder, and the format reader's
    // own look refuses it.
    const int fd = platform::OpenRegularFile(path.c_str());
    if (fd < 0)
        return nullptr;
    if (std::unique_ptr<Codec> codec = OwnCodec(fd))
        return std::make_unique<MemberStream>(fd, std::move(codec));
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
    // A stop fails the read without failing the stream: nothing is damaged.
    if (!progress::Archive(stream->FileRead(), stream->FileSize())) {
        archive_set_error(a, ECANCELED, "%s", progress::kStoppedReason);
        return -1;
    }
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

StreamEnd DataReader::FinishStream(std::uint64_t floor)
{
    // What the format reader took of the stream: the archive ends there.
    const la_int64_t taken = reader ? archive_filter_bytes(reader.get(), -1) : 0;
    return stream->Finish(taken > 0 ? static_cast<std::uint64_t>(taken) : 0, floor);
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
