#pragma once
// The read-only folders a move or delete walk (the local ones, and the
// upload-move's local side) entered after the read-only question's yes,
// innermost last. A folder without its owner's write bit
// keeps what it holds on this platform, so the walk gives it that bit
// (OpenReadOnlyFolder) before its entries go; but the mode is the user's:
// a folder that stays (an entry in it was kept, the source folders are to
// stay, the walk failed) gets its own mode back, and a folder a move made
// for it at the destination gets that mode once its contents are in, so
// the moved folder arrives as read-only as it left.
//
// Every mode goes to the folder only while it is the one looked at or made
// (platform::SetFolderMode: device and inode, never through a link). A mode
// that cannot be given fails an item of its own ("Attrib") and the
// operation, and the walk goes on; on a walk's failure path it is a warning
// line, so the walk's own error stays the one its item reports.
#include "platform/FindFile.h"
#include "platform/LookedEntry.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

class KeptFolders;
class TFileOperationThread;

class OsError;

namespace platform {
class HeldFolderMode;
class OpenFolder;
}

class UnlockedFolders {
public:
    // source (find) entered after a yes; cleared: the walk gave it the write
    // bit (false where that failed: there is nothing to put back).
    // destination: where a move takes it (empty for a delete); a folder made
    // there later by this walk (NoteMade) gets the source's mode.
    void Push(const platform::FindData& find, const QString& source, bool cleared,
              const QString& destination = QString());
    // Whether source is the innermost folder pushed: it goes without a
    // second question.
    bool Holds(const QString& source) const;
    // The destination folders the walk may just have made for the folders
    // pushed: made(destination) tells the folder as the walk made it there
    // (Inode 0: none made), whose identity the mode goes to later.
    void NoteMade(const std::function<platform::LookedEntry(const QString& destination)>& made);

    // Leaving source. step(pushed) runs the folder's own last step (its
    // removal) and returns true when the folder is gone; pushed tells it the
    // folder went through the question already. A folder pushed first gives
    // its destination the mode, and gets its own back unless it is gone
    // (in, when given, holds its last part), also when step throws.
    void Leave(TFileOperationThread& worker, const QString& source, const platform::OpenFolder* in,
               const std::function<bool(bool pushed)>& step);
    // Leave for a folder the walk emptied, whose last step is its removal:
    // none where keepEmptied is set or kept still holds something of it
    // (KeptFolders::TakeIfKept); else remove(now, pushed) runs as a step of
    // kept (KeptFolders::Done), now being find less its read-only bit where
    // the walk made it writable on the way in (no second question).
    void LeaveEmptied(TFileOperationThread& worker, const QString& source, const platform::OpenFolder* in,
                      const platform::FindData& find, bool keepEmptied, KeptFolders& kept,
                      const std::function<bool(const platform::FindData& now, bool pushed)>& remove);
    // After a walk that failed: every folder still pushed, innermost first,
    // as Leave would for one that stays. Never throws.
    void PutBackAll(TFileOperationThread& worker);

    // How a mode that cannot be given is told: an "Attrib" item of its own
    // that fails, or, on a failure path whose own error the current item
    // reports, a warning line. Either fails the operation.
    enum class Report { Item, Warning };
    // Gives the folder at path mode, as Leave does (platform::SetFolderMode).
    static void PutBack(TFileOperationThread& worker, const platform::OpenFolder* in, const QString& path,
                        const platform::LookedEntry& looked, std::uint32_t mode, Report report = Report::Item);
    // The same for a folder held already (wherever it is now; path for the
    // log).
    static void PutBack(TFileOperationThread& worker, const platform::HeldFolderMode& held,
                        const QString& path, std::uint32_t mode, Report report = Report::Item);

private:
    static void Failed(TFileOperationThread& worker, const QString& path, const OsError& e, Report report);

    struct Folder {
        QString Source;
        platform::LookedEntry Looked;
        std::uint32_t Mode = 0; // its permission bits as listed
        bool Cleared = false;
        QString Destination;
        platform::LookedEntry Made; // Inode 0: none made
    };
    static void Settle(TFileOperationThread& worker, const Folder& f, const platform::OpenFolder* in, bool gone,
                       Report report);

    std::vector<Folder> stack_;
};
