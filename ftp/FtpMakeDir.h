#pragma once
// The "FtpMakeDir" step of the walks that make folders on a server (upload,
// upload-move, move within the server). A server refuses MKD on a folder
// that is there, and many leave folders out of their listings, so a
// refusal is looked at before the folder counts as missing; and a server's
// "exists" may be about a file, so only a change into the folder makes it
// one to use as it is. An "exists" nothing else shows (a drop box hidden
// from its folder's listing) is no absence: each name in it is what its own
// answers say.
#include <QString>

class TFileOperationThread;
class TFtpEx;
class FtpRemoteLookup;

// What the walk may do with the names inside a folder it asked MKD for.
enum class RemoteFolder {
    There,     // made, or there all the same: go in
    Unsure,    // refused, nothing shows a folder or a file: go in, every name there unknown
               // unless its own answers tell
    Blocked,   // a file holds the name, the name cannot be sent or the host refuses it: nothing
               // inside can be stored
};

// MKD of path as an item of the worker's log. Made: the item succeeds with
// the reply. Refused where CWD into it works, or the parent's listing shows
// a folder of that name: the item says the folder is used as it is, with
// the reply, and counts neither way. Refused where a file holds the name:
// the item fails, saying so; so does a name that cannot be sent. Otherwise
// the item fails with the reply and remote learns the folder is unsure
// (FtpRemoteLookup::MkdRefused, by the reply's words); so at once, without
// those looks, where the parent is unsure itself. Refused in words that
// refuse the name itself (ftp/FtpRefusal.h) where nothing shows an entry
// there: Blocked, and remote learns the reply (FtpRemoteLookup::NameRefused)
// that each entry inside fails with (FolderNotMade). A failed item fails
// the operation too (FailItem, commands/OperationEnd.h): whatever is not
// There. remote learns of a folder made or found. Transport failures and
// the stop pass on.
RemoteFolder MakeRemoteFolder(TFtpEx& connection, FtpRemoteLookup& remote, TFileOperationThread& worker,
                              const QString& path);

// The folders destination's parent still lacks, made top down
// (commands/MissingFolders.h) with MakeRemoteFolder; the passes end at the
// first folder that is not There, and its result is returned. Blocked at
// once, nothing asked and no item written, where a folder on the way is
// one whose name the host refused before (FtpRemoteLookup::NameRefusal), so
// the files of such a folder cost one MKD in all. Transport failures pass
// on.
RemoteFolder MakeMissingRemoteFolders(TFtpEx& connection, FtpRemoteLookup& remote, TFileOperationThread& worker,
                                      const QString& source, const QString& destination);

// Why an entry in folder fails where folder cannot be made: why
// ("フォルダを作れないため保存しません"), followed by the host's reply in
// parentheses where it refuses the name of folder or of one above it
// (FtpRemoteLookup::NameRefusal).
QString FolderNotMade(const FtpRemoteLookup& remote, const QString& folder, const QString& why);

// Takes the folder at path away again (RMD) where this operation made it
// and has stored nothing in it since (FtpRemoteLookup::MadeEmpty): what was
// to go into it could not be listed, and an empty folder would read as its
// copy. The caller holds path (FtpNameLock.h) through the call. Removed: an
// item "DelDir" naming it, 成功 (LogTakenBack, commands/OperationEnd.h), and
// remote learns it is gone. Refused (another client stored there
// meanwhile, or the server will not): it stays, and nothing is logged.
// Transport failures and the stop pass on.
void TakeBackRemoteFolder(TFtpEx& connection, FtpRemoteLookup& remote, TFileOperationThread& worker,
                          const QString& path);

// The reason a name inside a folder that a file holds fails.
QString FileHoldsFolderName(const QString& folder);
