// The progress our archiver libraries report to the callback a thread
// registers, and the stop it answers: a pack or an extraction stopped at an
// entry or inside a file's data, on every route a file system may force,
// leaves nothing half made.
#include "ArchiveFixtures.h"
#include "archive/ArchiverFactory.h"
#include "archive/ArchiverOpe.h"
#include "platform/MadeFile.h"
#include "shims/archiver/ArchiverExports.h"
#include "tests/platform/FileSystemRoutes.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <thread>

namespace {

QString BinDir()
{
    const QByteArray env = qgetenv("VESK2_BIN_DIR");
    return env.isEmpty() ? QString::fromUtf8(VESK2_DEFAULT_BIN_DIR) : QString::fromLocal8Bit(env);
}

constexpr std::uint64_t kMiB = 1024 * 1024;

// The callback of the test's thread: records what it hears and answers stop
// from the first report for which When says so.
struct Listener {
    std::function<bool(const ArcProgress&, const QString& entry)> When;
    QStringList Entries;
    std::uint64_t Bytes = 0;
    std::uint64_t ArchiveDone = 0;
    std::uint64_t ArchiveSize = 0;
    bool Stopped = false;

    static int Callback(const ArcProgress* p, void* user)
    {
        auto* self = static_cast<Listener*>(user);
        EXPECT_EQ(p->size, sizeof(ArcProgress));
        const QString entry = QString::fromUtf16(p->entry);
        if (p->state == kArcProgressEntry)
            self->Entries << entry;
        self->Bytes = p->bytes;
        self->ArchiveDone = p->archiveDone;
        self->ArchiveSize = p->archiveSize;
        if (!self->Stopped && self->When && self->When(*p, entry))
            self->Stopped = true;
        return self->Stopped ? 1 : 0;
    }
};

using StopRule = std::function<bool(const ArcProgress&, const QString& entry)>;

struct StopPoint {
    const char* what;
    StopRule rule;
};

// Inside big.bin's data, or as the entry after the fourth begins.
const StopPoint kStopPoints[] = {
    {"inside a file's data",
     [](const ArcProgress& p, const QString& entry) {
         return entry.endsWith(QStringLiteral("big.bin")) && p.entryDone >= kMiB;
     }},
    {"at an entry", [](const ArcProgress& p, const QString&) { return p.state == kArcProgressEntry && p.entries == 5; }},
};

class ArchiverStop : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.path() + u'/';
    }
    void TearDown() override
    {
        for (auto& [dll, binding] : bindings)
            binding->SetProgressCallback(nullptr, nullptr);
    }
    // The library's binding with the listener registered for this thread.
    TArchiver& Registered(const QString& dll, Listener& listener)
    {
        std::unique_ptr<TArchiver>& b = bindings[dll];
        if (!b)
            b = CreateArchiverDll(dll, BinDir());
        EXPECT_TRUE(b && b->SetProgressCallback(&Listener::Callback, &listener)) << dll.toStdString();
        return *b;
    }
    int Run(TArchiver& b, const QString& line, QString& output)
    {
        std::vector<char16_t> out(8192, u'\0');
        const int rc = b.Command(nullptr, line, out.data(), static_cast<int>(out.size()));
        output = QString::fromUtf16(out.data());
        return rc;
    }
    QString Fresh(const QString& name)
    {
        const QString path = root + name + u'/';
        QDir().mkpath(path);
        return path;
    }
    // Every entry below folder, hidden ones too, "/" after a folder's name.
    static QStringList Tree(const QString& folder)
    {
        QStringList out;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QFileInfo info(it.next());
            const bool folderEntry = info.isDir() && !info.isSymLink();
            out << QDir(folder).relativeFilePath(info.filePath()) + (folderEntry ? QStringLiteral("/") : QString());
        }
        out.sort();
        return out;
    }

    QTemporaryDir dir;
    QString root;
    std::map<QString, std::unique_ptr<TArchiver>> bindings;
};

