#pragma once
// The program's own temporary folder. It is made under a fresh name,
// owner-only, and carries a marker file holding a random token. The
// marker alone proves nothing: it comes along when someone copies such a
// folder, and any archive can carry one. So a folder counts as the
// program's own only while this process knows it: one it made, or one
// handed in at a restart together with the token its marker holds (the
// restarting program passes both on). Only such a folder is ever removed;
// a folder handed in by the user ("/tempdir=") without that proof is not.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>

namespace platform {

class OpenFolder;

inline constexpr char kProgramTempMarker[] = ".vesk2-tempfolder";

// Makes <parent>/<prefix>XXXXXX with its marker and a fresh token, and
// takes it as the program's own. An empty parent means the system's
// temporary folder (TempPath). The path returned is clean and leads through
// no link (parent "/" gives "/<prefix>XXXXXX"). The folder is made in the
// parent held, then held itself, and marked and taken only through that
// descriptor once it proves to be the one made: this user's, on the
// parent's file system and empty. In a parent others may write to, a
// folder moved in under the name meanwhile (one of the user's own with its
// files, a link) is refused with ChangedEntryError, untouched: never
// marked, never removed at the exit. Throws OsError.
QString MakeProgramTempFolder(const QString& parent, const QString& prefix);

// Takes a folder handed in at a restart as the program's own when it proves
// it: a real folder owned by this user with mode 0700, reached through no
// link at any part of the path, holding a marker file of this user's whose
// text is the token. False, and nothing taken, for any other folder or an
// empty token.
bool AdoptProgramTempFolder(const QString& path, const QString& token);

// The token to hand on with a folder of the program's own at a restart;
// empty for any other folder.
QString ProgramTempFolderToken(const QString& path);

// True when path is a folder of the program's own (made or adopted above)
// and still passes the proof: a real folder of this user's, mode 0700,
// whose marker holds its token.
bool IsProgramTempFolder(const QString& path);

// The folder of the program's own that stands for path now, held by its
// descriptor: path itself while it passes the proof (IsProgramTempFolder);
// else the folder that took its place earlier, while that one passes; else
// a fresh one (MakeProgramTempFolder) in the folder that holds path, or in
// the system's temporary folder where none can be made there, which takes
// path's place from then on (any thread). A folder that is gone or not the
// program's own is never made again at its name nor used, and nothing in it
// is touched: it may hold the copies the user edited, or be another user's.
// What goes into the folder by its path is checked afterwards through the
// descriptor (IsInFolder). The one way to the folder for every user of it.
// Throws Exception for an empty path, OsError when no folder can be made.
std::unique_ptr<OpenFolder> HoldProgramTempFolder(const QString& path);

// The folders that stood for path, path first and the one that stands for
// it now last; path alone where none took its place. Nothing is looked at.
QStringList ProgramTempFoldersFor(const QString& path);

// Whether path, a path below the folder held (its Path() followed by "/"
// and one or more parts), names the entry that the same parts reach from
// the descriptor without following a link: what was written by the path
// landed in that folder, not in one another program put under its name.
bool IsInFolder(const OpenFolder& folder, const QString& path);

// One file (anything but a folder) found below the folder.
struct TempFile {
    int Folder;                  // the open folder that holds it
    const char* Name;            // its name there
    const std::string& Relative; // its native path below the folder ("docs/a.txt")
    const QString& Path;         // its full path, the folder's in clean form
};

// Decides on one file found below the folder: true when the file is gone
// (removed, or no longer there), false when it stays.
using TempFileRemover = std::function<bool(const TempFile& file)>;

// Deletes the folder with its content, but only a folder of the program's
// own (IsProgramTempFolder). Each file goes through remove (when given; else
// it is unlinked); a folder that still holds something stays, with its
// parents. The walk goes through the folder proven, by descriptor: links
// inside are removed, never followed, and a folder swapped in under the path
// meanwhile is never entered. Returns true when the folder is gone
// afterwards; what cannot be removed stays.
bool RemoveProgramTempFolder(const QString& path, const TempFileRemover& remove = {});

// Shows look each file below a folder of the program's own, walked as the
// removal walks it, and changes nothing. False, and nothing shown, for any
// other folder.
bool LookThroughProgramTempFolder(const QString& path, const std::function<void(const TempFile& file)>& look);

} // namespace platform
