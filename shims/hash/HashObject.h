#pragma once
// One open hash: the algorithm, its running state and the last digest.
#include <memory>
#include <string_view>
#include <vector>

namespace hashshim {

class HashObject {
public:
    // Null for an unknown or unavailable algorithm name.
    static std::unique_ptr<HashObject> Create(std::string_view name);
    virtual ~HashObject() = default;

    // Digest of the file; false with errno set (and an empty value) on failure.
    bool HashFile(const char* nativePath);
    // Digest of what fd reads to its end, as HashDescriptor (Hash.h) says:
    // stopped (when given) is asked before each read, and a stop fails with
    // ECANCELED.
    using StopAsk = int (*)(void* context);
    bool HashFd(int fd, StopAsk stopped, void* context);
    const unsigned char* Value() const { return value_.data(); }
    unsigned long Size() const { return static_cast<unsigned long>(size_); }

protected:
    HashObject() = default;
    virtual bool Start() = 0;
    virtual bool Update(const unsigned char* data, size_t size) = 0;
    // Writes the digest into value_ (sized for it) and sets size_.
    virtual bool Finish() = 0;

    std::vector<unsigned char> value_ = std::vector<unsigned char>(64);
    size_t size_ = 0;

private:
    std::vector<unsigned char> buffer_;
};

int AlgorithmCount();
// Null for an index out of range.
const char* AlgorithmName(int index);

} // namespace hashshim
