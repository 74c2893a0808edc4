// Our seven archiver libraries, driven through the program's bindings and
// operation objects against archives the tests make.
#include "ArchiveFixtures.h"
#include "archive/ArchiveListing.h"
#include "archive/ArchiverDlls.h"
#include "archive/ArchiverFactory.h"
#include "foundation/Config1.h"
#include "foundation/DelimitedText.h"
#include "platform/Exception.h"
#include "platform/MadeFile.h"
#include "shims/archiver/ArchiverExports.h"
#include "tests/platform/FifoTrap.h"
#include "tests/platform/FileSystemRoutes.h"
#include "tests/platform/NameWrites.h"
#include "tests/platform/ReusedInode.h"
#include "tests/platform/TmpfsMount.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <thread>

// gtest finds it beside QString.
void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString BinDir()
{
    const QByteArray env = qgetenv("VESK2_BIN_DIR");
    return env.isEmpty() ? QString::fromUtf8(VESK2_DEFAULT_BIN_DIR) : QString::fromLocal8Bit(env);
}

struct Listed {
    QString name;
    std::uint64_t size = 0;
    bool sizeOk = false;
    int attributes = 0;
    FILETIME64 written = 0;
    bool timeOk = false;
};

std::map<QString, Listed> List(TArchiver& b, const QString& path)
{
    std::map<QString, Listed> out;
    EXPECT_NE(b.GetRunning(), 1);
    if (!b.OpenArchive(nullptr, path)) {
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return out;
    }
    std::vector<char16_t> buffer(32767);
    int rc = b.FindFirst(QStringLiteral("*"));
    for (; rc == 0; rc = b.FindNext()) {
        Listed e;
        EXPECT_EQ(b.GetFileName(buffer.data(), 32767), 0);
        e.name = QString::fromUtf16(buffer.data());
        e.sizeOk = b.GetOriginalSize(e.size) == 1;
        e.attributes = b.GetAttribute();
        e.timeOk = b.GetWriteTime(e.written) != 0;
        out[e.name] = e;
    }
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(b.CloseArchive(), 0);
    return out;
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

FILETIME64 FileTimeOf(time_t t)
{
    return static_cast<FILETIME64>(t) * 10000000ULL + platform::kUnixEpochFileTime;
}

class ArchiverLibraries : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + u'/';
    }
    std::unique_ptr<TArchiver> Binding(const char* dll)
    {
        auto b = CreateArchiverDll(QString::fromUtf8(dll), BinDir());
        EXPECT_TRUE(b && b->GetHandle() != nullptr) << dll;
        return b;
    }
    std::unique_ptr<TArchiverOpe> Ope(const char* dll)
    {
        return CreateArchiverOpe(nullptr, QString::fromUtf8(dll), BinDir());
    }
    QString Fresh(const QString& name)
    {
        const QString path = root + name + u'/';
        QDir().mkpath(path);
        return path;
    }
    QTemporaryDir dir;
    QString root;
};

const std::vector<fixture::Item> kTree = {
    {"a.txt", "hello"},
    {"dir", "", fixture::Item::Folder},
    {"dir/b.txt", "world"},
    {"日本語/ファイル.txt", "にほんご"},
    {".hidden", "h"},
};

TEST_F(ArchiverLibraries, ReadAndExtractWhatLibarchiveWrites)
{
    struct Case {
        const char* format;
        std::vector<const char*> readers;
        std::vector<const char*> refusers;
    };
    const Case cases[] = {
        {"zip", {"7-ZIP32.DLL", "UNZIP32.DLL"}, {"TAR32.DLL", "CAB32.DLL", "UNRAR32.DLL", "UNLHA32.DLL"}},
        {"7z", {"7-ZIP32.DLL"}, {"UNZIP32.DLL", "TAR32.DLL", "CAB32.DLL"}},
        {"tar.gz", {"7-ZIP32.DLL", "TAR32.DLL"}, {"UNZIP32.DLL", "UNRAR32.DLL"}},
        {"tar.xz", {"7-ZIP32.DLL", "TAR32.DLL"}, {"UNZIP32.DLL", "UNLHA32.DLL"}},
        {"tar.bz2", {"TAR32.DLL"}, {"CAB32.DLL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const QString archive = root + QStringLiteral("in.") + QString::fromUtf8(c.format);
        ASSERT_TRUE(fixture::WriteArchive(archive, c.format, kTree));
        for (const char* dll : c.refusers)
            EXPECT_NE(Binding(dll)->CheckArchive(archive), 1) << dll;
        for (const char* dll : c.readers) {
            SCOPED_TRACE(dll);
            auto b = Binding(dll);
            EXPECT_EQ(b->CheckArchive(archive), 1);
            const auto listed = List(*b, archive);
            std::set<QString> names;
            for (const auto& [name, e] : listed)
                names.insert(name);
            const std::set<QString> expected{QStringLiteral("a.txt"), QStringLiteral("dir"), QStringLiteral("dir/b.txt"),
                                             QStringLiteral("日本語/ファイル.txt"), QStringLiteral(".hidden")};
            EXPECT_EQ(names, expected);
            if (listed.count(QStringLiteral("dir/b.txt"))) {
                const Listed& b2 = listed.at(QStringLiteral("dir/b.txt"));
                EXPECT_TRUE(b2.sizeOk);
                EXPECT_EQ(b2.size, 5u);
                EXPECT_TRUE(b2.timeOk);
                EXPECT_EQ(b2.written, FileTimeOf(1700000000));
                EXPECT_EQ(b2.attributes, 0);
            }
            if (listed.count(QStringLiteral("dir"))) {
                EXPECT_EQ(listed.at(QStringLiteral("dir")).attributes & 0x10, 0x10);
            }
            if (listed.count(QStringLiteral(".hidden"))) {
                EXPECT_EQ(listed.at(QStringLiteral(".hidden")).attributes & 0x02, 0x02);
            }

            auto ope = Ope(dll);
            const QString target = Fresh(QStringLiteral("out-") + QString::fromUtf8(c.format) + u'-' + QString::fromUtf8(dll));
            EXPECT_TRUE(ope->ExtractAll(archive, target));
            EXPECT_EQ(ReadFile(target + QStringLiteral("a.txt")), "hello");
            EXPECT_EQ(ReadFile(target + QStringLiteral("dir/b.txt")), "world");
            EXPECT_EQ(ReadFile(target + QStringLiteral("日本語/ファイル.txt")), QStringLiteral("にほんご").toUtf8());
            EXPECT_EQ(QFileInfo(target + QStringLiteral("dir/b.txt")).lastModified().toSecsSinceEpoch(), 1700000000);

            const QString one = Fresh(QStringLiteral("one-") + QString::fromUtf8(c.format) + u'-' + QString::fromUtf8(dll));
            EXPECT_TRUE(ope->ExtractFile(archive, one, QStringLiteral("dir/b.txt"), true));
            EXPECT_EQ(ReadFile(one + QStringLiteral("dir/b.txt")), "world");
            EXPECT_FALSE(QFile::exists(one + QStringLiteral("a.txt")));
            EXPECT_FALSE(ope->ExtractFile(archive, one, QStringLiteral("no-such-entry"), true));
            const QString folder = Fresh(QStringLiteral("folder-") + QString::fromUtf8(c.format) + u'-' + QString::fromUtf8(dll));
            EXPECT_TRUE(ope->ExtractFolder(archive, folder, QStringLiteral("日本語"), true));
            EXPECT_TRUE(QFile::exists(folder + QStringLiteral("日本語/ファイル.txt")));
            EXPECT_FALSE(QFile::exists(folder + QStringLiteral("a.txt")));
        }
    }
}

TEST_F(ArchiverLibraries, ExistingFilesAreKeptAndNamedNeverReportedAsWritten)
{
    struct Case {
        const char* format;
        const char* dll;
    };
    const Case cases[] = {{"zip", "7-ZIP32.DLL"}, {"zip", "UNZIP32.DLL"}, {"tar.gz", "TAR32.DLL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dll);
        const QString archive = root + QStringLiteral("in.") + QString::fromUtf8(c.format);
        ASSERT_TRUE(fixture::WriteArchive(archive, c.format, kTree));
        const QString target = Fresh(QStringLiteral("kept-") + QString::fromUtf8(c.dll));
        QDir().mkpath(target + QStringLiteral("dir"));
        for (const char* existing : {"a.txt", "dir/b.txt"})
            ASSERT_TRUE(fixture::WriteBytes(target + QString::fromUtf8(existing), "old"));
        auto ope = Ope(c.dll);
        EXPECT_FALSE(ope->ExtractAll(archive, target));
        EXPECT_EQ(ope->LastResult, kArcErrKept);
        EXPECT_EQ(ope->LastKeptCount, 2);
        EXPECT_EQ(ope->LastKept, (QStringList{QStringLiteral("a.txt"), QStringLiteral("dir/b.txt")}));
        EXPECT_EQ(ReadFile(target + QStringLiteral("a.txt")), "old");
        EXPECT_EQ(ReadFile(target + QStringLiteral("dir/b.txt")), "old");
        // Everything else was written.
        EXPECT_EQ(ReadFile(target + QStringLiteral("日本語/ファイル.txt")), QStringLiteral("にほんご").toUtf8());
        EXPECT_EQ(ReadFile(target + QStringLiteral(".hidden")), "h");
        // A single entry the same way; the next command starts with no names.
        EXPECT_FALSE(ope->ExtractFile(archive, target, QStringLiteral("a.txt"), false));
        EXPECT_EQ(ope->LastKept, QStringList{QStringLiteral("a.txt")});
        EXPECT_TRUE(ope->ExtractFile(archive, Fresh(QStringLiteral("fresh-") + QString::fromUtf8(c.dll)),
                                     QStringLiteral("a.txt"), false));
        EXPECT_EQ(ope->LastKeptCount, 0);
        EXPECT_TRUE(ope->LastKept.isEmpty());
    }
}

// An extracted file takes its name only once it is whole (and, out of a
// compressed stream, checked): it is written without a name or under a
// hidden one and then named, never written into under its own name, where a
// kill half-way would leave it cut; on every route a file system allows. No
// hidden name stays.
TEST_F(ArchiverLibraries, ExtractedFilesAreNeverWrittenUnderTheirNames)
{
    struct Case {
        const char* format;
        const char* dll;
    };
    const Case cases[] = {{"zip", "UNZIP32.DLL"}, {"7z", "7-ZIP32.DLL"}, {"tar.gz", "TAR32.DLL"}};
    for (const routes::Route& route : routes::kRoutes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(route.what) + ", " + c.dll);
            const routes::OnRoute on(route);
            const QString archive = root + QStringLiteral("named.") + QString::fromUtf8(c.format);
            ASSERT_TRUE(fixture::WriteArchive(archive, c.format, kTree));
            const QString target =
                Fresh(QStringLiteral("named-%1-").arg(&route - routes::kRoutes) + QString::fromUtf8(c.dll));
            NameWrites writes(target.toStdString());
            ASSERT_TRUE(writes.Watching());
            auto ope = Ope(c.dll);
            EXPECT_TRUE(ope->ExtractAll(archive, target));
            EXPECT_EQ(ReadFile(target + QStringLiteral("a.txt")), "hello");
            EXPECT_EQ(ReadFile(target + QStringLiteral(".hidden")), "h");
            const std::set<std::string> written = writes.Written();
            for (const char* name : {"a.txt", ".hidden"})
                EXPECT_EQ(written.count(name), 0u) << name << " was written under its own name";
            const QStringList left = QDir(target).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            EXPECT_TRUE(left.filter(QStringLiteral(".vesk2-")).isEmpty()) << left.join(u' ').toStdString();
        }
    }
}

TEST_F(ArchiverLibraries, PackRoundTripsReadBackByBsdtar)
{
    const QString base = Fresh(QStringLiteral("src"));
    QDir().mkpath(base + QStringLiteral("sub/deeper"));
    ASSERT_TRUE(fixture::WriteBytes(base + QStringLiteral("a.txt"), "alpha"));
    ASSERT_TRUE(fixture::WriteBytes(base + QStringLiteral("sub/deeper/b.txt"), "beta"));
    ASSERT_TRUE(fixture::WriteBytes(base + QStringLiteral("名前.txt"), "namae"));
    const QStringList names{QStringLiteral("a.txt"), QStringLiteral("sub"), QStringLiteral("名前.txt")};
    struct Case {
        const char* packer;
        const char* archive;
        const char* options;
        const char* reader;
    };
    const Case cases[] = {
        {"7-ZIP32.DLL", "x.zip", "-tzip -mx=5", "UNZIP32.DLL"},
        {"7-ZIP32.DLL", "x.7z", "-t7z -mx=9", "7-ZIP32.DLL"},
        {"7-ZIP32.DLL", "stored.zip", "-tzip -mx=0", "7-ZIP32.DLL"},
        {"TAR32.DLL", "x.tgz", "-z6", "TAR32.DLL"},
        {"TAR32.DLL", "x.tar.xz", "", "7-ZIP32.DLL"},
        {"TAR32.DLL", "x.tar", "", "TAR32.DLL"},
        {"ZIP32J.DLL", "j.zip", "-6 -S", "7-ZIP32.DLL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const QString archive = root + QString::fromUtf8(c.archive);
        auto packer = Ope(c.packer);
        ASSERT_TRUE(packer->Pack(archive, base, names, QString::fromUtf8(c.options), QString()));
        QStringList listed = fixture::BsdtarList(archive);
        listed.sort();
        EXPECT_EQ(listed, (QStringList{QStringLiteral("a.txt"), QStringLiteral("sub"), QStringLiteral("sub/deeper"),
                                       QStringLiteral("sub/deeper/b.txt"), QStringLiteral("名前.txt")}));
        const QString target = Fresh(QStringLiteral("rt-") + QString::fromUtf8(c.archive));
        EXPECT_TRUE(Ope(c.reader)->ExtractAll(archive, target));
        EXPECT_EQ(ReadFile(target + QStringLiteral("sub/deeper/b.txt")), "beta");
        EXPECT_EQ(ReadFile(target + QStringLiteral("名前.txt")), "namae");
    }
    // A file, not a tape: a tar ends with its end records, its last block
    // not padded out to a whole 10 KiB.
    EXPECT_LT(QFileInfo(root + QStringLiteral("x.tar")).size(), 10240);
    EXPECT_EQ(QFileInfo(root + QStringLiteral("x.tar")).size() % 512, 0);
    // Adding to an archive that is there keeps what it held.
    const QString archive = root + QStringLiteral("x.zip");
    ASSERT_TRUE(fixture::WriteBytes(base + QStringLiteral("later.txt"), "later"));
    ASSERT_TRUE(Ope("7-ZIP32.DLL")->Pack(archive, base, {QStringLiteral("later.txt")}, QStringLiteral("-tzip"), QString()));
    EXPECT_EQ(fixture::BsdtarList(archive).size(), 6);
}

TEST_F(ArchiverLibraries, FormatsThatCannotBeWrittenFailAndLeaveNothing)
{
    const QString base = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(base + QStringLiteral("a.txt"), "alpha"));
    struct Case {
        const char* dll;
        const char* archive;
        const char* options;
        const char* sfx;
    };
    const Case cases[] = {
        {"UNLHA32.DLL", "x.lzh", "-jm2", ""},
        {"UNLHA32.DLL", "x.lzh", "-jm2", "-gw3"},
        {"CAB32.DLL", "x.cab", "-mz", ""},
        {"CAB32.DLL", "x.cab", "-mz", "-f"},
        {"7-ZIP32.DLL", "x.7z", "-t7z", "-sfx"},
        {"7-ZIP32.DLL", "x.7z", "-t7z -mx=5 -p", ""},
        {"ZIP32J.DLL", "x.zip", "-6 -S -P \"\"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dll) + " " + c.options + " " + c.sfx);
        const QString archive = root + QString::fromUtf8(c.archive);
        EXPECT_FALSE(Ope(c.dll)->Pack(archive, base, {QStringLiteral("a.txt")}, QString::fromUtf8(c.options),
                                      QString::fromUtf8(c.sfx)));
        EXPECT_FALSE(QFile::exists(archive));
        EXPECT_FALSE(QFile::exists(ArchiverSfxName(archive)));
        EXPECT_EQ(QDir(root).entryList({QStringLiteral("x.*")}, QDir::Files), QStringList());
    }
    // A zip's self-extracting step fails, and the archive made before it stays.
    const QString zip = root + QStringLiteral("keep.zip");
    EXPECT_FALSE(Ope("ZIP32J.DLL")->Pack(zip, base, {QStringLiteral("a.txt")}, QStringLiteral("-6 -S"), QStringLiteral("--sfx")));
    EXPECT_TRUE(QFile::exists(zip));
}

TEST_F(ArchiverLibraries, CabLhaAndRarAreRead)
{
    // CAB from gcab, run in the folder so that the names are bare.
    const QString cabSrc = Fresh(QStringLiteral("cabsrc"));
    ASSERT_TRUE(fixture::WriteBytes(cabSrc + QStringLiteral("one.txt"), "first"));
    ASSERT_TRUE(fixture::WriteBytes(cabSrc + QStringLiteral("two.txt"), "second"));
    QProcess gcab;
    gcab.setWorkingDirectory(cabSrc);
    gcab.start(QStringLiteral("gcab"), {QStringLiteral("-c"), root + QStringLiteral("x.cab"), QStringLiteral("one.txt"),
                                        QStringLiteral("two.txt")});
    ASSERT_TRUE(gcab.waitForFinished(60000));
    ASSERT_EQ(gcab.exitCode(), 0) << gcab.readAllStandardError().toStdString();
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("x.lzh"),
                                    fixture::LhaStored({{"hello.txt", "lha data"}, {"more.txt", "second member"}})));
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("x.rar"),
                                    fixture::RarStored({{"readme.txt", "rar data"}, {"b.txt", "bee"}})));
    struct Case {
        const char* dll;
        const char* archive;
        const char* entry;
        const char* content;
        std::uint64_t size;
    };
    const Case cases[] = {
        {"CAB32.DLL", "x.cab", "two.txt", "second", 6},
        {"UNLHA32.DLL", "x.lzh", "more.txt", "second member", 13},
        {"UNRAR32.DLL", "x.rar", "b.txt", "bee", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dll);
        const QString archive = root + QString::fromUtf8(c.archive);
        auto b = Binding(c.dll);
        ASSERT_EQ(b->CheckArchive(archive), 1);
        EXPECT_NE(Binding("7-ZIP32.DLL")->CheckArchive(archive), 1);
        const auto listed = List(*b, archive);
        ASSERT_EQ(listed.size(), 2u);
        ASSERT_TRUE(listed.count(QString::fromUtf8(c.entry)));
        const Listed& e = listed.at(QString::fromUtf8(c.entry));
        EXPECT_TRUE(e.sizeOk);
        EXPECT_EQ(e.size, c.size);
        EXPECT_TRUE(e.timeOk);
        const QString target = Fresh(QStringLiteral("x-") + QString::fromUtf8(c.dll));
        EXPECT_TRUE(Ope(c.dll)->ExtractFile(archive, target, QString::fromUtf8(c.entry), true));
        EXPECT_EQ(ReadFile(target + QString::fromUtf8(c.entry)), c.content);
    }
    // The stored DOS stamps are local times; the bindings hand back UTC.
    auto lha = Binding("UNLHA32.DLL");
    const FILETIME64 local = FileTimeOf(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)).toSecsSinceEpoch());
    EXPECT_EQ(List(*lha, root + QStringLiteral("x.lzh")).at(QStringLiteral("hello.txt")).written, local);
    auto rar = Binding("UNRAR32.DLL");
    EXPECT_EQ(List(*rar, root + QStringLiteral("x.rar")).at(QStringLiteral("b.txt")).written, local);
}

