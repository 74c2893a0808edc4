#pragma once
// Archives made by the tests: with libarchive for the formats it writes, and
// byte by byte for the ones it only reads (stored LHA, stored RAR 4, an old
// zip with a Shift_JIS name).
#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <clocale>
#include <cstdint>
#include <locale.h>
#include <sys/sysmacros.h>
#include <string>
#include <vector>

namespace fixture {

struct Item {
    // Fifo, Socket and Device (a character device) only where the format
    // holds them (tar holds no socket, zip none of them).
    enum Type { File, Folder, Symlink, Hardlink, Fifo, Socket, Device };
    Item(std::string n, std::string c = {}, Type t = File, std::string l = {})
        : name(std::move(n)), content(std::move(c)), type(t), link(std::move(l))
    {
    }
    std::string name;
    std::string content;
    Type type = File;
    std::string link;         // symlink or hardlink target
    std::int64_t sparseSize = 0; // a sparse file this big with content at its end
    time_t mtime = 1700000000;
};

// format: "zip", "7z", "tar", "tar.gz", "tar.xz", "tar.bz2", "tar.zst". options go to
// libarchive's writer ("zip:compression=store").
inline bool WriteArchive(const QString& path, const std::string& format, const std::vector<Item>& items,
                         const char* options = nullptr)
{
    // libarchive reads names through the locale; this thread's is UTF-8 while
    // writing, the process keeps its own.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const locale_t old = uselocale(utf8);
    struct Restore {
        locale_t old;
        ~Restore() { uselocale(old); }
    } restore{old};
    archive* a = archive_write_new();
    if (format == "zip") {
        archive_write_set_format_zip(a);
    } else if (format == "7z") {
        archive_write_set_format_7zip(a);
    } else {
        archive_write_set_format_pax_restricted(a);
        if (format == "tar.gz")
            archive_write_add_filter_gzip(a);
        else if (format == "tar.xz")
            archive_write_add_filter_xz(a);
        else if (format == "tar.bz2")
            archive_write_add_filter_bzip2(a);
        else if (format == "tar.zst")
            archive_write_add_filter_zstd(a);
    }
    archive_write_set_options(a, "hdrcharset=UTF-8");
    bool ok = options == nullptr || archive_write_set_options(a, options) == ARCHIVE_OK;
    ok = ok && archive_write_open_filename(a, path.toLocal8Bit().constData()) == ARCHIVE_OK;
    for (const Item& it : items) {
        archive_entry* e = archive_entry_new();
        archive_entry_copy_pathname(e, it.name.c_str());
        archive_entry_set_mtime(e, it.mtime, 0);
        switch (it.type) {
        case Item::File:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            if (it.sparseSize > 0) {
                archive_entry_set_size(e, it.sparseSize);
                archive_entry_sparse_add_entry(e, it.sparseSize - static_cast<std::int64_t>(it.content.size()),
                                               static_cast<std::int64_t>(it.content.size()));
            } else {
                archive_entry_set_size(e, static_cast<std::int64_t>(it.content.size()));
            }
            break;
        case Item::Folder:
            archive_entry_set_filetype(e, AE_IFDIR);
            archive_entry_set_perm(e, 0755);
            break;
        case Item::Symlink:
            archive_entry_set_filetype(e, AE_IFLNK);
            archive_entry_set_perm(e, 0777);
            archive_entry_set_symlink(e, it.link.c_str());
            break;
        case Item::Hardlink:
            archive_entry_set_filetype(e, AE_IFREG);
            archive_entry_set_perm(e, 0644);
            archive_entry_set_hardlink(e, it.link.c_str());
            archive_entry_set_size(e, 0);
            break;
        case Item::Fifo:
        case Item::Socket:
        case Item::Device:
            archive_entry_set_filetype(e, it.type == Item::Fifo     ? AE_IFIFO
                                          : it.type == Item::Socket ? AE_IFSOCK
                                                                    : AE_IFCHR);
            archive_entry_set_perm(e, 0644);
            if (it.type == Item::Device)
                archive_entry_set_rdev(e, makedev(1, 3));
            break;
        }
        ok = ok && archive_write_header(a, e) == ARCHIVE_OK;
        if (it.type == Item::File && !it.content.empty())
            ok = ok && archive_write_data(a, it.content.data(), it.content.size())
                           == static_cast<la_ssize_t>(it.content.size());
        archive_entry_free(e);
    }
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok;
}

// Bytes that do not shrink: a compressor stores them as they are, so a byte
// changed among them shows only in a checksum.
inline std::string Noise(size_t size, std::uint32_t seed)
{
    std::string noise(size, '\0');
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    return noise;
}

// plain compressed as one stream: filter "gzip", "bzip2", "xz" or "zstd".
inline QByteArray Compressed(const QByteArray& plain, const std::string& filter)
{
    archive* a = archive_write_new();
    archive_write_set_format_raw(a);
    if (filter == "gzip")
        archive_write_add_filter_gzip(a);
    else if (filter == "bzip2")
        archive_write_add_filter_bzip2(a);
    else if (filter == "zstd")
        archive_write_add_filter_zstd(a);
    else
        archive_write_add_filter_xz(a);
    std::vector<char> out(static_cast<size_t>(plain.size()) * 2 + 65536);
    size_t used = 0;
    bool ok = archive_write_open_memory(a, out.data(), out.size(), &used) == ARCHIVE_OK;
    archive_entry* e = archive_entry_new();
    archive_entry_set_filetype(e, AE_IFREG);
    ok = ok && archive_write_header(a, e) == ARCHIVE_OK
         && archive_write_data(a, plain.constData(), static_cast<size_t>(plain.size())) == plain.size();
    archive_entry_free(e);
    ok = archive_write_close(a) == ARCHIVE_OK && ok;
    archive_write_free(a);
    return ok ? QByteArray(out.data(), static_cast<qsizetype>(used)) : QByteArray();
}

// The head of a member of filter ("gzip", "xz" or "zstd") and 200 bytes of
// noise (seed as in Noise) that go on from it: a member that begins and
// then fails its checks.
inline QByteArray DamagedMember(const std::string& filter, std::uint32_t seed)
{
    QByteArray head;
    if (filter == "gzip")
        head = QByteArray("\x1f\x8b\x08\x00", 4);
    else if (filter == "zstd")
        head = QByteArray("\x28\xb5\x2f\xfd", 4);
    else
        head = QByteArray("\xfd" "7zXZ\0", 6);
    return head + QByteArray::fromStdString(Noise(200, seed));
}

inline void Le16(QByteArray& b, std::uint32_t v)
{
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}
inline void Le32(QByteArray& b, std::uint32_t v)
{
    Le16(b, v & 0xFFFF);
    Le16(b, v >> 16);
}

inline std::uint32_t Crc32(const QByteArray& b)
{
    return static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.constData()), static_cast<uInt>(b.size())));
}

