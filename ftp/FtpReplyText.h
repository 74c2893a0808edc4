#pragma once
// What a server's replies say to the user: a reply as the errors and the
// logs show it, and the secrets a reply may quote masked.
#include "ftp/FtpSocket.h"

#include <QString>
#include <QStringList>

// Where a secret may stand in a reply besides where it stands whole.
enum class SecretEcho {
    Quoted,  // nowhere else: any reply
    Command, // the reply to the PASS or ACCT that carried it, which may echo that command cut short
};
// The one masking rule for whatever a reply shows: each place where a secret
// stands whole, in any letter case, as a word of its own (a letter or digit
// beside it does not stand beside a letter or digit of its own end: a word
// that only holds it is left, so the words a reply is made of stay
// readable), also where a line end breaks it, becomes "****". With
// SecretEcho::Command, wherever a line names PASS or ACCT, all that follows
// does too, there and on the later lines. The work is linear in the
// lines' length for each secret.
QStringList MaskSecrets(const QStringList& lines, const QStringList& secrets, SecretEcho echo = SecretEcho::Quoted);
// The lines of a reply as an error shows them, its secrets masked
// (FtpShownLines): the code and a blank before a reply of one line
// ("550 text"), the code and "-" before the first of several; an empty
// line last, for the last line's end.
QStringList FtpReplyLines(const TIdReplyRFC& reply);
// FtpReplyLines joined with CR LF: each line + CR LF, as the errors and the
// logs take a text of several lines (Exception's lines, TLog1::Success).
QString FtpReplyMessage(const TIdReplyRFC& reply);
// The reply's text lines as the user may see them, its secrets masked
// (MaskSecrets; the replies to the log-in are masked as they are read).
// The one door for a reply's text to a log or a message.
QStringList FtpShownLines(const TIdReplyRFC& reply);