TEST_F(ArchiverLibraries, TypeAnsiSendsTheSameNamesThroughThe8BitExports)
{
    const QString archive = root + QStringLiteral("x.tar");
    ASSERT_TRUE(fixture::WriteArchive(archive, "tar", {{"漢字/名前.txt", "kanji"}}));
    for (const bool ansi : {false, true}) {
        SCOPED_TRACE(ansi);
        const QString ini = root + QStringLiteral("settings.ini");
        ASSERT_TRUE(fixture::WriteBytes(ini, ansi ? "[7-ZIP32.DLL]\nTypeAnsi=1\n" : ""));
        SetConfig1(std::make_unique<TConfig1>(ini));
        auto b = Binding("7-ZIP32.DLL");
        const auto listed = List(*b, archive);
        EXPECT_EQ(listed.count(QStringLiteral("漢字/名前.txt")), 1u);
        const QString target = Fresh(QStringLiteral("ansi") + QString::number(ansi));
        EXPECT_TRUE(Ope("7-ZIP32.DLL")->ExtractFile(archive, target, QStringLiteral("漢字/名前.txt"), true));
        EXPECT_EQ(ReadFile(target + QStringLiteral("漢字/名前.txt")), "kanji");
        SetConfig1(nullptr);
    }
}

TEST_F(ArchiverLibraries, ShiftJisNamesOfAnOldZipComeOutAsJapanese)
{
    const QString archive = root + QStringLiteral("old.zip");
    ASSERT_TRUE(fixture::WriteBytes(archive, fixture::ZipStoredRawNames(
                                                 {{QByteArray("\x93\xfa\x96\x7b\x8c\xea.txt"), "sjis"},
                                                  {QByteArray("\x83\x5c.txt"), "so"}})));
    for (const char* dll : {"7-ZIP32.DLL", "UNZIP32.DLL"}) {
        SCOPED_TRACE(dll);
        auto b = Binding(dll);
        const auto listed = List(*b, archive);
        EXPECT_EQ(listed.count(QStringLiteral("日本語.txt")), 1u);
        // 0x5C as the second byte of a character is not a path separator.
        EXPECT_EQ(listed.count(QStringLiteral("ソ.txt")), 1u);
        const QString target = Fresh(QStringLiteral("sjis-") + QString::fromUtf8(dll));
        EXPECT_TRUE(Ope(dll)->ExtractAll(archive, target));
        EXPECT_EQ(ReadFile(target + QStringLiteral("日本語.txt")), "sjis");
        EXPECT_EQ(ReadFile(target + QStringLiteral("ソ.txt")), "so");
    }
}

