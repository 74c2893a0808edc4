/*
 * Converts between a named charset and Qt's UTF-16 through iconv. Each conversion is first reset
 * to its initial state and, at the end, flushed with an empty input. The escaping functions keep a
 * byte that does not decode as U+DC00+byte, which EncodeWithEscapes writes back as that byte.
 * ExactDecoder decodes a name whole and re-encodes it, and goes one character at a time only when
 * the bytes do not come back the same.
 */
#include "platform/Iconv.h"

#include <iconv.h>
#include <cerrno>
#include <vector>

namespace platform {

namespace {

// Owns one iconv descriptor; iconv_open gives (iconv_t)-1 on failure, which ok() tests and the
// destructor leaves alone.
class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~IconvHandle() { if (ok()) iconv_close(cd_); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

} // namespace

// Opens a Decoder for this one text.
bool DecodeWith(const QByteArray& bytes, const char* charset, QString& out)
{
    Decoder decoder(charset);
    return decoder.Decode(bytes, out);
}

// The UTF-16LE output is written straight into a QString's units; a failed open leaves -1 here,
// and every Decode then returns false.
Decoder::Decoder(const char* charset) : cd_(iconv_open("UTF-16LE", charset)) {}

Decoder::~Decoder()
{
    if (cd_ != reinterpret_cast<void*>(-1)) iconv_close(static_cast<iconv_t>(cd_));
}

bool Decoder::Decode(QByteArrayView bytes, QString& out)
{
    out.clear();
    if (cd_ == reinterpret_cast<void*>(-1)) return false;
    const auto cd = static_cast<iconv_t>(cd_);
    // Each text starts from the initial state, whatever the last one left.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // bytes*2+8 units gives (2n+8)*2 bytes of room: 10 input bytes get 28 units, which is 56
    // bytes.
    QString text(bytes.size() * 2 + 8, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.data());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* dst = reinterpret_cast<char*>(text.data());
    const size_t room = static_cast<size_t>(text.size()) * 2;
    size_t outLeft = room;
    // iconv returns -1 on an invalid or cut-off sequence or on too little room; out then stays
    // empty.
    if (iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) return false;
    if (iconv(cd, nullptr, nullptr, &dst, &outLeft) == static_cast<size_t>(-1)) return false;
    // The bytes written, divided by two, are the units kept: 6 bytes keep 3 units.
    text.truncate(static_cast<qsizetype>((room - outLeft) / 2));
    out = std::move(text);
    return true;
}

namespace {

iconv_t Handle(void* cd) { return static_cast<iconv_t>(cd); }
bool IsOpen(void* cd) { return cd != reinterpret_cast<void*>(-1); }

// All of in through cd into out (its room reused), from the initial state;
// false when a character does not convert.
bool ConvertAll(void* cd, QByteArrayView in, QByteArray& out)
{
    if (!IsOpen(cd)) return false;
    iconv(Handle(cd), nullptr, nullptr, nullptr, nullptr);
    // Twice the input plus 16 bytes; checked_ is reused, so it keeps its capacity between names.
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = static_cast<size_t>(in.size());
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    if (iconv(Handle(cd), &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    if (iconv(Handle(cd), nullptr, nullptr, &dst, &dstLeft) == static_cast<size_t>(-1)) return false;
    out.truncate(out.size() - static_cast<qsizetype>(dstLeft));
    return true;
}

// A byte below 0x80 stays ASCII; a byte above it is escaped, so 0x82 becomes U+DC82.
void AppendKept(QString& out, char byte)
{
    const auto b = static_cast<unsigned char>(byte);
    out += b < 0x80 ? QChar(b) : QChar(char16_t(0xDC00 + b));
}

} // namespace

// A conversion that fails to open stays -1. Without back_, every name goes through DecodeEach;
// without one_, every byte is kept as an escape.
ExactDecoder::ExactDecoder(const char* charset)
    : whole_(charset), back_(iconv_open(charset, "UTF-16LE")), one_(iconv_open("UTF-32LE", charset)),
      oneBack_(iconv_open(charset, "UTF-32LE"))
{
}

ExactDecoder::~ExactDecoder()
{
    for (void* cd : {back_, one_, oneBack_})
        if (IsOpen(cd)) iconv_close(Handle(cd));
}

QString ExactDecoder::Decode(QByteArrayView bytes)
{
    // Nearly every name decodes and goes back whole: one check, no more.
    QString text;
    if (whole_.Decode(bytes, text) &&
        ConvertAll(back_, QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2), checked_) &&
        checked_ == bytes)
        return text;
    return DecodeEach(bytes);
}

// Keeps each character only if it encodes back to exactly the bytes it came from.
QString ExactDecoder::DecodeEach(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype used = 0;
        char utf32[4] = {};
        if (IsOpen(one_)) {
            // Room for one UTF-32 character: iconv stops after it.
            iconv(Handle(one_), nullptr, nullptr, nullptr, nullptr);
            char* src = const_cast<char*>(bytes.data() + pos);
            size_t srcLeft = static_cast<size_t>(bytes.size() - pos);
            char* dst = utf32;
            size_t dstLeft = sizeof utf32;
            // The result is ignored: iconv stops after one character for want of room, or at once
            // on a bad or cut-off byte.
            iconv(Handle(one_), &src, &srcLeft, &dst, &dstLeft);
            // A full buffer means one character came out, and used is the number of bytes it took,
            // e.g. 2 for a two-byte character; otherwise used stays 0.
            if (dstLeft == 0) used = static_cast<qsizetype>(bytes.size() - pos) - static_cast<qsizetype>(srcLeft);
        }
        if (used <= 0) {
            // A byte that starts no character of the charset.
            AppendKept(out, bytes[pos]);
            ++pos;
            continue;
        }
        const QByteArrayView source = bytes.sliced(pos, used);
        char32_t c = 0;
        for (int i = 3; i >= 0; --i) c = (c << 8) | static_cast<unsigned char>(utf32[i]);
        // Values beyond U+10FFFF or among the surrogates are refused as well; a refused character
        // keeps all of its source bytes.
        const bool goesBack = ConvertAll(oneBack_, QByteArrayView(utf32, sizeof utf32), checked_) && checked_ == source;
        if (goesBack && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF)) {
            out += QString::fromUcs4(&c, 1);
        } else {
            for (const char b : source) AppendKept(out, b);
        }
        pos += used;
    }
    return out;
}

// Without a conversion for charset, the text comes back as UTF-8. Otherwise each code point is
// converted alone, so one that fails costs only itself a "?".
QByteArray EncodeWith(const QString& text, const char* charset)
{
    IconvHandle cd(charset, "UTF-16LE");
    if (!cd.ok()) return text.toUtf8();
    QByteArray result;
    std::vector<char> buf(64);
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // Convert one code point at a time so an unmappable one can be replaced.
        const qsizetype len = (QChar::isHighSurrogate(units[i]) && i + 1 < n) ? 2 : 1;
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units + i));
        size_t inLeft = static_cast<size_t>(len) * 2;
        char* dst = buf.data();
        size_t outLeft = buf.size();
        if (iconv(cd.get(), &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
            result += '?';
        } else {
            result.append(buf.data(), static_cast<qsizetype>(buf.size() - outLeft));
        }
        i += len;
    }
    char* dst = buf.data();
    size_t outLeft = buf.size();
    iconv(cd.get(), nullptr, nullptr, &dst, &outLeft);
    result.append(buf.data(), static_cast<qsizetype>(buf.size() - outLeft));
    return result;
}

