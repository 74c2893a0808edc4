#pragma once
// FtpNameLock: a remote name that one job of this program holds while it
// stores a file there. An upload holds its server, folder and name from its
// last look at the name through the rename that gives the file that name
// (and a move through the deletion of its local source), so two of this
// program's jobs never both find one name free and both store onto it: the
// second looks once the first is done, and its conflict rules see the first
// one's file.
// Only this process's jobs are held. Another client can still store the
// name between the last look and the rename: FTP has no rename that refuses
// an existing name.
// The server is its host and port; names are held as a server that folds
// names takes them (ftplisting::FoldedName: case, trailing blanks and dots,
// Unicode composition), since such a server stores two spellings onto one
// file (on one that tells them apart this costs at most a wait).
// Each object holds at most one name, so jobs never wait on each other in a
// circle. An object belongs to one thread.
#include <QString>
#include <functional>

class TFtpEx;

class FtpNameLock {
public:
    FtpNameLock() = default;
    ~FtpNameLock() { Release(); }
    FtpNameLock(const FtpNameLock&) = delete;
    FtpNameLock& operator=(const FtpNameLock&) = delete;

    // Holds path on the connection's server, letting go of the name held
    // before (the same name stays held). While another job holds it, waits,
    // calling checkStop about every 100 ms; what checkStop throws ends the
    // wait with nothing held.
    void Hold(const TFtpEx& server, const QString& path, const std::function<void()>& checkStop);
    void Release() noexcept;

private:
    QString held_; // the key held, empty: none
};
