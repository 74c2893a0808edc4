#pragma once
// Text conversion for exactly one named encoding (Shift_JIS, CP932, EUC-JP,
// UTF-8...) through glibc iconv. Never touches the process-wide locale.
#include <QByteArray>
#include <QString>

namespace platform {

// Decodes bytes in the named charset; returns false (and leaves out empty)
// when the bytes are not valid in it or the charset is unknown.
bool DecodeWith(const QByteArray& bytes, const char* charset, QString& out);
// Encodes; characters the charset lacks become "?".
QByteArray EncodeWith(const QString& text, const char* charset);

// Decodes without losing a byte: a byte that starts no valid character of
// the charset becomes U+DC00+byte (U+DC80..U+DCFF, as in native names), and
// EncodeWithEscapes gives it back unchanged. For charsets whose bytes below
// 0x80 are ASCII (CP932, EUC-JP, UTF-8).
QString DecodeWithEscapes(const QByteArray& bytes, const char* charset);
// Encodes; U+DC80..U+DCFF become their bytes again. False (out undefined)
// when a character has no form in the charset or the charset is unknown.
bool EncodeWithEscapes(const QString& text, const char* charset, QByteArray& out);

// DecodeWith for many texts in one charset (the names of a listing): opens
// the conversion once. Each Decode gives what DecodeWith gives.
class Decoder {
public:
    explicit Decoder(const char* charset);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;
    bool Decode(QByteArrayView bytes, QString& out);

private:
    void* cd_;
};

} // namespace platform
