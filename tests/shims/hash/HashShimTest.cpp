/*
 * Loads the hash library with dlopen, binds its exports and checks them against known digests, its
 * error codes in errno and its name list. Each test gets a fresh temporary folder from SetUp,
 * which TearDown deletes. Two Digest overloads build on the handle calls: one reuses a caller's
 * handle, one creates and closes a handle per call; both turn the value into lowercase hex. The
 * descriptor tests route reads through tests/platform/FileSystemRoutes.h to count, slow and size
 * them.
 */
#include "platform/NativeNameUtf16.h"
#include "tests/platform/FileSystemRoutes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The exports as the hash worker binds them.
struct HashLibrary {
    void* module = nullptr;
    int (*GetHashCount)() = nullptr;
    int (*GetHashName)(int, char*, int) = nullptr;
    void* (*CreateHash)(const char*) = nullptr;
    int (*HashFileW)(void*, const char16_t*) = nullptr;
    unsigned char* (*GetValue)(void*) = nullptr;
    unsigned long (*GetSize)(void*) = nullptr;
    void (*CloseHash)(void*) = nullptr;
    int (*HashDescriptor)(void*, int, int (*)(void*), void*) = nullptr;

    HashLibrary()
    {
        // RTLD_NOW resolves every symbol at load, so a library with missing dependencies fails
        // here rather than at a later call.
        module = ::dlopen(HASH_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        // After a failed load every pointer stays null, so Complete reports false and SetUp's
        // failure message carries the dlerror text.
        if (!module) return;
        Bind(GetHashCount, "GetHashCount");
        Bind(GetHashName, "GetHashName");
        Bind(CreateHash, "CreateHash");
        Bind(CloseHash, "CloseHash");
        Bind(HashFileW, "HashFileW");
        Bind(GetValue, "GetValue");
        Bind(GetSize, "GetSize");
        Bind(HashDescriptor, "HashDescriptor");
    }
    ~HashLibrary()
    {
        if (module) ::dlclose(module);
    }
    template <typename F>
    void Bind(F& f, const char* name)
    {
        // A missing export leaves f null, which Complete then reports.
        f = reinterpret_cast<F>(::dlsym(module, name));
    }
    bool Complete() const
    {
        return module && GetHashCount && GetHashName && CreateHash && HashFileW && GetValue && GetSize
            && CloseHash && HashDescriptor;
    }
};

class HashShim : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lib_.Complete()) << ::dlerror();
        // mkdtemp rewrites the XXXXXX in place, so tmpl holds the created folder's name
        // afterwards.
        char tmpl[] = "/tmp/hash-test-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    // remove_all also takes the FIFO and any files the tests made.
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = dir_ + "/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        EXPECT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        return path;
    }

    // The digest text as the worker writes it ("%02x" per byte); "error:N" on failure.
    std::string Digest(void* handle, const std::string& path)
    {
        // Cleared first so the "error:N" text shows only what HashFileW set.
        errno = 0;
        // HashFileW takes UTF-16 names, so the native path is converted, including names whose
        // bytes are not UTF-8.
        const std::u16string u = platform::Utf16FromNativeName(path);
        // Only a return of 1 counts as success; anything else reports errno.
        if (lib_.HashFileW(handle, u.c_str()) != 1) return "error:" + std::to_string(errno);
        return Value(handle);
    }

    std::string Value(void* handle)
    {
        const unsigned char* value = lib_.GetValue(handle);
        const unsigned long size = lib_.GetSize(handle);
        std::string text;
        char hex[3];
        // Two hex digits per byte: a 32-byte SHA-256 value gives 64 characters, the length
        // FailuresSetErrnoAndEmptyTheValue checks.
        for (unsigned long i = 0; i < size; ++i) {
            std::snprintf(hex, sizeof hex, "%02x", value[i]);
            text += hex;
        }
        return text;
    }

    // "no handle" keeps a creation failure apart from a hashing failure reported as "error:N".
    std::string Digest(const char* algorithm, const std::string& path)
    {
        void* handle = lib_.CreateHash(algorithm);
        if (!handle) return "no handle";
        const std::string text = Digest(handle, path);
        lib_.CloseHash(handle);
        return text;
    }

    HashLibrary lib_;
    std::string dir_;
};

} // namespace

