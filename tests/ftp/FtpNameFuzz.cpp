// libFuzzer target: any bytes as a name listed by a server in one of the
// site encodings (the first byte picks it). The name must go back as
// exactly those bytes, and read again as the same text.
#include "platform/Iconv.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static const char* const charsets[] = {"CP932", "EUC-JP", "UTF-8"};
    // One decoder per charset for the whole run, as a listing keeps one.
    static platform::ExactDecoder decoders[] = {platform::ExactDecoder(charsets[0]),
                                                platform::ExactDecoder(charsets[1]),
                                                platform::ExactDecoder(charsets[2])};
    const char* charset = charsets[data[0] % 3];
    platform::ExactDecoder& decoder = decoders[data[0] % 3];
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const QString text = decoder.Decode(bytes);
    QByteArray back;
    if (!platform::EncodeWithEscapes(text, charset, back) || back != bytes) std::abort();
    if (decoder.Decode(back) != text) std::abort();
    return 0;
}
