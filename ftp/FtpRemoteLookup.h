#pragma once
// FtpRemoteLookup: what is at a remote path, as the conflict rules and the
// move checks need it. Listings leave names out (dot-names on many servers,
// everything in a folder that refuses LIST), and a refusal of SIZE or MDTM
// may mean "no such file" or "not allowed here", so a name is absent only
// where something the server said vouches for it. A folder vouches for the
// server's 550 ("no such file") to a question about one of its names where
// the server listed it for this operation, or made it for it: the user may
// see into it. Where nothing tells, the answer is Unknown, which every
// caller treats as a name that may be taken.
//   1. SIZE answers: a file, with its size.
//   2. The folder's MKD was refused and nothing has shown it there since
//      (FolderUnsure): unknown. Any other question would be refused too.
//   3. The folder's listing shows it: an entry, with the listing's size.
//   4. No listing, and the folder itself is absent: absent.
//   5. MDTM answers (asked where SIZE said neither a size nor 550): a file
//      of unknown size.
//   6. MLST answers (where the server offers it): the entry it names, a
//      folder or a file; its 550 in a folder that vouches, where the
//      listing holds no twin (step 8): absent. Where MLST tells nothing,
//      CWD to it works: a folder.
//   7. SIZE or MDTM answered 550 in a folder that vouches, step 6 found no
//      folder, and the listing holds no twin: absent.
//   8. A listed name folds to it, and the server does not answer for
//      each such twin by its own name (SIZE or MDTM of a file, CWD of a
//      folder): unknown.
//   9. The listing was had whole and would show the name (not a dot-name,
//      or the listing shows dot-names: it holds one; "." and ".." alone do
//      not tell, as servers list them and leave the rest out), or SIZE
//      answered for another file of the folder: absent. A listing the
//      server cut short (FtpListingCut) shows what it holds and nothing
//      absent; it still vouches for a 550 (the user may see into the
//      folder), its twins being those it holds.
//  10. The folder is one this operation made (FolderMade), and the name is
//      none it stored there since (in any form a server folding names takes
//      for it): absent. It held nothing when the server
//      made it; another client may store there meanwhile, as it may after
//      any look, and a held name (FtpNameLock) another job of this program
//      let go of since is not taken for absent by this step.
//  11. Otherwise unknown.
// A name costs a few questions of its own (SIZE, then MLST or CWD where
// SIZE says no such file; none for a file to be stored under a name the
// listing vouches for: FindForFile), never a listing: the folder is listed
// once and its listing kept in step with what the operation itself stores
// or takes away there. The "Now" calls look anew; FileNow asks the one
// name alone wherever its answer vouches.
// Servers fold names: letter case, trailing blanks and dots (Windows), and
// Unicode composition (a name in NFD is its NFC form). A name the listing
// holds only in such another form ("Case.txt" or "case.txt." for
// "case.txt") is unknown, since such a server takes one for the other,
// unless the server answers for the listed twin and not for the name: then
// it keeps them apart, and the name is new (step 8). A listing that holds
// two names differing in case alone does not show the server tells them
// apart: a case-blind layer over a disk that keeps case lists both. Where
// the name is found, out names the file as the listing holds it
// (Case.txt): that is the file a store of the name would replace.
// A folder is never absent by a listing alone: servers leave folders out
// on purpose (one the user may not read, a drop box that takes only STOR
// and rename). It is absent only where its parent's listing would show it,
// does not, and the server has no such entry (MLST's 550 where the parent
// vouches) or refuses CWD into it, or where its parent is absent; a
// folder whose MKD was refused without anything showing it (FolderUnsure)
// is not absent. A folder that took CWD, that the operation made or stored
// a file in, or that a listing shows, is there.
// A look for a name the caller holds (FtpNameLock) looks anew where another
// job of this program let go of that name since the listing was taken: it
// may have stored there.
// Every step passes transport failures on: a broken connection tells
// nothing; so does a stop. A refusal is an answer and never passes on.
#include "ftp/FtpEx.h"
#include "platform/FindFile.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <map>
#include <set>

class FtpNameLock;

class FtpRemoteLookup : public FtpEntryProbe {
public:
    explicit FtpRemoteLookup(TFtpEx* connection) : connection_(connection) {}
    virtual ~FtpRemoteLookup() = default;

