#pragma once
// What a server's replies say to the user: a reply as the errors and the
// logs show it, and the secrets a reply may quote masked.
#include "ftp/FtpSocket.h"

#include <QString>
#include <QStringList>

// The lines of a reply with every echo of the secrets masked as "****":
// each word that holds a piece of one, in any letter case (three of its
// characters in a row, or a part of it standing alone), also where an echo
// is broken over two lines; and wherever a line names PASS or ACCT, all
// that follows, there and on the later lines (an echo cut short).
QStringList MaskSecretEchoes(const QStringList& lines, const QStringList& secrets);
// lines with each place where a secret stands whole, in any letter case,
// as "****": a server that quotes it writes it as a word of its own, so a
// secret inside a longer word (the letters or digits beside it not its
// own) is left, and the words a reply is made of stay readable.
QStringList MaskQuotedSecrets(const QStringList& lines, const QStringList& secrets);
// The lines of a reply as an error shows them: joined with CR LF they are
// FtpReplyMessage, the last line's end included.
QStringList FtpReplyLines(const TIdReplyRFC& reply);
// The reply as the error texts show it: code, "-", each line + CR LF;
// its secrets masked (FtpShownLines).
QString FtpReplyMessage(const TIdReplyRFC& reply);
// The reply's text lines as the user may see them: each place where a
// secret of it stands whole, as a word of its own in any letter case,
// masked ("****"; the replies to the log-in are masked harder as they
// are read). The one door for a reply's text to a log or a message.
QStringList FtpShownLines(const TIdReplyRFC& reply);
