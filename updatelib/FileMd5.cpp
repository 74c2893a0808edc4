/*
 * Computes a file's MD5 as lower-case hex by loading the hash library from the program's folder
 * and checking its five exports. It then creates an md5 hash object, hashes the file by its UTF-16
 * path and formats the returned bytes. HashObject ties the CloseHash call to scope, so every throw
 * after creation still closes the object.
 */
#include "updatelib/FileMd5.h"

#include "foundation/AutoDll.h"
#include "platform/Exception.h"
#include "platform/ProgramFolder.h"

namespace updatelib {

namespace {

using CreateHashProc = void* (*)(const char*);
using CloseHashProc = void (*)(void*);

// Closes the hash object on every way out.
class HashObject {
public:
    HashObject(CloseHashProc close, void* handle) : close_(close), handle_(handle) {}
    ~HashObject() { close_(handle_); }
    HashObject(const HashObject&) = delete;
    HashObject& operator=(const HashObject&) = delete;

private:
    CloseHashProc close_;
    void* handle_;
};

} // namespace

QString GetFileMD5(const QString& path)
{
    QString folder = platform::ProgramFolder();
    // A slash is appended so the folder ends in a separator; an empty folder stays empty.
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    TAutoDllEx dll(QStringLiteral("hash.dll"), folder, false);
    if (!dll.GetHandle()) throw Exception(QStringLiteral("hash.dll LoadLibrary() param=") + folder);

    // Every export is checked before it is called.
    void* procs[5] = {};
    const char* names[5] = {"CreateHash", "CloseHash", "HashFileW", "GetValue", "GetSize"};
    for (int i = 0; i < 5; ++i) {
        procs[i] = dll.TAutoDll::GetProc(names[i]);
        if (!procs[i]) throw Exception(QStringLiteral("hash.dll GetProc() param=") + QLatin1String(names[i]));
    }
    const auto createHash = reinterpret_cast<CreateHashProc>(procs[0]);
    const auto closeHash = reinterpret_cast<CloseHashProc>(procs[1]);
    TDllStdProc2R<int, void*, const char16_t*> hashFile(dll, "HashFileW");
    TDllStdProc1R<unsigned char*, void*> getValue(dll, "GetValue");
    TDllStdProc1R<unsigned long, void*> getSize(dll, "GetSize");

    const QString failed = QStringLiteral("hash.dll HashFile() param=") + path;
    void* handle = createHash("md5");
    if (!handle) throw Exception(failed);
    // Declared after dll, so it is destroyed first and the object is closed while the library is
    // still loaded.
    HashObject guard(closeHash, handle);
    // Only a return of 1 counts as success.
    if (hashFile(handle, reinterpret_cast<const char16_t*>(path.utf16())) != 1) throw Exception(failed);
    const unsigned char* value = getValue(handle);
    const unsigned long size = getSize(handle);
    // A zero size gives an empty digest without reading value.
    if (size > 0 && !value) throw Exception(failed);
    QString digest;
    static const char hex[] = "0123456789abcdef";
    // Each byte becomes two digits, high nibble first: byte 0x3c gives "3c".
    for (unsigned long i = 0; i < size; ++i) {
        digest += QLatin1Char(hex[value[i] >> 4]);
        digest += QLatin1Char(hex[value[i] & 15]);
    }
    return digest;
}

} // namespace updatelib
