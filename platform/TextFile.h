#pragma once
// Reading and writing whole text files the way the settings stores and the
// viewers need: the byte-order mark names the encoding; without one the text
// is "ANSI", which here means UTF-8, or CP932 when the bytes are not UTF-8.
#include <QByteArray>
#include <QString>

namespace platform {

enum class TextEncoding {
    Ansi,    // no byte-order mark: UTF-8 written, UTF-8 or CP932 read
    Utf8,    // UTF-8 with its byte-order mark
    Utf16LE, // with byte-order mark
    Utf16BE, // with byte-order mark
};

struct TextContent {
    QString text;
    TextEncoding encoding = TextEncoding::Ansi;
};

// Decodes file bytes by the rule above.
TextContent DecodeText(const QByteArray& bytes);
// Decodes as "ANSI" whatever the first bytes are: a byte-order mark stays
// in the text as characters.
QString DecodeAnsiText(const QByteArray& bytes);
// Encodes text, byte-order mark included where the encoding has one.
QByteArray EncodeText(const QString& text, TextEncoding encoding);

// Throws OsError when the file cannot be read.
TextContent ReadTextFile(const QString& path);
// Reads, or returns false when the file does not exist; other errors throw.
bool TryReadTextFile(const QString& path, TextContent& out);

enum class FileMode { Normal, OwnerOnly };
// Writes the whole file (replacing it through a temporary name in the same
// folder, so a crash never leaves half a file). OwnerOnly gives mode 0600.
// Throws OsError.
void WriteTextFile(const QString& path, const QString& text, TextEncoding encoding,
                   FileMode mode = FileMode::Normal);
void WriteBinaryFile(const QString& path, const QByteArray& bytes, FileMode mode = FileMode::Normal);
// Throws OsError.
QByteArray ReadBinaryFile(const QString& path);

} // namespace platform
