#include "shims/hash/HashObject.h"

#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <openssl/evp.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace hashshim {

namespace {

static_assert(EVP_MAX_MD_SIZE <= 64, "HashObject::value_ holds every digest");

// Big enough to keep the read calls rare, small enough for many threads.
constexpr size_t kReadSize = 256 * 1024;
// The least a read asks for, and what the first asks for.
constexpr size_t kLeastRead = 4 * 1024;
constexpr size_t kFirstRead = 64 * 1024;
// What one read may take: the caller asks about a stop between two reads.
constexpr std::int64_t kReadAimNs = 100'000'000;

std::int64_t MonotonicNs()
{
    timespec t {};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The size of the next read. A read takes the medium's answer time plus its
// bytes at the medium's speed, and only the second part shrinks with a
// smaller read. After a read that took longer than the aim the next asks
// for half, down to kLeastRead; once halving did not make a read faster (a
// medium that answers late whatever the size: a smaller read would only
// make the whole slower), reads stop shrinking for this file. After a read
// within the aim, or once reads stop shrinking, the next asks for twice, up
// to kReadSize. A read on a slow medium then takes about the aim (at most
// twice), and a fast one is read in the largest pieces from the third on.
class ReadPace {
public:
    size_t Size() const { return size_; }
    void Took(std::int64_t ns)
    {
        if (halved_ && ns > lastNs_ * 3 / 4)
            answersLate_ = true;
        halved_ = false;
        lastNs_ = ns;
        if (ns > kReadAimNs && !answersLate_ && size_ > kLeastRead) {
            size_ /= 2;
            halved_ = true;
        } else if (ns <= kReadAimNs || answersLate_) {
            size_ = std::min(kReadSize, size_ * 2);
        }
    }

private:
    size_t size_ = kFirstRead;
    std::int64_t lastNs_ = 0;
    bool halved_ = false;      // the last read asked for half the one before
    bool answersLate_ = false; // halving did not help
};

struct Algorithm {
    const char* name;      // as listed to the user
    const char* evpName;   // OpenSSL fetch name; null for CRC32
};

constexpr Algorithm kAlgorithms[] = {
    {"MD5", "MD5"},
    {"SHA-1", "SHA1"},
    {"SHA-256", "SHA2-256"},
    {"SHA-384", "SHA2-384"},
    {"SHA-512", "SHA2-512"},
    {"SHA3-256", "SHA3-256"},
    {"BLAKE2b-512", "BLAKE2B-512"},
    {"CRC32", nullptr},
};

class EvpHash final : public HashObject {
public:
    EvpHash(EVP_MD* md, EVP_MD_CTX* ctx) : md_(md), ctx_(ctx) {}
    ~EvpHash() override
    {
        EVP_MD_CTX_free(ctx_);
        EVP_MD_free(md_);
    }

protected:
    bool Start() override { return EVP_DigestInit_ex2(ctx_, md_, nullptr) == 1; }
    bool Update(const unsigned char* data, size_t size) override
    {
        return EVP_DigestUpdate(ctx_, data, size) == 1;
    }
    bool Finish() override
    {
        unsigned int n = 0;
        if (EVP_DigestFinal_ex(ctx_, value_.data(), &n) != 1) return false;
        size_ = n;
        return true;
    }

private:
    EVP_MD* md_;
    EVP_MD_CTX* ctx_;
};

class Crc32Hash final : public HashObject {
protected:
    bool Start() override
    {
        crc_ = crc32_z(0, nullptr, 0);
        return true;
    }
    bool Update(const unsigned char* data, size_t size) override
    {
        crc_ = crc32_z(crc_, data, size);
        return true;
    }
    bool Finish() override
    {
        // Most significant byte first, so the text reads as the usual CRC figure.
        for (int i = 0; i < 4; ++i) value_[i] = static_cast<unsigned char>(crc_ >> (24 - 8 * i));
        size_ = 4;
        return true;
    }

private:
    unsigned long crc_ = 0;
};

} // namespace

int AlgorithmCount()
{
    return static_cast<int>(std::size(kAlgorithms));
}

const char* AlgorithmName(int index)
{
    if (index < 0 || index >= AlgorithmCount()) return nullptr;
    return kAlgorithms[index].name;
}

std::unique_ptr<HashObject> HashObject::Create(std::string_view name)
{
    for (const Algorithm& a : kAlgorithms) {
        if (name.size() != std::string_view(a.name).size()
            || ::strncasecmp(name.data(), a.name, name.size()) != 0)
            continue;
        if (a.evpName == nullptr) return std::make_unique<Crc32Hash>();
        EVP_MD* md = EVP_MD_fetch(nullptr, a.evpName, nullptr);
        EVP_MD_CTX* ctx = md ? EVP_MD_CTX_new() : nullptr;
        if (ctx == nullptr) {
            EVP_MD_free(md);
            errno = ENOSYS;
            return nullptr;
        }
        return std::make_unique<EvpHash>(md, ctx);
    }
    errno = EINVAL;
    return nullptr;
}

bool HashObject::HashFile(const char* nativePath)
{
    size_ = 0;
    const platform::RegularFileReader file(nativePath);
    if (!file.IsOpen()) return false;
    return HashFd(file.Fd(), nullptr, nullptr);
}

bool HashObject::HashFd(int fd, StopAsk stopped, void* context)
{
    size_ = 0;
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (buffer_.empty()) buffer_.resize(kReadSize);
    if (!Start()) {
        errno = EIO;
        return false;
    }
    ReadPace pace;
    for (;;) {
        if (stopped && stopped(context) != 0) {
            errno = ECANCELED;
            return false;
        }
        const std::int64_t began = MonotonicNs();
        const ssize_t n = ::read(fd, buffer_.data(), pace.Size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        pace.Took(MonotonicNs() - began);
        if (!Update(buffer_.data(), static_cast<size_t>(n))) {
            errno = EIO;
            return false;
        }
    }
    if (!Finish()) {
        size_ = 0;
        errno = EIO;
        return false;
    }
    return true;
}

} // namespace hashshim