TEST_F(HashShim, KnownDigestsOfSmallFiles)
{
    const std::string abc = Write("abc.txt", "abc");
    const std::string empty = Write("empty.txt", "");
    // One million bytes need more than one read, so the digest covers the reader's joining of
    // pieces.
    const std::string million = Write("million.txt", std::string(1000000, 'a')); // several reads
    const struct {
        const char* algorithm;
        const std::string& path;
        const char* digest;
    } cases[] = {
        {"MD5", abc, "900150983cd24fb0d6963f7d28e17f72"},
        {"SHA-1", abc, "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"SHA-256", abc, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"SHA-384", abc, "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {"SHA-512", abc, "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
        {"SHA3-256", abc, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
        {"BLAKE2b-512", abc, "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d17d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923"},
        {"CRC32", abc, "352441c2"},
        {"MD5", empty, "d41d8cd98f00b204e9800998ecf8427e"},
        {"CRC32", empty, "00000000"},
        {"SHA-256", million, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {"MD5", million, "7707d6ae4e027c70eea2a935c2296f21"},
        {"CRC32", million, "dc25bfbc"},
        {"md5", abc, "900150983cd24fb0d6963f7d28e17f72"}, // the update library's spelling
    };
    // Each case gets its own handle, created and closed by the algorithm overload of Digest.
    for (const auto& c : cases)
        EXPECT_EQ(Digest(c.algorithm, c.path), c.digest) << c.algorithm << " " << c.path;
}

TEST_F(HashShim, EveryListedNameCreatesAHash)
{
    const int count = lib_.GetHashCount();
    ASSERT_GE(count, 8);
    const std::string abc = Write("abc.txt", "abc");
    for (int i = 0; i < count; ++i) {
        // The size passed is one less than the buffer, so the last byte stays zero and the name is
        // terminated in any case.
        char name[32768] = {};
        ASSERT_EQ(lib_.GetHashName(i, name, 32767), 1) << i;
        // rfind at position 0 tests for a leading "error", so hashing the three-byte file must not
        // fail for any listed name.
        EXPECT_NE(Digest(name, abc).rfind("error", 0), 0u) << name;
    }
    // The hash dialog preselects the third entry.
    char third[64];
    ASSERT_EQ(lib_.GetHashName(2, third, sizeof third), 1);
    EXPECT_STREQ(third, "SHA-256");
}

TEST_F(HashShim, NamesAreCopiedOnlyWhenTheyFit)
{
    char buffer[8] = "#######";
    // Size 7 leaves no room for the terminator of a seven-letter name; the buffer must come back
    // untouched.
    EXPECT_EQ(lib_.GetHashName(2, buffer, 7), 0) << "\"SHA-256\" needs 8 bytes";
    EXPECT_STREQ(buffer, "#######");
    EXPECT_EQ(lib_.GetHashName(2, buffer, 8), 1);
    EXPECT_STREQ(buffer, "SHA-256");
    // Both ends out of range: -1 and one past the last index.
    EXPECT_EQ(lib_.GetHashName(-1, buffer, 8), 0);
    EXPECT_EQ(lib_.GetHashName(lib_.GetHashCount(), buffer, 8), 0);
}

TEST_F(HashShim, UnknownAlgorithmGivesNoHandle)
{
    errno = 0;
    EXPECT_EQ(lib_.CreateHash("ROT13"), nullptr);
    // An unknown name must set EINVAL; the empty name must give no handle too.
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(lib_.CreateHash(""), nullptr);
    // CloseHash must accept null without failing.
    lib_.CloseHash(nullptr);
}

TEST_F(HashShim, FailuresSetErrnoAndEmptyTheValue)
{
    const std::string fifo = dir_ + "/pipe";
    // A FIFO with no writer would block an ordinary open for reading; the case below expects
    // EINVAL without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string abc = Write("abc.txt", "abc");
    void* handle = lib_.CreateHash("SHA-256");
    ASSERT_NE(handle, nullptr);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir_ + "/missing", ENOENT},
        {dir_, EISDIR},
        {fifo, EINVAL}, // must not wait for a writer
    };
    for (const auto& c : cases) {
        // The handle holds a good digest before each failure, so a zero size afterwards proves the
        // failure cleared it.
        ASSERT_EQ(Digest(handle, abc).size(), 64u);
        EXPECT_EQ(Digest(handle, c.path), "error:" + std::to_string(c.error)) << c.path;
        EXPECT_EQ(lib_.GetSize(handle), 0u) << "no stale digest after a failure";
    }
    lib_.CloseHash(handle);
}

TEST_F(HashShim, OneHandleHashesFileAfterFileIndependently)
{
    const std::string abc = Write("abc.txt", "abc");
    // An empty file, so its MD5 is that of empty input whatever the name.
    const std::string sjis = Write("\x83\x65\x83\x58\x83\x67.txt", ""); // name that is not UTF-8
    void* handle = lib_.CreateHash("MD5");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Digest(handle, abc), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Digest(handle, sjis), "d41d8cd98f00b204e9800998ecf8427e");
    // Hashing abc again after the other file shows no state is carried from one file to the next.
    EXPECT_EQ(Digest(handle, abc), "900150983cd24fb0d6963f7d28e17f72");
    lib_.CloseHash(handle);
}

// The worker opens the file and hands the library its descriptor: hashed
// from where it stands, left open for the caller, and a stop asked before a
// read ends the hash without a digest.
TEST_F(HashShim, ADescriptorIsHashedFromWhereItStandsAndAStopEndsIt)
{
    // Three extra bytes lead the file; seeking past them leaves the same bytes as million.txt in
    // KnownDigestsOfSmallFiles, so the same SHA-256 is expected.
    const std::string million = Write("million.txt", "xyz" + std::string(1000000, 'a'));
    void* handle = lib_.CreateHash("SHA-256");
    ASSERT_NE(handle, nullptr);
    const int fd = ::open(million.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::lseek(fd, 3, SEEK_SET), 3);
    struct Asks {
        int asked = 0;
        int stopAt = -1; // the ask that answers "stop"; -1: none
    };
    // Counts every ask and answers 1 only on the ask whose zero-based index equals stopAt.
    const auto stopped = [](void* context) {
        auto* a = static_cast<Asks*>(context);
        return a->asked++ == a->stopAt ? 1 : 0;
    };
    Asks whole;
    ASSERT_EQ(lib_.HashDescriptor(handle, fd, stopped, &whole), 1);
    EXPECT_EQ(Value(handle), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    EXPECT_GT(whole.asked, 3) << "asked before every read of the file";
    // F_GETFD still returns FD_CLOEXEC, so the descriptor is still open with its flag unchanged.
    EXPECT_EQ(::fcntl(fd, F_GETFD), FD_CLOEXEC) << "the descriptor stays the caller's";

    for (const int at : {0, 2}) {
        SCOPED_TRACE(at);
        ASSERT_EQ(::lseek(fd, 0, SEEK_SET), 0);
        // stopAt 0 stops before the first read; 2 lets two reads happen and stops at the third
        // ask.
        Asks asks{.stopAt = at};
        errno = 0;
        EXPECT_EQ(lib_.HashDescriptor(handle, fd, stopped, &asks), 0);
        EXPECT_EQ(errno, ECANCELED);
        // at + 1 asks: the one that answered stop was the last.
        EXPECT_EQ(asks.asked, at + 1) << "no read after the stop";
        EXPECT_EQ(lib_.GetSize(handle), 0u) << "no digest of part of the file";
    }
    ::close(fd);
    lib_.CloseHash(handle);
}

// How much each read asks for, on three media (the reads made slow by
// tests/platform/FileSystemRoutes.h): a fast one is read in the largest
// pieces; one that answers late whatever the size too, as a smaller read
// would only slow the whole; one that gives few bytes a second in pieces
// that take about a tenth of a second each (at most twice that), so that
// the time between two asks about a stop stays short.
TEST_F(HashShim, ReadsKeepToATenthOfASecondWhereThatHelpsAndAreLargestElsewhere)
{
    using namespace std::chrono;
    struct Medium {
        const char* what;
        milliseconds perRead;
        std::size_t bytesPerSecond; // 0: no wait for the bytes
        std::size_t most;           // what a read from the fifth on may ask for
        std::size_t least;          // and must ask for at least (a busy machine may stall one)
    };
    const Medium media[] = {
        {"fast", milliseconds(0), 0, 256 * 1024, 128 * 1024},
        {"answers after 150 ms", milliseconds(150), 0, 256 * 1024, 128 * 1024},
        {"256 KiB a second", milliseconds(0), 256 * 1024, 51 * 1024, 4 * 1024},
    };
    // 8 MiB, so eight reads of the largest size, 2 MiB in all, never reach the end of the file.
    const std::string file = Write("big", std::string(8 << 20, 'a'));
    void* handle = lib_.CreateHash("MD5");
    ASSERT_NE(handle, nullptr);
    for (const Medium& m : media) {
        SCOPED_TRACE(m.what);
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        std::vector<std::size_t> asked;
        // Called before each read with the descriptor and requested size; reads of other
        // descriptors pass unrecorded and unslowed.
        routes::beforeRead = [&](int readFd, std::size_t size) {
            if (readFd != fd)
                return;
            asked.push_back(size);
            // Wait is the fixed delay plus the time the byte rate needs: a 51 KiB read at 256 KiB
            // a second adds about 0.2 s.
            auto wait = duration_cast<microseconds>(m.perRead);
            if (m.bytesPerSecond)
                wait += microseconds(size * 1'000'000 / m.bytesPerSecond);
            std::this_thread::sleep_for(wait);
        };
        // Eight reads, then a stop.
        int asks = 0;
        // Answers stop on the ninth ask, so exactly eight reads are made when every ask precedes a
        // read.
        const auto stopAfterEight = [](void* context) { return ++*static_cast<int*>(context) > 8 ? 1 : 0; };
        EXPECT_EQ(lib_.HashDescriptor(handle, fd, stopAfterEight, &asks), 0);
        // Cleared before the next medium so the hook never holds references to this loop's locals.
        routes::beforeRead = nullptr;
        ::close(fd);
        ASSERT_EQ(asked.size(), 8u);
        // The first four reads are not checked, leaving the reader room to settle on a size.
        for (std::size_t i = 4; i < asked.size(); ++i) {
            EXPECT_LE(asked[i], m.most) << "read " << i;
            EXPECT_GE(asked[i], m.least) << "read " << i;
        }
    }
    lib_.CloseHash(handle);
}
