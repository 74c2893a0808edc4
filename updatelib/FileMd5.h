#pragma once
// MD5 of a file through the hash library ("hash.dll", loaded from the
// program's folder for each call and unloaded afterwards).
#include <QString>

namespace updatelib {

// Lower-case hexadecimal digest. Throws Exception with "hash.dll
// LoadLibrary() param=<folder>" when the library does not load, "hash.dll
// GetProc() param=<export>" when it lacks an export, and "hash.dll
// HashFile() param=<path>" when the file cannot be hashed.
QString GetFileMD5(const QString& path);

} // namespace updatelib
