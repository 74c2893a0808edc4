#pragma once
// Reading and writing whole text files the way the settings stores and the
// viewers need: the byte-order mark names the encoding; without one the text
// is "ANSI", which here means UTF-8, where a byte that forms no UTF-8 is
// kept as U+DC00+byte, as native names do (so does UTF-8 with its mark). It
// means CP932 (what the older program wrote) when the bytes are whole CP932,
// some line of them forms no UTF-8, and no line is UTF-8 beyond two-byte
// pairs that are also half-width kana in CP932.
#include <QByteArray>
#include <QString>

namespace platform {

class OpenFolder;

enum class TextEncoding {
    Ansi,    // no byte-order mark: UTF-8 written, UTF-8 or CP932 read
    Utf8,    // UTF-8 with its byte-order mark
    Utf16LE, // with byte-order mark
    Utf16BE, // with byte-order mark
};

struct TextContent {
    QString text;
    TextEncoding encoding = TextEncoding::Ansi;
    // Ansi text that was read as CP932; a byte that is not CP932 is kept as
    // U+DC00+byte, so that writing back gives it again.
    bool cp932 = false;
    // The first line ends in CR LF.
    bool crlf = false;
};

// Decodes file bytes by the rule above.
TextContent DecodeText(const QByteArray& bytes);
// Decodes as "ANSI" whatever the first bytes are: a byte-order mark stays
// in the text as characters.
QString DecodeAnsiText(const QByteArray& bytes);
// Both readings of bytes without a mark, whichever DecodeText takes: as
// UTF-8 with every byte that forms none kept as U+DC00+byte (a path read so
// names exactly these bytes), and as CP932 with every byte that starts no
// CP932 character kept the same way.
struct AnsiReadings {
    QString Exact;
    QString Cp932;
};
AnsiReadings ReadAnsiBothWays(const QByteArray& bytes);
// Encodes text, byte-order mark included where the encoding has one.
QByteArray EncodeText(const QString& text, TextEncoding encoding);

// Encodes text the way like was read: its encoding, CP932 when it was read
// so, and its line ends ("\n" in text becomes "\r\n" when like.crlf). Text
// that would not read back exactly so (a character without CP932 form, a
// byte kept as U+DC80..U+DCFF that would make "ANSI" read as CP932) is
// written as UTF-8 (with its byte-order mark where the bytes are not all
// UTF-8), else as UTF-16LE: what DecodeText gives back is always text.
QByteArray EncodeTextLike(const QString& text, const TextContent& like);

// Throws OsError when the file cannot be read.
TextContent ReadTextFile(const QString& path);
// Reads, or returns false when the file does not exist; other errors throw.
bool TryReadTextFile(const QString& path, TextContent& out);

enum class FileMode { Normal, OwnerOnly };
// Writes the whole file (replacing it through a temporary name in the same
// folder, so a crash never leaves half a file). OwnerOnly gives mode 0600.
// A path that is a symbolic link is written through: the file it leads to
// is replaced, in its own folder, and the link stays. An existing file that
// is read-only (no owner write permission, or not writable for us) is
// refused with EACCES, never replaced. A failure removes the temporary
// name again, but only while it still holds the file written there.
// Throws OsError.
void WriteTextFile(const QString& path, const QString& text, TextEncoding encoding,
                   FileMode mode = FileMode::Normal);
void WriteBinaryFile(const QString& path, const QByteArray& bytes, FileMode mode = FileMode::Normal);
void WriteTextFileLike(const QString& path, const QString& text, const TextContent& like,
                       FileMode mode = FileMode::Normal);
// Reads a regular file whole, never waiting on a FIFO (OpenForReading:
// a FIFO, socket or device is refused). Throws OsError.
QByteArray ReadBinaryFile(const QString& path);

// Creates path as a new file holding the text: whatever stands at path
// already (a file, a folder, a symbolic link, even one that leads nowhere)
// is refused with EEXIST and left as it was, never written through. The
// text is written whole first, without a name (or a hidden one,
// PendingTarget.h) in the folder, and only then named, so the name never
// holds part of it, after a kill too. The file takes the mode the umask
// allows. A failure removes what was written, while it is still the one
// made. Throws OsError.
void WriteNewTextFile(const QString& path, const QString& text, TextEncoding encoding);
// The same for a file of the program's own at path, which replaces whatever
// stands there once the text is whole: a file, or a symbolic link, which is
// replaced as a name (what it leads to is neither written nor touched),
// never written through. A folder there stays (the rename's error).
// OwnerOnly keeps mode 0600. Throws OsError.
void ReplaceWithTextFile(const QString& path, const QString& text, TextEncoding encoding,
                         FileMode mode = FileMode::Normal);
// The same for name (one part) in the folder held, through its descriptor.
void ReplaceWithTextFile(const OpenFolder& folder, const QString& name, const QString& text, TextEncoding encoding,
                         FileMode mode = FileMode::Normal);

// Writes all of bytes to the descriptor (an interrupted write goes on);
// false, with errno set, when a write fails.
bool WriteAll(int fd, const QByteArray& bytes);

} // namespace platform