TEST_F(ArchiverStop, StoppedPackLeavesNoArchiveAndTheOldOneAsItWas)
{
    // Names in order: big.bin first, then the small files and a folder.
    const QString src = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("big.bin"), QByteArray::fromStdString(fixture::Noise(2 * kMiB, 3))));
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("f%1.txt").arg(i, 2, 10, QLatin1Char('0')), "small"));
    QDir().mkpath(src + QStringLiteral("sub"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("sub/g.txt"), "inner"));
    struct Case {
        const char* dll;
        const char* command;  // the switches before the archive
        const char* name;
        const char* existing; // format of the archive already there, or null
        const char* source;   // the folder as the library names it
    };
    const Case cases[] = {
        {"7-ZIP32.DLL", "a -tzip -r0", "a.zip", nullptr, "src/*"},
        {"7-ZIP32.DLL", "a -tzip -r0", "old.zip", "zip", "src/*"},
        {"7-ZIP32.DLL", "a -t7z -r0", "a.7z", nullptr, "src/*"},
        {"TAR32.DLL", "-c", "a.tar.gz", nullptr, "src/*"},
        {"TAR32.DLL", "-c", "old.tar", "tar", "src/*"},
        {"ZIP32J.DLL", "-r -S", "j.zip", nullptr, "src"},
    };
    std::vector<StopPoint> points(std::begin(kStopPoints), std::end(kStopPoints));
    // Adding to an archive, the stop may also come among its entries carried over.
    points.push_back({"at an entry carried over", [](const ArcProgress&, const QString& entry) {
                          return entry == QStringLiteral("old.txt");
                      }});
    for (const Case& c : cases) {
        for (const StopPoint& point : points) {
            if (c.existing == nullptr && QByteArray(point.what) == "at an entry carried over")
                continue;
            SCOPED_TRACE(std::string(c.name) + ", " + point.what);
            const QString out = Fresh(QStringLiteral("out-%1-%2").arg(QString::fromUtf8(c.name)).arg(&point - points.data()));
            const QString archive = out + QString::fromUtf8(c.name);
            QByteArray before;
            struct stat old {};
            if (c.existing != nullptr) {
                ASSERT_TRUE(fixture::WriteArchive(archive, c.existing, {{"old.txt", "old"}}));
                before = fixture::ReadBytes(archive);
                ASSERT_EQ(stat(QFile::encodeName(archive).constData(), &old), 0);
            }
            const QStringList there = Tree(out);
            Listener listener;
            listener.When = point.rule;
            TArchiver& b = Registered(QString::fromUtf8(c.dll), listener);
            const QString line = QString::fromUtf8(c.command) + u' ' + ArchiverPathField(archive) + u' '
                                 + ArchiverPathField(root) + u' ' + ArchiverPathField(QString::fromUtf8(c.source));
            QString output;
            EXPECT_EQ(Run(b, line, output), kArcErrStopped) << output.toStdString();
            EXPECT_TRUE(listener.Stopped);
            EXPECT_EQ(output, QStringLiteral("stopped by the caller\n"));
            // Nothing new at the name, no file written beside it, the old
            // archive the same file with the same bytes.
            EXPECT_EQ(Tree(out), there);
            if (c.existing != nullptr) {
                EXPECT_EQ(fixture::ReadBytes(archive), before);
                struct stat now {};
                ASSERT_EQ(stat(QFile::encodeName(archive).constData(), &now), 0);
                EXPECT_EQ(now.st_ino, old.st_ino);
            }
        }
    }
}

