#pragma once
// What the words of a server's 550 say of the name it was asked about. The
// code alone is the same for "no such file" and "not allowed": ProFTPD
// answers SIZE of a file the user may not read "550 <path>: Operation not
// permitted" and of one that is not there "550 <path>: No such file or
// directory", beside files whose SIZE it answers; vsftpd's "550 Could not
// get file size." says neither. Only the words tell the cases apart, and
// servers word each in many ways, and in their users' languages, so a
// reading is chosen conservatively, and words no server of the table says
// read as Unclear.
// A server that quotes what it was asked about quotes it once (ProFTPD:
// "550 <path>: No such file or directory", the path holding "Authorization"
// or "forbidden.html" as well): a word that says "not allowed" (or that an
// entry stands there) counts in the reply with that one quote taken out,
// the path as sent where it stands, else the name alone at the start before
// a colon or between quote marks; a name that is the server's whole words
// ("Permission denied.") is not taken out of them. "No such file" and a
// refused name count only where no copy of the path or the name holds
// them. The work is linear in the reply's length.
#include <QString>
#include <QStringList>

enum class FtpRefusal {
    NameRefused, // the name itself is refused: "Forbidden filename", "Prohibited file name", "Filename invalid",
                 // "…構文が間違っています。"
    NotAllowed,  // the user may not: "Operation not permitted", "Permission denied", "Unable to handle command",
                 // "Not enough privileges", "Access is denied", "アクセスが拒否されました。"
    NoSuchEntry, // "No such file or directory", "File not found", "does not exist", "cannot find the file",
                 // "指定されたファイルが見つかりません。"
    Exists,      // an entry stands there: "File exists", "not a regular file", "I can only retrieve regular files",
                 // "being used by another process", "既に存在するファイルを作成することはできません。"
    Unclear,     // none of these: "Could not get file size.", "Can't check for file existence", "cannot be listed",
                 // "Couldn't open the file or directory", and what a server says of its storage, not of
                 // the name ("The network path was not found.")
};

// The reading of a refusal's text lines (the reply without its code) to a
// command about path, in the order above: the first that its words give.
FtpRefusal RefusalOf(const QStringList& lines, const QString& path);
