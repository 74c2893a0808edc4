#pragma once
// FtpOwnRenames: the renames this program's jobs made on FTP servers (a
// folder or a file moved within the server, an entry renamed), so that a
// job that stored something below a name another job renamed since finds
// where it went: an upload whose folder was moved away names its hidden
// file where it is now, rather than taking the server for one that refuses
// such files. Renames of other clients are not known; one server typed two
// ways is one server, as for FtpNameLock. Paths are matched as they were
// sent, letter case and all: nothing tells whether a server folds names, and
// on one that does not, a move of /dst/PKG leaves /dst/pkg where it was (a
// folder moved under another spelling of its path on a server that folds
// names is then found as any folder gone: FtpRemoteLookup::FolderGone).
// Process-wide; the latest few thousand are kept.
#include <QString>
#include <cstdint>

class TFtpEx;

class FtpOwnRenames {
public:
    // A point in the order of the renames, for WhereNow.
    static std::uint64_t Now();
    // A job of this program renamed from to to (absolute paths) on the
    // connection's server.
    static void Record(const TFtpEx& server, const QString& from, const QString& to);
    // Where the entry at path (absolute) is after the renames recorded
    // since: path itself where none took it or a folder above it; empty
    // where that is no longer known (too many since).
    static QString WhereNow(const TFtpEx& server, const QString& path, std::uint64_t since);
};
