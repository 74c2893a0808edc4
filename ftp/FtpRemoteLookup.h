#pragma once
// FtpRemoteLookup: what is at a remote path, as the conflict rules and the
// move checks need it.
//
// The rule: a name is absent only by what the server said of that very
// name (the words of its own 550, ftp/FtpRefusal.h) or by its folder's
// listing, had whole, that would show it; never by another name's answer.
// Where nothing tells, the answer is Unknown, which every caller treats as
// a name that may be taken. Transport failures and stops pass on; a
// refusal is an answer.
//
// Entrances, and the steps (below) each takes:
//   Find, Presence         steps 1-14, the folder listed once per operation
//   FindForFile            step 9 first where it tells (a file is to be
//                          stored, and FileNow looks again before its name
//                          is given) and no name of the folder was
//                          withheld; otherwise as Find; with ViaOwnFile
//                          also step 15
//   PresenceBesides        a new name that differs from the entry's own in
//                          case alone: the listing, and the name's own
//                          questions; otherwise as Find
//   Now                    steps 1-14, the folder listed anew unless the
//                          name's own 550 vouches
//   FileNow                SIZE, MDTM, MLST of the name (steps 1, 5, 6,
//                          12-14); where none tells, as Now
//   ListedSize             the listing ListAnew took; otherwise as Find
//   ListedEntry            the folder's last listing alone
//   AskedSize              SIZE, then MDTM, of the name alone
//   ListedAs,              the folder's listing; MayTakeForATwin: then
//   MayTakeForATwin        CWD
//   ModeNow                MLST, else STAT of the name (in a large folder,
//                          the listing)
//   FolderGone             CWD, then the parent listed anew
// What the operation itself did or found is noted by Stored, StoredFile,
// Removed, FolderThere, FolderMade, MkdRefused and NameRefused, and asked
// by KnownThere, MayBeMissing, MadeEmpty and NameRefusal. Every question to
// the server goes through Ask (ModeNow's STAT aside), which notes what it
// answered; the listings through ListFolder.
//
// The steps of a look:
//   1. SIZE answers, or its refusal says the name stands there (12): a file.
//   2. The folder's MKD was refused and nothing has shown it there since
//      (MkdRefused): unknown, or absent where the server vouched that no
//      entry stands at the folder's path; nothing more is asked.
//   3. The folder's listing shows it: that entry.
//   4. No listing, and the folder itself is absent: absent.
//   5. MDTM answers, or its refusal says the name stands there: a file.
//   6. MLST answers (a folder or a file), else CWD into it works: a folder;
//      MLST's 550 that vouches (13, 14), no twin listed: absent.
//   7. SIZE's or MDTM's 550 vouches, and no twin is listed: absent.
//   8. A listed name a server folding names takes for it (case, trailing
//      blanks and dots, Unicode composition: Case.txt for case.txt), and
//      the server does not answer for each such twin by its own name:
//      unknown.
//   9. The listing, had whole, would show the name (WouldShow: a dot-name
//      only where it shows another), and no question withheld it: absent.
//      A listing cut short, or of a folder whose MKD said it exists while
//      nothing showed it, shows no name absent.
//  10. The folder is one this operation made, and the name none it stored
//      there since: absent.
//  11. Otherwise unknown.
// How a name's own 550 is weighed:
//  12. Words that say the user may not: the same question is asked once
//      per folder and form (a dot-name or not, and what follows the first
//      dot: ".php") of a made-up name of that form. Answered "no such
//      file" (ProFTPD under <Limit READ DIRS> on *.php), the refusal says
//      the name stands there; refused alike (<Limit SIZE> on every name),
//      it says nothing of the name; otherwise the name is withheld: no
//      listing vouches for it (9). Words that refuse the name itself or
//      say an entry stands there withhold it too.
//  13. "No such file" vouches, unless the same question says so of a file
//      of the operation's own there (asked once per folder).
//  14. Words that say neither ("Could not get file size.") vouch where the
//      same question answers for a file the folder holds (the operation's
//      own first, else one its listing shows, asked once per folder), or
//      where its listing, had whole, holds no file (nothing, or folders
//      alone). Not where a listing was refused or cut short.
//  15. Where 14 lacked a file to ask about, a file to be stored beside the
//      name under a hidden one (ViaOwnFile) finds it free for now: FileNow
//      with that file decides before the name is given. Once for a name.
// A folder is absent only where its parent's listing would show it, does
// not, and the server has no such entry (MLST's 550 that vouches) or
// refuses CWD into it, or where its parent is absent. A folder that took
// CWD, that the operation made or stored a file in, that a listing shows,
// or whose MKD the server refused in words that say it exists (a drop box
// hidden from its folder's listing), is there.
// A name costs a few questions of its own, never a listing: the folder is
// listed once and kept in step with what the operation itself stores or
// takes away there. A look for a name the caller holds (FtpNameLock) looks
// anew where another job of this program let go of that name since the
// listing was taken.
#include "ftp/FtpEx.h"
#include "ftp/FtpRefusal.h"
#include "platform/FindFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>

