#pragma once
// What a move between the server and the disk takes as proof that the copy
// at the far end is the one it just made, before its source goes.
// 1. Size: the local file holds the bytes its transfer wrote or read, and
//    the server's file (SIZE in binary type, else a listing) as many as
//    the transfer gives in the form that server keeps:
//    a. a binary transfer, or an ASCII one that carried no line end: the
//       bytes on the wire;
//    b. an ASCII transfer with line ends (CR LF on the wire): where the
//       server answers SIZE in ASCII type with another size than in binary
//       type, it counts what it converts: that size is its file on the
//       wire, and the transfer carried exactly that many bytes. Otherwise
//       the server's SYST names the form: a Unix server keeps LF (the wire
//       less one byte a line end), a Windows NT server CR LF (the wire).
//       A server of any other kind proves nothing, and a server's file
//       that fits no form (line ends of both kinds) cannot be told by its
//       size from a transfer cut short: it proves nothing either.
//    A size nobody knows proves nothing.
// 2. Time: where the server answered MDTM for the file when the copy began
//    (a download) or was complete (an upload), it answers the same time
//    again now; one that answers none now (it refuses MDTM for that name)
//    proves nothing, and the decline says the time was not known. A server
//    that gives no time at all leaves the size alone as proof, and the log
//    says so.
// A proof that fails is the program's own decline (DeclinedError): the
// source stays and its item fails alone.
#include "ftp/FtpEx.h"

#include <QString>
#include <cstdint>

// How a server keeps the text an ASCII transfer brings it.
enum class FtpTextForm {
    Unknown, // its SYST names no kind whose form is known
    Lf,      // one LF a line end (Unix)
    CrLf,    // CR LF, as on the wire (Windows NT)
};

// The form a SYST reply's text names ("UNIX Type: L8", "Windows_NT").
FtpTextForm TextFormOf(const QString& systemDesc);

struct FtpMoveProof {
    // The local file's size now, and the bytes of its transfer.
    std::int64_t LocalSize = 0;
    FtpTransferBytes Sent;
    // The server's SYST text (TFtpEx::SystemDesc): the form it keeps text in.
    QString System;
    // The server's MDTM time taken before (empty: it gave none) and now.
    QString TimeTaken;
    QString TimeNow;
    // The server's file now: its path, its size (-1: unknown) and the size
    // SIZE gives in ASCII type (-1: not asked, or no answer).
    QString RemotePath;
    std::int64_t RemoteSize = -1;
    std::int64_t TextSize = -1;
};

// Returns the note for the log line: what was compared. Throws
// DeclinedError "…ため削除しません(…)" where the proof fails.
QString CheckMoveProof(const FtpMoveProof& proof);