// A size in a header is a claim: an entry whose data does not bear it out
// fails, is named in the report and leaves no file; the others come out.
TEST_F(ArchiverLibraries, EntrySizesComeFromTheDataNotTheHeader)
{
    const QString archive = root + QStringLiteral("claims.zip");
    const QByteArray data(1000, 'd');
    ASSERT_TRUE(fixture::WriteBytes(archive, fixture::ZipStoredRawNames({{"before.txt", "b"},
                                                                         {"huge.bin", data, 4294967040LL},
                                                                         {"small.bin", data, 10},
                                                                         {"after.txt", "a"}})));
    for (const char* dll : {"7-ZIP32.DLL", "UNZIP32.DLL"}) {
        SCOPED_TRACE(dll);
        const QString target = Fresh(QStringLiteral("claims-") + QString::fromUtf8(dll));
        EXPECT_FALSE(Ope(dll)->ExtractAll(archive, target));
        EXPECT_EQ(QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{QStringLiteral("after.txt"), QStringLiteral("before.txt")}));
        EXPECT_EQ(ReadFile(target + QStringLiteral("after.txt")), "a");
    }
    auto b = Binding("UNZIP32.DLL");
    std::vector<char16_t> output(4096);
    const QString target = Fresh(QStringLiteral("claims-report"));
    EXPECT_EQ(b->Command(nullptr, QStringLiteral("-x -o ") + ArchiverPathField(archive) + u' ' + ArchiverPathField(target) + QStringLiteral(" *"),
                         output.data(), 4096),
              kArcErrBroken);
    const QString report = QString::fromUtf16(output.data());
    EXPECT_TRUE(report.contains(QStringLiteral("huge.bin"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("small.bin"))) << report.toStdString();
}

// What this process has written so far, temporary files included.
std::uint64_t BytesWritten()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("wchar:"))
            return line.mid(6).trimmed().toULongLong();
    return 0;
}

QStringList EntriesBelow(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(folder.size());
    out.sort();
    return out;
}

// What a pane shows inside an archive at inner (folders with a trailing
// "/"), sorted; "<not a folder>" where the pane would not open.
QStringList PaneNames(TArchiveListing& listing, const QString& archive, const QString& inner, const char* dll)
{
    kelnor::ListingPlace place;
    try {
        listing.Open(archive + QLatin1Char('/') + inner, place);
    } catch (const OsError&) {
        return QStringList{QStringLiteral("<not a folder>")};
    }
    EXPECT_EQ(place.archiverName, QString::fromUtf8(dll));
    QStringList names;
    kelnor::FileData e;
    while (listing.Next(e))
        names.append(e.GetName() + (e.IsDirectory() ? QStringLiteral("/") : QString()));
    listing.Close();
    names.sort();
    return names;
}

// Damage that only a checksum reveals: the payload is noise, which every
// format here stores as it is, and one byte of it is changed (or one byte of
// the stream's closing check). The extraction fails with the library's
// reason and names every entry that did not come out. A format that checks
// each entry leaves out only the damaged one; a compressed tar is checked
// only as a whole stream, at its end, so nothing of it comes out; where the
// damage breaks the reading off (a solid block, a CAB data block), the
// entries behind it stay out too.
TEST_F(ArchiverLibraries, DamageOnlyAChecksumRevealsFailsTheExtraction)
{
    // Big enough that xz stores chunks of it as they are.
    const std::string noise = fixture::Noise(300000, 7);
    const std::vector<fixture::Item> tree = {{"b.txt", "before"}, {"dir/a.bin", noise}, {"c.txt", "after"}};
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("plain.tar"), "tar", tree));
    const QByteArray tar = ReadFile(root + QStringLiteral("plain.tar"));
    // Zeros after the tar's end put the stream's closing check far past the
    // last entry: only a reader that reads on to the end meets it.
    const QByteArray padded = tar + QByteArray(1 << 20, '\0');
    auto written = [&](const char* format, const char* options) {
        const QString path = root + QStringLiteral("w.") + QString::fromUtf8(format);
        EXPECT_TRUE(fixture::WriteArchive(path, format, tree, options));
        return ReadFile(path);
    };
    const QString cabSrc = Fresh(QStringLiteral("cabsrc"));
    ASSERT_TRUE(fixture::WriteBytes(cabSrc + QStringLiteral("b.txt"), "before"));
    ASSERT_TRUE(fixture::WriteBytes(cabSrc + QStringLiteral("a.bin"), QByteArray::fromStdString(noise)));
    ASSERT_TRUE(fixture::WriteBytes(cabSrc + QStringLiteral("c.txt"), "after"));
    QProcess gcab;
    gcab.setWorkingDirectory(cabSrc);
    gcab.start(QStringLiteral("gcab"), {QStringLiteral("-c"), root + QStringLiteral("w.cab"), QStringLiteral("b.txt"),
                                        QStringLiteral("a.bin"), QStringLiteral("c.txt")});
    ASSERT_TRUE(gcab.waitForFinished(60000) && gcab.exitCode() == 0);
    const std::vector<fixture::Member> flat = {{"b.txt", "before"}, {"a.bin", QByteArray::fromStdString(noise)},
                                               {"c.txt", "after"}};
    const QStringList perEntry{QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("dir")};
    const QStringList perEntryFlat{QStringLiteral("b.txt"), QStringLiteral("c.txt")};
    struct Case {
        const char* what;
        const char* dll;
        const char* file;
        QByteArray bytes;
        qsizetype at;        // the byte changed: from the end when negative, in the noise when 0,
                             // in the middle of the file when kMiddle
        const char* damaged; // the entry of the noise
        QStringList left;    // what the extraction leaves
        bool oneComesOut;    // b.txt, extracted alone, without an error
        QStringList named;   // the entries named as not extracted
    };
    constexpr qsizetype kMiddle = 1;
    const QStringList all{QStringLiteral("b.txt"), QStringLiteral("dir/a.bin"), QStringLiteral("c.txt")};
    const QStringList noiseOnly{QStringLiteral("dir/a.bin")};
    const QStringList upToNoise{QStringLiteral("b.txt"), QStringLiteral("dir/a.bin")};
    // libarchive checks no stored RAR entry's CRC, so RAR has no row.
    const Case cases[] = {
        {"zip, stored", "UNZIP32.DLL", "x.zip", written("zip", "zip:compression=store"), 0, "dir/a.bin", perEntry, true,
         noiseOnly},
        {"7z, stored", "7-ZIP32.DLL", "x.7z", written("7z", "7zip:compression=store"), 0, "dir/a.bin", perEntry, true,
         noiseOnly},
        // The decoder of a solid block cannot go on past the damage: the
        // entries after it in the block do not come out either.
        {"7z, solid", "7-ZIP32.DLL", "s.7z", written("7z", nullptr), kMiddle, "dir/a.bin",
         {QStringLiteral("b.txt"), QStringLiteral("dir")}, false,
         {QStringLiteral("dir/a.bin"), QStringLiteral("c.txt")}},
        {"tar.gz", "TAR32.DLL", "x.tar.gz", fixture::Compressed(tar, "gzip"), 0, "dir/a.bin", {}, false, all},
        {"tar.gz, its CRC far past the end", "TAR32.DLL", "p.tar.gz", fixture::Compressed(padded, "gzip"), -8,
         "dir/a.bin", {}, false, all},
        // The block's check comes after its data: every entry was seen.
        {"tar.xz", "TAR32.DLL", "x.tar.xz", fixture::Compressed(tar, "xz"), 0, "dir/a.bin", {}, false, all},
        {"tar.xz, its check far past the end", "7-ZIP32.DLL", "p.tar.xz", fixture::Compressed(padded, "xz"), 0,
         "dir/a.bin", {}, false, all},
        // A stream that breaks off in the middle hides what follows.
        {"tar.bz2, its stream CRC", "TAR32.DLL", "x.tar.bz2", fixture::Compressed(tar, "bzip2"), -2, "dir/a.bin", {},
         false, upToNoise},
        {"tar.bz2, its stream CRC far past the end", "TAR32.DLL", "p.tar.bz2", fixture::Compressed(padded, "bzip2"),
         -2, "dir/a.bin", {}, false, all},
        // A data block that fails its checksum ends the reading: what came
        // before it is sound and stays; an entry read alone fails as well,
        // since the archive is read on to its end.
        {"cab", "CAB32.DLL", "x.cab", ReadFile(root + QStringLiteral("w.cab")), 0, "a.bin", {QStringLiteral("b.txt")},
         false, {QStringLiteral("a.bin"), QStringLiteral("c.txt")}},
        {"lzh", "UNLHA32.DLL", "x.lzh", fixture::LhaStored(flat), 0, "a.bin", perEntryFlat, true,
         {QStringLiteral("a.bin")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = root + QString::fromUtf8(c.file);
        ASSERT_TRUE(fixture::WriteBytes(archive, c.bytes));
        // Sound, it comes out whole.
        const QString sound = Fresh(QStringLiteral("sound-") + QString::fromUtf8(c.file));
        ASSERT_TRUE(Ope(c.dll)->ExtractAll(archive, sound));
        ASSERT_EQ(ReadFile(sound + QString::fromUtf8(c.damaged)), QByteArray::fromStdString(noise));

        QByteArray damaged = c.bytes;
        qsizetype at = c.at < 0 ? damaged.size() + c.at : c.at == kMiddle ? damaged.size() / 2 : c.at;
        if (c.at == 0) {
            at = damaged.indexOf(QByteArray::fromStdString(noise.substr(noise.size() / 2, 32)));
            ASSERT_GE(at, 0) << "the noise is not stored as it is";
            at += 16;
        }
        damaged[at] = static_cast<char>(damaged[at] ^ 0x55);
        ASSERT_TRUE(fixture::WriteBytes(archive, damaged));

        const QString target = Fresh(QStringLiteral("all-") + QString::fromUtf8(c.file));
        auto ope = Ope(c.dll);
        EXPECT_FALSE(ope->ExtractAll(archive, target));
        EXPECT_EQ(ope->LastResult, kArcErrBroken);
        EXPECT_GT(ope->LastDamage.size(), 5) << ope->LastDamage.toStdString();
        QStringList named = ope->LastDamaged;
        named.sort();
        QStringList expected = c.named;
        expected.sort();
        EXPECT_EQ(named, expected);
        EXPECT_EQ(ope->LastDamagedCount, ope->LastDamaged.size());
        EXPECT_EQ(EntriesBelow(target), c.left);

        // One sound entry: out of an entry-checked archive it comes; out of a
        // damaged stream it does not.
        const QString one = Fresh(QStringLiteral("one-") + QString::fromUtf8(c.file));
        EXPECT_EQ(ope->ExtractFile(archive, one, QStringLiteral("b.txt"), true), c.oneComesOut);
        EXPECT_EQ(EntriesBelow(one), c.left.isEmpty() ? QStringList() : QStringList{QStringLiteral("b.txt")});
    }
}

// Blocks until a file whose name begins with prefix, in the watched
// folder, is closed after writing; its name, or "" after timeoutMs.
std::string WaitForClose(int watch, const char* prefix, int timeoutMs)
{
    alignas(inotify_event) char buffer[4096];
    for (int waited = 0; waited < timeoutMs; waited += 100) {
        pollfd p{watch, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; n > 0 && at < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
            if (e->len > 0 && std::strncmp(e->name, prefix, std::strlen(prefix)) == 0)
                return e->name;
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return {};
}

// Out of a compressed tar nothing takes its name before the stream's check:
// a.txt waits, written, under a hidden name. After a damaged stream the
// clean-up removes that file, but only while it is still as the unpack left
// it: a file the user saved under the hidden name meanwhile (ext4 gives it
// the freed inode number), or wrote into, stays and is named as kept; one
// the user saved as a.txt meanwhile is the user's and stays untouched. The
// user acts once a.txt is written, while a large entry keeps the unpack
// busy.
TEST_F(ArchiverLibraries, TheCleanUpAfterDamageKeepsWhatTheUserSavedMeanwhile)
{
    constexpr std::int64_t kBig = 48 << 20;
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("plain.tar"), "tar",
                                      {{"a.txt", "ours"}, {"big.bin", std::string(kBig, '\0')}}));
    QByteArray bytes = fixture::Compressed(ReadFile(root + QStringLiteral("plain.tar")), "bzip2");
    bytes[bytes.size() - 2] = static_cast<char>(bytes[bytes.size() - 2] ^ 0x55); // the stream's CRC
    const QString archive = root + QStringLiteral("x.tar.bz2");
    ASSERT_TRUE(fixture::WriteBytes(archive, bytes));

    enum Meanwhile { Untouched, SavedOverDeleted, WrittenInPlace, SavedUnderItsName };
    struct Case {
        const char* what;
        Meanwhile meanwhile;
        QByteArray left;  // a.txt afterwards
        bool hiddenKept;  // the hidden a.txt stays, named as kept
    };
    const Case cases[] = {
        {"untouched", Untouched, "<missing>", false},
        {"a new file under the same inode", SavedOverDeleted, "<missing>", true},
        {"written in place", WrittenInPlace, "<missing>", true},
        {"saved as a.txt", SavedUnderItsName, "mine", false},
    };
    std::string skipped;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = Fresh(QStringLiteral("meanwhile-%1").arg(int(c.meanwhile)));
        const int folder = ::open(target.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, target.toLocal8Bit().constData(), IN_CLOSE_WRITE), 0);
        auto ope = Ope("TAR32.DLL");
        bool extracted = true;
        std::thread unpack([&] { extracted = ope->ExtractAll(archive, target); });
        const std::string hidden = WaitForClose(watch, ".vesk2-", 60000);
        const bool waitingHidden = ::faccessat(folder, "a.txt", F_OK, AT_SYMLINK_NOFOLLOW) != 0;
        bool acted = true;
        switch (c.meanwhile) {
        case Untouched:
            break;
        case SavedOverDeleted:
            acted = reused::SaveOverDeleted(folder, hidden.c_str(), "mine");
            break;
        case WrittenInPlace:
            acted = reused::WriteInPlace(folder, hidden.c_str(), "mine");
            break;
        case SavedUnderItsName:
            acted = fixture::WriteBytes(target + QStringLiteral("a.txt"), "mine");
            break;
        }
        // In time: the hidden a.txt (the user's own, where the user saved
        // over it) was still there, so the clean-up was still to come.
        const bool inTime = ::faccessat(folder, hidden.c_str(), F_OK, AT_SYMLINK_NOFOLLOW) == 0;
        unpack.join();
        ::close(watch);
        ::close(folder);
        ASSERT_FALSE(hidden.empty());
        EXPECT_TRUE(waitingHidden) << "a.txt took its name before the stream was checked";
        if (!acted || !inTime) {
            skipped = acted ? "the unpack was done before the user" : "the new file took another inode number";
            continue;
        }
        const QString shown = QString::fromStdString(hidden);
        EXPECT_FALSE(extracted);
        EXPECT_EQ(ope->LastResult, kArcErrBroken);
        EXPECT_EQ(ReadFile(target + QStringLiteral("a.txt")), c.left);
        EXPECT_EQ(ope->LastKept, c.hiddenKept ? QStringList{shown} : QStringList());
        EXPECT_TRUE(ope->LastDamaged.contains(QStringLiteral("a.txt"))) << ope->LastDamaged.join(u',').toStdString();
        QStringList left;
        if (c.hiddenKept)
            left << shown;
        if (c.left != "<missing>")
            left << QStringLiteral("a.txt");
        left.sort();
        EXPECT_EQ(EntriesBelow(target), left);
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

ino_t InodeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : 0;
}