TEST_F(ArchiverStop, StoppedExtractionLeavesOnlyWholeFilesAndNothingHidden)
{
    // Ten small files, a big one, ten more, and a folder among them.
    std::vector<fixture::Item> items;
    std::map<QString, QByteArray> content;
    const auto add = [&](const QString& name, const std::string& bytes) {
        items.push_back({name.toStdString(), bytes});
        content[name] = QByteArray::fromStdString(bytes);
    };
    for (int i = 0; i < 10; ++i)
        add(QStringLiteral("a%1.txt").arg(i), "before " + std::to_string(i));
    items.push_back({"d", "", fixture::Item::Folder});
    add(QStringLiteral("d/big.bin"), fixture::Noise(4 * kMiB, 7));
    for (int i = 0; i < 10; ++i)
        add(QStringLiteral("d/b%1.txt").arg(i), "after " + std::to_string(i));
    struct Case {
        const char* format;
        const char* dll;
        bool waitsForTheStream; // a compressed tar: nothing is named before its end
        bool overwrites;        // also run over an old d/big.bin, which must stay
    };
    const Case cases[] = {
        {"zip", "7-ZIP32.DLL", false, true},
        {"7z", "7-ZIP32.DLL", false, true},
        {"tar", "TAR32.DLL", false, false},
        {"tar.gz", "TAR32.DLL", true, false},
    };
    const QByteArray old("old big");
    for (const Case& c : cases) {
        const QString archive = root + QStringLiteral("in.") + QString::fromUtf8(c.format);
        ASSERT_TRUE(fixture::WriteArchive(archive, c.format, items));
        for (const routes::Route& route : routes::kRoutes) {
            for (const StopPoint& point : kStopPoints) {
                for (const bool over : {false, true}) {
                    if (over && !c.overwrites)
                        continue;
                    SCOPED_TRACE(std::string(c.format) + ", " + route.what + ", " + point.what
                                 + (over ? ", over an old file" : ""));
                    const routes::OnRoute on(route);
                    const QString dest = Fresh(QStringLiteral("x-%1-%2-%3-%4")
                                                   .arg(QString::fromUtf8(c.format))
                                                   .arg(&route - routes::kRoutes)
                                                   .arg(&point - kStopPoints)
                                                   .arg(over));
                    std::map<QString, QByteArray> expected = content;
                    if (over) {
                        QDir().mkpath(dest + QStringLiteral("d"));
                        ASSERT_TRUE(fixture::WriteBytes(dest + QStringLiteral("d/big.bin"), old));
                        expected[QStringLiteral("d/big.bin")] = old;
                    }
                    Listener listener;
                    listener.When = point.rule;
                    TArchiver& b = Registered(QString::fromUtf8(c.dll), listener);
                    QString output;
                    const QString command = QByteArray(c.dll) == "TAR32.DLL" ? QStringLiteral("-x ")
                                            : over                          ? QStringLiteral("x -r0 -aoa -y ")
                                                                            : QStringLiteral("x ");
                    const QString line
                        = command + ArchiverPathField(archive) + u' ' + ArchiverPathField(dest) + QStringLiteral(" *");
                    EXPECT_EQ(Run(b, line, output), kArcErrStopped) << output.toStdString();
                    EXPECT_EQ(output, QStringLiteral("stopped by the caller\n"));
                    const QStringList left = Tree(dest);
                    EXPECT_TRUE(left.filter(QStringLiteral(".vesk2")).isEmpty()) << left.join(u' ').toStdString();
                    for (const QString& name : left) {
                        if (name.endsWith(u'/'))
                            continue;
                        ASSERT_TRUE(expected.count(name)) << name.toStdString();
                        EXPECT_EQ(fixture::ReadBytes(dest + name), expected[name]) << name.toStdString();
                    }
                    // Nothing from the stop on (the old file as it was);
                    // before it, everything on the routes that name each
                    // file as it is done. The folder the run made and left
                    // empty goes with it; one that was there stays.
                    EXPECT_EQ(left.contains(QStringLiteral("d/big.bin")), over);
                    EXPECT_EQ(left.contains(QStringLiteral("d/")), over) << left.join(u' ').toStdString();
                    EXPECT_TRUE(left.filter(QRegularExpression(QStringLiteral("^d/b[0-9]"))).isEmpty())
                        << left.join(u' ').toStdString();
                    if (c.waitsForTheStream)
                        EXPECT_EQ(left, QStringList());
                    else
                        EXPECT_TRUE(left.contains(QStringLiteral("a3.txt"))) << left.join(u' ').toStdString();
                }
            }
        }
    }
}

