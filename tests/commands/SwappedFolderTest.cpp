// Another program swaps a folder of the selection for a link to an outside
// folder holding the same names, again and again, while a walk acts on the
// selection: nothing outside may be touched.
#include "commands/FileCopy.h"
#include "commands/FileDelete.h"
#include "commands/FileModifyAll.h"
#include "commands/FileMove.h"
#include "WorkerFixture.h"
#include "foundation/ModalResult.h"

#include <QDirIterator>
#include <atomic>
#include <chrono>
#include <functional>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>

using namespace tree;

namespace {

constexpr int kFiles = 1000;
// The time a bulk modification gives: 2001-09-09.
constexpr FILETIME64 kTime = platform::kUnixEpochFileTime + 1000000000ULL * 10000000ULL;

QString NameOf(int i)
{
    return QStringLiteral("f%1.txt").arg(i, 3, 10, QLatin1Char('0'));
}

// Exchanges two names over and over (RENAME_EXCHANGE), until stopped or for
// ten seconds at most; a name the walk took already is tried again.
class Swapper {
public:
    Swapper(const QString& a, const QString& b)
        : a_(N(a)), b_(N(b)), thread_([this] {
              const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              while (!stop_ && std::chrono::steady_clock::now() < end) {
                  if (::syscall(SYS_renameat2, AT_FDCWD, a_.c_str(), AT_FDCWD, b_.c_str(), RENAME_EXCHANGE) == 0)
                      ++swaps;
              }
          })
    {
    }
    ~Swapper() { Stop(); }
    // Until the swaps have begun (two seconds at most).
    void WaitStarted() const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (swaps == 0 && std::chrono::steady_clock::now() < end)
            std::this_thread::yield();
    }
    void Stop()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
    }
    std::atomic<int> swaps{0};

private:
    std::string a_, b_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class SwappedFolder : public WorkerTest {
protected:
    // sel/sub holds kFiles files; sel/subL is a link to outside/odir, which
    // holds the same names with other bytes.
    void MakeTrees()
    {
        Dir(P("sel"));
        Dir(P("sel/sub"));
        Dir(P("outside"));
        Dir(P("outside/odir"));
        for (int i = 0; i < kFiles; ++i) {
            File(P("sel/sub/") + NameOf(i), "inside");
            File(P("outside/odir/") + NameOf(i), "outside");
        }
        Link(P("outside/odir"), P("sel/subL"));
    }
    // Each outside file keeps its name, bytes, write permission and time.
    void ExpectOutsideUnchanged()
    {
        int touched = 0;
        for (int i = 0; i < kFiles; ++i) {
            const QString path = P("outside/odir/") + NameOf(i);
            struct stat st {};
            if (Read(path) != "outside" || ::lstat(N(path).c_str(), &st) != 0 || !(st.st_mode & S_IWUSR)
                || st.st_mtim.tv_sec == 1000000000)
                ++touched;
        }
        EXPECT_EQ(touched, 0) << "outside files touched";
    }
    // No file below folder (links not followed) holds an outside file's bytes.
    void ExpectNoOutsideBytesIn(const QString& folder)
    {
        int outside = 0;
        for (QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
             it.hasNext();)
            if (Read(it.next()) == "outside")
                ++outside;
        EXPECT_EQ(outside, 0) << "outside bytes in " << folder.toStdString();
    }
};

class TrashHome {
public:
    TrashHome() : saved_(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
    ~TrashHome() { qputenv("XDG_DATA_HOME", saved_); }

private:
    QTemporaryDir home_;
    QByteArray saved_;
};

} // namespace

TEST_F(SwappedFolder, WalkNeverActsOutsideTheSelection)
{
    const FindCriteria all;
    // Below the selection every file gets read-only, a time and a new name.
    ModifyAllSettings modify;
    modify.SubDir = true;
    modify.ExecFile = true;
    modify.ChangeAttrib = true;
    modify.AttribSet = platform::FILE_ATTRIBUTE_READONLY;
    modify.ChangeDateTime = true;
    modify.LastWriteTime = kTime;
    modify.ChgFName = true;
    ModifyAllParams rename;
    rename.Mode = ChgFNameReplace;
    rename.Regex = true;
    rename.Src = QStringLiteral("(.*)\\.txt");
    rename.Dst = QStringLiteral("$1.dat");
    FindCriteria textOnly;
    textOnly.FilePattern = "*.txt";
    // Another file system where there is one: a move there copies and removes.
    QTemporaryDir elsewhere(QStringLiteral("/dev/shm/vesk2-swap-XXXXXX"));
    const QString farDst = (elsewhere.isValid() ? elsewhere.path() : P("far")) + QStringLiteral("/dst");
    // Each row runs its worker on sel; dst and farDst, where a row writes,
    // are checked for outside bytes.
    struct Case {
        const char* name;
        std::function<void()> run;
    } const cases[] = {
        {"delete",
         [this, &all] {
             TFileDelete w({P("sel")}, &all, nullptr, mr::Cancel, false);
             Run(w);
         }},
        {"trash with a filter",
         [this, &textOnly] {
             TFileDelete w({P("sel")}, &textOnly, nullptr, mr::Cancel, true);
             Run(w);
         }},
        {"bulk modify with a rename",
         [&, this] {
             TFileModifyAll w({P("sel")}, modify, rename);
             Run(w);
         }},
        {"move with a filter",
         [this, &textOnly] {
             TFileMove w({P("sel")}, {P("dst")}, &textOnly, nullptr, mr::Cancel);
             Run(w);
         }},
        {"move to another file system with a filter",
         [this, &textOnly, &farDst] {
             TFileMove w({P("sel")}, {farDst}, &textOnly, nullptr, mr::Cancel);
             Run(w);
         }},
        {"copy",
         [this] {
             TFileCopy w({P("sel")}, {P("dst")}, nullptr, nullptr, mr::Cancel);
             Run(w);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashHome trash;
        MakeTrees();
        {
            Swapper swapper(P("sel/sub"), P("sel/subL"));
            swapper.WaitStarted();
            ASSERT_GT(swapper.swaps.load(), 0);
            c.run();
            swapper.Stop();
        }
        ExpectOutsideUnchanged();
        ExpectNoOutsideBytesIn(P("dst"));
        ExpectNoOutsideBytesIn(farDst);
        QDir(P("sel")).removeRecursively();
        QDir(P("dst")).removeRecursively();
        QDir(farDst).removeRecursively();
    }
}
