// The end of a compressed tar's stream, read by the libraries' own decoding:
// what follows the archive's last entry is read only so far, and a closing
// check within that reach still tells a damaged stream.
#include "ArchiveFixtures.h"
#include "platform/NativeNameUtf16.h"
#include "shims/archiver/ShimStream.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The most one piece of a decoder's output holds.
constexpr std::uint64_t kPiece = 64 * 1024;

// Reads every entry and its data, as an extraction does; the stream is then
// at the archive's end.
void ReadEntries(arcshim::DataReader& r)
{
    archive_entry* entry = nullptr;
    while (archive_read_next_header(r.reader.get(), &entry) == ARCHIVE_OK) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        while (archive_read_data_block(r.reader.get(), &block, &size, &offset) == ARCHIVE_OK) {
        }
    }
}

TEST(ShimStream, WhatFollowsTheArchivesEndIsReadOnlySoFar)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + u'/';
    // A floor the test lowers: far past it lie megabytes of zeros.
    constexpr std::uint64_t kFloor = 1 << 20;
    const QString small = root + QStringLiteral("small.tar");
    ASSERT_TRUE(fixture::WriteArchive(small, "tar", {{"a.txt", "hello"}}));
    const QString large = root + QStringLiteral("large.tar");
    ASSERT_TRUE(fixture::WriteArchive(large, "tar", {{"big.bin", fixture::Noise(3 << 20, 11)}}));
    QFile smallFile(small), largeFile(large);
    ASSERT_TRUE(smallFile.open(QIODevice::ReadOnly) && largeFile.open(QIODevice::ReadOnly));
    const QByteArray smallTar = smallFile.readAll(), largeTar = largeFile.readAll();
    const QByteArray zeros(8 << 20, '\0');
    struct Case {
        const char* what;
        const char* filter;
        QByteArray plain;
        qsizetype damageFromEnd; // a byte of the closing check changed; 0: none
        arcshim::StreamEnd end;
        bool cut = false; // instead, that many bytes cut off the end
        QByteArray after = {}; // bytes after the compressed data
        qsizetype damageInAfter = 0; // a byte of those changed, counted from their end
    };
    const Case cases[] = {
        {"gzip, zeros far past the end", "gzip", smallTar + zeros, 0, arcshim::StreamEnd::Unchecked},
        {"bzip2, zeros far past the end", "bzip2", smallTar + zeros, 0, arcshim::StreamEnd::Unchecked},
        {"xz, zeros far past the end", "xz", smallTar + zeros, 0, arcshim::StreamEnd::Unchecked},
        // Beyond the bound a damaged check goes unseen: that is the price.
        {"bzip2, damaged far past the end", "bzip2", smallTar + zeros, 2, arcshim::StreamEnd::Unchecked},
        {"gzip, the tar's own padding", "gzip", smallTar, 0, arcshim::StreamEnd::Sound},
        {"bzip2, the tar's own padding", "bzip2", smallTar, 0, arcshim::StreamEnd::Sound},
        {"gzip, its CRC damaged right after the data", "gzip", smallTar, 8, arcshim::StreamEnd::Damaged},
        {"bzip2, its CRC damaged right after the data", "bzip2", smallTar, 2, arcshim::StreamEnd::Damaged},
        // Past the floor, but no more than the entries held: read to its end.
        {"gzip, large entries and zeros after them", "gzip", largeTar + zeros.left(2 << 20), 0,
         arcshim::StreamEnd::Sound},
        {"bzip2, large entries and a damaged CRC after them", "bzip2", largeTar + zeros.left(2 << 20), 2,
         arcshim::StreamEnd::Damaged},
        {"xz, the tar's own padding", "xz", smallTar, 0, arcshim::StreamEnd::Sound},
        {"xz, its footer damaged", "xz", smallTar, 12, arcshim::StreamEnd::Damaged},
        {"zstd, zeros far past the end", "zstd", smallTar + zeros, 0, arcshim::StreamEnd::Unchecked},
        {"zstd, the tar's own padding", "zstd", smallTar, 0, arcshim::StreamEnd::Sound},
        // A file that ends inside a member is damaged, not merely over.
        {"gzip, cut inside its trailer", "gzip", smallTar, 4, arcshim::StreamEnd::Damaged, true},
        {"xz, cut inside its footer", "xz", smallTar, 6, arcshim::StreamEnd::Damaged, true},
        {"zstd, cut inside its last block", "zstd", smallTar, 3, arcshim::StreamEnd::Damaged, true},
        // A member that begins after the archive's end is no part of it: its
        // damage is named, the archive stands. One that holds the end is.
        {"gzip, a damaged member after the tar's end", "gzip", smallTar, 0, arcshim::StreamEnd::TrailDamaged, false,
         fixture::DamagedMember("gzip", 5)},
        {"xz, a damaged stream after the tar's end", "xz", smallTar, 0, arcshim::StreamEnd::TrailDamaged, false,
         fixture::DamagedMember("xz", 5)},
        {"zstd, a damaged frame after the tar's end", "zstd", smallTar, 0, arcshim::StreamEnd::TrailDamaged, false,
         fixture::DamagedMember("zstd", 5)},
        {"gzip, the tar's end in a damaged second member", "gzip", smallTar.left(smallTar.size() / 2), 0,
         arcshim::StreamEnd::Damaged, false, fixture::Compressed(smallTar.mid(smallTar.size() / 2), "gzip"), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = fixture::Compressed(c.plain, c.filter);
        ASSERT_FALSE(bytes.isEmpty());
        if (c.cut) {
            bytes.chop(c.damageFromEnd);
        } else if (c.damageFromEnd > 0) {
            const qsizetype at = bytes.size() - c.damageFromEnd;
            bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
        }
        QByteArray after = c.after;
        if (c.damageInAfter > 0) {
            const qsizetype at = after.size() - c.damageInAfter;
            after[at] = static_cast<char>(after[at] ^ 0x55);
        }
        bytes += after;
        const QString path = root + QStringLiteral("x.tar");
        ASSERT_TRUE(fixture::WriteBytes(path, bytes));
        arcshim::DataReader r = arcshim::OpenDataReader(arcshim::Dialect::Tar, platform::Utf16FromNativeName(path.toStdString()));
        ASSERT_TRUE(r.stream);
        if (!r.reader) {
            // The damage met while the format was still being found.
            EXPECT_EQ(c.end, arcshim::StreamEnd::Damaged);
            EXPECT_TRUE(r.StreamFailed());
            continue;
        }
        ReadEntries(r);
        const std::uint64_t atEnd = r.stream->Decoded();
        EXPECT_EQ(r.FinishStream(kFloor), c.end) << r.stream->Error();
        const std::uint64_t past = r.stream->Decoded() - atEnd;
        EXPECT_LE(past, std::max<std::uint64_t>(kFloor, atEnd) + kPiece);
        if (c.end == arcshim::StreamEnd::TrailDamaged) {
            EXPECT_FALSE(r.stream->Error().empty());
        }
        if (c.end == arcshim::StreamEnd::Unchecked) {
            EXPECT_LT(r.stream->Decoded(), static_cast<std::uint64_t>(c.plain.size()));
            EXPECT_FALSE(r.stream->Note().empty());
        }
    }
}

} // namespace