// A hard link comes out as a link of the file it names, made under a hidden
// name and renamed into place; the hidden name never stays.
TEST_F(ArchiverLibraries, HardLinksComeOutAsLinksOfOneFileAndLeaveNoHiddenName)
{
    using fixture::Item;
    const Item a{"a.txt", "new"};
    const Item b{"b.txt", "", Item::Hardlink, "a.txt"};
    const Item c{"c.txt", "", Item::Hardlink, "a.txt"};
    struct Existing {
        const char* name;
        const char* content; // null: a link of linkOf
        const char* linkOf;
    };
    struct Case {
        const char* what;
        std::vector<Item> items;
        const char* filter; // the tar compressed with it, or null
        std::vector<Existing> existing;
        bool overwrite;
        bool damaged; // the compressed stream's CRC changed
        int result;
        QStringList left;  // every entry in the destination afterwards, links of one file
        QByteArray content; // that file's
    };
    const QStringList ab{QStringLiteral("a.txt"), QStringLiteral("b.txt")};
    const Case cases[] = {
        {"a link to a file made before it", {a, b}, nullptr, {}, false, false, 0, ab, "new"},
        {"a link onto its own link", {b}, nullptr, {{"a.txt", "old", nullptr}, {"b.txt", nullptr, "a.txt"}}, true,
         false, 0, ab, "old"},
        {"a link over another file", {a, b}, nullptr, {{"b.txt", "other", nullptr}}, true, false, 0, ab, "new"},
        {"links in a compressed tar", {a, b, c}, "gzip", {}, false, false, 0, ab + QStringList{QStringLiteral("c.txt")},
         "new"},
        {"links in a damaged compressed tar", {a, b, c}, "gzip", {}, false, true, kArcErrBroken, {}, ""},
    };
    // A FUSE file system (bindfs) gives each name of a file a node of its
    // own, and a new one once a name is looked up again; it makes no file
    // without a name and has no no-replace rename. An identity read through
    // one name is compared at another, and later.
    auto binding = Binding("7-ZIP32.DLL");
    int n = 0;
    for (const routes::Route& route : {routes::kRoutes[0], routes::kFuse}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(route.what) + ", " + k.what);
            std::optional<routes::OnRoute> on(route);
            const QString tar = root + QStringLiteral("links%1.tar").arg(n);
            ASSERT_TRUE(fixture::WriteArchive(tar, "tar", k.items));
            QString archive = tar;
            if (k.filter) {
                QByteArray bytes = fixture::Compressed(ReadFile(tar), k.filter);
                if (k.damaged)
                    bytes[bytes.size() - 8] = static_cast<char>(bytes[bytes.size() - 8] ^ 0x55);
                archive += QStringLiteral(".gz");
                ASSERT_TRUE(fixture::WriteBytes(archive, bytes));
            }
            const QString target = Fresh(QStringLiteral("links-%1").arg(n++));
            for (const Existing& e : k.existing) {
                if (e.content)
                    ASSERT_TRUE(fixture::WriteBytes(target + QString::fromUtf8(e.name), e.content));
                else
                    ASSERT_EQ(::link((target + QString::fromUtf8(e.linkOf)).toLocal8Bit().constData(),
                                     (target + QString::fromUtf8(e.name)).toLocal8Bit().constData()),
                              0);
            }
            std::vector<char16_t> output(4096);
            const QString line = QString::fromUtf8(k.overwrite ? "x -r0 -aoa -y " : "x ") + ArchiverPathField(archive)
                                 + u' ' + ArchiverPathField(target) + QStringLiteral(" *");
            EXPECT_EQ(binding->Command(nullptr, line, output.data(), 4096), k.result)
                << QString::fromUtf16(output.data()).toStdString();
            on.reset();
            EXPECT_EQ(EntriesBelow(target), k.left);
            for (const QString& name : k.left) {
                EXPECT_EQ(InodeOf(target + name), InodeOf(target + k.left.front())) << name.toStdString();
                EXPECT_EQ(ReadFile(target + name), k.content) << name.toStdString();
            }
        }
    }
}

// A bind mount through FUSE (bindfs) for one test; Error() says why there is
// none (no bindfs, no /dev/fuse, no right to mount).
class BindfsMount {
public:
    BindfsMount(const QString& source, const QString& at) : at_(at)
    {
        QDir().mkpath(source);
        QDir().mkpath(at);
        QProcess bindfs;
        bindfs.start(QStringLiteral("bindfs"), {source, at});
        if (!bindfs.waitForFinished(30000) || bindfs.exitStatus() != QProcess::NormalExit) {
            error_ = "bindfs is not installed, or did not end: " + bindfs.errorString().toStdString();
            return;
        }
        mounted_ = bindfs.exitCode() == 0;
        if (!mounted_)
            error_ = "bindfs cannot mount here: " + bindfs.readAllStandardError().trimmed().toStdString();
    }
    ~BindfsMount()
    {
        if (mounted_ && QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), at_}) != 0)
            ::umount2(at_.toLocal8Bit().constData(), MNT_DETACH);
    }
    BindfsMount(const BindfsMount&) = delete;
    BindfsMount& operator=(const BindfsMount&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }

private:
    QString at_;
    bool mounted_ = false;
    std::string error_;
};

// The same on a real FUSE file system, where FUSE is to be had (not in CI:
// the seam above stands in there). Besides a handle per name, bindfs keeps
// the attributes of each name for a second: a change time moved through one
// name shows through another only later.
TEST_F(ArchiverLibraries, HardLinksComeOutOnARealFuseFileSystem)
{
    const BindfsMount mount(root + QStringLiteral("under"), root + QStringLiteral("fuse"));
    if (!mount.Mounted())
        GTEST_SKIP() << mount.Error();
    using fixture::Item;
    const std::vector<Item> items = {{"a.txt", "new"},
                                     {"b.txt", "", Item::Hardlink, "a.txt"},
                                     {"d/c.txt", "", Item::Hardlink, "a.txt"},
                                     {"e.txt", "e"},
                                     {"f.txt", "", Item::Hardlink, "e.txt"}};
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("links.tar"), "tar", items));
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("links.tar.gz"),
                                    fixture::Compressed(ReadFile(root + QStringLiteral("links.tar")), "gzip")));
    auto binding = Binding("7-ZIP32.DLL");
    for (const char* archive : {"links.tar", "links.tar.gz"}) {
        SCOPED_TRACE(archive);
        const QString name = QString::fromUtf8(archive);
        const QString target = root + QStringLiteral("fuse/out-") + name + u'/';
        ASSERT_TRUE(QDir().mkpath(target));
        std::vector<char16_t> output(4096);
        EXPECT_EQ(binding->Command(nullptr, QStringLiteral("x ") + ArchiverPathField(root + name) + u' '
                                                + ArchiverPathField(target) + QStringLiteral(" *"),
                                   output.data(), 4096),
                  0)
            << QString::fromUtf16(output.data()).toStdString();
        // Seen beneath the mount, as the disk holds it.
        const QString under = root + QStringLiteral("under/out-") + name + u'/';
        EXPECT_EQ(EntriesBelow(under), (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("d"),
                                                    QStringLiteral("d/c.txt"), QStringLiteral("e.txt"),
                                                    QStringLiteral("f.txt")}));
        for (const char* link : {"b.txt", "d/c.txt"})
            EXPECT_EQ(InodeOf(under + QString::fromUtf8(link)), InodeOf(under + QStringLiteral("a.txt"))) << link;
        EXPECT_EQ(InodeOf(under + QStringLiteral("f.txt")), InodeOf(under + QStringLiteral("e.txt")));
        EXPECT_EQ(ReadFile(under + QStringLiteral("d/c.txt")), "new");
    }
}

