#pragma once
// FtpPutInPlace: gives a whole file on the server its name by a rename, as
// the upload does with its hidden copy and the move within the server with
// its source, on servers that rename onto an existing file and on those
// that refuse to (IIS and others).
// - A rename the server refuses is looked at again: it counts as done where
//   the new name is seen holding a file of the moved size and the old name
//   is seen gone (some servers rename and answer 550).
// - Refused with a file at the new name: the server renames onto no
//   existing file, or another client stored the name after the caller's
//   last look. Where the caller's conflict rules chose to replace what is
//   there (replacing), the old file steps aside under a hidden name
//   (".vesk2-old-…"), the new one takes the name and the old one is deleted;
//   a failure puts it back. Otherwise the name was taken meanwhile: Taken,
//   and the caller's conflict rules decide again. The aside route is never
//   taken unasked, and a folder that holds the name never steps aside.
// What stays on the server besides the file (a hidden copy, the old file
// aside, a rename whose outcome the connection lost) is named in the notes,
// for the item's log line. Transport failures and stops pass on, with the
// notes filled.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <functional>

class TFtpEx;
class FtpRemoteLookup;

// What one file leaves on the server besides itself, for its log line.
struct FtpStoreNotes {
    QString TempRefused;   // the server's reply to the hidden name
    bool InPlace = false;  // stored straight onto the old file
    QStringList Hidden;    // hidden files of this program the server keeps
    QString OldFile;       // the replaced file, under a hidden name
    QString OldCopy;       // a copy of the old file a refused rename made
    QString Cut;           // a file that broke off, under its own name
    QString UnsureFrom;    // a rename whose outcome the connection lost
    QString UnsureTo;
    QString WentAway;      // a hidden file whose folder another program moved or removed, as it was stored
    QString ModeNotKept;   // why the replaced file's mode did not go to the new one (or went as listed)
    QString Text() const;
};

// A hidden name beside path for a file of this program ("up": an upload on
// its way, "old": a replaced file stepping aside), unlike any other.
QString FtpHiddenBeside(const QString& path, const char* kind);

// A server's reply with notes after it; the reply's own line end goes
// first, so the notes stay on its line. (A failure takes its notes itself:
// Exception::AddNote.)
QString FtpWithNote(QString text, const QString& note);

class FtpPutInPlace {
public:
    // removeAside deletes the old file once the new one has its name (true:
    // gone) and never throws; none: Remove.
    using RemoveFile = std::function<bool(const QString& path)>;
    FtpPutInPlace(TFtpEx& connection, FtpRemoteLookup& remote, RemoveFile removeAside = {});
    FtpPutInPlace(const FtpPutInPlace&) = delete;
    FtpPutInPlace& operator=(const FtpPutInPlace&) = delete;

    enum class Placed {
        Done,    // from stands at to
        Refused, // the server will not: both where they were (Refusal says why)
        Taken,   // an entry holds to, and replacing was not asked for
    };
    struct Result {
        Placed How = Placed::Refused;
        QString Reply;              // Done: the reply to the rename that gave the name
        std::exception_ptr Refusal; // Refused: the server's refusal
    };
    // Renames from (size bytes, -1: unknown) onto to, as above. Throws when
    // a rename failed half-way, or another file took the name while the old
    // one stood aside (it stays aside, named in notes).
    Result Put(const QString& from, const QString& to, std::int64_t size, bool replacing, FtpStoreNotes& notes);
    // The caller's conflict rules: true to go ahead (to may be given another
    // name, and the look sets replacing anew), false to keep what stands at to.
    using DecideAgain = std::function<bool(QString& to)>;
    // Put, where a name Taken goes back to decideAgain: Taken only where it
    // kept the file there. A name another client keeps storing onto fails
    // after a few rounds (Exception busy).
    Result PutDeciding(const QString& from, QString& to, std::int64_t size, bool& replacing, FtpStoreNotes& notes,
                       const DecideAgain& decideAgain, const QString& busy);
    // Whether what the caller's conflict rules judged at to, which they
    // chose to replace, still stands there as they saw it
    // (FtpUntoldName::StillAsJudged); none: their choice rests on nothing
    // there.
    using StillJudged = std::function<bool(const QString& to)>;
    // Right before a rename or a store gives a file the name to. Found free
    // (replacing false): the name alone is looked at anew
    // (FtpRemoteLookup::FileNow, own the caller's file in its folder, if
    // any). Chosen to be replaced: still tells whether that is as judged.
    // While something stands there, or may, or what was judged changed,
    // decideAgain decides, and a new name it gives is looked at the same
    // way. False where it keeps what is there; true to go ahead, replacing
    // saying whether something is to be replaced. A name another client
    // keeps storing onto fails after a few rounds (Exception busy).
    bool LookAgain(QString& to, bool& replacing, const DecideAgain& decideAgain, const QString& busy,
                   const QString& own = QString(), const StillJudged& still = {});
    // RNFR/RNTO, a refusal looked at again as above; the server's reply
    // (its refusal, for a rename it did all the same). Transport failures
    // pass on, with the rename in notes as one that may be done.
    QString Rename(const QString& from, const QString& to, std::int64_t size, FtpStoreNotes& notes);
    // Deletes a file this program put on the server over the connection;
    // false when it may still be there (a refused DELE counts as done only
    // where the server shows no such file now). Never throws: it runs while
    // another failure may pass on, and a stop it meets is the caller's to
    // check.
    bool Remove(const QString& path);

private:
    TFtpEx& connection_;
    FtpRemoteLookup& remote_;
    RemoveFile removeAside_;
};
