#pragma once
// The FTP side of a pane: its one connection and the three listing handlers
// that the pane frame binds to the view's remote find events. The
// connection is kept while the user moves on the same host as the same
// user, and dropped when a listing needs a new one, when the server refuses
// the folder, or when the pane leaves FTP.
//
// The connection dialog is reached through AskConnect, so the logic runs
// without widgets (the frame passes the real dialog, tests a function).
#include "filelist/core/FileData.h"
#include "ftp/FtpConnection.h"
#include "ftp/FtpEx.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

// What the connection dialog hands back.
struct FtpConnectSettings {
    QString Host;
    int Port = 21;
    QString User; // as typed: URL-encoded
    QString Password;
    QString Dir;
    bool Passive = false;
    int ReadTimeoutSeconds = 30;
    QString Encoding;
    bool UseMLST = false;
    QString ListOpt;
    QString AsciiExt;
    std::int64_t TimeZoneMinutes = 0;
    bool MdtmLocal = false;
    bool ShareSession = false;
};

// One listing item as the view's entry record: mode with the item's type
// letter, owner and group of Unix items, the listed time moved from the
// server's zone to UTC (MLSD times are UTC already).
// A new connection that the pane's holder closes by disconnecting (any error
// dropped) and deleting.
FtpConnectionPtr MakeFtpConnection();

void MakeUnixFindData(const FtpListItem& item, std::int64_t timeZoneMinutes, kelnor::UNIX_FIND_DATA& out);

class TFtpPaneListing {
public:
    // Shows the dialog filled with host, port (0: none in the address),
    // user and folder; false when the user cancelled. May throw (a port
    // that is not a number).
    using AskConnect = std::function<bool(const QString& host, int port, const QString& user, const QString& path,
                                          FtpConnectSettings& out)>;

    // connection: the pane's (the frame owns it; this fills and drops it).
    TFtpPaneListing(FtpConnectionPtr& connection, AskConnect ask);

    void RemoteFindFirst(const QString& scheme, QString& user, QString& host, QString& path,
                         kelnor::UNIX_FIND_DATA* record, bool& found);
    void RemoteFindNext(kelnor::UNIX_FIND_DATA* record, bool& found);
    void RemoteFindClose() {}

    // Disconnects and deletes the connection; never throws.
    void DropFtpConnection() noexcept { FtpConnection.reset(); }

    FtpConnectionPtr& FtpConnection;
    int RemoteIndex = 0;

private:
    AskConnect ask_;
};
