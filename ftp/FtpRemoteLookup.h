#pragma once
// FtpRemoteLookup: what is at a remote path, as the conflict rules and the
// move checks need it. SIZE and MDTM where the server answers them; where
// SIZE gives no answer ("no such file" and "not here" look alike), the
// folder's listing decides. Listings are taken once per folder and kept in
// step with what the operation itself stores or takes away there, so a
// server that refuses SIZE never has a file overwritten unasked.
#include "ftp/FtpEx.h"
#include "platform/FindFile.h"

#include <QString>
#include <cstdint>
#include <map>

class FtpRemoteLookup : public FtpEntryProbe {
public:
    explicit FtpRemoteLookup(TFtpEx* connection) : connection_(connection) {}
    virtual ~FtpRemoteLookup() = default;

    // The entry at path (size, MDTM time where there is one, else the
    // listing's, the folder bit); false when there is none. Throws the
    // connection's transport failures only.
    bool Find(const QString& path, platform::FindData& out);
    bool Exists(const QString& path) override;
    // The operation has put an entry at path, or taken the one there away.
    void Stored(const QString& path);
    void Removed(const QString& path);
    // The size of the file at path as the server has it now: SIZE, else a
    // fresh listing of its folder; -1 when neither tells. Transport failures
    // pass on.
    std::int64_t SizeNow(const QString& path);

private:
    using Folder = std::map<QString, platform::FindData>;
    // The listing of folder by name; empty when it cannot be listed.
    Folder ListFolder(const QString& folder);

    TFtpEx* connection_;
    std::map<QString, Folder> listed_;
};