class FtpNameLock;

// The permission bits of a file as the server shows them (ModeNow).
struct FtpShownMode {
    enum class Kind {
        Shown,   // Bits holds them
        NoModes, // the server keeps none (its LIST has no permission column: DOS style)
        Unknown, // it shows modes, but none for this name
        Listed,  // Bits holds them as the folder's listing showed them, which may be older (ModeNow)
    };
    Kind Is = Kind::Unknown;
    unsigned Bits = 0; // the twelve bits: special bits, owner, group, others
};

// How a caller gives a file its name (FindForFile).
enum class FtpStoreRoute {
    Direct,     // a store or a rename straight onto it
    ViaOwnFile, // stored beside it under a hidden name first, the name given after FileNow(path, own)
};

// A connection's LookNow (ftp/FtpEx.h): a fresh lookup's Now, so nothing
// the operation's own lookups kept outweighs what the server says now.
std::function<FtpPresence(const QString& path)> FtpLookNow(TFtpEx* connection);

class FtpRemoteLookup : public FtpEntryProbe {
public:
    explicit FtpRemoteLookup(TFtpEx* connection) : connection_(connection) {}
    virtual ~FtpRemoteLookup() = default;

    // The entry at path (size, MDTM time where there is one, else the
    // listing's, the folder bit). For Unknown, and for a file that only MDTM
    // or a refusal (step 12) found, out holds the name, UnknownFileSize and,
    // without MDTM, UnknownFileTime. held, when given, holds path (see above). Throws the
    // connection's transport failures only.
    FtpPresence Find(const QString& path, platform::FindData& out, const FtpNameLock* held = nullptr);
    // Find for a file to be stored at path, whose rename onto the name is
    // preceded by FileNow: a name the folder's listing would show and does
    // not, in no other form a server folding names takes for it, is free
    // without a question of its own (step 9 before the others: a folder
    // at the name refuses the file, and what another client stored since
    // FileNow finds), unless a question withheld a name of that folder
    // (the host keeps some names from the user and its listing alike).
    // Otherwise as Find; with ViaOwnFile, a name whose own answers lack a
    // file to be weighed against is free for now (step 15).
    FtpPresence FindForFile(const QString& path, platform::FindData& out, const FtpNameLock* held = nullptr,
                            FtpStoreRoute route = FtpStoreRoute::Direct);
    FtpPresence Presence(const QString& path) override;
    // What stands at path besides the entry at self, whose name differs from
    // path's in letter case alone (DiffersInCaseAlone): on a server that
    // ignores case SIZE, MDTM and CWD of path find self, so an answer for
    // path is self's only where it gives self's listed size and the server
    // answers alike for the name in a case no entry has; otherwise another
    // file stands there (a host that keeps case may hide index.php beside
    // INDEX.PHP). Beside another listed entry of the name in some case
    // (Dup.txt, renaming dup.txt to DUP.TXT) path is looked at as Find does.
    // Unknown where the listing does not show self, or shows a name that
    // folds to path's other than by case, or where a question withheld
    // path. For any other pair, as Find. held as for Find.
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
    // Whether a file stands at path now, for a rename or a store that gives
    // a file that name (a folder there refuses it): SIZE, then MDTM, then
    // MLST, the first that answers for it or whose 550 vouches (steps
    // 12-14) deciding; a question that tells nothing here is not asked
    // (refused otherwise for a file of the operation's own, or alike for a
    // made-up name of the name's form). Where one withheld the name,
    // unknown, with no listing, which could not vouch for it (step 9);
    // where none tells (a twin listed, or the folder's MKD refused, leave
    // it to the steps), Now. own, when given, is a file of the caller's
    // that the folder holds (its hidden file just stored), the file a 550
    // is weighed against first. A name withheld so is unknown to the next
    // look at it too, with nothing asked again (the conflict rules' look
    // that follows). Transport failures pass on.
    FtpPresence FileNow(const QString& path, const QString& own = QString());
    // Whether the folder at path, which was there, is gone now (another
    // program moved or removed it): CWD into it is refused, and its parent,
    // listed anew, would show it and does not. The lookup then takes it
    // for removed. Transport failures pass on.
    bool FolderGone(const QString& path);
    // The permission bits the file at path has now, for a file that is to
    // replace it (the listing may be older than another client's chmod):
    // NoModes where the folder's listing shows none; Unknown, nothing
    // asked, where a question withheld the name; else MLST's UNIX.mode
    // where the server offers MLST and gives modes, else the line STAT
    // gives of it, but in a folder whose listing holds more than
    // kStatFolderEntries entries, where STAT of one name may cost as much
    // as a listing (vsftpd reads the whole folder for it), Listed, the
    // mode the listing showed, if any. One question where MLST tells,
    // else two at most; never a listing. Transport failures pass on.
    FtpShownMode ModeNow(const QString& path);
    static constexpr std::size_t kStatFolderEntries = 1000;

