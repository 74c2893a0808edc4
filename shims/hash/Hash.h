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
// The digest of the last file; GetSize bytes, valid until the next call on
// the same handle.
HASH_API unsigned char* GetValue(void* handle);
HASH_API unsigned long GetSize(void* handle);
// Frees the object; null is ignored.
HASH_API void CloseHash(void* handle);

} // extern "C"
