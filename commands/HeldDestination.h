#pragma once
// The destination side of a pair walk, held as its source side is
// (localsearch::HeldFolders, DirSearch.h). The local copy and move
// (FileCopy.h, FileMove.h) and the FTP download (ftp/FtpDownload.h) share
// it.
//
// The folder the user chose (the one that holds a listed entry's
// destination) is opened by its path, links followed as the user gave them.
// Every folder below it is made in its held parent, or opened there, by the
// walker's own step (platform::MakeOrOpenFolderIn: without following a link,
// compared with what was made or looked at), and each entry is then written,
// renamed and re-dated through the folder held, by its name: another program
// that swaps a destination folder for a link to an outside folder meanwhile
// leads nothing out of the destination. A folder declined at its making (not
// the one made or looked at) is not entered; one that could not be made
// is entered all the same, and every step into it fails with that error.
//
// Only the innermost folder held stays open, so a tree deeper than the
// open-file limit is written too. Its parent comes back through its "..",
// and must be the folder held before (device and inode); else it is found
// again from the folder the user chose, name by name, each compared, and a
// folder no longer found so declines what goes into it (ChangedEntryError),
// named, while the walk goes on.
//
// What it does not protect: a folder held is written into wherever another
// program moves it whole (its path in messages stays the one it was made
// at), and the folder the user chose is reached by its path, as a selection's
// folder is.
#include "platform/Exception.h"
#include "platform/LookedEntry.h"
#include "platform/OpenFolder.h"

#include <QString>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class HeldDestination {
public:
    // The parent a folder is made in: throws what keeps it from being held.
    using Parent = std::function<const platform::OpenFolder&()>;
    // The walker's step that makes (or opens) a folder: writes its log item,
    // asks parent() inside it, and returns the folder held with how it was
    // taken (platform::FolderTaken). Throws, the item already failed, what
    // the folder fails with: DeclinedError where it is not the folder made or
    // looked at.
    using MakeFolder =
        std::function<std::unique_ptr<platform::OpenFolder>(const Parent& parent, platform::FolderTaken& taken)>;

    // A folder the walk goes into, which is to be at destination: made now
    // with make when now, else only when the first entry needs it (Prepare).
    // False when it was declined: it is not to be entered (nothing is kept
    // of it). Any other failure leaves it entered, failing every step into
    // it. Called with no folder entered, destination is a listed entry's.
    bool Enter(const QString& destination, MakeFolder make, bool now);
    // Leaves the innermost folder; last, when given, gets it first while it
    // is held (its times go through it), but not a folder a link led to. A
    // folder the walk passed over without leaving it (one whose listing
    // failed) is left, without last, when the walk names an entry beside it.
    // RemoveEmpty takes a folder this walk made away again, while it is
    // still that folder and empty (a walk that declined to go into it, or
    // could not list what was to go into it). Returns the path of the
    // folder taken away; empty where none was.
    enum class IfMade { Keep, RemoveEmpty };
    QString Leave(const std::function<void(const platform::OpenFolder&)>& last = {}, IfMade ifMade = IfMade::Keep);

    // Makes the folders an entry at destination goes into that are not made
    // yet (a filtered walk's), top down, calling beforeMaking once before the
    // first; where the folder the user chose does not exist, makeChosen may
    // make it (by the path it is given) before it is opened. Never throws: a
    // folder that could not be made fails what goes into it (Held).
    using MakeChosen = std::function<void(const QString& chosen)>;
    void Prepare(const QString& destination, const std::function<void()>& beforeMaking = {},
                 const MakeChosen& makeChosen = {});
    // The folder an entry at destination goes into, held; throws what keeps
    // it from being held (the failure of its making, DeclinedError for a
    // folder declined or no longer found).
    const platform::OpenFolder& Held(const QString& destination);
    // The same, null in place of the failure.
    const platform::OpenFolder* HeldOrNull(const QString& destination);
    // Whether the folder of destination was made by this walk.
    bool InFreshFolder(const QString& destination) const;
    // The folder entered at folder as this walk made it (device and inode);
    // Inode 0 where it is not entered, not held or was there before.
    platform::LookedEntry MadeFolder(const QString& folder) const;

private:
    struct Level {
        QString Path;
        MakeFolder Make; // until made
        enum State { Pending, Held, Failed } Now = Pending;
        platform::LookedEntry Looked; // Held: the folder as made or opened
        bool Fresh = false;
        bool ThroughLink = false;
        std::unique_ptr<platform::OpenFolder> Folder; // the innermost held one's, and the chosen folder's
        std::exception_ptr Error;                     // Failed: what every step into it gets
    };
    // The level of an entry at destination (the chosen folder when none is
    // entered, taking that folder's path from it); null when destination is
    // not in the innermost folder.
    Level* LevelOf(const QString& destination);
    // Level i (-1: the chosen folder) held, made or opened as needed; throws
    // its error.
    const platform::OpenFolder& Ensure(int i, const std::function<void()>& beforeMaking,
                                       const MakeChosen& makeChosen);
    // Finds level i again from the chosen folder, name by name.
    void FindAgain(int i);

    Level chosen_;
    std::vector<Level> levels_;
};

// How a pair walk leaves the source folder it leaves now, where unlisted is
// the source folder whose listing failed last (the walker's OnUnlisted,
// cleared here): a folder made for one whose listing failed is taken back
// while empty, so no empty folder stands for a copy that never came.
HeldDestination::IfMade LeavesUnlisted(QString& unlisted, const QString& leaving);
