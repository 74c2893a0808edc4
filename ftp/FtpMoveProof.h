#pragma once
// What a move between the server and the disk takes as proof that the copy
// at the far end is the one it just made, before its source goes.
// 1. Size: the server's file (SIZE in binary type, else a listing) holds as
//    many bytes as the local file, or as many as the local file plus the
//    line ends the transfer converted (an ASCII transfer turns LF into
//    CR LF on the wire, and servers store either form). A size nobody
//    knows proves nothing.
// 2. Time: where the server answered MDTM for the file when the copy began
//    (a download) or was complete (an upload), it answers the same time
//    again now. A server that gives no time leaves the size alone as proof,
//    and the log says so.
#include "ftp/FtpEx.h"

#include <QString>
#include <cstdint>

struct FtpMoveProof {
    // The local file's size now, and the bytes of its transfer.
    std::int64_t LocalSize = 0;
    FtpTransferBytes Sent;
    // The server's MDTM time taken before (empty: it gave none) and now.
    QString TimeTaken;
    QString TimeNow;
    // The server's file now: its path and size (-1: unknown).
    QString RemotePath;
    std::int64_t RemoteSize = -1;
};

// Returns the note for the log line: what was compared. Throws Exception
// "…ため削除しません(…)" where the proof fails.
QString CheckMoveProof(const FtpMoveProof& proof);