// For an unknown charset, each byte is kept as AppendKept keeps it. Otherwise iconv stops at a
// byte it cannot take, and the output so far is kept. That byte becomes U+DC00+byte, and
// conversion resumes after it from the initial state.
QString DecodeWithEscapes(const QByteArray& bytes, const char* charset)
{
    QString out;
    IconvHandle cd("UTF-16LE", charset);
    if (!cd.ok()) {
        for (char b : bytes)
            AppendKept(out, b);
        return out;
    }
    out.reserve(bytes.size());
    std::vector<char> buf(static_cast<size_t>(bytes.size()) * 4 + 16);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    while (inLeft > 0) {
        char* dst = buf.data();
        size_t outLeft = buf.size();
        const size_t r = iconv(cd.get(), &in, &inLeft, &dst, &outLeft);
        out += QString::fromUtf16(reinterpret_cast<const char16_t*>(buf.data()),
                                  static_cast<qsizetype>((buf.size() - outLeft) / 2));
        if (r != static_cast<size_t>(-1))
            break;
        // Any other failure ends the text with what was converted so far.
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // The byte that stopped it stays as itself.
        out += QChar(char16_t(0xDC00 + static_cast<unsigned char>(*in)));
        ++in;
        --inLeft;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

// Runs of ordinary units are converted and flushed whole, and each escaped unit is written as its
// byte; a run that does not convert makes the whole call false.
bool EncodeWithEscapes(const QString& text, const char* charset, QByteArray& out)
{
    out.clear();
    IconvHandle cd(charset, "UTF-16LE");
    if (!cd.ok()) return false;
    std::vector<char> buf;
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype n = text.size();
    // A lone U+DC80..U+DCFF; after a high surrogate it is the second half
    // of a character beyond the BMP (U+20089 ends in U+DC89).
    const auto escaped = [&](qsizetype k) {
        return units[k] >= 0xDC80 && units[k] <= 0xDCFF && !(k > 0 && QChar::isHighSurrogate(units[k - 1]));
    };
    qsizetype i = 0;
    while (i < n) {
        if (escaped(i)) {
            out += static_cast<char>(units[i] - 0xDC00);
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < n && !escaped(end)) ++end;
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(units + i));
        size_t inLeft = static_cast<size_t>(end - i) * 2;
        buf.resize(static_cast<size_t>(end - i) * 4 + 16);
        char* dst = buf.data();
        size_t outLeft = buf.size();
        if (iconv(cd.get(), &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) return false;
        // Flushing each run returns a stateful charset to its initial state before an escaped byte
        // follows.
        if (iconv(cd.get(), nullptr, nullptr, &dst, &outLeft) == static_cast<size_t>(-1)) return false;
        out.append(buf.data(), static_cast<qsizetype>(buf.size() - outLeft));
        i = end;
    }
    return true;
}

} // namespace platform