// A close may report a write the file system made only then (NFS, FUSE):
// the file whose close fails takes neither its name nor the place of the
// file there, which stays as it was, on every road of every library (a
// plain archive and a compressed tar, a new name and an overwrite, each
// route a file system allows). Here the first close of each file the
// extraction writes fails with EIO.
TEST_F(ArchiverLibraries, AFileWhoseCloseFailsNeverTakesTheNameNorTheOldFilesPlace)
{
    struct Case {
        const char* format;
        const char* dll;
    };
    const Case cases[] = {
        {"zip", "UNZIP32.DLL"}, {"7z", "7-ZIP32.DLL"}, {"tar", "7-ZIP32.DLL"}, {"tar.gz", "7-ZIP32.DLL"}};
    int n = 0;
    for (const routes::Route& route : routes::kRoutes) {
        for (const Case& c : cases) {
            for (const bool overwrite : {false, true}) {
                SCOPED_TRACE(std::string(route.what) + ", " + c.dll + " " + c.format
                             + (overwrite ? ", over a file" : ", new"));
                const routes::OnRoute on(route);
                const QString archive = root + QStringLiteral("closing.") + QString::fromUtf8(c.format);
                ASSERT_TRUE(fixture::WriteArchive(archive, c.format, {{"a.txt", "new"}}));
                const QString target = Fresh(QStringLiteral("closing-%1").arg(n++));
                const QByteArray before = overwrite ? QByteArray("old") : QByteArray("<missing>");
                if (overwrite) {
                    ASSERT_TRUE(fixture::WriteBytes(target + QStringLiteral("a.txt"), "old"));
                }
                const std::string folder = QFileInfo(target).canonicalFilePath().toStdString() + '/';
                std::set<ino_t> failed;
                QByteArray atClose = "<no close failed>";
                routes::closeHook = [&](int fd) {
                    char path[PATH_MAX + 1] = {};
                    struct stat st {};
                    const bool written = ::readlink(platform::ProcPathOf(fd).c_str(), path, PATH_MAX) > 0
                                         && std::string(path).rfind(folder, 0) == 0 && ::fstat(fd, &st) == 0
                                         && S_ISREG(st.st_mode) && (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
                    if (!written || !failed.insert(st.st_ino).second)
                        return routes::CloseNow(fd);
                    atClose = ReadFile(target + QStringLiteral("a.txt"));
                    routes::CloseNow(fd);
                    errno = EIO;
                    return -1;
                };
                auto ope = Ope(c.dll);
                const bool extracted = ope->ExtractFile(archive, target, QStringLiteral("a.txt"), overwrite);
                routes::closeHook = nullptr;
                EXPECT_FALSE(extracted);
                EXPECT_EQ(ope->LastResult, kArcErrWrite);
                EXPECT_EQ(ope->LastOther, QStringList{QStringLiteral("cannot write (Input/output error): a.txt")});
                EXPECT_EQ(atClose, before) << "the name changed before the file was closed";
                EXPECT_EQ(ReadFile(target + QStringLiteral("a.txt")), before);
                EXPECT_EQ(EntriesBelow(target), overwrite ? QStringList{QStringLiteral("a.txt")} : QStringList());
            }
        }
    }
}

// gzip as it is met: members one after the other (concatenated files), and
// zeros after the last one (a tape's padding) are one sound stream.
// A compressed tar is read member after member (gzip members, xz streams,
// zstd frames), padding between them allowed; bytes after the last member
// that start no other one end the data, as gzip has it: every entry comes
// out, and the pane lists them all.
TEST_F(ArchiverLibraries, MembersPaddingAndJunkAfterACompressedTar)
{
    std::vector<fixture::Item> five;
    for (const char* name : {"1.txt", "2.txt", "3.txt", "4.txt", "5.txt"})
        five.push_back({name, std::string(3000, name[0])});
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("plain.tar"), "tar", five));
    const QByteArray tar = ReadFile(root + QStringLiteral("plain.tar"));
    const qsizetype half = tar.size() / 2;
    const QByteArray junk = QByteArray("JUNK!").repeated(20);
    QByteArray ini = "[Archiver]\nPriority=7-ZIP32.DLL\n";
    for (const QString& dll : KnownArchiverDlls())
        ini += "[" + dll.toUtf8() + "]\nPath=" + BinDir().toUtf8() + "\n";
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("v.ini"), ini));
    SetConfig1(std::make_unique<TConfig1>(root + QStringLiteral("v.ini")));
    const QStringList listed{QStringLiteral("../"), QStringLiteral("1.txt"), QStringLiteral("2.txt"),
                             QStringLiteral("3.txt"), QStringLiteral("4.txt"), QStringLiteral("5.txt")};
    const struct {
        const char* what;
        const char* file;
        QByteArray bytes;
        bool trailDamaged = false; // the damaged member after the end is named
    } cases[] = {
        {"gzip, two members", "x.tar.gz", fixture::Compressed(tar.left(half), "gzip") + fixture::Compressed(tar.mid(half), "gzip")},
        {"gzip, zeros after the end", "x.tar.gz", fixture::Compressed(tar, "gzip") + QByteArray(1024, '\0')},
        {"gzip, junk after the end", "x.tar.gz", fixture::Compressed(tar, "gzip") + junk},
        {"bzip2, junk after the end", "x.tar.bz2", fixture::Compressed(tar, "bzip2") + junk},
        {"xz, two streams", "x.tar.xz", fixture::Compressed(tar.left(half), "xz") + fixture::Compressed(tar.mid(half), "xz")},
        {"xz, stream padding", "x.tar.xz", fixture::Compressed(tar, "xz") + QByteArray(1024, '\0')},
        {"xz, junk after the end", "x.tar.xz", fixture::Compressed(tar, "xz") + junk},
        {"xz, padding and junk", "x.tar.xz", fixture::Compressed(tar, "xz") + QByteArray(8, '\0') + junk},
        {"zstd, two frames", "x.tar.zst", fixture::Compressed(tar.left(half), "zstd") + fixture::Compressed(tar.mid(half), "zstd")},
        {"zstd, junk after the end", "x.tar.zst", fixture::Compressed(tar, "zstd") + junk},
        // Junk that begins like a member: that member is damaged, the tar
        // before it is whole.
        {"gzip, a member's head and noise after the end", "x.tar.gz",
         fixture::Compressed(tar, "gzip") + fixture::DamagedMember("gzip", 7), true},
        {"xz, a stream's head and noise after the end", "x.tar.xz",
         fixture::Compressed(tar, "xz") + fixture::DamagedMember("xz", 7), true},
        {"zstd, a frame's head and noise after the end", "x.tar.zst",
         fixture::Compressed(tar, "zstd") + fixture::DamagedMember("zstd", 7), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = root + QString::fromUtf8(c.file);
        ASSERT_TRUE(fixture::WriteBytes(archive, c.bytes));
        for (const char* dll : {"TAR32.DLL", "7-ZIP32.DLL"}) {
            SCOPED_TRACE(dll);
            const QString target = Fresh(QString::fromUtf8(dll) + u'-' + QString::fromUtf8(c.what).replace(u' ', u'-'));
            auto ope = Ope(dll);
            EXPECT_TRUE(ope->ExtractAll(archive, target)) << ope->LastMessage.toStdString();
            EXPECT_EQ(ope->LastTrailingDamage.isEmpty(), !c.trailDamaged) << ope->LastTrailingDamage.toStdString();
            EXPECT_EQ(EntriesBelow(target), listed.mid(1));
            EXPECT_EQ(ReadFile(target + QStringLiteral("5.txt")), QByteArray(3000, '5'));
        }
        TArchiveListing listing;
        EXPECT_EQ(PaneNames(listing, archive, QStringLiteral("*"), "7-ZIP32.DLL"), listed);
    }
    SetConfig1(nullptr);
}

// Adding to an archive whose data is damaged fails with the library's reason
// and leaves it as it was: its entries never go into a new archive whose
// checks would vouch for them.
TEST_F(ArchiverLibraries, AddingToADamagedArchiveLeavesItAsItWas)
{
    const std::string noise = fixture::Noise(300000, 5);
    const QString base = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(base + QStringLiteral("new.txt"), "new"));
    // An archive of the noise with one byte of it changed.
    auto damagedNoise = [&](const char* format, const char* options) {
        const QString path = root + QStringLiteral("made");
        EXPECT_TRUE(fixture::WriteArchive(path, format, {{"a.bin", noise}}, options));
        QByteArray bytes = ReadFile(path);
        const qsizetype at = bytes.indexOf(QByteArray::fromStdString(noise.substr(noise.size() / 2, 32))) + 16;
        EXPECT_GE(at, 16);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x55);
        QFile::remove(path);
        return bytes;
    };
    // A zip whose name says it is UTF-8 and is not: libarchive has no form of
    // it to give.
    QByteArray falseUtf8 = fixture::ZipStoredRawNames({{QByteArray("\x83\x5c.txt"), "so"}});
    for (qsizetype flags : {qsizetype(6), falseUtf8.indexOf("PK\x01\x02") + 8})
        falseUtf8[flags + 1] = static_cast<char>(falseUtf8[flags + 1] | 0x08);
    struct Case {
        const char* file;
        QByteArray bytes;
        const char* dll;
        const char* packOptions;
        const char* reason; // part of the library's reason
    };
    const Case cases[] = {
        {"x.tar.gz", damagedNoise("tar.gz", nullptr), "TAR32.DLL", "-z6", "gzip: incorrect data check"},
        {"x.zip", damagedNoise("zip", "zip:compression=store"), "7-ZIP32.DLL", "-tzip", "ZIP bad CRC"},
        {"name.zip", falseUtf8, "7-ZIP32.DLL", "-tzip", "name cannot be read"},
        // The size its header claims goes into the new archive's header
        // before the data belies it; the writer must not fill the entry up
        // to it (gigabytes) once the pack failed.
        {"claims.zip", fixture::ZipStoredRawNames({{"huge.bin", QByteArray(1000, 'd'), 4294967040LL}}), "7-ZIP32.DLL",
         "-t7z -mx=0", "wrong size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString archive = root + QString::fromUtf8(c.file);
        ASSERT_TRUE(fixture::WriteBytes(archive, c.bytes));
        auto ope = Ope(c.dll);
        const std::uint64_t written = BytesWritten();
        EXPECT_FALSE(ope->Pack(archive, base, {QStringLiteral("new.txt")}, QString::fromUtf8(c.packOptions), QString()));
        EXPECT_LT(BytesWritten() - written, 16u << 20);
        EXPECT_EQ(ope->LastResult, kArcErrBroken);
        EXPECT_TRUE(ope->LastDamage.contains(QString::fromUtf8(c.reason))) << ope->LastDamage.toStdString();
        EXPECT_EQ(ReadFile(archive), c.bytes);
        EXPECT_EQ(QDir(root).entryList({QString::fromUtf8(c.file) + u'*'}, QDir::Files),
                  QStringList{QString::fromUtf8(c.file)});
    }
}

