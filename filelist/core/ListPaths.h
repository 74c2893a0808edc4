#pragma once
// Path texts of the file list: local listing paths are find patterns such as
// "/dir/*", archive paths run through an archive file ("/dir/pack.zip/sub/*"),
// FTP locations are addresses ("ftp://user@host/pub/dir"). All use "/".
#include <QString>

namespace kelnor {

// Everything before the last "/", without it, except that the root keeps it
// ("/a/b" gives "/a", "/a" gives "/", "name" gives "").
QString ExtractFileDir(const QString& path);
// Everything up to and including the last "/".
QString ExtractFilePath(const QString& path);
// Everything after the last "/".
QString ExtractFileName(const QString& path);
// path + "/" unless it ends with "/" (an empty path stays empty).
QString IncludeTrailingPathDelimiter(const QString& path);
// path + "/" unless it ends with "/" ("" gives "/").
QString IncludeTrailingSlash(const QString& path);
// An absolute path (relative ones against the current folder) with "." and
// ".." segments resolved by their text, runs of "/" made one, and no
// trailing "/" except for the root. A last element "*" is kept as it is.
QString ExpandFileName(const QString& path);
// The part after the last "/"; empty when the path ends with "/" or has none.
QString ExtractUnixFileName(const QString& path);
// The listing path of a path typed by the user: an existing local folder
// named without a trailing "/" is listed itself ("/a/b" gives "/a/b/*"), not
// its parent with the folder's name as mask. Any other text stays as it is
// (a mask, an archive, an address, a name that does not exist).
QString TypedListPath(const QString& text);
// Splits "ftp://[user@]host[/path]": the host part runs to the first "/",
// the user to the last "@" before it, without a password typed as
// "user:password" (never kept). False, outputs untouched, when the
// text does not start with "ftp://" exactly. user is left alone when the
// address has none.
bool ParseFtpUrl(const QString& url, QString& scheme, QString& user, QString& host, QString& path);
// The address with any password typed into it ("user:password@") left
// out, otherwise as given.
QString FtpUrlWithoutPassword(const QString& url);

} // namespace kelnor
