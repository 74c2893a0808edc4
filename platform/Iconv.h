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
// Encodes; a lone U+DC80..U+DCFF becomes its byte again (the second half of
// a surrogate pair is part of its character). False (out undefined) when a
// character has no form in the charset or the charset is unknown.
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

// Decodes names that must go back as the bytes they were read as: what
// DecodeWithEscapes gives, except that a character whose encoding is other
// bytes than those it was read from (code page 932 reads several codes as
// one character: NEC row 13, the NEC-selected IBM rows, part of FA 4A-FA 5B)
// keeps its bytes too, as U+DC80..U+DCFF (bytes below 0x80 stay ASCII). So
// EncodeWithEscapes of the result is always exactly the bytes. Opens its
// conversions once, for the names of a listing.
class ExactDecoder {
public:
    explicit ExactDecoder(const char* charset);
    ~ExactDecoder();
    ExactDecoder(const ExactDecoder&) = delete;
    ExactDecoder& operator=(const ExactDecoder&) = delete;
    QString Decode(QByteArrayView bytes);

private:
    // Character by character, each checked against its bytes.
    QString DecodeEach(QByteArrayView bytes);

    Decoder whole_;      // charset to UTF-16, a whole name at once
    void* back_;         // UTF-16 to charset: does the whole name go back?
    void* one_;          // charset to UTF-32, one character at a time
    void* oneBack_;      // UTF-32 to charset
    QByteArray checked_; // what a text went back as, its room kept
};

} // namespace platform
