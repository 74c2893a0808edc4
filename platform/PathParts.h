#pragma once
// A "/" path taken apart by its text (local paths, FTP paths, the path of an
// address alike). A step on an entry goes through the folder holding it and
// names the entry there by its last part.
#include <QString>

namespace platform {

// Everything after the last "/": an entry's name in the folder holding it
// (the whole text when there is no "/"; empty when it ends with one).
inline QString LastPart(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

} // namespace platform
