#pragma once
// Where a pane's entries come from. A listing source opens a location, hands
// out its entries one by one and says what a pane showing them can do. The
// view asks ListingKindForPath which source serves a typed path and shows
// what that source delivers; it knows nothing of archives or FTP. Sources:
// local folders (LocalListing.h), folders inside archives (archive/) and FTP
// folders (ftp/).
#include "filelist/core/FileData.h"
#include "platform/Exception.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace kelnor {

// The kinds of location: a local folder, a folder inside an archive, an FTP
// folder. The view holds its sources by the kind of their traits and the
// operation tables dispatch on it; what a pane can do is asked of its
// ListingTraits. A switch over the kind that meets a value outside these
// refuses (UnknownListingKind).
enum class ListingKind { Local, Archive, Remote };

// The list's colour pair: the local, the virtual (archive) or the remote one.
enum class ListingColors { Local, Virtual, Remote };

// How the make-folder action asks for the new folder's name.
enum class FolderPrompt {
    Dialog,  // the folder dialog with its inherit flag (folders of this machine)
    NameBox, // a plain input box with the inner folder as prompt (a server's folders)
    None,    // nothing is made, and nothing is said (inside an archive)
};

// What a pane can do with the entries of a source.
struct ListingTraits {
    ListingKind Kind = ListingKind::Local;
    ListingColors Colors = ListingColors::Local;
    // Entries are files of this machine: icons and executable metadata are
    // read from them, the desktop's programs and menus take their paths.
    bool OnDisk = true;
    // Mode, owner and group columns (listings of a Unix server).
    bool ModeColumns = false;
    // The folder is watched for changes; other sources are listed again on request.
    bool Watches = true;
    // An entry's path is its path inside the location ("sub/a.txt" in an
    // archive, "/pub/a.txt" on a server) rather than a path of this machine.
    bool InnerPaths = false;
    // Paths are joined as text below an address and never normalised by
    // this machine's rules ("ftp://u@host/pub" + "a.txt").
    bool AddressPaths = false;
    FolderPrompt NewFolder = FolderPrompt::Dialog;
    // A folder handed to a copy as a source ends in "/": its backend cannot
    // look at the path to tell a folder from a file (inside an archive).
    bool CopyMarksFolders = false;
};

// The traits of each kind's own source; SetPaneKind and tests use them.
// Throws UnknownListingKind for a value outside the kinds.
const ListingTraits& StandardListingTraits(ListingKind kind);

// The refusal of a kind that is none of the kinds: Exception("未サポートです").
[[noreturn]] void UnknownListingKind(ListingKind kind);

// Where a listing puts the pane.
struct ListingPlace {
    QString path;        // the listed path as the pane keeps it
    QString folder;      // its folder (FTP: the address)
    QString innerPath;   // the path inside the archive or on the server
    QString innerFolder;
    QString archiveFile, archiverName; // archives
    QString scheme, host, user;        // FTP
};

class ListingSource {
public:
    virtual ~ListingSource() = default;
    virtual const ListingTraits& Traits() const = 0;
    // Opens path and says where the pane will stand. Throws when the location
    // cannot be listed; the pane then keeps what it showed.
    virtual void Open(const QString& path, ListingPlace& place) = 0;
    // The next entry to show; false at the end. Throws when reading broke
    // off: what was delivered before is shown, marked incomplete.
    virtual bool Next(FileData& entry) = 0;
    // Ends the listing begun by Open; never throws.
    virtual void Close() noexcept = 0;

    // Where a pane goes from a place this source listed: the path to list.
    // None of these opens anything or throws.
    // A path given within the place's root: "/pub/dir" on a server,
    // "sub/dir" inside an archive, "/home/u" here.
    virtual QString PathInRoot(const ListingPlace& place, const QString& path) const = 0;
    // A name or path relative to the place's folder ("sub", "..", "a/b").
    virtual QString RelativePath(const ListingPlace& place, const QString& relative) const = 0;
    // The root above the place.
    virtual QString RootPath(const ListingPlace& place) const = 0;
    // Whether going into entry, one this source listed, may list anything:
    // false for an entry listed as a plain file where no file is read as a
    // folder (a server's file is no archive we can open), so that the open
    // action does not try it as one.
    virtual bool MayList(const FileData& entry) const;
    // The name of the place's folder for a tab's caption: its last element,
    // or the folder itself at a root.
    virtual QString FolderTitle(const ListingPlace& place) const;
    // The location that holds file (a path this source serves), and the
    // file's name in it.
    virtual QString FileFolder(const QString& file, QString& name) const;
    // When `to` is the parent of `from`: the name of the folder left, which
    // gets the cursor.
    virtual std::optional<QString> FolderLeft(const ListingPlace& from, const ListingPlace& to) const;

