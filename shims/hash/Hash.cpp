/*
 * Wraps hashshim::HashObject in the C exports of Hash.h. Each handle is a HashObject pointer
 * released from the unique_ptr that Create returns, and it is the caller's until CloseHash deletes
 * it. Calls that may allocate catch bad_alloc and turn it into errno. Paths arrive as UTF-16 and
 * are converted to the native form before hashing.
 */
#include "shims/hash/Hash.h"

#include "platform/NativeNameUtf16.h"
#include "shims/hash/HashObject.h"

#include <cerrno>
#include <cstring>
#include <new>

using hashshim::HashObject;

// No exception may leave the library: the only one possible is bad_alloc,
// reported as ENOMEM.

extern "C" int GetHashCount(void)
{
    return hashshim::AlgorithmCount();
}

extern "C" int GetHashName(int index, char* buffer, int bufferSize)
{
    const char* name = hashshim::AlgorithmName(index);
    if (name == nullptr || buffer == nullptr) return 0;
    const size_t length = std::strlen(name);
    // The name needs its length plus one byte for the terminator, so "MD5" fits only when
    // bufferSize is 4 or more.
    if (bufferSize <= 0 || static_cast<size_t>(bufferSize) <= length) return 0;
    std::memcpy(buffer, name, length + 1);
    return 1;
}

extern "C" void* CreateHash(const char* name)
{
    if (name == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    try {
        // release hands ownership to the caller; when Create returns null, the errno it set is
        // kept.
        return HashObject::Create(name).release();
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return nullptr;
    }
}

extern "C" int HashFileW(void* handle, const char16_t* path)
{
    if (handle == nullptr || path == nullptr) {
        errno = EINVAL;
        return 0;
    }
    try {
        return static_cast<HashObject*>(handle)->HashFile(platform::NativeNameFromUtf16(path).c_str()) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return 0;
    }
}

extern "C" int HashDescriptor(void* handle, int fd, int (*stopped)(void* context), void* context)
{
    if (handle == nullptr || fd < 0) {
        errno = EINVAL;
        return 0;
    }
    try {
        return static_cast<HashObject*>(handle)->HashFd(fd, stopped, context) ? 1 : 0;
    } catch (const std::bad_alloc&) {
        errno = ENOMEM;
        return 0;
    }
}

extern "C" unsigned char* GetValue(void* handle)
{
    if (handle == nullptr) return nullptr;
    return const_cast<unsigned char*>(static_cast<HashObject*>(handle)->Value());
}

extern "C" unsigned long GetSize(void* handle)
{
    if (handle == nullptr) return 0;
    return static_cast<HashObject*>(handle)->Size();
}

extern "C" void CloseHash(void* handle)
{
    // Deleting null does nothing, which is how a null handle is ignored.
    delete static_cast<HashObject*>(handle);
}
