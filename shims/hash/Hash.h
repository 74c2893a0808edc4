#pragma once
// libhash.so: the file-hash library that the hash worker and the update
// library load by name ("hash.dll"). Plain C exports; no global state beyond
// the fixed algorithm table, each handle used by one thread at a time.
//
// Algorithms, in index order: "MD5", "SHA-1", "SHA-256", "SHA-384", "SHA-512",
// "SHA3-256", "BLAKE2b-512", "CRC32" (CRC32 as its 4 bytes, most significant
// first). Names are matched without regard to letter case.
// A failing call sets errno (the caller's "last error").

#define HASH_API __attribute__((visibility("default")))

extern "C" {

// Number of algorithms.
HASH_API int GetHashCount(void);
// Copies the name of algorithm index and its terminator into buffer, which
// holds bufferSize bytes. 1 when it did; 0 (buffer untouched) for an index
// out of range or a name that does not fit.
HASH_API int GetHashName(int index, char* buffer, int bufferSize);
// A hash object for the named algorithm; null with EINVAL for an unknown name.
HASH_API void* CreateHash(const char* name);
// Hashes the whole file (read in pieces, never whole). 1 on success; 0 with
// errno on failure (missing file, folder: EISDIR, FIFO or device: EINVAL),
// after which the value is empty.
HASH_API int HashFileW(void* handle, const char16_t* path);
// Hashes what fd reads from where it stands to its end, for a caller that
// opened the file itself (only a regular file, looked at first) and must be
// able to stop in the middle of a long one. The descriptor stays the
// caller's: it is never closed here. The reads take at most 256 KiB, fewer
// while reads are slow (each aims at a tenth of a second), so that the
// time between two asks stays short whatever the medium's speed. stopped,
// when given, is asked with context before every read; nonzero ends the
// hash: 0 with ECANCELED. 1 on success; 0 with errno on failure, after
// which the value is empty.
HASH_API int HashDescriptor(void* handle, int fd, int (*stopped)(void* context), void* context);
// The digest of the last file; GetSize bytes, valid until the next call on
// the same handle.
HASH_API unsigned char* GetValue(void* handle);
HASH_API unsigned long GetSize(void* handle);
// Frees the object; null is ignored.
HASH_API void CloseHash(void* handle);

} // extern "C"