// While the pack carries the archive added to over, with the new archive
// under way beside it, another program saves a file of its own over the new
// archive's temporary name; the old archive is cut short. The pack fails;
// the file saved meanwhile stays, and the library names it.
TEST_F(ArchiverLibraries, FailedPackKeepsAFileSavedOverItsTemporaryNameMeanwhile)
{
    const QString base = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(base + QStringLiteral("new.txt"), "new"));
    // The archive added to is cut short inside its entry's data: the pack
    // fails carrying it over, once that entry has begun.
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("made.tar"), "tar", {{"old.bin", fixture::Noise(2 * 1024 * 1024, 3)}}));
    const QByteArray whole = ReadFile(root + QStringLiteral("made.tar"));
    const QString archive = root + QStringLiteral("x.tar");
    ASSERT_TRUE(fixture::WriteBytes(archive, whole.left(whole.size() / 2)));
    const QByteArray old = ReadFile(archive);
    // As the old entry begins to go over, another program saves a file of
    // its own under the pack's temporary name.
    struct SaveOver {
        QString root;
        QStringList temps;
        static int Callback(const ArcProgress* p, void* user)
        {
            auto* self = static_cast<SaveOver*>(user);
            if (p->state != kArcProgressEntry || QString::fromUtf16(p->entry) != QStringLiteral("old.bin")
                || !self->temps.isEmpty())
                return 0;
            self->temps = QDir(self->root).entryList({QStringLiteral("x.tar.*")}, QDir::Files | QDir::Hidden);
            const int folder = ::open(self->root.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (self->temps.size() == 1)
                reused::SaveOverDeleted(folder, self->temps[0].toLocal8Bit().constData(), "mine");
            ::close(folder);
            return 0;
        }
    } saveOver{root, {}};
    auto b = Binding("TAR32.DLL");
    ASSERT_TRUE(b->SetProgressCallback(&SaveOver::Callback, &saveOver));
    std::vector<char16_t> output(4096);
    const int rc = b->Command(nullptr,
                              QStringLiteral("-c ") + ArchiverPathField(archive) + u' ' + ArchiverPathField(base) + u' '
                                  + ArchiverPathField(QStringLiteral("new.txt")),
                              output.data(), 4096);
    b->SetProgressCallback(nullptr, nullptr);
    const QStringList& temps = saveOver.temps;
    ASSERT_EQ(temps.size(), 1) << temps.join(u' ').toStdString();
    EXPECT_EQ(rc, kArcErrBroken);
    EXPECT_EQ(ReadFile(root + temps[0]), "mine");
    EXPECT_TRUE(QString::fromUtf16(output.data()).contains(QStringLiteral("changed by another program): ") + root + temps[0]))
        << QString::fromUtf16(output.data()).toStdString();
    EXPECT_EQ(ReadFile(archive), old);
    EXPECT_EQ(QDir(root).entryList({QStringLiteral("x.tar*")}, QDir::Files | QDir::System | QDir::Hidden),
              (QStringList{QStringLiteral("x.tar"), temps[0]}));
}

// A backslash is an ordinary character of a name inside an archive: adding to
// a zip carries each old entry over under the bytes it was stored with, where
// libarchive's zip reader would make "back\slash.txt" a folder "back".
TEST_F(ArchiverLibraries, AddingToAZipKeepsTheStoredNames)
{
    const QString base = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(base + QStringLiteral("new.txt"), "new"));
    const std::vector<fixture::Member> stored = {{"back\\slash.txt", "b"},
                                                 {"dir\\deep\\c.txt", "c"},
                                                 {"plain/a.txt", "a"},
                                                 // Shift_JIS "ソ": 0x5C as a second byte
                                                 {QByteArray("\x83\x5c.txt"), "so"}};
    struct Case {
        const char* dll;
        const char* options;
    };
    const Case cases[] = {{"7-ZIP32.DLL", "-tzip"}, {"ZIP32J.DLL", "-6"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dll);
        const QString archive = root + QStringLiteral("names.zip");
        ASSERT_TRUE(fixture::WriteBytes(archive, fixture::ZipStoredRawNames(stored)));
        ASSERT_TRUE(Ope(c.dll)->Pack(archive, base, {QStringLiteral("new.txt")}, QString::fromUtf8(c.options), QString()));
        // Bytes as Latin-1, to compare and show them one for one.
        QStringList names;
        for (const QByteArray& n : fixture::ZipCentralNames(ReadFile(archive)))
            names.append(QString::fromLatin1(n));
        names.sort();
        QStringList expected{QStringLiteral("new.txt")};
        for (const fixture::Member& m : stored)
            expected.append(QString::fromLatin1(m.name));
        expected.sort();
        EXPECT_EQ(names, expected);
    }
}

