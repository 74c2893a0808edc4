/*
 * Implements the FTP pair walkers' listing and the local file send. The remote-to-local walker
 * lists the sources' folder once, indexes it for the selected paths, and lists each lower folder
 * as it enters it. Both walkers log a passed-over listing failure on the worker and tell
 * OnPassedOver before rethrowing, so the base walk decides whether to skip the folder or stop.
 * SendLocal opens one local entry without following links below the selection, then stores it by
 * descriptor.
 */
#include "ftp/DirSearchFtpPair.h"

#include "commands/OperationEnd.h"
#include "foundation/PathUtil.h"
#include "ftp/FtpEx.h"
#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/OpenForReading.h"
#include "platform/PathParts.h"
#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// --- Remote to local -----------------------------------------------------------------

TDirSearchFtpToWin::TDirSearchFtpToWin(TFileOperationThread& worker, TFtpEx* connection, const QString& folder,
                                       FtpFolderLinks links)
    : TDirSearchPair(u'/', u'/'), Folder(folder), Log(worker.Log.get()), Connection(connection), Links(links),
      worker_(worker)
{
    // A folder below the selection that cannot be listed is logged as a
    // failed item (FindFirstInDir) and the walk goes on.
    PassOverUnlisted = true;
    // Only the selected entries are looked for here.
    ftpsearch::ListFolder(Connection, Folder, Listing, Links, FtpCutListing::Part);
    // WalkPath starts from this listing, so Enter can compare each lower listing with the folders
    // above it.
    path_.Start(Connection, Links, Folder, Listing.Items);
    // Indexed once, so FindFirst finds each selected path here instead of listing the folder
    // again.
    selected_.Index(Folder, *Listing.Items);
}

void TDirSearchFtpToWin::FindFirst(const QString& path, TSearchRecFtp& rec)
{
    if (!selected_.Find(Listing, path, rec)) {
        // Where the server cut the listing short, this throws in the server's words. Only a whole
        // listing reaches the not-found error below.
        ftpsearch::RefuseUnlistedInCut(Listing);
        throw Exception(QStringList{QStringLiteral("ファイルが存在しません"), path}, QStringLiteral("\r\n"));
    }
    // Marks this entry as walked now, so WalkPath treats entries walked before it as possibly
    // changed.
    path_.Select(rec.Name);
}

bool TDirSearchFtpToWin::OnUnlisted(const QString& path, const std::exception& error)
{
    return PassOverRefusedListedPath(worker_, path, error);
}

void TDirSearchFtpToWin::FindFirstInDir(const QString& folder, TSearchRecFtp& rec)
{
    try {
        ftpsearch::ListFolder(Connection, folder, rec, Links);
        // Enter can throw FtpWalkCut after a good listing; the catch below handles it like a
        // failed listing.
        path_.Enter(folder, rec.Items);
    } catch (const std::exception& e) {
        // Only errors PassesOver accepts are logged as passed over; every error is rethrown either
        // way.
        if (!EndsWalk(e)) {
            PassOverUnlistedFolder(worker_, folder, e);
            OnPassedOver(folder, e);
        }
        throw;
    }
}

bool TDirSearchFtpToWin::EndsWalk(const std::exception& error) const
{
    return !ftpsearch::PassesOver(error, *Connection);
}

bool TDirSearchFtpToWin::FindNext(TSearchRecFtp& rec)
{
    return rec.Next();
}

void TDirSearchFtpToWin::FindClose(TSearchRecFtp& rec)
{
    rec.Close();
}

// --- Local to remote ------------------------------------------------------------------

void TDirSearchWinToUnix::FindFirstInDir(const QString& folder, TSearchRecWin& rec)
{
    try {
        TDirSearchFromLocal::FindFirstInDir(folder, rec);
    } catch (const std::exception& e) {
        // A listed folder's own failure is not logged here; it goes on to the base walk
        // (OnUnlisted).
        if (!IsListedPath(folder)) {
            PassOverUnlistedFolder(*Worker, folder, e);
            OnPassedOver(folder, e);
        }
        throw;
    }
}

bool TDirSearchWinToUnix::OnUnlisted(const QString& source, const std::exception& error)
{
    return PassOverUnlistedFolder(*Worker, source, error);
}

void TDirSearchWinToFtp::SendLocal(const QString& source, const QString& remote)
{
    Sent = {};
    const platform::OpenFolder* in = Here();
    // Inside a held folder the name is opened relative to its descriptor, by last part; otherwise
    // the whole path is opened from the current directory.
    const std::string at = platform::ToNativeName(in ? platform::LastPart(source) : source);
    const int dir = in ? in->Fd() : AT_FDCWD;
    // Looked at first, opened only as a regular file, never through a link
    // below the selection.
    struct stat opened {};
    platform::LookedEntry entry;
    // O_NOFOLLOW makes a link fail with ELOOP, which the branch below handles.
    int fd = platform::OpenRegularFileAt(dir, at.c_str(), O_NOFOLLOW, &opened);
    if (fd >= 0) {
        entry = platform::LookedAt(opened);
    } else if (errno == ELOOP) {
        if (!IsListedPath(source))
            throw OsError(OsError::WholeMessage{}, ELOOP, source + QStringLiteral(": シンボリックリンクは送りません"));
        // The link the user picked is the file it leads to.
        struct stat link {};
        // Entry describes the link itself, while the open below follows it to its file.
        if (::fstatat(dir, at.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0) throw OsError(errno, source);
        entry = platform::LookedAt(link);
        fd = platform::OpenRegularFileAt(dir, at.c_str(), 0, &opened);
        // EISDIR on the followed open means the listed link leads to a folder.
        if (fd < 0 && errno == EISDIR) throw FolderLinkError(source);
    }
    if (fd < 0) {
        const int error = errno;
        if (error == EINVAL) throw platform::SpecialFileError(source);
        if (error == EAGAIN) throw platform::ChangedEntryError(source);
        // Listed, then removed by another program.
        if (error == ENOENT && in) throw platform::GoneEntryError(source);
        throw OsError(error, source);
    }
    // Closes the descriptor on every exit, a throw from PutEx too.
    struct Closing {
        int fd;
        ~Closing() { ::close(fd); }
    } file{fd};
    Connection->PutEx(fd, source, remote, false);
    // Looked at again after the store, so StillLookedEntry can tell whether the file changed while
    // it was sent.
    const platform::LookedEntry read = platform::LookedAt(opened);
    Sent = SentFile{.Entry = entry,
                    .File = read,
                    .WhileSent = platform::StillLookedEntry(fd, read) ? SentFile::Unchanged : SentFile::Changed};
}