    // The entry at path (size, MDTM time where there is one, else the
    // listing's, the folder bit). For Unknown, and for a file that only MDTM
    // found, out holds the name, UnknownFileSize and, without MDTM,
    // UnknownFileTime. held, when given, holds path (see above). Throws the
    // connection's transport failures only.
    FtpPresence Find(const QString& path, platform::FindData& out, const FtpNameLock* held = nullptr);
    // Find for a file to be stored at path, whose rename onto the name is
    // preceded by FileNow: a name the folder's listing would show and does
    // not, in no other form a server folding names takes for it, is free
    // without a question of its own (step 9 before the others: a folder
    // at the name refuses the file, and what another client stored since
    // FileNow finds). Otherwise as Find.
    FtpPresence FindForFile(const QString& path, platform::FindData& out, const FtpNameLock* held = nullptr);
    FtpPresence Presence(const QString& path) override;
    // What stands at path besides the entry at self, whose name differs from
    // path's in letter case alone (DiffersInCaseAlone): on a server that
    // ignores case SIZE, MDTM and CWD of path find self, so the folder's
    // listing alone tells, and only where self is the one entry of that name
    // in any case: beside another one (Dup.txt, renaming dup.txt to
    // DUP.TXT) path is looked at as Find does, which finds Dup.txt on a
    // server that ignores case. Unknown where the listing does not show
    // self, or shows a name that folds to path's other than by case. For any
    // other pair, as Find. held as for Find.
    FtpPresence PresenceBesides(const QString& path, const QString& self, const FtpNameLock* held = nullptr);
    // Paths in one folder whose names differ in letter case alone.
    static bool DiffersInCaseAlone(const QString& a, const QString& b);
    // Whether the server may take the folder path for another entry of its
    // folder whose name path's folds to (ftplisting::FoldedName: "SEL" for
    // "sel"): the folder's listing holds no entry of path's own name, and
    // CWD into path works. Transport failures pass on.
    bool MayTakeForATwin(const QString& path);
    // How the folder's listing (taken once, as Find takes it) names the
    // entry at path: Exact also where it shows no such entry or cannot be
    // listed. Transport failures pass on.
    FtpListedName ListedAs(const QString& path);
    // What is at path as the server has it now (its folder listed anew);
    // size, when given, receives the file's size or -1 when none is known.
    // Transport failures pass on.
    FtpPresence Now(const QString& path, std::int64_t* size = nullptr);
    // Whether a file stands at path now, for a rename that gives a file
    // that name (a folder there refuses it): SIZE, then MDTM, then MLST,
    // and where none of them vouches (steps 1, 5 to 7; a twin listed
    // leaves it to step 8), Now. Transport failures pass on.
    FtpPresence FileNow(const QString& path);
    // Whether the folder at path is known to be there (made or found by
    // this operation, or a file was stored in it).
    bool KnownThere(const QString& path) const;
    // The operation has put an entry at path, or taken the one there away.
    void Stored(const QString& path);
    void Removed(const QString& path);
    // A folder is at path: the operation made it, or found it there.
    void FolderThere(const QString& path);
    // The operation made the folder at path (MKD answered): it holds what
    // the operation stores there since (step 10).
    void FolderMade(const QString& path);
    // MKD of path was refused and nothing shows whether a folder is there
    // (a drop box that takes only STOR): the names in it are unknown.
    void FolderUnsure(const QString& path);
    // Whether the folder at path may be missing: its MKD was refused and
    // nothing since showed it there.
    bool MayBeMissing(const QString& path) const;
    // The size of the file at path as the server has it now; -1 when no
    // file is known there. time receives the server's MDTM answer for path
    // in that same look (empty: none). Transport failures pass on.
    std::int64_t SizeNow(const QString& path, QString& time);

private:
    struct Folder {
        std::map<QString, platform::FindData> Names;
        bool Tried = false;         // a listing was asked for
        bool Listed = false;        // and the server gave one
        bool Cut = false;           // short, and said so: it shows no name absent
        std::uint64_t ListedAt = 0; // FtpNameLock::Now() as it was asked for
        bool ShowsDotNames = false; // it held a name beginning with "." (not "." or "..")
        bool SizeAnswers = false;   // SIZE answered for a file here
        bool There = false;         // the folder itself is known to be there
        bool Unsure = false;        // its MKD was refused, nothing shows it
        bool Made = false;          // this operation made it
        std::uint64_t MadeAt = 0;   // FtpNameLock::Now() as it was made
        std::set<QString> Put;      // names the operation stored here since, folded
        std::multimap<QString, QString> Folds; // FoldedName of each name of Names -> the name
        std::map<QString, FtpListedName> Doubtful; // listed names a listing does not vouch for
        void Add(const platform::FindData& fd);
        // A file of unknown size now holds name (in place of what the
        // listing said of it), where a listing was asked for.
        void Taken(const QString& name);
        void Erase(const QString& name);
        // Its MKD was refused and nothing since showed it there.
        bool MayBeMissing() const { return Unsure && !There; }
        // The names of Names other than name and besides that a server
        // folding names would take for name.
        QStringList Twins(const QString& name, const QString& besides) const;
        // name as listed, where only another form of it is (as Twins
        // folds); else name.
        QString ListedAs(const QString& name) const;
    };
    // Lists folder into f (f.Listed false when the server refused).
    void ListFolder(const QString& folder, Folder& f);
    // The listing of folder, taken anew where it may be older than
    // another job's store of the name held (FtpNameLock::OthersLetGoSince).
    Folder& Listing(const QString& folder, const FtpNameLock* held);
    // Whether the server answers for each of twins in folder by its own
    // name, as a file (SIZE, MDTM) or a folder (CWD): it has told no such
    // answer for the name they fold to, so it keeps them apart.
    bool AnswersForEach(const QString& folder, const Folder& f, const QStringList& twins);
    // Whether folder is known to be absent (the rule above); fresh lists
    // its parent anew.
    bool FolderAbsent(const QString& folder, bool fresh);
    // Whether the server's 550 about a name in f says no such file (above).
    static bool Vouches(const Folder& f) { return f.Listed || f.Made; }
    // time, when given, receives the MDTM answer asked on the way (empty:
    // none asked, or none given).
    FtpPresence Look(const QString& path, bool fresh, platform::FindData& out, std::int64_t& size,
                     QString* time = nullptr, const FtpNameLock* held = nullptr);
    // Look without the note it takes of what it found.
    FtpPresence LookAt(const QString& path, bool fresh, platform::FindData& out, std::int64_t& size, QString* time,
                       const FtpNameLock* held);
    // The entry MLST found at path (named name), into out; size receives a
    // file's size where the facts give one.
    void TakeMlstEntry(const QString& path, const QString& name, const FtpListItem& item, platform::FindData& out,
                       std::int64_t& size);

    TFtpEx* connection_;
    std::map<QString, Folder> folders_;
};