// 2001-02-03 04:05:06 as DOS time (low word) and date (high word).
constexpr std::uint32_t kDosStamp = ((21u << 9 | 2u << 5 | 3u) << 16) | (4u << 11 | 5u << 5 | 3u);

struct Member {
    QByteArray name; // bytes as stored
    QByteArray data;
    std::int64_t claimedSize = -1; // the zip headers' uncompressed size, when not the data's
};

// LHA level 0, method -lh0- (stored).
inline QByteArray LhaStored(const std::vector<Member>& members)
{
    QByteArray out;
    for (const Member& m : members) {
        std::uint16_t crc = 0; // CRC-16 (reflected 0xA001), the archive's data check
        for (const char c : m.data) {
            crc ^= static_cast<unsigned char>(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
        }
        QByteArray h;
        h.append("-lh0-");
        Le32(h, static_cast<std::uint32_t>(m.data.size()));
        Le32(h, static_cast<std::uint32_t>(m.data.size()));
        Le32(h, kDosStamp);
        h.append(static_cast<char>(0x20)); // attribute
        h.append(static_cast<char>(0));    // level
        h.append(static_cast<char>(m.name.size()));
        h.append(m.name);
        Le16(h, crc);
        unsigned sum = 0;
        for (const char c : h)
            sum += static_cast<unsigned char>(c);
        out.append(static_cast<char>(h.size()));
        out.append(static_cast<char>(sum & 0xFF));
        out.append(h);
        out.append(m.data);
    }
    out.append('\0');
    return out;
}

// ustar, regular files with mode 0644; any name bytes, the empty name too.
inline QByteArray UstarStored(const std::vector<Member>& members)
{
    QByteArray out;
    for (const Member& m : members) {
        QByteArray header(512, '\0');
        const auto put = [&](int at, const QByteArray& text) { header.replace(at, text.size(), text); };
        put(0, m.name.left(100));
        put(100, "0000644");
        put(108, "0000000");
        put(116, "0000000");
        put(124, QByteArray::number(m.data.size(), 8).rightJustified(11, '0'));
        put(136, "00000000000");
        put(148, "        ");
        put(156, "0");
        put(257, "ustar");
        put(263, "00");
        unsigned sum = 0;
        for (const char c : header)
            sum += static_cast<unsigned char>(c);
        put(148, QByteArray::number(sum, 8).rightJustified(6, '0') + QByteArray("\0 ", 2));
        out += header + m.data + QByteArray((512 - m.data.size() % 512) % 512, '\0');
    }
    return out + QByteArray(1024, '\0');
}

inline void RarBlock(QByteArray& out, const QByteArray& afterCrc)
{
    Le16(out, Crc32(afterCrc) & 0xFFFF);
    out.append(afterCrc);
}

// RAR 4, stored members.
inline QByteArray RarStored(const std::vector<Member>& members)
{
    QByteArray out("Rar!\x1a\x07\x00", 7);
    QByteArray main;
    main.append(static_cast<char>(0x73));
    Le16(main, 0);  // flags
    Le16(main, 13); // size
    Le16(main, 0);
    Le32(main, 0);
    RarBlock(out, main);
    for (const Member& m : members) {
        QByteArray h;
        h.append(static_cast<char>(0x74));
        Le16(h, 0x8000); // the packed size follows the header
        Le16(h, static_cast<std::uint32_t>(32 + m.name.size()));
        Le32(h, static_cast<std::uint32_t>(m.data.size())); // packed
        Le32(h, static_cast<std::uint32_t>(m.data.size())); // unpacked
        h.append(static_cast<char>(0));                      // host: MS-DOS
        Le32(h, Crc32(m.data));
        Le32(h, kDosStamp);
        h.append(static_cast<char>(20));   // version needed
        h.append(static_cast<char>(0x30)); // stored
        Le16(h, static_cast<std::uint32_t>(m.name.size()));
        Le32(h, 0x20);
        h.append(m.name);
        RarBlock(out, h);
        out.append(m.data);
    }
    QByteArray end;
    end.append(static_cast<char>(0x7B));
    Le16(end, 0x4000);
    Le16(end, 7);
    RarBlock(out, end);
    return out;
}

// A zip of stored members whose names carry no UTF-8 flag (an old archiver's).
inline QByteArray ZipStoredRawNames(const std::vector<Member>& members)
{
    QByteArray out, central;
    for (const Member& m : members) {
        const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        const std::uint32_t crc = Crc32(m.data);
        const auto claimed = static_cast<std::uint32_t>(m.claimedSize >= 0 ? m.claimedSize : m.data.size());
        Le32(out, 0x04034b50);
        Le16(out, 10);
        Le16(out, 0);
        Le16(out, 0);
        Le32(out, kDosStamp);
        Le32(out, crc);
        Le32(out, static_cast<std::uint32_t>(m.data.size()));
        Le32(out, claimed);
        Le16(out, static_cast<std::uint32_t>(m.name.size()));
        Le16(out, 0);
        out.append(m.name);
        out.append(m.data);
        Le32(central, 0x02014b50);
        Le16(central, 20);
        Le16(central, 10);
        Le16(central, 0);
        Le16(central, 0);
        Le32(central, kDosStamp);
        Le32(central, crc);
        Le32(central, static_cast<std::uint32_t>(m.data.size()));
        Le32(central, claimed);
        Le16(central, static_cast<std::uint32_t>(m.name.size()));
        Le16(central, 0);
        Le16(central, 0);
        Le16(central, 0);
        Le16(central, 0);
        Le32(central, 0);
        Le32(central, offset);
        central.append(m.name);
    }
    const std::uint32_t cdOffset = static_cast<std::uint32_t>(out.size());
    out.append(central);
    Le32(out, 0x06054b50);
    Le16(out, 0);
    Le16(out, 0);
    Le16(out, static_cast<std::uint32_t>(members.size()));
    Le16(out, static_cast<std::uint32_t>(members.size()));
    Le32(out, static_cast<std::uint32_t>(central.size()));
    Le32(out, cdOffset);
    Le16(out, 0);
    return out;
}

// The names a zip's central directory holds, as stored: the outside reference
// for names with a backslash, which libarchive and bsdtar read as "/".
inline QList<QByteArray> ZipCentralNames(const QByteArray& zip)
{
    auto le = [&](qsizetype at, int bytes) {
        qsizetype v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(zip[at + i]);
        return v;
    };
    QList<QByteArray> names;
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size())
        return names;
    qsizetype at = le(end + 16, 4);
    for (qsizetype i = le(end + 10, 2); i > 0 && at + 46 <= zip.size() && le(at, 4) == 0x02014b50; --i) {
        const qsizetype name = le(at + 28, 2), extra = le(at + 30, 2), comment = le(at + 32, 2);
        names.append(zip.mid(at + 46, name));
        at += 46 + name + extra + comment;
    }
    return names;
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The file's bytes, or "<missing>".
inline QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// bsdtar's listing of the archive, the outside reference.
inline QStringList BsdtarList(const QString& archive)
{
    QProcess p;
    p.start(QStringLiteral("bsdtar"), {QStringLiteral("-tf"), archive});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("<bsdtar failed>")};
    QStringList names = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    for (QString& n : names) {
        n.replace(QStringLiteral("\\\\"), QStringLiteral("\\")); // bsdtar shows a backslash doubled
        while (n.endsWith(u'/'))
            n.chop(1);
    }
    return names;
}

// The entry's content as bsdtar reads it, or "<bsdtar failed>".
inline QByteArray BsdtarRead(const QString& archive, const QString& name)
{
    QProcess p;
    p.start(QStringLiteral("bsdtar"), {QStringLiteral("-xOf"), archive, name});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QByteArray("<bsdtar failed>");
    return p.readAllStandardOutput();
}

} // namespace fixture
