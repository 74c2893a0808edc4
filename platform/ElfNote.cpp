#include "platform/ElfNote.h"

#include "platform/Exception.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <elf.h>

namespace platform {

namespace {

[[noreturn]] void NotElf(const QString& path)
{
    throw OsError(ENOEXEC, path);
}

// The file read piece by piece: a program built with debugging records is
// tens of megabytes, of which only the headers and one section are wanted.
class ElfFile {
public:
    ElfFile(QFile& file, const QString& path) : file_(file), path_(path), size_(static_cast<quint64>(file.size())) {}
    quint64 Size() const { return size_; }
    // size bytes at offset; not ELF when they are not all in the file.
    QByteArray Bytes(quint64 offset, quint64 size) const
    {
        if (offset > size_ || size > size_ - offset || !file_.seek(static_cast<qint64>(offset)))
            NotElf(path_);
        QByteArray bytes = file_.read(static_cast<qint64>(size));
        if (static_cast<quint64>(bytes.size()) != size)
            NotElf(path_);
        return bytes;
    }
    template <class T>
    T Read(quint64 offset) const
    {
        const QByteArray bytes = Bytes(offset, sizeof(T));
        T value;
        std::memcpy(&value, bytes.constData(), sizeof(T));
        return value;
    }

private:
    QFile& file_;
    const QString& path_;
    const quint64 size_;
};

template <class Ehdr, class Shdr>
bool FindSection(const ElfFile& file, const char* name, QByteArray& out, const QString& path)
{
    const Ehdr eh = file.Read<Ehdr>(0);
    if (eh.e_shoff == 0 || eh.e_shnum == 0)
        return false;
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shstrndx >= eh.e_shnum)
        NotElf(path);
    auto header = [&](unsigned i) { return file.Read<Shdr>(eh.e_shoff + quint64(i) * sizeof(Shdr)); };
    const Shdr strtabHeader = header(eh.e_shstrndx);
    const QByteArray strtab = file.Bytes(strtabHeader.sh_offset, strtabHeader.sh_size);
    const size_t nameLen = std::strlen(name);
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        const Shdr sh = header(i);
        if (sh.sh_name >= quint64(strtab.size()) || quint64(strtab.size()) - sh.sh_name <= nameLen)
            continue;
        if (std::memcmp(strtab.constData() + sh.sh_name, name, nameLen + 1) != 0)
            continue;
        if (sh.sh_type == SHT_NOBITS)
            NotElf(path);
        out = file.Bytes(sh.sh_offset, sh.sh_size);
        return true;
    }
    return false;
}

template <class Ehdr, class Phdr>
bool SegmentPastEnd(const ElfFile& file)
{
    const Ehdr eh = file.Read<Ehdr>(0);
    // A table the loader would not take is its to refuse.
    if (eh.e_phnum == 0 || eh.e_phentsize != sizeof(Phdr))
        return false;
    for (unsigned i = 0; i < eh.e_phnum; ++i) {
        const Phdr ph = file.Read<Phdr>(eh.e_phoff + quint64(i) * sizeof(Phdr));
        if (ph.p_filesz > 0 && (ph.p_offset > file.Size() || ph.p_filesz > file.Size() - ph.p_offset))
            return true;
    }
    return false;
}

// The identification bytes of an ELF file of this machine's byte order;
// empty for any other file. Throws as ElfFile does.
QByteArray OwnElfIdent(const ElfFile& file)
{
    const QByteArray ident = file.Size() < EI_NIDENT ? QByteArray() : file.Bytes(0, EI_NIDENT);
    if (ident.size() < EI_NIDENT || std::memcmp(ident.constData(), ELFMAG, SELFMAG) != 0)
        return QByteArray();
    const bool little = ident.at(EI_DATA) == ELFDATA2LSB;
    if (little != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN))
        return QByteArray(); // another machine's byte order: not one of ours
    return ident;
}

} // namespace

bool ReadElfSection(const QString& path, const char* sectionName, QByteArray& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        const int err = f.exists() ? EACCES : ENOENT;
        throw OsError(err, path);
    }
    const ElfFile file(f, path);
    const QByteArray ident = OwnElfIdent(file);
    if (ident.isEmpty())
        NotElf(path);
    switch (ident.at(EI_CLASS)) {
    case ELFCLASS64:
        return FindSection<Elf64_Ehdr, Elf64_Shdr>(file, sectionName, out, path);
    case ELFCLASS32:
        return FindSection<Elf32_Ehdr, Elf32_Shdr>(file, sectionName, out, path);
    default:
        NotElf(path);
    }
}

bool ElfCutShort(const QString& path)
{
    // Only a plain file is read: opening a pipe would wait for a writer.
    if (!QFileInfo(path).isFile())
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    try {
        const ElfFile file(f, path);
        const QByteArray ident = OwnElfIdent(file);
        if (ident.isEmpty())
            return false;
        switch (ident.at(EI_CLASS)) {
        case ELFCLASS64:
            return SegmentPastEnd<Elf64_Ehdr, Elf64_Phdr>(file);
        case ELFCLASS32:
            return SegmentPastEnd<Elf32_Ehdr, Elf32_Phdr>(file);
        default:
            return false;
        }
    } catch (const OsError&) {
        // A header or the table itself lies past the end.
        return true;
    }
}

bool FindElfNote(const QByteArray& section, const char* noteName, QByteArray& desc)
{
    const quint32 wantLen = quint32(std::strlen(noteName) + 1);
    qsizetype pos = 0;
    auto pad = [](quint64 n) { return (n + 3) / 4 * 4; };
    while (section.size() - pos >= 12) {
        quint32 hdr[3];
        std::memcpy(hdr, section.constData() + pos, sizeof hdr);
        const quint64 nameEnd = quint64(pos) + 12 + pad(hdr[0]);
        const quint64 descEnd = nameEnd + pad(hdr[1]);
        if (nameEnd + hdr[1] > quint64(section.size()))
            return false;
        if (hdr[0] == wantLen && std::memcmp(section.constData() + pos + 12, noteName, wantLen) == 0) {
            desc = section.mid(qsizetype(nameEnd), qsizetype(hdr[1]));
            return true;
        }
        pos = qsizetype(descEnd);
    }
    return false;
}

} // namespace platform