// A 7z archive is assembled whole at its writer's close, out of what was
// compressed meanwhile: on a slow medium that takes a while, and a stop
// asked for then is heard within a second. The pack leaves nothing.
TEST_F(ArchiverStop, AStopWhileA7zArchiveIsAssembledIsHeard)
{
    const QString src = Fresh(QStringLiteral("src"));
    constexpr std::uint64_t kSize = 16 * kMiB;
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("big.bin"), QByteArray::fromStdString(fixture::Noise(kSize, 4))));
    const QString out = Fresh(QStringLiteral("out"));
    const std::string under = QFileInfo(out).canonicalFilePath().toStdString() + '/';
    // The first write into the archive's folder asks for the stop; each
    // write there takes 2 ms.
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> assembled{0};
    std::chrono::steady_clock::time_point asked;
    routes::writeHook = [&](int fd, const void* buffer, size_t length) -> ssize_t {
        char path[PATH_MAX + 1] = {};
        if (::readlink(platform::ProcPathOf(fd).c_str(), path, PATH_MAX) > 0 && std::string(path).rfind(under, 0) == 0) {
            if (!stop.exchange(true))
                asked = std::chrono::steady_clock::now();
            assembled += length;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return routes::WriteNow(fd, buffer, length);
    };
    Listener listener;
    listener.When = [&](const ArcProgress&, const QString&) { return stop.load(); };
    TArchiver& b = Registered(QStringLiteral("7-ZIP32.DLL"), listener);
    QString output;
    const int rc = Run(b, QStringLiteral("a -t7z -mx=0 -r0 ") + ArchiverPathField(out + QStringLiteral("a.7z")) + u' '
                              + ArchiverPathField(root) + u' ' + ArchiverPathField(QStringLiteral("src/*")),
                       output);
    const auto ended = std::chrono::steady_clock::now();
    routes::writeHook = nullptr;
    ASSERT_TRUE(stop.load()) << "nothing was written into the archive's folder";
    EXPECT_EQ(rc, kArcErrStopped) << output.toStdString();
    EXPECT_EQ(output, QStringLiteral("stopped by the caller\n"));
    EXPECT_LT(ended - asked, std::chrono::seconds(1));
    EXPECT_LT(assembled.load(), kSize / 2);
    EXPECT_EQ(Tree(out), QStringList());
}

// A stopped extraction takes back only the folders it made that are still
// empty and still the ones it made: a folder another program put in the
// place of one made, or a file it saved into one, stays.
TEST_F(ArchiverStop, StoppedExtractionRemovesOnlyTheEmptyFoldersItMade)
{
    const std::vector<fixture::Item> items = {
        {"p1", "", fixture::Item::Folder}, {"p2", "", fixture::Item::Folder}, {"p3", "", fixture::Item::Folder},
        {"p3/q", "", fixture::Item::Folder}, {"p4", "", fixture::Item::Folder}, {"p1/a.txt", "a"},
        {"big.bin", fixture::Noise(4 * kMiB, 11)}, {"p2/b.txt", "b"},
    };
    const QString archive = root + QStringLiteral("folders.zip");
    ASSERT_TRUE(fixture::WriteArchive(archive, "zip", items));
    const QString dest = Fresh(QStringLiteral("dest"));
    Listener listener;
    // Inside big.bin: p1 holds a.txt by then, p2, p3 and p4 are empty;
    // another program saves a file into p2 and puts a folder of its own in
    // p3's place. p4 alone goes.
    listener.When = [&](const ArcProgress& p, const QString& entry) {
        if (entry != QStringLiteral("big.bin") || p.entryDone < kMiB)
            return false;
        EXPECT_TRUE(fixture::WriteBytes(dest + QStringLiteral("p2/mine.txt"), "mine"));
        EXPECT_TRUE(QDir().rename(dest + QStringLiteral("p3"), dest + QStringLiteral("p3-old")));
        EXPECT_TRUE(QDir().mkdir(dest + QStringLiteral("p3")));
        return true;
    };
    TArchiver& b = Registered(QStringLiteral("7-ZIP32.DLL"), listener);
    QString output;
    EXPECT_EQ(Run(b, QStringLiteral("x ") + ArchiverPathField(archive) + u' ' + ArchiverPathField(dest) + QStringLiteral(" *"),
                  output),
              kArcErrStopped)
        << output.toStdString();
    // p3-old is the folder made, under a name the run did not give it: it
    // is looked for under its own name only.
    EXPECT_EQ(Tree(dest), (QStringList{QStringLiteral("p1/"), QStringLiteral("p1/a.txt"), QStringLiteral("p2/"),
                                       QStringLiteral("p2/mine.txt"), QStringLiteral("p3-old/"),
                                       QStringLiteral("p3-old/q/"), QStringLiteral("p3/")}));
}

