#pragma once
// The "FtpMakeDir" step of the walks that make folders on a server (upload,
// upload-move, move within the server). A server refuses MKD on a folder
// that is there, and many leave folders out of their listings, so a
// refusal is looked at before the folder counts as missing.
#include <QString>

class TFtpEx;
class TLog1;
class FtpRemoteLookup;

// MKD of path as an item of log. Made: the item succeeds with the reply.
// Refused where the folder is there all the same (the reply says it exists,
// or CWD into it works): the item says the folder is used as it is, with
// the reply, and counts neither way. Otherwise the item fails with the
// reply and false is returned; the walk goes on. remote learns of a folder
// made or found. Transport failures pass on.
bool MakeRemoteFolder(TFtpEx& connection, FtpRemoteLookup& remote, TLog1& log, const QString& path);

// The folders destination's parent still lacks, made top down
// (commands/MissingFolders.h) with MakeRemoteFolder; false when one could
// not be made (the passes end there). Transport failures pass on.
bool MakeMissingRemoteFolders(TFtpEx& connection, FtpRemoteLookup& remote, TLog1& log, const QString& source,
                              const QString& destination);
