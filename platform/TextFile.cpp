#include "platform/TextFile.h"

#include "platform/Exception.h"
#include "platform/Iconv.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/MadeFile.h"
#include "platform/OpenForReading.h"
#include "platform/PathParts.h"
#include "platform/PendingTarget.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

QString DecodeUtf16(const QByteArray& bytes, qsizetype offset, bool bigEndian)
{
    const qsizetype n = (bytes.size() - offset) / 2;
    QString out(n, Qt::Uninitialized);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData() + offset);
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = bigEndian ? char16_t((p[2 * i] << 8) | p[2 * i + 1])
                                     : char16_t(p[2 * i] | (p[2 * i + 1] << 8));
        out[i] = QChar(u);
    }
    return out;
}

// UTF-8 in which a byte that is not part of valid UTF-8 is kept as
// U+DC80..U+DCFF, as in native names.
QString DecodeUtf8KeepingBytes(const QByteArray& bytes, qsizetype offset)
{
    return FromNativeName(std::string_view(bytes.constData() + offset, size_t(bytes.size() - offset)));
}

QByteArray EncodeUtf8KeepingBytes(const QString& text)
{
    const std::string native = ToNativeName(text);
    return QByteArray(native.data(), static_cast<qsizetype>(native.size()));
}

// What one line of a file without a mark can be.
enum class LineReads {
    Either, // ASCII, or UTF-8 only of pairs that are also two half-width
            // kana in CP932 (ﾃｨ reads as è)
    NoUtf8, // some bytes form no UTF-8
    Utf8,   // UTF-8 that CP932 text does not make by chance
};

LineReads ReadLine(QByteArrayView line)
{
    const QString text = FromNativeName(std::string_view(line.data(), size_t(line.size())));
    LineReads reading = LineReads::Either;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80)
            continue;
        if (QChar::isHighSurrogate(u)) {
            reading = LineReads::Utf8; // four bytes; its low half follows
            ++i;
        } else if (u >= 0xDC80 && u <= 0xDCFF) {
            return LineReads::NoUtf8;
        } else if (u >= 0x800 || (u & 0x3F) < 0x21) {
            // Two bytes are C2..DF, 80..BF; half-width kana take A1..DF, so
            // a pair of them ends in A1..BF.
            reading = LineReads::Utf8;
        }
    }
    return reading;
}

// The "ANSI" reading of bytes without a mark. Earlier builds wrote UTF-8,
// a folder's bytes that form no UTF-8 (Latin-1, Shift_JIS) kept among it;
// the older program wrote CP932. Each line is a place saved on its own, and
// the lines of one file come from one writer: the file is CP932 when some
// line reads only as CP932 (it is no UTF-8), every line is CP932, and no
// line is UTF-8 beyond what half-width kana make. Else it is UTF-8 with
// those bytes kept, so a Shift_JIS folder's place beside a Latin-1 one
// stays the folder's bytes.
QString DecodeAnsi(const QByteArray& bytes, bool& cp932)
{
    bool onlyCp932 = false; // some line reads only as CP932
    cp932 = true;
    for (qsizetype from = 0; cp932 && from < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', from);
        if (end < 0)
            end = bytes.size();
        const LineReads reading = ReadLine(QByteArrayView(bytes).sliced(from, end - from));
        cp932 = reading != LineReads::Utf8;
        onlyCp932 = onlyCp932 || reading == LineReads::NoUtf8;
        from = end + 1;
    }
    QString whole;
    cp932 = cp932 && onlyCp932 && DecodeWith(bytes, "CP932", whole);
    return cp932 ? DecodeWithEscapes(bytes, "CP932") : DecodeUtf8KeepingBytes(bytes, 0);
}

} // namespace

TextContent DecodeText(const QByteArray& bytes)
{
    TextContent c;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        c.encoding = TextEncoding::Utf8;
        c.text = DecodeUtf8KeepingBytes(bytes, 3);
    } else if (bytes.startsWith("\xFF\xFE")) {
        c.encoding = TextEncoding::Utf16LE;
        c.text = DecodeUtf16(bytes, 2, false);
    } else if (bytes.startsWith("\xFE\xFF")) {
        c.encoding = TextEncoding::Utf16BE;
        c.text = DecodeUtf16(bytes, 2, true);
    } else {
        c.encoding = TextEncoding::Ansi;
        c.text = DecodeAnsi(bytes, c.cp932);
    }
    const qsizetype lf = c.text.indexOf(u'\n');
    c.crlf = lf > 0 && c.text.at(lf - 1) == u'\r';
    return c;
}

QString DecodeAnsiText(const QByteArray& bytes)
{
    bool cp932 = false; // a leading byte-order mark reads as its character
    return DecodeAnsi(bytes, cp932);
}

AnsiReadings ReadAnsiBothWays(const QByteArray& bytes)
{
    return AnsiReadings{DecodeUtf8KeepingBytes(bytes, 0), DecodeWithEscapes(bytes, "CP932")};
}

QByteArray EncodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Ansi:
        return text.toUtf8();
    case TextEncoding::Utf8:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        const bool be = encoding == TextEncoding::Utf16BE;
        QByteArray out;
        out.reserve(2 + text.size() * 2);
        out += be ? "\xFE\xFF" : "\xFF\xFE";
        for (QChar ch : text) {
            const char16_t u = ch.unicode();
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            if (be) { out += hi; out += lo; } else { out += lo; out += hi; }
        }
        return out;
    }
    }
    return text.toUtf8();
}