TEST_F(ArchiverLibraries, HostileEntriesNeverLeaveTheTarget)
{
    const QString outside = Fresh(QStringLiteral("outside"));
    const QString target = Fresh(QStringLiteral("target"));
    const std::string abs = (outside + QStringLiteral("abs.txt")).toStdString();
    const QString archive = root + QStringLiteral("evil.tar");
    ASSERT_TRUE(fixture::WriteArchive(archive, "tar",
                                      {{"good.txt", "fine"},
                                       {"../dotdot.txt", "x"},
                                       {"a/../../up.txt", "x"},
                                       {abs, "x"},
                                       {"link", "", fixture::Item::Symlink, outside.toStdString()},
                                       {"link/through.txt", "x"},
                                       {"hard", "", fixture::Item::Hardlink, "../outside/abs.txt"},
                                       {"after.txt", "still"}}));
    for (const char* dll : {"TAR32.DLL", "7-ZIP32.DLL"}) {
        SCOPED_TRACE(dll);
        QDir(target).removeRecursively();
        QDir().mkpath(target);
        auto ope = Ope(dll);
        EXPECT_FALSE(ope->ExtractAll(archive, target)); // entries were refused
        EXPECT_EQ(ReadFile(target + QStringLiteral("good.txt")), "fine");
        EXPECT_EQ(ReadFile(target + QStringLiteral("after.txt")), "still");
        EXPECT_TRUE(QFileInfo(target + QStringLiteral("link")).isSymLink());
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        EXPECT_FALSE(QFile::exists(root + QStringLiteral("dotdot.txt")));
        EXPECT_FALSE(QFile::exists(root + QStringLiteral("up.txt")));
        // Asked for by name, the entry through the link is still refused.
        EXPECT_FALSE(ope->ExtractFile(archive, target, QStringLiteral("link/through.txt"), true));
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
    // The library names the refused entries in its output text.
    auto b = Binding("TAR32.DLL");
    std::vector<char16_t> output(4096);
    const QString line = QStringLiteral("-x ") + ArchiverPathField(archive) + u' ' + ArchiverPathField(target) + QStringLiteral(" *");
    EXPECT_EQ(b->Command(nullptr, line, output.data(), 4096), kArcErrRefused);
    const QString report = QString::fromUtf16(output.data());
    EXPECT_TRUE(report.contains(QStringLiteral("../dotdot.txt"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("link/through.txt"))) << report.toStdString();
}

TEST_F(ArchiverLibraries, NamesWithQuotesAndLeadingDashesStayNames)
{
    const QString base = Fresh(QStringLiteral("src"));
    const QStringList odd{QStringLiteral("-rf"), QStringLiteral("a\"b.txt"), QStringLiteral("-p\"x\""),
                          QStringLiteral("end\\")};
    for (const QString& n : odd)
        ASSERT_TRUE(fixture::WriteBytes(base + n, n.toUtf8()));
    struct Case {
        const char* archive;
        const char* packer;
        const char* options;
        std::vector<const char*> readers;
        qsizetype count; // zip readers turn "\\" into "/", so zip skips that name
    };
    const Case cases[] = {
        {"odd.zip", "7-ZIP32.DLL", "-tzip", {"7-ZIP32.DLL", "UNZIP32.DLL"}, 3},
        {"odd.tar", "TAR32.DLL", "", {"TAR32.DLL", "7-ZIP32.DLL"}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const QStringList names = odd.mid(0, c.count);
        const QString archive = root + QString::fromUtf8(c.archive);
        ASSERT_TRUE(Ope(c.packer)->Pack(archive, base, names, QString::fromUtf8(c.options), QString()));
        QStringList listed = fixture::BsdtarList(archive);
        listed.sort();
        QStringList expected = names;
        expected.sort();
        EXPECT_EQ(listed, expected);
        for (const char* dll : c.readers) {
            const QString target = Fresh(QStringLiteral("odd-") + QString::fromUtf8(c.archive) + QString::fromUtf8(dll));
            for (const QString& n : names) {
                SCOPED_TRACE(n.toStdString());
                EXPECT_TRUE(Ope(dll)->ExtractFile(archive, target, n, true));
                EXPECT_EQ(ReadFile(target + n), n.toUtf8());
            }
            EXPECT_EQ(QDir(target).entryList(QDir::Files).size(), names.size());
        }
    }
}

TEST_F(ArchiverLibraries, EncryptedZipOpensOnlyWithItsPassword)
{
    const QString base = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(base + QStringLiteral("secret.txt"), "classified"));
    for (const char* method : {"ZipCrypto", "AES256"}) {
        SCOPED_TRACE(method);
        const QString archive = root + QStringLiteral("locked-") + QString::fromUtf8(method) + QStringLiteral(".zip");
        const QString options = QStringLiteral("-tzip -mx=5 -p") + ArchiverPathField(QStringLiteral("pa ss\"word"))
                                + QStringLiteral(" -mem=") + QString::fromUtf8(method);
        ASSERT_TRUE(Ope("7-ZIP32.DLL")->Pack(archive, base, {QStringLiteral("secret.txt")}, options, QString()));
        // The names of an encrypted zip are readable without the password.
        EXPECT_EQ(List(*Binding("UNZIP32.DLL"), archive).count(QStringLiteral("secret.txt")), 1u);
        for (const char* dll : {"7-ZIP32.DLL", "UNZIP32.DLL"}) {
            SCOPED_TRACE(dll);
            const QString target = Fresh(QStringLiteral("locked-") + QString::fromUtf8(method) + QString::fromUtf8(dll));
            auto ope = Ope(dll);
            EXPECT_FALSE(ope->ExtractFile(archive, target, QStringLiteral("secret.txt"), true));
            EXPECT_EQ(ope->LastResult, kArcErrPassword);
            ope->Password = QStringLiteral("wrong");
            EXPECT_FALSE(ope->ExtractFile(archive, target, QStringLiteral("secret.txt"), true));
            EXPECT_EQ(ope->LastResult, kArcErrPassword);
            EXPECT_FALSE(QFile::exists(target + QStringLiteral("secret.txt")));
            ope->Password = QStringLiteral("pa ss\"word");
            EXPECT_TRUE(ope->ExtractFile(archive, target, QStringLiteral("secret.txt"), true));
            EXPECT_EQ(ReadFile(target + QStringLiteral("secret.txt")), "classified");
        }
    }
}

TEST_F(ArchiverLibraries, HugeSparseEntryIsListedWithItsTrueSize)
{
    const std::int64_t size = 5LL << 30;
    // bsdtar keeps the holes of a sparse file as a sparse entry.
    const QString src = Fresh(QStringLiteral("sparse-src"));
    {
        QFile f(src + QStringLiteral("big.bin"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(size - 4));
        ASSERT_TRUE(f.seek(size - 4));
        ASSERT_EQ(f.write("tail"), 4);
    }
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("small"), "s"));
    const QString archive = root + QStringLiteral("sparse.tar");
    QProcess bsdtar;
    bsdtar.start(QStringLiteral("bsdtar"), {QStringLiteral("-cf"), archive, QStringLiteral("-C"), src,
                                            QStringLiteral("big.bin"), QStringLiteral("small")});
    ASSERT_TRUE(bsdtar.waitForFinished(120000));
    ASSERT_EQ(bsdtar.exitCode(), 0);
    ASSERT_LT(QFileInfo(archive).size(), 1 << 20);

    auto seven = Binding("7-ZIP32.DLL");
    EXPECT_EQ(List(*seven, archive).at(QStringLiteral("big.bin")).size, static_cast<std::uint64_t>(size));
    ASSERT_TRUE(seven->OpenArchive(nullptr, archive));
    std::uint64_t total = 0;
    EXPECT_EQ(seven->GetArcOriginalSize(total), 1);
    EXPECT_EQ(total, static_cast<std::uint64_t>(size) + 1);
    seven->CloseArchive();

    // 32-bit sizes cannot hold it: the library says so instead of a wrong value.
    auto tar = Binding("TAR32.DLL");
    ASSERT_TRUE(tar->OpenArchive(nullptr, archive));
    ASSERT_EQ(tar->FindFirst(QStringLiteral("\"big.bin\"")), 0);
    std::uint64_t value = 12345;
    EXPECT_EQ(tar->GetOriginalSize(value), 0);
    EXPECT_EQ(value, 12345u);
    ASSERT_EQ(tar->FindFirst(QStringLiteral("\"small\"")), 0);
    EXPECT_EQ(tar->GetOriginalSize(value), 1);
    EXPECT_EQ(value, 1u);
    tar->CloseArchive();

    const QString target = Fresh(QStringLiteral("sparse"));
    ASSERT_TRUE(Ope("7-ZIP32.DLL")->ExtractFile(archive, target, QStringLiteral("big.bin"), true));
    struct stat st {};
    ASSERT_EQ(stat((target + QStringLiteral("big.bin")).toLocal8Bit().constData(), &st), 0);
    EXPECT_EQ(st.st_size, size);
    EXPECT_LT(st.st_blocks * 512, 64 << 20); // the holes stay holes
    QFile f(target + QStringLiteral("big.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.seek(size - 4));
    EXPECT_EQ(f.read(4), "tail");
}

TEST_F(ArchiverLibraries, AnArchiveLeftOpenIsClosedWithItsBinding)
{
    const QString archive = root + QStringLiteral("x.tar");
    ASSERT_TRUE(fixture::WriteArchive(archive, "tar", {{"a", "a"}}));
    std::uint32_t handle = 0;
    {
        auto b = Binding("TAR32.DLL");
        ASSERT_TRUE(b->OpenArchive(nullptr, archive));
        handle = static_cast<TArchiverBinding*>(b.get())->ArchiveHandle;
        ASSERT_NE(handle, 0u);
    }
    void* lib = dlopen((BinDir() + QStringLiteral("/libtar32.so")).toLocal8Bit().constData(), RTLD_NOW);
    ASSERT_NE(lib, nullptr);
    auto close = reinterpret_cast<int (*)(std::uint32_t)>(dlsym(lib, "TarCloseArchive"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close(handle), kArcErrHandle);
    dlclose(lib);
}

// A check keeps what it read for the open that follows; the open must still
// list the file as it is then.
TEST_F(ArchiverLibraries, OpenAfterACheckListsTheFileAsItIsNow)
{
    const QString archive = root + QStringLiteral("c.zip");
    const QString other = root + QStringLiteral("other.zip");
    ASSERT_TRUE(fixture::WriteArchive(archive, "zip", {{"first.txt", "1"}}));
    ASSERT_TRUE(fixture::WriteArchive(other, "zip", {{"second.txt", "22"}, {"third.txt", "333"}}));
    auto names = [](const std::map<QString, Listed>& listed) {
        QStringList out;
        for (const auto& [name, e] : listed)
            out.append(name);
        return out;
    };
    auto b = Binding("7-ZIP32.DLL");
    ASSERT_EQ(b->CheckArchive(archive), 1);
    EXPECT_EQ(names(List(*b, archive)), QStringList{QStringLiteral("first.txt")});
    // Replaced between the check and the open.
    ASSERT_EQ(b->CheckArchive(archive), 1);
    ASSERT_TRUE(QFile::remove(archive));
    ASSERT_TRUE(QFile::rename(other, archive));
    EXPECT_EQ(names(List(*b, archive)), (QStringList{QStringLiteral("second.txt"), QStringLiteral("third.txt")}));
    // Checked, then another archive opened: each lists its own entries.
    ASSERT_TRUE(fixture::WriteArchive(other, "zip", {{"fourth.txt", "4"}}));
    ASSERT_EQ(b->CheckArchive(archive), 1);
    EXPECT_EQ(names(List(*b, other)), QStringList{QStringLiteral("fourth.txt")});
    EXPECT_EQ(names(List(*b, archive)), (QStringList{QStringLiteral("second.txt"), QStringLiteral("third.txt")}));
}

TEST_F(ArchiverLibraries, PaneListingWalksRealArchives)
{
    // The configured priority, every library in the build's folder.
    QByteArray ini;
    for (const QString& dll : KnownArchiverDlls())
        ini += "[" + dll.toUtf8() + "]\nPath=" + BinDir().toUtf8() + "\n";
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("v.ini"), ini + "[7-ZIP32.DLL]\nFindFirstType2=1\n"));
    SetConfig1(std::make_unique<TConfig1>(root + QStringLiteral("v.ini")));
    const std::vector<fixture::Item> tree = {{"top.txt", "t"},          {"docs/", "", fixture::Item::Folder},
                                             {"docs/a.txt", "a"},       {"docs/img/b.png", "bb"},
                                             {"Docs/other.txt", "o"},   {"写真/c.jpg", "ccc"},
                                             {"e/", "", fixture::Item::Folder}};
    struct Case {
        const char* format;
        const char* dll;
    };
    for (const Case& c : {Case{"zip", "7-ZIP32.DLL"}, Case{"7z", "7-ZIP32.DLL"}, Case{"tar.gz", "7-ZIP32.DLL"}}) {
        SCOPED_TRACE(c.format);
        const QString archive = root + QStringLiteral("pane.") + QString::fromUtf8(c.format);
        ASSERT_TRUE(fixture::WriteArchive(archive, c.format, tree));
        TArchiveListing listing;
        auto list = [&](const QString& inner) { return PaneNames(listing, archive, inner, c.dll); };
        EXPECT_EQ(list(QStringLiteral("*")), (QStringList{QStringLiteral("../"), QStringLiteral("Docs/"), QStringLiteral("docs/"),
                                                          QStringLiteral("e/"), QStringLiteral("top.txt"), QStringLiteral("写真/")}));
        // A folder recorded empty opens empty.
        EXPECT_EQ(list(QStringLiteral("e/*")), QStringList{QStringLiteral("../")});
        EXPECT_EQ(list(QStringLiteral("e/")), QStringList{QStringLiteral("../")});
        EXPECT_EQ(list(QStringLiteral("docs/*")), (QStringList{QStringLiteral("../"), QStringLiteral("a.txt"), QStringLiteral("img/")}));
        EXPECT_EQ(list(QStringLiteral("写真/*")), (QStringList{QStringLiteral("../"), QStringLiteral("c.jpg")}));
        EXPECT_EQ(list(QStringLiteral("none/*")), QStringList{QStringLiteral("<not a folder>")});
        // Typed with a trailing "/", a folder is listed whole, as a local one is.
        EXPECT_EQ(list(QStringLiteral("docs/")), list(QStringLiteral("docs/*")));
        EXPECT_EQ(list(QString()), list(QStringLiteral("*")));
    }
    SetConfig1(nullptr);
}

// A folder whose name holds what a pattern would read as syntax opens in a
// pane, whichever way its library lists: through masks (TAR32 by default,
// any library once its setting is ticked) or through its own wildcard.
TEST_F(ArchiverLibraries, FoldersNamedLikePatternsOpenThroughMasks)
{
    const QStringList folders = {QStringLiteral("foo (1)"), QStringLiteral("a{2}"), QStringLiteral("x|y"),
                                 QStringLiteral("("),       QStringLiteral("}{"),   QStringLiteral("a.b+c$"),
                                 QStringLiteral("写真 (旅)")};
    std::vector<fixture::Item> tree = {{"aa/out.txt", "o"}, {"x/out.txt", "o"}};
    for (const QString& f : folders) {
        tree.push_back({(f + QStringLiteral("/in.txt")).toStdString(), "i"});
        tree.push_back({(f + QStringLiteral("/sub/deeper.txt")).toStdString(), "d"});
    }
    tree.push_back({"foo (1)/bar (2)/inner.txt", "n"});
    const QString archive = root + QStringLiteral("brackets.tar");
    ASSERT_TRUE(fixture::WriteArchive(archive, "tar", tree));
    struct Config {
        const char* what;
        const char* ini; // beside every library's Path
        const char* dll;
    };
    const Config configs[] = {
        {"TAR32, masks by default", "[Archiver]\nPriority=TAR32.DLL\n", "TAR32.DLL"},
        {"7-ZIP32 with masks ticked", "[Archiver]\nPriority=7-ZIP32.DLL\n[7-ZIP32.DLL]\nFindFirstType2=1\n",
         "7-ZIP32.DLL"},
        {"7-ZIP32 through its own wildcard", "[Archiver]\nPriority=7-ZIP32.DLL\n", "7-ZIP32.DLL"},
    };
    for (const Config& c : configs) {
        SCOPED_TRACE(c.what);
        QByteArray ini = c.ini;
        for (const QString& dll : KnownArchiverDlls())
            ini += "[" + dll.toUtf8() + "]\nPath=" + BinDir().toUtf8() + "\n";
        ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("v.ini"), ini));
        SetConfig1(std::make_unique<TConfig1>(root + QStringLiteral("v.ini")));
        auto list = [&](const QString& inner) {
            TArchiveListing listing;
            return PaneNames(listing, archive, inner, c.dll);
        };
        for (const QString& f : folders) {
            SCOPED_TRACE(f.toStdString());
            QStringList inside = {QStringLiteral("../"), QStringLiteral("in.txt"), QStringLiteral("sub/")};
            if (f == QStringLiteral("foo (1)"))
                inside.insert(1, QStringLiteral("bar (2)/"));
            EXPECT_EQ(list(f + QStringLiteral("/*")), inside);
            EXPECT_EQ(list(f + QStringLiteral("/sub/*")),
                      (QStringList{QStringLiteral("../"), QStringLiteral("deeper.txt")}));
        }
        EXPECT_EQ(list(QStringLiteral("foo (1)/bar (2)/")),
                  (QStringList{QStringLiteral("../"), QStringLiteral("inner.txt")}));
        SetConfig1(nullptr);
    }
}

TEST_F(ArchiverLibraries, FactoriesPickTheFirstConfiguredLibraryThatAccepts)
{
    const QStringList priority = SplitCommaText(QString::fromUtf16(config1::ArchiverPriority.def));
    QStringList folders;
    for (qsizetype i = 0; i < priority.size(); ++i)
        folders.append(BinDir());
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("x.zip"), "zip", {{"a", "a"}}));
    ASSERT_TRUE(fixture::WriteArchive(root + QStringLiteral("x.tgz"), "tar.gz", {{"a", "a"}}));
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("x.lzh"), fixture::LhaStored({{"a", "a"}})));
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("x.rar"), fixture::RarStored({{"a", "a"}})));
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("plain.txt"), "not an archive"));
    const std::pair<const char*, const char*> cases[] = {
        {"x.zip", "7-ZIP32.DLL"}, {"x.tgz", "7-ZIP32.DLL"}, {"x.lzh", "UNLHA32.DLL"},
        {"x.rar", "UNRAR32.DLL"}, {"plain.txt", nullptr}};
    for (const auto& [file, dll] : cases) {
        SCOPED_TRACE(file);
        auto found = FindArchiverForFile(root + QString::fromUtf8(file), priority, folders);
        if (dll == nullptr) {
            EXPECT_EQ(found, nullptr);
        } else {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(found->GetDllName(), QString::fromUtf8(dll));
            auto ope = CreateArchiverOpeFor(nullptr, found);
            EXPECT_NE(ope, nullptr);
            EXPECT_EQ(found, nullptr); // the operation object owns it now
        }
    }
    // Without 7-ZIP32 in the list, zip falls to the next that reads it.
    QStringList noSeven = priority, noSevenFolders = folders;
    noSeven.removeFirst();
    noSevenFolders.removeFirst();
    EXPECT_EQ(FindArchiverForFile(root + QStringLiteral("x.zip"), noSeven, noSevenFolders)->GetDllName(),
              QStringLiteral("UNZIP32.DLL"));
    // A hand-written lower-case name matches no library.
    EXPECT_EQ(FindArchiverForFile(root + QStringLiteral("x.zip"), {QStringLiteral("7-zip32.dll")}, {BinDir()}), nullptr);

    QStringList loadable;
    ListLoadableArchivers(loadable, priority, folders);
    EXPECT_EQ(loadable, (QStringList{QStringLiteral("7-ZIP32.DLL"), QStringLiteral("UNZIP32.DLL"),
                                     QStringLiteral("ZIP32J.DLL"), QStringLiteral("TAR32.DLL"),
                                     QStringLiteral("CAB32.DLL"), QStringLiteral("UNRAR32.DLL"),
                                     QStringLiteral("UNLHA32.DLL")}));
    QStringList out;
    EXPECT_THROW(ListLoadableArchivers(out, {QStringLiteral("TAR32.DLL"), QStringLiteral("7-ZIP32.DLL")},
                                       {BinDir(), root + QStringLiteral("nowhere")}),
                 OsError);
    EXPECT_EQ(out, QStringList{QStringLiteral("TAR32.DLL")});
    EXPECT_THROW(CreateArchiverOpe(nullptr, QStringLiteral("CAB32.DLL"), root + QStringLiteral("nowhere")), Exception);
    EXPECT_EQ(CreateArchiverOpe(nullptr, QStringLiteral("cab32.dll"), BinDir()), nullptr);
}

} // namespace