TEST_F(ArchiverStop, ProgressNamesEveryEntryAndByteAndTheArchiveRead)
{
    const QString src = Fresh(QStringLiteral("src"));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("big.bin"), QByteArray::fromStdString(fixture::Noise(kMiB, 5))));
    ASSERT_TRUE(fixture::WriteBytes(src + QStringLiteral("small.txt"), "small"));
    const QStringList entries{QStringLiteral("src"), QStringLiteral("src/big.bin"), QStringLiteral("src/small.txt")};
    const std::uint64_t bytes = kMiB + 5;

    Listener packing;
    TArchiver& b = Registered(QStringLiteral("7-ZIP32.DLL"), packing);
    const QString archive = root + QStringLiteral("p.zip");
    QString output;
    ASSERT_EQ(Run(b, QStringLiteral("a -tzip -r0 ") + ArchiverPathField(archive) + u' ' + ArchiverPathField(root) + u' '
                         + ArchiverPathField(QStringLiteral("src/*")),
                  output),
              0)
        << output.toStdString();
    EXPECT_EQ(packing.Entries, entries);
    EXPECT_EQ(packing.Bytes, bytes);

    Listener extracting;
    Registered(QStringLiteral("7-ZIP32.DLL"), extracting);
    const QString dest = Fresh(QStringLiteral("dest"));
    ASSERT_EQ(Run(b, QStringLiteral("x ") + ArchiverPathField(archive) + u' ' + ArchiverPathField(dest) + QStringLiteral(" *"),
                  output),
              0)
        << output.toStdString();
    // Folders come as entries too; only files carry bytes.
    EXPECT_TRUE(extracting.Entries.contains(QStringLiteral("src/big.bin")));
    EXPECT_TRUE(extracting.Entries.contains(QStringLiteral("src/small.txt")));
    EXPECT_EQ(extracting.Bytes, bytes);
    EXPECT_EQ(extracting.ArchiveSize, static_cast<std::uint64_t>(QFileInfo(archive).size()));
    EXPECT_GE(extracting.ArchiveDone, kMiB / 2);
    EXPECT_LE(extracting.ArchiveDone, extracting.ArchiveSize);

    // Another thread's commands report to nobody: the callback is this one's.
    Listener quiet;
    Registered(QStringLiteral("7-ZIP32.DLL"), quiet);
    std::thread other([&] {
        QString elsewhere;
        EXPECT_EQ(Run(b, QStringLiteral("x ") + ArchiverPathField(archive) + u' '
                             + ArchiverPathField(Fresh(QStringLiteral("other"))) + QStringLiteral(" *"),
                      elsewhere),
                  0);
    });
    other.join();
    EXPECT_TRUE(quiet.Entries.isEmpty());
}

TEST_F(ArchiverStop, StoppedListingFailsAndSaysSo)
{
    std::vector<fixture::Item> items;
    for (int i = 0; i < 50; ++i)
        items.push_back({"e" + std::to_string(i) + ".txt", "x"});
    for (const char* format : {"zip", "tar.gz"}) {
        SCOPED_TRACE(format);
        const QString archive = root + QStringLiteral("l.") + QString::fromUtf8(format);
        ASSERT_TRUE(fixture::WriteArchive(archive, format, items));
        Listener listener;
        listener.When = [](const ArcProgress& p, const QString&) { return p.entries == 10; };
        TArchiver& b = Registered(QStringLiteral("7-ZIP32.DLL"), listener);
        EXPECT_FALSE(b.OpenArchive(nullptr, archive));
        EXPECT_EQ(b.LastOpenError(), QStringLiteral("stopped by the caller"));
        // The next listing is not stopped by the last one's answer.
        listener.When = {};
        listener.Stopped = false;
        ASSERT_TRUE(b.OpenArchive(nullptr, archive));
        EXPECT_EQ(b.CloseArchive(), 0);
    }
}

} // namespace
