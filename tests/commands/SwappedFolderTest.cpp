// Another program swaps a folder of the selection for a link to an outside
// folder holding the same names, again and again, while a walk acts on the
// selection: nothing outside may be touched.
#include "commands/FileDelete.h"
#include "WorkerFixture.h"
#include "foundation/ModalResult.h"

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <thread>

using namespace tree;

namespace {

constexpr int kFiles = 1000;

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
    void ExpectOutsideUnchanged()
    {
        int missing = 0;
        for (int i = 0; i < kFiles; ++i)
            if (Read(P("outside/odir/") + NameOf(i)) != "outside")
                ++missing;
        EXPECT_EQ(missing, 0) << "outside files touched";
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
    FindCriteria textOnly;
    textOnly.FilePattern = "*.txt";
    struct Case {
        const char* name;
        bool recycle;
        FindCriteria criteria;
    } const cases[] = {
        {"delete", false, FindCriteria()},
        {"trash with a filter", true, textOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashHome trash;
        MakeTrees();
        {
            Swapper swapper(P("sel/sub"), P("sel/subL"));
            swapper.WaitStarted();
            ASSERT_GT(swapper.swaps.load(), 0);
            TFileDelete w({P("sel")}, &c.criteria, nullptr, mr::Cancel, c.recycle);
            Run(w);
            swapper.Stop();
        }
        ExpectOutsideUnchanged();
        QDir(P("sel")).removeRecursively();
    }
}
