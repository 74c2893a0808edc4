// Writes the binary seeds of the fuzz targets with the tests' own writers:
// archives of every format the tests make, PE images, WAV files, plug-in
// bitmaps, pictures in the test plug-in's format, a small ELF file and an
// access ACL as its attribute holds it. The
// text seeds are kept as they are. Run from the source folder:
// write_fuzz_seeds tests/fuzz-seeds
#include "tests/platform/AclFixture.h"
#include "tests/viewers/PictureFixtures.h"
#include "tests/kivra/PeFixture.h"
#include "tests/shims/archiver/ArchiveFixtures.h"
#include "tests/shims/gogo/WavFixture.h"

#include <QDir>

#include <cstdio>
#include <cstring>
#include <elf.h>

namespace {

// The seed root from the command line, set once in main before any writer runs; Put builds every
// path under it.
QString folder;

// Writes bytes to folder/target/name, making the target folder first. A failed write is reported
// on stderr and the run goes on, and main still returns 0.
void Put(const char* target, const QString& name, const QByteArray& bytes)
{
    // An archive to list is also one to extract and one to add to.
    if (QByteArray(target) == "fuzz_archiver_listing") {
        // Only the listing target fans out, and the two extra targets do not, so the recursion
        // stops at one level and one listing seed becomes three files.
        Put("fuzz_archiver_extract", name, bytes);
        Put("fuzz_archiver_pack", name, bytes);
    }
    QDir().mkpath(folder + "/" + target);
    if (!fixture::WriteBytes(folder + "/" + target + "/" + name, bytes))
        std::fprintf(stderr, "cannot write %s/%s\n", target, qPrintable(name));
}

// Copies a byte vector into a QByteArray of the same length so Put can take it.
QByteArray Of(const std::vector<unsigned char>& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

void Archives()
{
    // The entries hold a plain file, a folder, a non-ASCII name and a symlink pointing one level
    // up, so each format's seed carries every kind of entry the writer makes.
    const std::vector<fixture::Item> items = {
        {"readme.txt", "hello\n"},
        {"docs", "", fixture::Item::Folder},
        {"docs/報告書.txt", "日本語\n"},
        {"docs/link", "", fixture::Item::Symlink, "../readme.txt"},
    };
    for (const char* format : {"zip", "7z", "tar", "tar.gz", "tar.xz", "tar.bz2"}) {
        // Every format reuses one temporary name; the file is removed after reading, before the
        // next format is written.
        const QString path = QDir::tempPath() + "/vesk2-seed." + format;
        // A format the writer fails on is reported and skipped; the remaining formats still get
        // their seeds.
        if (!fixture::WriteArchive(path, format, items)) {
            std::fprintf(stderr, "cannot write a %s archive\n", format);
            continue;
        }
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        Put("fuzz_archiver_listing", QString("seed.") + format, bytes);
        // A tar in two gzip members, as concatenated files are.
        if (QByteArray(format) == "tar") {
            // The split is by size, so an odd length puts the extra byte in the second member:
            // 1025 bytes become 512 and 513, each gzipped on its own and then concatenated.
            const qsizetype half = bytes.size() / 2;
            Put("fuzz_archiver_extract", "members.tar.gz",
                fixture::Compressed(bytes.left(half), "gzip") + fixture::Compressed(bytes.mid(half), "gzip"));
        }
        QFile::remove(path);
    }
    // The LZH and RAR seeds come from the stored-member writers, not from WriteArchive.
    const std::vector<fixture::Member> members = {{"readme.txt", "hello\n"}, {"docs/a.txt", "a\n"}};
    Put("fuzz_archiver_listing", "seed.lzh", fixture::LhaStored(members));
    Put("fuzz_archiver_listing", "seed.rar", fixture::RarStored(members));
    // The names are passed as raw bytes, so the zip stores them as given, with no re-encoding.
    Put("fuzz_archiver_listing", "sjis-names.zip",
        fixture::ZipStoredRawNames({{QByteArray("\x95\xf1\x8d\x90.txt"), "sjis\n"}}));
    Put("fuzz_archiver_listing", "backslash-names.zip",
        fixture::ZipStoredRawNames({{QByteArray("back\\slash.txt"), "b\n"}, {QByteArray("\x83\x5c.txt"), "so\n"}}));
}

void Executables()
{
    Put("fuzz_kivra", "pe32.exe", Of(kivratest::PeImage()));
    // The initializer is positional, so it sets pe64, machine and characteristics in the order the
    // tests' designated initializers name them.
    Put("fuzz_kivra", "pe64.dll", Of(kivratest::PeImage({true, 0x8664, 0x2022})));
}

void Sounds()
{
    const struct {
        const char* name;
        int channels, rate, bits;
    } formats[] = {{"stereo16.wav", 2, 44100, 16}, {"mono8.wav", 1, 8000, 8}, {"stereo24.wav", 2, 48000, 24}};
    // Each format is written to the same temporary path, read back and deleted before the next.
    for (const auto& f : formats) {
        const QString path = QDir::tempPath() + "/vesk2-seed.wav";
        WriteSineWav(path.toStdString(), f.channels, f.rate, f.bits, 0.001);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        Put("fuzz_wav", f.name, file.readAll());
        QFile::remove(path);
    }
}

void Pictures()
{
    using namespace picturefixture;
    for (const GoodCase& c : GoodCases()) {
        // The target's first two bytes say where the information block ends.
        QByteArray bytes;
        // The size is stored low byte first, so a 40-byte information block gives 0x28 then 0x00;
        // only the low 16 bits are kept.
        bytes.append(char(c.dib.info.size() & 0xFF)).append(char(c.dib.info.size() >> 8));
        bytes += Of(c.dib.info) + Of(c.dib.bits);
        // Blanks in the case name become dashes in the file name.
        Put("fuzz_dib_image", QString(c.name).replace(' ', '-') + ".dib", bytes);
    }
    Put("fuzz_picture_plugin", "2x2.vkp", Vkp(2, 2));
    Put("fuzz_picture_plugin", "3x1-aspect.vkp", Vkp(3, 1, 3780, 7560));
}

// A small ELF file of this machine's kind: two segments and a version note
// section, whole and cut inside its last segment.
void Elf()
{
    const QByteArray note = [] {
        QByteArray n;
        // The ELF note header's words are name size, descriptor size and type: 6 counts "VESK2"
        // and its terminator, padded to 8 bytes, and 8 is the padded length of the version text,
        // which makes the note 28 bytes.
        const std::uint32_t head[3] = {6, 8, 1};
        n.append(reinterpret_cast<const char*>(head), sizeof head);
        n.append("VESK2\0\0\0", 8).append("1.0.0\0\0\0", 8);
        return n;
    }();
    // The 31 characters of the table plus the literal's closing NUL make 32; ".shstrtab" starts at
    // offset 1 and the note's name at 11, the values sh_name uses below.
    const QByteArray names("\0.shstrtab\0.note.vesk2.version\0", 32);
    Elf64_Ehdr eh{};
    std::memcpy(eh.e_ident, ELFMAG, SELFMAG);
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_type = ET_DYN;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_phoff = sizeof eh;
    eh.e_phentsize = sizeof(Elf64_Phdr);
    eh.e_phnum = 2;
    eh.e_ehsize = sizeof eh;
    // With the 64-byte ELF header and two 56-byte program headers, the note starts at 176, the
    // names at 204 and the section headers at 236.
    const std::uint64_t noteAt = sizeof eh + 2 * sizeof(Elf64_Phdr);
    const std::uint64_t namesAt = noteAt + std::uint64_t(note.size());
    eh.e_shoff = namesAt + std::uint64_t(names.size());
    eh.e_shentsize = sizeof(Elf64_Shdr);
    eh.e_shnum = 3;
    eh.e_shstrndx = 1;
    Elf64_Phdr ph[2]{};
    ph[0].p_type = PT_LOAD;
    // The load segment covers the file from offset 0 up to the section header table, 236 bytes.
    ph[0].p_filesz = ph[0].p_memsz = eh.e_shoff;
    ph[1].p_type = PT_NOTE;
    ph[1].p_offset = noteAt;
    ph[1].p_filesz = ph[1].p_memsz = std::uint64_t(note.size());
    // sh[0] stays all zero, the null section ELF reserves at index 0.
    Elf64_Shdr sh[3]{};
    sh[1].sh_name = 1;
    sh[1].sh_type = SHT_STRTAB;
    sh[1].sh_offset = namesAt;
    sh[1].sh_size = std::uint64_t(names.size());
    sh[2].sh_name = 11;
    sh[2].sh_type = SHT_NOTE;
    sh[2].sh_offset = noteAt;
    sh[2].sh_size = std::uint64_t(note.size());
    QByteArray bytes(reinterpret_cast<const char*>(&eh), sizeof eh);
    bytes.append(reinterpret_cast<const char*>(ph), sizeof ph).append(note).append(names);
    bytes.append(reinterpret_cast<const char*>(sh), sizeof sh);
    Put("fuzz_elf_file", "note.so", bytes);
    // Cutting at namesAt keeps the headers and the note but drops the name table and the section
    // headers that e_shoff points to.
    Put("fuzz_elf_file", "cut.so", bytes.left(qsizetype(namesAt)));
}

} // namespace

void Acl()
{
    const std::string value = aclfixture::Value(5);
    // The size is passed explicitly, so any zero bytes inside the value are copied too.
    Put("fuzz_access_acl", "acl.bin", QByteArray(value.data(), qsizetype(value.size())));
}

int main(int argc, char** argv)
{
    // Needs exactly one argument; otherwise it prints the usage and exits with 2 before writing
    // anything.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
        return 2;
    }
    // The argument is decoded with the locale's encoding.
    folder = QString::fromLocal8Bit(argv[1]);
    Archives();
    Executables();
    Sounds();
    Pictures();
    Elf();
    Acl();
    return 0;
}
