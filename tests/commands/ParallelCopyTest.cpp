// The copy worker hands the data of small files to helper threads. What only
// a parallel copy could get wrong: the order of the log, the folders' times,
// and what is left after a stop, a fault or a full disk in the middle, which
// must be exactly what a one-file-at-a-time copy leaves: the files before the
// point in walk order, each whole and logged, and nothing after it.
#include "commands/DirSearchPair.h"
#include "commands/FileCopy.h"
#include "commands/SmallFileCopies.h"
#include "UnlistableFolder.h"
#include "WorkerFixture.h"
#include "foundation/ModalResult.h"
#include "tests/platform/ReusedInode.h"
#include "tests/platform/TmpfsMount.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <atomic>
#include <thread>

using namespace tree;

namespace {

// The walk order of a tree: "CopyFile: <name>" and "MakeDir: <destination>"
// items as the copy logs them, read by the walker the copy uses.
class OrderRecorder : public TDirSearchWinToWin {
public:
    QStringList Items;

protected:
    void OnFile(const platform::FindData& find, QString&, QString&) override { Items << "CopyFile: " + find.Name; }
    bool OnEnterDir(const platform::FindData&, QString&, QString& destination) override
    {
        Items << "MakeDir: " + destination;
        return true;
    }
    void OnLeaveDir(const platform::FindData&, QString&) override {}
};

class ParallelCopy : public WorkerTest {
protected:
    static std::string Content(const QString& name, size_t size)
    {
        std::string s(size, static_cast<char>('a' + name.size() % 26));
        const std::string n = name.toStdString();
        s.replace(0, std::min(n.size(), size), n.substr(0, size));
        return s;
    }
    // S/d<i>/d<i>-f<j>, names unique over the tree, sizes from a few bytes
    // to a few pages.
    void MakeTree(int folders, int files, size_t size)
    {
        Dir(P("S"));
        for (int d = 0; d < folders; ++d) {
            const QString folder = P("S/d%1").arg(d);
            Dir(folder);
            for (int f = 0; f < files; ++f) {
                const QString name = QString("d%1-f%2").arg(d).arg(f);
                File(folder + "/" + name, Content(name, size + f * 37 % 3000));
            }
        }
    }
    QStringList WalkOrder(const QString& source, const QString& destination)
    {
        OrderRecorder r;
        r.WalkList({source}, {destination});
        return r.Items;
    }
    // The log's items from line from on, in order, each without its outcome.
    QStringList LoggedItems(const QString& outcome, qsizetype from = 0)
    {
        QStringList out;
        for (const QString& line : log.Lines().mid(from))
            if ((line.startsWith("CopyFile: ") || line.startsWith("MakeDir: ")) && line.endsWith(outcome))
                out << line.left(line.indexOf(" .... "));
        return out;
    }
    static QStringList FilesOf(const QStringList& items) { return items.filter(QRegularExpression("^CopyFile: ")); }
    // The files below folder are exactly files (by name), each whole, and
    // no temporary name is left.
    void ExpectExactlyTheseWhole(const QString& folder, const QString& sourceFolder, QStringList files)
    {
        QStringList present = WholeFilesBelow(folder, sourceFolder);
        present.sort();
        files.sort();
        EXPECT_EQ(present, files);
    }
    // Every file below folder, by name, checked whole against its source.
    QStringList WholeFilesBelow(const QString& folder, const QString& sourceFolder)
    {
        QStringList names;
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString rel = QDir(folder).relativeFilePath(path);
            EXPECT_FALSE(rel.contains(".vesk2")) << rel.toStdString();
            EXPECT_TRUE(Read(path) == Read(sourceFolder + "/" + rel)) << rel.toStdString();
            names << "CopyFile: " + it.fileName();
        }
        return names;
    }
    // The files of order before its first item that matches stop.
    static QStringList FilesBefore(const QStringList& order, const QString& stop)
    {
        QStringList out;
        for (const QString& item : order) {
            if (item == stop)
                break;
            if (item.startsWith("CopyFile: "))
                out << item;
        }
        return out;
    }
};

} // namespace

