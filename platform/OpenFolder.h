#pragma once
// A folder held open by its descriptor. Names made in it and removed from it
// through the descriptor stay in that folder even when another program moves
// it away or puts a link to another folder under its path meanwhile.
#include <QString>

namespace platform {

class OpenFolder {
public:
    // Opens path as a folder, without read access to its listing (a folder
    // that may only be written into opens too). Throws OsError naming path;
    // with followLink clear, a link as the last part fails (ELOOP or ENOTDIR).
    OpenFolder(const QString& path, bool followLink);
    ~OpenFolder();
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    int Fd() const { return fd_; }
    const QString& Path() const { return path_; }
    bool FollowsLink() const { return followLink_; }
    // The path a name in it had when the folder was opened, for messages.
    QString PathOf(const QString& name) const;

private:
    QString path_;
    bool followLink_;
    int fd_;
};

} // namespace platform
