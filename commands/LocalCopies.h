#pragma once
// The copies of archive and server entries that the program puts into its
// temporary folder for viewers, editors and other programs (GetLocalCopy).
// A copy is writable, so an editor may save into it: one that changed since
// the program made it holds the user's work. A fresh copy of the same entry
// replaces only a copy still as the program made it (platform/MadeFile.h);
// beside anything else at its path it goes into a new folder of its own, and
// what was there stays.
//
// The record of the copies made is one for the process, shared by the
// backends that make them; any thread.
#include "platform/MadeFile.h"

#include <QString>
#include <QStringList>

#include <vector>

class TLog;

class LocalCopyPlace {
public:
    // Where the fresh copy of relative (one or more parts, "docs/a.txt")
    // goes below folder (which ends with "/"): folder itself when nothing
    // is at folder + relative, or a copy made there earlier that is
    // unchanged (removed now); otherwise a new folder inside folder, and
    // log (when given) gets a line naming the file kept. Throws OsError when
    // the new folder cannot be made or the old copy cannot be removed.
    LocalCopyPlace(const QString& folder, const QString& relative, TLog* log);
    // A new folder made for a copy that was never done goes again.
    ~LocalCopyPlace();
    LocalCopyPlace(const LocalCopyPlace&) = delete;
    LocalCopyPlace& operator=(const LocalCopyPlace&) = delete;

    // The folder to put the copy in, ending with "/".
    const QString& Folder() const { return folder_; }
    // The path of the fresh copy: Folder() + relative.
    QString Path() const { return folder_ + relative_; }
    // The file left at folder + relative because it changed (or the program
    // did not make it); empty when there was none.
    const QString& Kept() const { return kept_; }
    // The copy at Path() is complete: it is made writable, the user's to
    // edit, and noted as the program left it. Never throws: a copy noted
    // without its identity is never replaced later, only kept or asked
    // about.
    void Done();

private:
    QString folder_;
    QString relative_;
    QString kept_;
    bool madeFolder_ = false;
};

// The quit removes the program's temporary folder, and a copy that changed
// since the program made it goes only when the user says so. A copy is
// known by its place, the identity (device, inode) of the folder that holds
// it and its name there, never by the text of its path: the folder may be
// named in any form ("//vesk2…", "/tmp/./vesk2…", a trailing "/").

// A copy the quit names in its question: its path, for the user, and the
// file as it was then, so that the answer removes only that file.
struct ChangedCopy {
    QString Path;
    platform::FileIdentity Seen;
};
using ChangedCopies = std::vector<ChangedCopy>;

// The copies below folder that changed since they were made, or whose
// state cannot be told, by path: what the quit names in its question. A
// copy gone meanwhile is not among them.
ChangedCopies ChangedLocalCopies(const QString& folder);

// Removes the program's temporary folder folder (platform/ProgramTempFolder.h)
// with every copy still as made and everything else in it, but a copy that
// changed stays unless it is one of removeAnyway (the copies the user
// answered to remove) and still the very file seen then; so one that changed
// after the question stays too. Returns the paths of the copies left. Never
// throws.
QStringList RemoveTempFolderKeepingChanged(const QString& folder, const ChangedCopies& removeAnyway);

// A restart hands the folder on: the record of the copies below it goes
// into a file in it, which the next instance takes over once it has adopted
// the folder (and removes). Never throw: without the record the next
// instance asks about every copy left.
void HandOnLocalCopies(const QString& folder);
void TakeOverLocalCopies(const QString& folder);

// Forgets every copy noted. For tests.
void ForgetLocalCopies();
