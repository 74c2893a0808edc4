#pragma once
// A "/" path taken apart by its text (local paths, FTP paths, the path of an
// address alike). A step on an entry goes through the folder holding it and
// names the entry there by its last part.
#include <QString>
#include <string>

namespace platform {

// Everything after the last "/": an entry's name in the folder holding it
// (the whole text when there is no "/"; empty when it ends with one).
inline QString LastPart(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

// path without the "/"s it ends with; the root stays "/".
inline QString WithoutTrailingSlashes(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

// The same for a native path's bytes.
inline std::string WithoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Everything before the last "/": the folder holding the entry ("." when
// there is no "/", "/" for an entry of the root).
inline QString FolderPart(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QStringLiteral(".") : slash == 0 ? QStringLiteral("/") : path.left(slash);
}

// The folder holding the entry path names, by its text: the part before its
// last name without the "/"s that end it ("/" for an entry of the root;
// empty for the root itself and for a name with no "/"). A ".." in the path
// is a name like any other: the server, not the text, says where it leads.
inline QString ParentPath(const QString& path)
{
    const QString entry = WithoutTrailingSlashes(path);
    const qsizetype slash = entry.lastIndexOf(u'/');
    if (slash < 0 || entry.size() == 1) return QString();
    return WithoutTrailingSlashes(entry.left(slash + 1));
}

// Whether path lies below folder, by their text.
inline bool IsBelow(const QString& path, const QString& folder)
{
    return path.size() > folder.size() && path.startsWith(folder)
           && (folder.endsWith(u'/') || path[folder.size()] == u'/');
}

} // namespace platform
