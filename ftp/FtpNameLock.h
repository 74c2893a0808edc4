#pragma once
// FtpNameLock: a remote name that one job of this program holds while it
// stores something there. Every step that gives an entry a name on a server
// holds it from its last look at the name through the rename (or store)
// that gives the name: the upload and the upload-move (and the move on
// through the deletion of its local source), the move within the server
// (files and whole folders), and the single and the bulk rename. So two of
// this program's jobs never both find one name free and both store onto
// it: the second looks once the first is done, and its conflict rules see
// the first one's file. A step that takes a file away on the strength of
// what it saw holds its name from that look through the removal: the
// download-move, from its look before the transfer through the DELE, so no
// job of this program stores the name meanwhile and the DELE never takes
// away a file other than the one downloaded.
// A job that holds a name looks at it again under the lock: what it looked
// at before may be older than another job's store (OthersLetGoSince tells
// whether a folder listing can be).
// Only this process's jobs are held. Another client can still store the
// name between the last look and the rename: FTP has no rename that refuses
// an existing name.
// The server is the address and port the connection is connected to
// (TFtpEx::ServerAddress), so one server typed two ways ("localhost",
// "127.0.0.1") is one server. What cannot be known from outside is not
// held together: one server at two addresses (IPv4 and IPv6, two networks),
// and one folder reached through two paths (a link on the server).
// Names are held as a server that folds names takes them
// (ftplisting::FoldedName: case, trailing blanks and dots, Unicode
// composition), since such a server stores two spellings onto one file (on
// one that tells them apart this costs at most a wait).
// Each object holds at most one name. A job that keeps several names held
// at once (one object each: the upload-move's files that wait for their
// proof) never waits for another while it holds them (TryHold, and lets
// them go first), so jobs never wait on each other in a circle. An object
// belongs to one thread.
#include <QString>
#include <cstdint>
#include <functional>

class TFtpEx;

// The server as connected to (TFtpEx::ServerAddress), whatever name was
// typed for it; before any connection, the name and port typed.
QString FtpServerKey(const TFtpEx& server);
// A name as held: the server as connected to, and each part of the path as
// a server that folds names takes it.
QString FtpNameKey(const TFtpEx& server, const QString& path);

class FtpNameLock {
public:
    FtpNameLock();
    ~FtpNameLock() { Release(); }
    FtpNameLock(const FtpNameLock&) = delete;
    FtpNameLock& operator=(const FtpNameLock&) = delete;

    // Holds path on the connection's server, letting go of the name held
    // before (the same name stays held). While another job holds it, waits,
    // calling checkStop about every 100 ms; what checkStop throws ends the
    // wait with nothing held.
    void Hold(const TFtpEx& server, const QString& path, const std::function<void()>& checkStop);
    void Release() noexcept;
    // Holds path as Hold does where no other holder has it, and returns
    // true; false, with nothing held and nothing waited for, otherwise.
    bool TryHold(const TFtpEx& server, const QString& path);
    // Takes over the name other holds, which then holds none: the name is
    // not let go meanwhile.
    void TakeOver(FtpNameLock& other);

    // A point in the order in which names are let go, process-wide: taken
    // when a folder is listed, for OthersLetGoSince.
    static std::uint64_t Now();
    // Whether another job let go of the name held after the point since
    // (Now()): it may have stored there since then. Also true where that is
    // no longer known (long ago, many names since); false while nothing is
    // held.
    bool OthersLetGoSince(std::uint64_t since) const;

private:
    const std::uint64_t id_; // this object among every holder of the process
    QString held_;           // the key held, empty: none
};
