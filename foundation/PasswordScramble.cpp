/*
 * Turns a password's UTF-8 bytes into a printable text and back: one key byte, then each byte
 * XORed with it, every byte written as two characters. ScramblePassword and UnscramblePassword
 * share AppendByte and ReadByte, so the pair layout is fixed in one place.
 */
#include "foundation/PasswordScramble.h"

#include "platform/Iconv.h"
#include "platform/TickCount.h"

#include <QByteArray>
#include <QStringDecoder>

namespace {

// Upper five bits go on '@'..'_', lower three on '0'..'7'.
constexpr char16_t kHighBase = u'@';
constexpr char16_t kLowBase = u'0';

void AppendByte(QString& out, unsigned char b)
{
    // Byte 0x41 gives '@'+8 = 'H' and '0'+1 = '1', the pair "H1".
    out += QChar(char16_t(kHighBase + (b >> 3)));
    out += QChar(char16_t(kLowBase + (b & 7)));
}

bool ReadByte(const QString& text, qsizetype pos, unsigned char& b)
{
    const int hi = text[pos].unicode() - kHighBase;
    const int lo = text[pos + 1].unicode() - kLowBase;
    // Any character outside both ranges makes the whole text unreadable, and the caller returns
    // empty.
    if (hi < 0 || hi > 31 || lo < 0 || lo > 7) return false;
    b = static_cast<unsigned char>((hi << 3) | lo);
    return true;
}

} // namespace

QString ScramblePassword(const QString& password)
{
    const QByteArray bytes = password.toUtf8();
    if (bytes.isEmpty()) return QString();
    // The key comes from the low byte of the tick count, so the same password gives differing
    // texts.
    const auto key = static_cast<unsigned char>(platform::GetTickCount() & 0xFF);
    QString out;
    out.reserve(2 * (1 + bytes.size()));
    AppendByte(out, key);
    for (char c : bytes) AppendByte(out, static_cast<unsigned char>(c) ^ key);
    return out;
}

QString UnscramblePassword(const QString& stored)
{
    // An odd length or a lone pair is rejected; exactly one pair holds only the key and gives the
    // empty password.
    if (stored.size() < 2 || stored.size() % 2 != 0) return QString();
    unsigned char key;
    if (!ReadByte(stored, 0, key)) return QString();
    QByteArray bytes;
    bytes.reserve(stored.size() / 2 - 1);
    for (qsizetype pos = 2; pos < stored.size(); pos += 2) {
        unsigned char b;
        if (!ReadByte(stored, pos, b)) return QString();
        bytes += static_cast<char>(b ^ key);
    }
    // "ANSI" bytes: UTF-8, or CP932 when an older writer stored those.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    QString cp932;
    // CP932 is tried only when the bytes are not valid UTF-8; if it fails too, the UTF-8 result
    // with replacement characters is returned.
    if (utf8.hasError() && platform::DecodeWith(bytes, "CP932", cp932)) return cp932;
    return text;
}
