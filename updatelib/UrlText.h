#pragma once
// Version and address texts of the update library.
#include <QString>

namespace updatelib {

// 1 when first is newer, -1 when older, 0 when equal: the program's own
// CompareVersion (pieces between dots compared right-aligned).
int CompareDottedVersion(const QString& first, const QString& second);
// Up to and including the last "/"; empty without one.
QString GetUrlDirectory(const QString& url);
// After the last "/" (query and fragment included); the whole text without one.
QString GetUrlFileName(const QString& url);
// value unchanged when it starts with "http://" or "https://" (case counts),
// else base + value.
QString ResolveInfoUrl(const QString& base, const QString& value);

} // namespace updatelib