QByteArray EncodeTextLike(const QString& text, const TextContent& like)
{
    QString t = text;
    if (like.crlf) {
        t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        t.replace(u'\n', QStringLiteral("\r\n"));
    }
    if (like.encoding == TextEncoding::Utf16LE || like.encoding == TextEncoding::Utf16BE)
        return EncodeText(t, like.encoding); // keeps every code unit
    // The first form that reads back as exactly this text: the file's own
    // form, then UTF-8 marked by its byte-order mark, in which bytes that are
    // not UTF-8 (a folder name from an old disk or server) stay themselves
    // and cannot make the rest be read as CP932. UTF-16 keeps everything.
    const auto readsBack = [&t](const QByteArray& bytes) { return DecodeText(bytes).text == t; };
    const QByteArray utf8 = EncodeUtf8KeepingBytes(t);
    if (like.encoding == TextEncoding::Ansi) {
        QByteArray cp932;
        if (like.cp932 && EncodeWithEscapes(t, "CP932", cp932) && readsBack(cp932))
            return cp932;
        if (readsBack(utf8))
            return utf8;
    }
    const QByteArray marked = QByteArray("\xEF\xBB\xBF") + utf8;
    if (readsBack(marked))
        return marked;
    return EncodeText(t, TextEncoding::Utf16LE);
}

QByteArray ReadBinaryFile(const QString& path)
{
    const int fd = OpenForReading(path);
    QByteArray data;
    char buf[65536];
    for (;;) {
        const ssize_t got = ::read(fd, buf, sizeof buf);
        if (got < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            ::close(fd);
            throw OsError(err, path);
        }
        if (got == 0) break;
        data.append(buf, got);
    }
    ::close(fd);
    return data;
}

TextContent ReadTextFile(const QString& path)
{
    return DecodeText(ReadBinaryFile(path));
}

bool TryReadTextFile(const QString& path, TextContent& out)
{
    try {
        out = ReadTextFile(path);
        return true;
    } catch (const OsError& e) {
        if (e.Errno() == ENOENT) return false;
        throw;
    }
}

namespace {

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that a write to path changes: links followed to their end, so
// that a settings file kept in another folder through a link stays linked.
std::string WriteTarget(const std::string& path)
{
    std::string target = path;
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0) return target;
        link.resize(static_cast<size_t>(n));
        target = link.starts_with('/') ? link : FolderOf(target) + "/" + link;
    }
    throw OsError(ELOOP, FromNativeName(path));
}

} // namespace

void WriteBinaryFile(const QString& path, const QByteArray& bytes, FileMode mode)
{
    const std::string native = WriteTarget(ToNativeName(path));
    struct stat existing {};
    if (::stat(native.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)
        && (!(existing.st_mode & S_IWUSR) || ::access(native.c_str(), W_OK) != 0))
        throw OsError(EACCES, path);
    std::string tmp;
    const int fd = MakeNewFile(AT_FDCWD, native + ".", NewFileName::Hidden, tmp);
    if (fd < 0) ThrowLastOsError(path);
    // Any failure removes it again, while it is still the file written here.
    PendingTarget pending(tmp, fd);
    // Made 0600; a normal file takes the mode the umask allows.
    if (mode == FileMode::Normal && ::fchmod(fd, NewFileMode()) != 0) ThrowLastOsError(path);
    if (!WriteAll(fd, bytes)) ThrowLastOsError(path);
    if (::fsync(fd) != 0) ThrowLastOsError(path);
    if (const int err = pending.CloseFd()) throw OsError(err, path);
    if (::rename(tmp.c_str(), native.c_str()) != 0) ThrowLastOsError(path);
    pending.Release();
}

namespace {

enum class AtName { New, Replace };

// Written whole first, then named: never through a link that stands at the
// name, dangling or not. A new file never replaces (a link to its
// descriptor, or the no-replace rename); a replacing one is renamed over
// the name. path names the file in errors.
void WriteWholeTextFile(const OpenFolder& folder, const QString& name, const QString& path, const QString& text,
                        TextEncoding encoding, AtName at, FileMode mode)
{
    const std::string native = ToNativeName(name);
    PendingTarget made(folder.Fd(), "new", path);
    if (!WriteAll(made.Fd(), EncodeText(text, encoding))) throw OsError(errno, path);
    // Made 0600; a normal file takes the mode the umask allows.
    if (mode == FileMode::Normal && ::fchmod(made.Fd(), NewFileMode()) != 0) throw OsError(errno, path);
    if (at == AtName::New)
        made.CommitNew(native, path);
    else
        made.CommitTo(native, path);
}

} // namespace

void WriteNewTextFile(const QString& path, const QString& text, TextEncoding encoding)
{
    const OpenFolder folder(FolderPart(path), true);
    WriteWholeTextFile(folder, LastPart(path), path, text, encoding, AtName::New, FileMode::Normal);
}

void ReplaceWithTextFile(const QString& path, const QString& text, TextEncoding encoding, FileMode mode)
{
    const OpenFolder folder(FolderPart(path), true);
    WriteWholeTextFile(folder, LastPart(path), path, text, encoding, AtName::Replace, mode);
}

void ReplaceWithTextFile(const OpenFolder& folder, const QString& name, const QString& text, TextEncoding encoding,
                         FileMode mode)
{
    WriteWholeTextFile(folder, name, folder.PathOf(name), text, encoding, AtName::Replace, mode);
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

void WriteTextFile(const QString& path, const QString& text, TextEncoding encoding, FileMode mode)
{
    WriteBinaryFile(path, EncodeText(text, encoding), mode);
}

void WriteTextFileLike(const QString& path, const QString& text, const TextContent& like, FileMode mode)
{
    WriteBinaryFile(path, EncodeTextLike(text, like), mode);
}

} // namespace platform
