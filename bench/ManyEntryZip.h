/*
 * Builds a stored zip archive in memory and writes it to a file in one call. Each entry's local
 * header, name and data go into one buffer while its central record grows in a second. The second
 * buffer is appended after all entries, followed by the zip64 end record, its locator and the
 * classic end record.
 */
#pragma once
// A stored zip of count entries ("folder<i/1000>/file<i>.txt", 12 bytes
// each), written directly: libarchive's zip writer slows down badly with this
// many entries, and the format is simple. More than 65,535 entries put the
// count into the zip64 end record.
#include <QFile>
#include <QString>
#include <zlib.h>

#include <cstdint>
#include <string>

inline bool WriteManyEntryZip(const QString& path, int count)
{
    std::string out, central;
    auto le16 = [](std::string& b, std::uint32_t v) {
        b += static_cast<char>(v & 0xFF);
        b += static_cast<char>((v >> 8) & 0xFF);
    };
    auto le32 = [&](std::string& b, std::uint32_t v) {
        le16(b, v & 0xFFFF);
        le16(b, v >> 16);
    };
    const std::string data = "some content";
    const auto crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    // A fixed date and time packed in DOS form, with the date in the high 16 bits and the time in
    // the low 16, the same for every entry.
    const std::uint32_t stamp = ((43u << 9 | 11u << 5 | 14u) << 16) | (22u << 11 | 13u << 5);
    for (int i = 0; i < count; ++i) {
        const std::string name = "folder" + std::to_string(i / 1000) + "/file" + std::to_string(i) + ".txt";
        // Taken before the local header is written, so the central record points at the start of
        // its entry.
        const auto offset = static_cast<std::uint32_t>(out.size());
        for (std::string* b : {&out, &central}) {
            le32(*b, b == &out ? 0x04034b50 : 0x02014b50);
            if (b == &central)
                le16(*b, 0x031E); // made on Unix
            // Version needed 10, no flags and method 0 (stored), so both sizes are the 12 data
            // bytes.
            le16(*b, 10);
            le16(*b, 0);
            le16(*b, 0);
            le32(*b, stamp);
            le32(*b, crc);
            le32(*b, static_cast<std::uint32_t>(data.size()));
            le32(*b, static_cast<std::uint32_t>(data.size()));
            le16(*b, static_cast<std::uint32_t>(name.size()));
            le16(*b, 0);
            if (b == &central) {
                le16(*b, 0);
                le16(*b, 0);
                le16(*b, 0);
                le32(*b, 0100644u << 16);
                le32(*b, offset);
            }
            *b += name;
        }
        // Entry 1234, "folder1/file1234.txt", takes 30 + 20 + 12 = 62 bytes here and 46 + 20 = 66
        // bytes in the central directory.
        out += data;
    }
    const auto cdOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    // More than 65,535 entries: the count lives in the zip64 record.
    auto le64 = [&](std::string& b, std::uint64_t v) {
        le32(b, static_cast<std::uint32_t>(v));
        le32(b, static_cast<std::uint32_t>(v >> 32));
    };
    const auto zip64At = static_cast<std::uint64_t>(out.size());
    le32(out, 0x06064b50);
    // 44 is the rest of the record after this field: two versions, two disk numbers and four
    // 8-byte values.
    le64(out, 44);
    le16(out, 45);
    le16(out, 45);
    le32(out, 0);
    le32(out, 0);
    le64(out, static_cast<std::uint64_t>(count));
    le64(out, static_cast<std::uint64_t>(count));
    le64(out, central.size());
    le64(out, cdOffset);
    le32(out, 0x07064b50);
    le32(out, 0);
    le64(out, zip64At);
    le32(out, 1);
    le32(out, 0x06054b50);
    le16(out, 0);
    le16(out, 0);
    // 0xFFFF sends readers to the zip64 record for the counts. The code writes it for every count,
    // small or large.
    le16(out, 0xFFFF);
    le16(out, 0xFFFF);
    le32(out, static_cast<std::uint32_t>(central.size()));
    le32(out, cdOffset);
    le16(out, 0);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(out.data(), static_cast<qint64>(out.size())) == static_cast<qint64>(out.size());
}