    // The operation has put an entry at path, or taken the one there away.
    void Stored(const QString& path);
    void Removed(const QString& path);
    // Stored, of a file: the questions a 550 is tested against are asked
    // of it there (above).
    void StoredFile(const QString& path);
    // A folder is at path: the operation found it there.
    void FolderThere(const QString& path);
    // The operation made the folder at path (MKD answered): it is stored
    // there, and holds what the operation stores there since (step 10).
    void FolderMade(const QString& path);
    // MKD of path was refused in words (ftp/FtpRefusal.h) and nothing
    // shows whether a folder is there (a drop box that takes only STOR):
    // the names in it are unknown (step 2). Where the words say it exists,
    // it is there, each name in it known only by its own answers. Where the
    // server vouches that no entry stands there (MLST's 550 where it
    // vouches, no twin listed), or the parent is such a folder, they are
    // absent, and a store there most likely refused. Where the parent's own
    // MKD was refused and nothing showed it, nothing more is asked.
    // Transport failures pass on.
    void MkdRefused(const QString& path, FtpRefusal words);
    // Whether the folder at path is known to be there (made or found by
    // this operation, or a file was stored in it).
    bool KnownThere(const QString& path) const;
    // Whether the folder at path may be missing: its MKD was refused and
    // nothing since showed it there.
    bool MayBeMissing(const QString& path) const;
    // Whether the folder at path is one this operation made (FolderMade)
    // and has stored nothing in since.
    bool MadeEmpty(const QString& path) const;
    // The host refuses the name of the folder at path itself (its MKD was
    // refused in such words, and nothing stands there), saying reply:
    // nothing can be stored in it or below it.
    void NameRefused(const QString& path, const QString& reply);
    // The server's reply where the host refuses the name at path itself (a
    // question about it refused it as a name, "550 Prohibited file name.":
    // a dot-name where none is allowed, the first such), else where it
    // refuses the name of the nearest folder above (NameRefused); empty
    // where none is. Costs a look for each part of path, whatever the
    // folders hold.
    QString NameRefusal(const QString& path) const;