    // Where path would put the pane, told without opening anything: false
    // (the default) where only a listing can tell. A server's address can
    // be told while no connection stands, so a pane can stand there off
    // line (TFileListView::ShowUnlisted).
    virtual bool PlaceOf(const QString& path, ListingPlace& place) const;

    // What the pane's status bar says of a place this source listed.
    virtual QString StatusText(const ListingPlace& place) const = 0;
    // Whether the source's connection still talks to its server; none for a
    // source without one.
    virtual std::optional<bool> Online() const { return std::nullopt; }
    // The pane no longer shows a place of this source (it listed another
    // source's, or took another pane's listing): what was kept for the next
    // listing, such as a connection, goes.
    virtual void Leave() noexcept {}
};

// Path rules of this machine's folders, which a source of files that lie on
// disk or run through one (an archive) builds on: a folder listed is
// "<folder>/*", a root is "/*".
QString LocalFolderPath(const QString& folder);

// What failed where a location cannot be listed: going there (the folder
// refused or not found, or no connection to its server), or reading its
// entries once there (a server that took the change of folder and not its
// listing, a read that broke off).
enum class ListingFailure { ChangeFolder, ReadEntries };
// The message of a location that cannot be listed, a line each:
// "<path>", "ディレクトリが変更できません。" (ChangeFolder) or
// "フォルダの一覧を取得できません。" (ReadEntries), "..._|￣|○", "", then the
// lines of reason (an empty line when there is none).
QStringList CannotListLines(const QString& path, const QStringList& reason = {},
                            ListingFailure failed = ListingFailure::ChangeFolder);

// An archive that its library accepts but cannot read (damaged, cut short).
// Unlike a file that is no archive, this is said to the user rather than
// the file being opened some other way.
class EArchiveUnreadable : public Exception {
public:
    // reason: the library's own words; may be empty. The message is three
    // lines: the archive, "アーカイブを読み込めません。", library + ": " + reason.
    EArchiveUnreadable(const QString& archive, const QString& library, const QString& reason);
};

// The user stopped a listing that read behind its progress window (a large
// archive, a server that does not answer): "中止しました。". The pane keeps
// what it showed, also on a refresh.
class EListingStopped : public Exception {
public:
    EListingStopped();

protected:
    explicit EListingStopped(const QString& message) : Exception(message) {}
};

// The user cancelled a question the listing asked (the connection dialog):
// a stop of the listing that nothing failed in, so no error is shown.
class EListingCancelled : public EListingStopped {
public:
    EListingCancelled();
};

// The library that reads the archive works for another job of the program
// (an entry opened for viewing): "アーカイバは別の処理を実行中です。". The
// folder is there all the same: a pane keeps what it showed, and a refresh
// is made once that work ends (foundation/ListingHold.h).
class EListingBusy : public Exception {
public:
    EListingBusy();
};

// The one choice of a source for a typed path: an "ftp://" address is
// remote; a path whose folder exists is local; a path running through a
// file (the nearest existing path up from it is no folder) is inside that
// archive; anything else is local, which then reports the system's error.
ListingKind ListingKindForPath(const QString& path);

// Whether what path names is on this machine's disk now: its folder, or
// the archive it runs through. A server's address cannot be told without
// connecting: false.
bool PlaceOnDisk(const QString& path);

// The error for a path of a kind that no source serves: an archive nobody
// reads is no folder (OsError ENOTDIR); another kind cannot be listed.
[[noreturn]] void RefuseUnserved(ListingKind kind, const QString& path);

// The nearest existing path up from path when it is a file (the archive a
// path runs through); false when that path is a folder or none exists.
bool ArchiveFileOnPath(const QString& path, QString& archiveFile, FileData* archiveEntry = nullptr);

} // namespace kelnor
