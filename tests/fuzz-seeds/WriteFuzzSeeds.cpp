// Writes the binary seeds of the fuzz targets with the tests' own writers:
// archives of every format the tests make, PE images, WAV files, plug-in
// bitmaps and pictures in the test plug-in's format. The text seeds are kept
// as they are. Run from the source folder: write_fuzz_seeds tests/fuzz-seeds
#include "tests/viewers/PictureFixtures.h"
#include "tests/kivra/PeFixture.h"
#include "tests/shims/archiver/ArchiveFixtures.h"
#include "tests/shims/gogo/WavFixture.h"

#include <QDir>

#include <cstdio>

namespace {

QString folder;

void Put(const char* target, const QString& name, const QByteArray& bytes)
{
    // An archive to list is also one to extract and one to add to.
    if (QByteArray(target) == "fuzz_archiver_listing") {
        Put("fuzz_archiver_extract", name, bytes);
        Put("fuzz_archiver_pack", name, bytes);
    }
    QDir().mkpath(folder + "/" + target);
    if (!fixture::WriteBytes(folder + "/" + target + "/" + name, bytes))
        std::fprintf(stderr, "cannot write %s/%s\n", target, qPrintable(name));
}

QByteArray Of(const std::vector<unsigned char>& b)
{
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

void Archives()
{
    const std::vector<fixture::Item> items = {
        {"readme.txt", "hello\n"},
        {"docs", "", fixture::Item::Folder},
        {"docs/報告書.txt", "日本語\n"},
        {"docs/link", "", fixture::Item::Symlink, "../readme.txt"},
    };
    for (const char* format : {"zip", "7z", "tar", "tar.gz", "tar.xz", "tar.bz2"}) {
        const QString path = QDir::tempPath() + "/vesk2-seed." + format;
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
            const qsizetype half = bytes.size() / 2;
            Put("fuzz_archiver_extract", "members.tar.gz",
                fixture::Compressed(bytes.left(half), "gzip") + fixture::Compressed(bytes.mid(half), "gzip"));
        }
        QFile::remove(path);
    }
    const std::vector<fixture::Member> members = {{"readme.txt", "hello\n"}, {"docs/a.txt", "a\n"}};
    Put("fuzz_archiver_listing", "seed.lzh", fixture::LhaStored(members));
    Put("fuzz_archiver_listing", "seed.rar", fixture::RarStored(members));
    Put("fuzz_archiver_listing", "sjis-names.zip",
        fixture::ZipStoredRawNames({{QByteArray("\x95\xf1\x8d\x90.txt"), "sjis\n"}}));
    Put("fuzz_archiver_listing", "backslash-names.zip",
        fixture::ZipStoredRawNames({{QByteArray("back\\slash.txt"), "b\n"}, {QByteArray("\x83\x5c.txt"), "so\n"}}));
}

void Executables()
{
    Put("fuzz_kivra", "pe32.exe", Of(kivratest::PeImage()));
    Put("fuzz_kivra", "pe64.dll", Of(kivratest::PeImage({true, 0x8664, 0x2022})));
}

void Sounds()
{
    const struct {
        const char* name;
        int channels, rate, bits;
    } formats[] = {{"stereo16.wav", 2, 44100, 16}, {"mono8.wav", 1, 8000, 8}, {"stereo24.wav", 2, 48000, 24}};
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
        bytes.append(char(c.dib.info.size() & 0xFF)).append(char(c.dib.info.size() >> 8));
        bytes += Of(c.dib.info) + Of(c.dib.bits);
        Put("fuzz_dib_image", QString(c.name).replace(' ', '-') + ".dib", bytes);
    }
    Put("fuzz_picture_plugin", "2x2.vkp", Vkp(2, 2));
    Put("fuzz_picture_plugin", "3x1-aspect.vkp", Vkp(3, 1, 3780, 7560));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s SEED-FOLDER\n", argv[0]);
        return 2;
    }
    folder = QString::fromLocal8Bit(argv[1]);
    Archives();
    Executables();
    Sounds();
    Pictures();
    return 0;
}
