#include "platform/ElfNote.h"

#include "platform/Exception.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <elf.h>

namespace platform {

namespace {

[[noreturn]] void NotElf(const QString& path)
{
    throw OsError(ENOEXEC, path);
}

template <class T>
T Read(const QByteArray& bytes, quint64 offset, const QString& path)
{
    if (offset > static_cast<quint64>(bytes.size()) || bytes.size() - offset < sizeof(T))
        NotElf(path);
    T value;
    std::memcpy(&value, bytes.constData() + offset, sizeof(T));
    return value;
}

template <class Ehdr, class Shdr>
bool FindSection(const QByteArray& file, const char* name, QByteArray& out, const QString& path)
{
    const Ehdr eh = Read<Ehdr>(file, 0, path);
    if (eh.e_shoff == 0 || eh.e_shnum == 0)
        return false;
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shstrndx >= eh.e_shnum)
        NotElf(path);
    const Shdr strtab = Read<Shdr>(file, eh.e_shoff + quint64(eh.e_shstrndx) * sizeof(Shdr), path);
    if (strtab.sh_offset > quint64(file.size()) || strtab.sh_size > quint64(file.size()) - strtab.sh_offset)
        NotElf(path);
    const size_t nameLen = std::strlen(name);
    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        const Shdr sh = Read<Shdr>(file, eh.e_shoff + quint64(i) * sizeof(Shdr), path);
        if (sh.sh_name >= strtab.sh_size || strtab.sh_size - sh.sh_name <= nameLen)
            continue;
        const char* secName = file.constData() + strtab.sh_offset + sh.sh_name;
        if (std::memcmp(secName, name, nameLen + 1) != 0)
            continue;
        if (sh.sh_type == SHT_NOBITS || sh.sh_offset > quint64(file.size())
            || sh.sh_size > quint64(file.size()) - sh.sh_offset)
            NotElf(path);
        out = file.mid(qsizetype(sh.sh_offset), qsizetype(sh.sh_size));
        return true;
    }
    return false;
}

} // namespace

bool ReadElfSection(const QString& path, const char* sectionName, QByteArray& out)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        const int err = f.exists() ? EACCES : ENOENT;
        throw OsError(err, path);
    }
    // Our binaries are small; mapping would work too, reading is simpler.
    const QByteArray file = f.readAll();
    if (file.size() < EI_NIDENT || std::memcmp(file.constData(), ELFMAG, SELFMAG) != 0)
        NotElf(path);
    const bool little = file.at(EI_DATA) == ELFDATA2LSB;
    if (little != (Q_BYTE_ORDER == Q_LITTLE_ENDIAN))
        NotElf(path); // another machine's byte order: not one of ours
    switch (file.at(EI_CLASS)) {
    case ELFCLASS64:
        return FindSection<Elf64_Ehdr, Elf64_Shdr>(file, sectionName, out, path);
    case ELFCLASS32:
        return FindSection<Elf32_Ehdr, Elf32_Shdr>(file, sectionName, out, path);
    default:
        NotElf(path);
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
