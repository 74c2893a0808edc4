#pragma once
// The recycle bin: the freedesktop.org Trash layout. An entry on the
// file system of the home trash ($XDG_DATA_HOME/Trash) goes there; an entry
// on another file system goes to $topdir/.Trash/$uid (when the administrator
// made a sticky $topdir/.Trash, and that folder, opened without following a
// link, is the user's own with mode 0700) or $topdir/.Trash-$uid. The trash
// folder chosen is held by its descriptor: nothing below it is reached by
// path again. Each trashed entry gets an info file "<name>.trashinfo" with
// its original path and the deletion date, written before the entry is
// moved; the move never replaces an entry of the trash.
#include <QString>

namespace platform {

class OpenFolder;

// Moves path (a file, a folder with its contents, or a symbolic link itself)
// into the trash and returns the path it now has there. Throws OsError; on
// failure the entry is where it was and nothing of this call stays in the
// trash (an info file another program put under the name claimed meanwhile
// is theirs, and stays).
// With in, path's last part is taken from that open folder, wherever its
// path leads by now.
QString MoveToTrash(const QString& path, const OpenFolder* in = nullptr);

// $XDG_DATA_HOME/Trash ($HOME/.local/share/Trash when unset or relative).
QString HomeTrashFolder();

} // namespace platform
