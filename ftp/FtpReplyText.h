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
// line last, for the last line's end. Code 0, words of the program's own
// where no reply came, goes without a code.
QStringList FtpReplyLines(const TIdReplyRFC& reply);
// FtpReplyLines joined with CR LF: each line + CR LF, as the errors and the
// logs take a text of several lines (Exception's lines, TLog1::Success).
QString FtpReplyMessage(const TIdReplyRFC& reply);
// Whether reply, the final reply to a LIST or MLSD that the server took,
// says in the server's own words that the listing was cut short: a 2xx
// reply one of whose lines holds, outside quotes and brackets, a word that
// begins with "truncat" in any letter case ("226 Output truncated to 10000
// matches", the cap of Pure-FTPd). A quote runs to the next one that is not
// doubled (a path a server names, "226 Successfully transferred
// "/truncated-logs"", may hold any word), a bracket to the next "]" (Pure-
// FTPd's "[/path]"), each to the line's end where none closes it; a word is
// a run without blanks, its punctuation at either end left off, of letters
// only (a word with "/" or "-" in it is a path or a name). A server that cuts a listing without a
// word (ProFTPD's "ListOptions maxfiles"; vsftpd has no cap) cannot be told
// from a whole one. Linear in the lines' length.
bool ListingCutShort(const TIdReplyRFC& reply);
// Whether reply, the final reply to a LIST or MLSD that the server took,
// says in the server's own words that it could not read the folder (one
// the user may enter and not read: a 0333 drop box, another user's 0711
// home): a 2xx reply one of whose lines holds, outside quotes and
// brackets (where a server names the path), a row of the servers' words
// ("226 Transfer done (but failed to open directory).",
// "226-Sorry, we were unable to read [/box]"), as words of their own in
// any letter case. ProFTPD says nothing: it sends an empty stream and
// "226 Transfer complete" (TFtpEx::ListDir asks MLSD then). Linear in the
// lines' length.
bool ListingUnread(const TIdReplyRFC& reply);
// The reply's text lines as the user may see them, its secrets masked
// (MaskSecrets; the replies to the log-in are masked as they are read).
// The one door for a reply's text to a log or a message.
QStringList FtpShownLines(const TIdReplyRFC& reply);