    // The size of the file at path as its own SIZE gives it now, with the
    // server's MDTM answer for path in time (empty: none); -1, with nothing
    // more asked, where SIZE gives none: then the folder's listing tells
    // (ListAnew, ListedSize), one listing for every file stored there
    // meanwhile. Transport failures pass on.
    std::int64_t AskedSize(const QString& path, QString& time);
    // Lists folder anew, for ListedSize and ListedEntry. Transport failures
    // pass on.
    void ListAnew(const QString& folder);
    // The entry at path as its folder's last listing shows it (its size and
    // the listed time, to the minute or the day), into out; false where that
    // listing shows none, or none was had. Nothing is asked.
    bool ListedEntry(const QString& path, platform::FindData& out) const;
    // The size of the file at path as the listing ListAnew took of its
    // folder shows it, else as the name's own questions tell (MDTM, MLST:
    // a listing may leave the name out); -1 where nothing tells. time, when
    // given, receives the server's MDTM answer for path (empty: none). cut:
    // the listing was cut short and does not show the name, which it
    // proves nothing of; nothing is asked then. Transport failures pass on.
    std::int64_t ListedSize(const QString& path, QString* time, bool& cut);

private:
    // The questions the lookup asks about a name.
    enum class Probe { Size, Mdtm, Mlst, Cwd };
    // What a question said of a path.
    struct Said {
        // Present: it answered for the path (CWD: a folder), or its refusal
        // says an entry stands there (There); Absent: a 550 in words that
        // may say there is no such entry, which Vouches weighs; Unknown:
        // any other reply, a 550 that withholds or says nothing of the
        // name (step 12), or a question the server does not offer (nothing
        // is sent).
        FtpPresence Is = FtpPresence::Unknown;
        FtpRefusal Words = FtpRefusal::Unclear; // of a 550
        bool Withholds = false;                 // a 550 that never vouches, and leaves the name withheld
        bool There = false;                     // a refusal that says the name stands there (step 12)
        std::int64_t Size = -1;                 // SIZE's answer
        QString Time;                           // MDTM's answer
        FtpListItem Entry;                      // MLST's facts
    };
    // What a question is known to do for the files a folder holds.
    enum class Answering : std::uint8_t {
        Untold,        // nothing asked yet
        Answers,       // it answered for a file the folder holds
        Denies,        // refused in words that never vouch for a file of the operation's own there
        Misleads,      // said "no such file" of a file of the operation's own there: no 550
                       // of it vouches here (step 13)
        Refuses,       // refused otherwise for a file of the operation's own there
        RefusedListed, // refused for a file the listing showed (gone since, perhaps, or
                       // under a rule of its name's): a file of the operation's own may still tell
        NoneToAsk,     // (never kept) the folder, listed whole, holds no file to ask about
    };
    // What a question's refusal in "not allowed" words says of the names of
    // one form in a folder (step 12).
    enum class Refusing : std::uint8_t {
        Untold,     // nothing asked yet
        NamesThere, // a made-up name of the form is answered "no such file": the name stands there
        EveryName,  // a made-up name of the form is refused alike: it says nothing of the name
        Withholds,  // a made-up name is answered otherwise: the name is withheld
    };
    // Whether Ask weighs a refusal in "not allowed" words by the name's form.
    enum class Weighing { ByForm, None };
    struct Folder {
        std::map<QString, platform::FindData> Names;
        bool Tried = false;         // a listing was asked for
        bool Listed = false;        // and the server gave one
        bool Cut = false;           // short, and said so: it shows no name absent
        std::uint64_t ListedAt = 0; // FtpNameLock::Now() as it was asked for
        bool ShowsDotNames = false; // it held a name beginning with "." (not "." or "..")
        bool Unseen = false;        // its MKD said it exists, and nothing showed it: its
                                    // listing shows no name absent
        bool Modeless = false;      // a LIST of entries none of which has a permission column
        QString ListedFile;         // a plain file it showed, exactly named
        QString Own;                // the name the operation stored here last
        Answering Answers[3] = {};  // by Probe (SIZE, MDTM, MLST)
        bool There = false;         // the folder itself is known to be there
        bool Unsure = false;        // its MKD was refused, nothing shows it
        bool NoneThere = false;     // and the server vouched no entry stands at its path
        bool Made = false;          // this operation made it
        std::uint64_t MadeAt = 0;   // FtpNameLock::Now() as it was made
        std::set<QString> Put;      // names the operation stored here since, folded
        std::multimap<QString, QString> Folds; // FoldedName of each name of Names -> the name
        std::map<QString, FtpListedName> Doubtful; // listed names a listing does not vouch for
        std::set<QString> RefusedBy;               // names a question withheld (Said::Withholds)
        std::map<QString, std::array<Refusing, 3>> Forms; // by the form of a name, then by Probe
        std::map<QString, std::uint8_t> OwnWouldTell; // names whose 550 lacked a file to be weighed
                                                      // against (step 14): the questions, by Probe
        std::set<QString> Foretold;                   // names found free for now (step 15)
        std::map<QString, QString> NameRefusals;   // names a question refused as names, with the
                                                   // server's first such reply
        QString JustWithheld;     // the name FileNow's questions withheld, till the next look
        QString JustRefusedThere; // the name FileNow found there by a refusal alone, till the next look
        void Add(const platform::FindData& fd);
        // A file of unknown size now holds name (in place of what the
        // listing said of it), where a listing was asked for.
        void Taken(const QString& name);
        void Erase(const QString& name);
        // Its MKD was refused and nothing since showed it there.
        bool MayBeMissing() const { return Unsure && !There; }
        // Whether its listing, had, would show name where it stood there.
        bool WouldShow(const QString& name) const;
        // Whether its listing, had whole, holds no file: nothing but "."
        // and "..", and folders.
        bool HoldsNoFile() const;
        // Whether a question withheld name: no listing vouches for its
        // absence.
        bool Withheld(const QString& name) const;
        // What p's refusal in "not allowed" words says of a name of name's form.
        Refusing& FormOf(const QString& name, Probe p);
        // Whether a refusal of a name of name's form said it stands there.
        bool FormSaysThere(const QString& name) const;
        Answering& Of(Probe p) { return Answers[static_cast<int>(p)]; }
        // The names of Names other than name and besides that a server
        // folding names would take for name.
        QStringList Twins(const QString& name, const QString& besides) const;
        // name as listed, where only another form of it is (as Twins
        // folds); else name.
        QString ListedAs(const QString& name) const;
    };
    // The one way a question goes to the server: p about path, and what
    // it said noted (an answer for a name of a folder: that p answers
    // there; CWD taken: a folder is there; a refusal that withholds the
    // name), a refusal in "not allowed" words weighed by the name's form
    // unless weighing is None (WeighByForm). Transport failures pass on.
    Said Ask(Probe p, const QString& path, Weighing weighing = Weighing::ByForm);
    // Step 12 for said, p's refusal of path in "not allowed" words: asks p
    // of a made-up name of path's form where it was not asked in that
    // folder yet.
    void WeighByForm(Probe p, const QString& path, Said& said);
    // Lists folder into f (f.Listed false when the server refused).
    void ListFolder(const QString& folder, Folder& f);
    // The listing of folder, taken where none was yet, and anew where it
    // may be older than another job's store of the name held
    // (FtpNameLock::OthersLetGoSince).
    Folder& Listing(const QString& folder, const FtpNameLock* held = nullptr);
    // Whether the server answers for each of twins in folder by its own
    // name, as a file (SIZE, MDTM) or a folder (CWD): it has told no such
    // answer for the name they fold to, so it keeps them apart.
    bool AnswersForEach(const QString& folder, const Folder& f, const QStringList& twins);
    // Whether folder is known to be absent (the rule above); fresh lists
    // its parent anew.
    bool FolderAbsent(const QString& folder, bool fresh);
    // Whether what p said of path, a name in folder f, vouches for its
    // absence (steps 13, 14); own, when given, is a file of the caller's
    // there, asked about first.
    bool Vouches(const QString& path, Folder& f, Probe p, const Said& said, const QString& own);
    // What p is known to do in folder (f), learned where untold (or told
    // of a listed file alone) by asking it of own, else of the name the
    // operation stored there last; as it was where there is neither.
    Answering LearnedOfOwn(const QString& folder, Folder& f, Probe p, const QString& own);
    // LearnedOfOwn, else learned by asking it of a file of the listing
    // (listed first where it was not); where there is none, NoneToAsk for a
    // folder that holds no file (HoldsNoFile), otherwise Untold.
    Answering Learned(const QString& folder, Folder& f, Probe p, const QString& own);
    // Whether what p said of path (an answer, or a refusal that says a name
    // stands there) is of self, the entry whose name differs from path's
    // in case alone (PresenceBesides).
    bool AnswersAsSelf(Probe p, const QString& path, const QString& self, const Said& said);
    // Whether the server vouches that no entry stands at path: MLST
    // answers 550 for it where its 550 vouches (above), and no name of the
    // listing folds to it. SIZE and MDTM cannot tell: they refuse a folder
    // that is there.
    bool NoEntryAt(const QString& path);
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
    // MLST answered for a file without its mode: ModeNow asks STAT alone.
    bool mlstWithoutModes_ = false;
    std::map<QString, Folder> folders_;
    std::map<QString, QString> refusedNames_; // NameRefused: the folder's path, the reply
};