TEST_F(ArchiverLibraries, ArchiveCutShortIsNamedWithTheLibrarysReason)
{
    QByteArray ini;
    for (const QString& dll : KnownArchiverDlls())
        ini += "[" + dll.toUtf8() + "]\nPath=" + BinDir().toUtf8() + "\n";
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("v.ini"), ini));
    SetConfig1(std::make_unique<TConfig1>(root + QStringLiteral("v.ini")));
    // Data that does not shrink, so that the cut falls inside the first entry.
    std::string noise(60000, '\0');
    std::uint32_t seed = 7;
    for (char& c : noise) {
        seed = seed * 1103515245u + 12345u;
        c = static_cast<char>(seed >> 24);
    }
    const std::vector<fixture::Item> tree = {{"a.bin", noise}, {"b.txt", "b"}};
    for (const char* format : {"zip"}) {
        SCOPED_TRACE(format);
        const QString archive = root + QStringLiteral("cut.") + QString::fromUtf8(format);
        ASSERT_TRUE(fixture::WriteArchive(archive, format, tree));
        QFile f(archive);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(f.size() / 2));
        f.close();

        TArchiveListing listing;
        kelnor::ListingPlace place;
        try {
            listing.Open(archive + QStringLiteral("/*"), place);
            ADD_FAILURE() << "a damaged archive was listed";
        } catch (const kelnor::EArchiveUnreadable& e) {
            const QStringList lines = e.Message().split(u'\n');
            ASSERT_EQ(lines.size(), 3) << e.Message().toStdString();
            EXPECT_EQ(lines[0], archive);
            EXPECT_EQ(lines[1], QStringLiteral("アーカイブを読み込めません。"));
            // The library and its own reason, not a bare "not a folder".
            EXPECT_TRUE(lines[2].startsWith(QStringLiteral("7-ZIP32.DLL: ")) || lines[2].startsWith(QStringLiteral("UNZIP32.DLL: ")))
                << lines[2].toStdString();
            EXPECT_GT(lines[2].size(), QStringLiteral("UNZIP32.DLL: ").size() + 3) << lines[2].toStdString();
            EXPECT_FALSE(lines[2].contains(QStringLiteral("開けませんでした"))) << lines[2].toStdString();
        }
    }
    // A file no library accepts stays "no folder", for the opener's other ways.
    ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("plain.zip"), "not an archive at all"));
    TArchiveListing listing;
    kelnor::ListingPlace place;
    EXPECT_THROW(listing.Open(root + QStringLiteral("plain.zip/*"), place), OsError);
    SetConfig1(nullptr);
}

namespace {

// The outcome of a command run in a child process that must end within
// limit: one that goes on for ever is killed there, and the test fails
// rather than hangs.
struct Bounded {
    bool ended = false;
    int rc = -1;
    QString output;
};

Bounded RunBounded(TArchiver& b, const QString& line, std::chrono::seconds limit)
{
    Bounded out;
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return out;
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char16_t> text(8192, u'\0');
        const int rc = b.Command(nullptr, line, text.data(), static_cast<int>(text.size()));
        // Past any write hook the test set.
        routes::WriteNow(report[1], &rc, sizeof rc);
        routes::WriteNow(report[1], text.data(), std::char_traits<char16_t>::length(text.data()) * sizeof(char16_t));
        ::_exit(0);
    }
    ::close(report[1]);
    QByteArray bytes;
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd p{report[0], POLLIN, 0};
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[4096];
        const ssize_t n = ::read(report[0], buffer, sizeof buffer);
        if (n <= 0) {
            out.ended = n == 0;
            break;
        }
        bytes.append(buffer, n);
    }
    ::close(report[0]);
    if (!out.ended)
        ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    if (out.ended && bytes.size() >= static_cast<qsizetype>(sizeof(int))) {
        std::memcpy(&out.rc, bytes.constData(), sizeof(int));
        out.output = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + sizeof(int)),
                                        (bytes.size() - static_cast<qsizetype>(sizeof(int))) / 2);
    }
    return out;
}

// What a folder holds (hidden names too), sorted.
QStringList Names(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// A 7z archive is assembled at its writer's close, whose writes may fail:
// the disk fills up, or a write fails (EIO). The pack fails at once, a full
// disk said as such, and leaves nothing: never its temporary archive, nor a
// writer going round for ever. Zip and tar packs, which fail while their
// entries go in, alike.
TEST_F(ArchiverLibraries, APackWhoseArchiveCannotBeWrittenEndsAtOnceAndLeavesNothing)
{
    const QString src = Fresh(QStringLiteral("src"));
    // A folder (an entry without data) and a file no compression makes
    // small, more than the room left.
    ASSERT_TRUE(QDir().mkpath(src + QStringLiteral("sub")));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("sub/big.bin"), QByteArray::fromStdString(fixture::Noise(1 << 20, 9))));
    const QString small = root + QStringLiteral("small");
    TmpfsMount mount(small);
    TMPFS_OR_SKIP(mount);
    {
        // Full but for 300 KB.
        QFile filler(small + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1 << 16, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        ASSERT_TRUE(filler.resize(filler.size() - 300 * 1024));
    }
    const QString eio = Fresh(QStringLiteral("eio"));
    struct Pack {
        const char* dll;
        const char* command;
        const char* name;
    };
    const Pack packs[] = {
        {"7-ZIP32.DLL", "a -t7z -r0", "x.7z"}, {"7-ZIP32.DLL", "a -tzip -r0", "x.zip"}, {"TAR32.DLL", "-c", "x.tar"}};
    for (const Pack& p : packs) {
        for (const bool full : {true, false}) {
            SCOPED_TRACE(std::string(p.name) + (full ? ", the disk fills up" : ", a write fails with EIO"));
            const QString folder = full ? small + u'/' : eio;
            const QStringList before = Names(folder);
            // Every write into the folder past its first 100,000 bytes fails.
            const std::string under = QFileInfo(folder).canonicalFilePath().toStdString() + '/';
            std::uint64_t written = 0;
            if (!full) {
                routes::writeHook = [&](int fd, const void* buffer, size_t length) -> ssize_t {
                    char path[PATH_MAX + 1] = {};
                    if (::readlink(platform::ProcPathOf(fd).c_str(), path, PATH_MAX) <= 0
                        || std::string(path).rfind(under, 0) != 0)
                        return routes::WriteNow(fd, buffer, length);
                    if (written + length > 100000) {
                        errno = EIO;
                        return -1;
                    }
                    written += length;
                    return routes::WriteNow(fd, buffer, length);
                };
            }
            auto b = Binding(p.dll);
            const Bounded run = RunBounded(*b,
                                           QString::fromUtf8(p.command) + u' '
                                               + ArchiverPathField(folder + QString::fromUtf8(p.name)) + u' '
                                               + ArchiverPathField(root) + u' ' + ArchiverPathField(QStringLiteral("src/sub/*")),
                                           std::chrono::seconds(30));
            routes::writeHook = nullptr;
            ASSERT_TRUE(run.ended) << "the pack did not end";
            EXPECT_EQ(run.rc, kArcErrWrite) << run.output.toStdString();
            if (full) {
                EXPECT_TRUE(run.output.contains(QStringLiteral("the destination is full"))) << run.output.toStdString();
            }
            EXPECT_EQ(Names(folder), before);
        }
    }
}

// A FIFO where an archive is expected is refused before anything opens it,
// by every entry point of every library that takes an archive's name (the
// check, the open, an extraction and a pack adding to it): at once, named,
// never waited on. The trap lets a reader that waits go after three
// seconds, so that the old wait fails the test rather than hanging it.
TEST_F(ArchiverLibraries, AFifoAtAnArchivesNameIsRefusedAtOnceByEveryEntryPoint)
{
    const QString src = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("a.txt"), "a"));
    const QString dest = Fresh(QStringLiteral("dest"));
    struct Library {
        const char* dll;
        const char* name;
        const char* pack; // the pack's options, or null where the library makes none
    };
    const Library libraries[] = {
        {"7-ZIP32.DLL", "f.zip", "-tzip"}, {"UNZIP32.DLL", "f.zip", nullptr}, {"TAR32.DLL", "f.tar", ""},
        {"UNLHA32.DLL", "f.lzh", nullptr}, {"CAB32.DLL", "f.cab", nullptr},   {"UNRAR32.DLL", "f.rar", nullptr},
    };
    for (const Library& l : libraries) {
        SCOPED_TRACE(l.dll);
        const QString fifo = Fresh(QStringLiteral("fifo-%1").arg(QString::fromUtf8(l.dll))) + QString::fromUtf8(l.name);
        const QString refused = fifo + QStringLiteral(": not a regular file (a FIFO, socket or device)");
        const FifoTrap trap(fifo.toStdString());
        ASSERT_TRUE(trap.Made());
        auto b = Binding(l.dll);
        EXPECT_EQ(b->CheckArchive(fifo), 0);
        EXPECT_FALSE(b->OpenArchive(nullptr, fifo));
        EXPECT_EQ(b->LastOpenError(), refused);
        auto ope = Ope(l.dll);
        EXPECT_FALSE(ope->ExtractAll(fifo, dest));
        EXPECT_EQ(ope->LastResult, kArcErrArchiveOpen);
        EXPECT_EQ(ope->LastOther, QStringList{QStringLiteral("cannot open the archive: ") + refused});
        if (l.pack != nullptr) {
            EXPECT_FALSE(ope->Pack(fifo, src, {QStringLiteral("a.txt")}, QString::fromUtf8(l.pack), QString()));
            EXPECT_EQ(ope->LastResult, kArcErrArchiveOpen);
            EXPECT_EQ(ope->LastOther, QStringList{QStringLiteral("the existing archive cannot be read: ") + refused});
        }
        EXPECT_FALSE(trap.Waited()) << "a library waited on the FIFO";
        EXPECT_EQ(Names(QFileInfo(fifo).path()), QStringList{QString::fromUtf8(l.name)});
        EXPECT_EQ(Names(dest), QStringList());
    }
}