TEST_F(ParallelCopy, LogsEveryItemInWalkOrderAndFoldersKeepTheirTimes)
{
    // Small files, a big one (copied by the worker itself) and a conflict
    // (asked in its turn) in the middle.
    MakeTree(3, 120, 100);
    const std::string big(3 << 20, 'B');
    File(P("S/d1/d1-big"), big);
    Dir(P("D"));
    Dir(P("D/d2"));
    File(P("D/d2/d2-f60"), "old");
    for (int d = 0; d < 3; ++d) {
        const timespec times[2] = {{1000000000, 0}, {1000000000 + d, 0}};
        ::utimensat(AT_FDCWD, N(P("S/d%1").arg(d)).c_str(), times, 0);
    }
    const QStringList order = WalkOrder(P("S"), P("D"));
    questions.Conflict = [](CopyConflictQuestion& q) {
        q.ConfrictMode = 1; // overwrite
        return mr::Yes;
    };

    TFileCopy w({P("S")}, {P("D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded);
    EXPECT_EQ(questions.ConflictCount, 1);
    EXPECT_EQ(LoggedItems(" 成功"), order);
    EXPECT_TRUE(Logged("CopyFile: d2-f60 .... 上書き...  成功"));
    ExpectExactlyTheseWhole(P("D"), P("S"), FilesOf(order));
    for (int d = 0; d < 3; ++d) {
        struct stat st {};
        ::stat(N(P("D/d%1").arg(d)).c_str(), &st);
        EXPECT_EQ(st.st_mtim.tv_sec, 1000000000 + d) << d; // set after its files
    }
    struct stat s {}, t {};
    ::stat(N(P("S/d0/d0-f7")).c_str(), &s);
    ::stat(N(P("D/d0/d0-f7")).c_str(), &t);
    EXPECT_EQ(t.st_mtim.tv_sec, s.st_mtim.tv_sec);
    EXPECT_EQ(t.st_mtim.tv_nsec, s.st_mtim.tv_nsec);
    EXPECT_EQ(t.st_mode, s.st_mode);
}

TEST_F(ParallelCopy, StopInTheMiddleKeepsExactlyTheLoggedFilesEachWhole)
{
    // Fewer lines than the log keeps.
    MakeTree(2, 450, 2000);
    const QStringList order = FilesOf(WalkOrder(P("S"), P("D")));
    const QString stopAt = P("D/%1/%2").arg(order[200].mid(10).section('-', 0, 0), order[200].mid(10));
    TFileCopy w({P("S")}, {P("D")}, nullptr, nullptr, mr::Cancel);
    // The stop button, pressed once some files are there.
    std::atomic<bool> done{false};
    std::thread stopper([&] {
        for (int i = 0; i < 20000 && !done; ++i) {
            if (Exists(stopAt)) {
                w.Stop();
                return;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    Run(w);
    done = true;
    stopper.join();

    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(Logged("Copy 中止"));
    const QStringList copied = FilesOf(LoggedItems(" 成功"));
    EXPECT_LT(copied.size(), order.size()); // stopped before the end
    // In walk order, the files before the stop, and only those.
    EXPECT_EQ(copied, order.mid(0, copied.size()));
    ExpectExactlyTheseWhole(P("D"), P("S"), copied);
}

TEST_F(ParallelCopy, AFaultInTheMiddleLeavesExactlyTheFilesItReached)
{
    struct Case {
        const char* name;
        const char* faulty; // below S
        // An unreadable file stops the copy; an unlistable folder is passed
        // over and the copy goes on with everything after it.
        bool folder;
    };
    const Case cases[] = {
        {"unreadable file", "d1/d1-f70", false},
        {"unlistable folder", "d1/sub", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        root = caseDir.path();
        MakeTree(3, 150, 100);
        Dir(P("S/d1/sub"));
        File(P("S/d1/sub/inner"), "inner");
        const QString faulty = P("S/") + c.faulty;
        const QStringList order = WalkOrder(P("S"), P("D"));
        const QString stop = c.folder ? "MakeDir: " + P("D/") + c.faulty : "CopyFile: " + faulty.section('/', -1);
        const qsizetype from = log.Lines().size();
        {
            UnlistableFolder locked(faulty); // mode 0000, and root's override dropped
            UNLISTABLE_OR_SKIP(locked);
            if (const int fd = ::open(N(faulty).c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
                ::close(fd);
                GTEST_SKIP() << "it can still be read";
            }
            TFileCopy w({P("S")}, {P("D")}, nullptr, nullptr, mr::Cancel);
            Run(w);
            EXPECT_FALSE(w.Succeeded);
        }
        const QStringList lines = log.Lines().mid(from);
        EXPECT_EQ(lines.contains("Copy 中止"), !c.folder);
        const QString failure = lines.filter(" 失敗").value(0);
        EXPECT_TRUE(failure.contains(c.folder ? faulty : stop.mid(10) + " .... 失敗: " + faulty)) << failure.toStdString();
        QStringList reached = FilesBefore(order, stop);
        if (c.folder) {
            reached = FilesOf(order);
            reached.removeAll(QStringLiteral("CopyFile: inner"));
        }
        EXPECT_EQ(FilesOf(LoggedItems(" 成功", from)), reached);
        ExpectExactlyTheseWhole(P("D"), P("S"), reached);
    }
}

TEST_F(ParallelCopy, FullDiskKeepsTheWholeFilesBeforeTheFailureAndNothingAfter)
{
    TmpfsMount mount(P("small")); // 8 MiB
    TMPFS_OR_SKIP(mount);
    MakeTree(1, 300, 48 << 10); // about 15 MiB
    const QStringList order = FilesOf(WalkOrder(P("S"), P("small/D")));
    TFileCopy w({P("S")}, {P("small/D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(Logged("Copy 中止"));
    const QStringList copied = FilesOf(LoggedItems(" 成功"));
    ASSERT_FALSE(copied.isEmpty());
    ASSERT_LT(copied.size(), order.size());
    EXPECT_EQ(copied, order.mid(0, copied.size()));
    // The next file in walk order is the one that failed, naming the disk.
    const QString failed = order[copied.size()];
    const QString name = failed.mid(10);
    EXPECT_TRUE(Logged(failed + " .... 失敗: " + P("small/D/d0/") + name + ": No space left on device"))
        << log.Lines().join('\n').toStdString();
    ExpectExactlyTheseWhole(P("small/D"), P("S"), copied);
}

TEST_F(ParallelCopy, AFolderSwappedForALinkMidwayLeavesTheOtherFolderAlone)
{
    // Another program moves the folder the walk made (and holds) to D.moved
    // and puts a link to its own folder O in its place, while a helper holds
    // one file just made, or before the first. Whatever the copy then does,
    // it writes and removes only in the folder it made, and only its own
    // files.
    enum Then { GoOn, Fail, Stop };
    struct Case {
        const char* name;
        int held;      // the file whose copy swaps the folder; -1: swapped before the first
        Then then;     // what that copy does next
        bool sameNames; // O holds files of the copy's names
    };
    const Case cases[] = {
        {"the copies after the swap", 0, GoOn, false},
        {"a link in place before the first file", -1, GoOn, true},
        {"a failure removes the files after it", 3, Fail, true},
        {"a stop removes the files after it", 3, Stop, true},
    };
    constexpr int kFiles = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        root = caseDir.path();
        const qsizetype from = log.Lines().size();
        Dir(P("S"));
        Dir(P("D"));
        Dir(P("O"));
        QStringList names;
        for (int i = 0; i < kFiles; ++i) {
            names << QString("f%1").arg(i, 2, 10, QChar('0'));
            File(P("S/") + names.back(), Content(names.back(), 300 + i * 41));
            if (c.sameNames)
                File(P("O/") + names.back(), "other");
        }
        const auto swap = [&] {
            return ::rename(N(P("D")).c_str(), N(P("D.moved")).c_str()) == 0 &&
                   ::symlink(N(P("O")).c_str(), N(P("D")).c_str()) == 0;
        };
        // The folder as the walk made it, held.
        const platform::OpenFolder held(P("D"), false);
        std::atomic<bool> swapped{c.held < 0 && swap()};
        std::atomic<bool> laterMade{false};
        QStringList ordinary; // worker thread
        bool failed = false;
        FakeWorker worker;
        worker.Release.Set();
        worker.Body = [&](FakeWorker& w) {
            const auto hook = [&](const QString& destination) {
                if (c.held < 0 || destination != P("D/") + names[c.held])
                    return true;
                // A failure or a stop is to meet files handed over after it.
                for (int i = 0; c.then != GoOn && !laterMade && i < 10000; ++i) {
                    laterMade = Exists(P("D/") + names[c.held + 1]) && Exists(P("D/") + names[c.held + 4]);
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                swapped = swap();
                if (c.then == Stop)
                    w.CancelEvent.Set();
                return c.then != Fail;
            };
            SmallFileCopies copies(
                w,
                [&](const platform::FindData&, const QString&, const QString& d, const platform::OpenFolder*,
                    const platform::OpenFolder*) { ordinary << d; },
                hook);
            try {
                for (const QString& n : names) {
                    platform::FindData find;
                    ASSERT_TRUE(platform::GetFindData(P("S/") + n, find));
                    if (!copies.TryAdd(find, P("S/") + n, P("D/") + n, held, true)) {
                        copies.Finish();
                        ordinary << P("D/") + n;
                    }
                }
                copies.Finish();
            } catch (const Exception&) {
                failed = true;
            }
        };
        Run(worker);
        ASSERT_TRUE(swapped);
        if (c.then != GoOn) {
            ASSERT_TRUE(laterMade);
        }

        // O keeps exactly what it had.
        QStringList inOther = QDir(P("O")).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(inOther, c.sameNames ? names : QStringList());
        for (const QString& n : inOther)
            EXPECT_EQ(Read(P("O/") + n), "other") << n.toStdString();
        // The folder made holds the files logged as copied, each whole.
        const QStringList copied = FilesOf(LoggedItems(" 成功", from));
        ExpectExactlyTheseWhole(P("D.moved"), P("S"), copied);
        QStringList all;
        for (const QString& n : names)
            all << "CopyFile: " + n;
        if (c.then == GoOn) {
            EXPECT_FALSE(failed);
            // Into the folder it holds, whatever stands at its path.
            EXPECT_EQ(copied, all);
            EXPECT_EQ(ordinary.size(), 0);
        } else {
            EXPECT_TRUE(failed);
            // Those before the held one, and after a stop perhaps fewer.
            EXPECT_EQ(copied, all.mid(0, copied.size()));
            EXPECT_LE(copied.size(), c.held);
            if (c.then == Fail) {
                EXPECT_EQ(copied.size(), c.held);
            }
        }
    }
}

TEST_F(ParallelCopy, AFailureKeepsAFileSavedUnderACopysNameMeanwhileAndSaysSo)
{
    // The copy of f03 fails once f05, handed over after it, is written; the
    // user has deleted that copy and saved a file of their own under its
    // name, which takes the freed inode number. The failure removes the
    // other copies after f03, and leaves the user's file.
    constexpr int kFiles = 12;
    Dir(P("S"));
    Dir(P("D"));
    QStringList names;
    for (int i = 0; i < kFiles; ++i) {
        names << QString("f%1").arg(i, 2, 10, QChar('0'));
        File(P("S/") + names.back(), Content(names.back(), 300 + i * 41));
    }
    const auto complete = [&](const QString& name) {
        struct stat s {}, d {};
        return ::stat(N(P("S/") + name).c_str(), &s) == 0 && ::stat(N(P("D/") + name).c_str(), &d) == 0
               && d.st_mode == s.st_mode && d.st_mtim.tv_sec == s.st_mtim.tv_sec
               && d.st_mtim.tv_nsec == s.st_mtim.tv_nsec;
    };
    bool sameInode = false;
    bool failed = false;
    FakeWorker worker;
    worker.Release.Set();
    worker.Body = [&](FakeWorker& w) {
        const auto hook = [&](const QString& destination) {
            if (destination != P("D/f03"))
                return true;
            for (int i = 0; !complete("f05") && i < 10000; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const int folder = ::open(N(P("D")).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            sameInode = reused::SaveOverDeleted(folder, "f05", "mine");
            ::close(folder);
            return false;
        };
        SmallFileCopies copies(
            w,
            [&](const platform::FindData&, const QString&, const QString&, const platform::OpenFolder*,
                const platform::OpenFolder*) {},
            hook);
        const platform::OpenFolder held(P("D"), false);
        try {
            for (const QString& n : names) {
                platform::FindData find;
                ASSERT_TRUE(platform::GetFindData(P("S/") + n, find));
                ASSERT_TRUE(copies.TryAdd(find, P("S/") + n, P("D/") + n, held, true));
            }
            copies.Finish();
        } catch (const Exception&) {
            failed = true;
        }
    };
    Run(worker);
    if (!sameInode)
        GTEST_SKIP() << "the user's file took another inode number";
    EXPECT_TRUE(failed);
    EXPECT_EQ(Read(P("D/f05")), "mine");
    EXPECT_EQ(QDir(P("D")).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"f00", "f01", "f02", "f05"}));
    EXPECT_TRUE(Logged("警告: " + P("D/f05") + ": コピーの後に変更されたため、削除せずに残しました"))
        << log.Lines().join('\n').toStdString();
}
