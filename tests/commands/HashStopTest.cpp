// A stop asked while one long file is hashed, on a medium that gives its
// bytes slowly (tests/platform/FileSystemRoutes.h: every read of the file
// waits as such a medium would).
#include "ResultFixture.h"
#include "commands/FileHash.h"
#include "tests/platform/FileSystemRoutes.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tree;
using namespace std::chrono;

namespace {

using HashStop = ResultTest;

struct Medium {
    const char* what;
    milliseconds perRead;     // each read waits this long, whatever its size
    std::size_t bytesPerSecond; // and this long for its bytes (0: not at all)
};

// Whether fd reads the file st was looked at from.
bool Reads(int fd, const struct stat& st)
{
    struct stat now {};
    return ::fstat(fd, &now) == 0 && now.st_dev == st.st_dev && now.st_ino == st.st_ino;
}

TEST_F(HashStop, AStopInsideALongFileIsHeardWithinASecondAndGivesNoDigest)
{
    const Medium media[] = {
        // Each read answered late (a network mount): 16 reads of the whole
        // file take longer than the stop may.
        {"each read answered after 200 ms", milliseconds(200), 0},
        // Few bytes a second (a failing disk): one read of the largest size
        // alone takes two seconds.
        {"128 KiB a second", milliseconds(0), 128 * 1024},
    };
    int n = 0;
    for (const Medium& medium : media) {
        SCOPED_TRACE(medium.what);
        const QString big = P(QStringLiteral("big%1").arg(++n));
        File(big);
        ASSERT_EQ(::truncate(N(big).c_str(), 4 << 20), 0);
        File(P("after"), "abc");
        struct stat st {};
        ASSERT_EQ(::stat(N(big).c_str(), &st), 0);
        routes::beforeRead = [&](int fd, std::size_t size) {
            if (!Reads(fd, st))
                return;
            auto wait = duration_cast<microseconds>(medium.perRead);
            if (medium.bytesPerSecond)
                wait += microseconds(size * 1'000'000 / medium.bytesPerSecond);
            std::this_thread::sleep_for(wait);
        };

        TFileHash worker("SHA-256", {big, P("after")}, {});
        worker.StartNow();
        const auto until = steady_clock::now() + milliseconds(300);
        WaitUntil([&] { return steady_clock::now() >= until; }, 1000);
        ASSERT_FALSE(worker.IsFinished());
        const auto stopped = steady_clock::now();
        worker.CancelEvent.Set();
        const bool ended = WaitUntil([&] { return worker.IsFinished(); }, 60000);
        const auto took = steady_clock::now() - stopped;
        worker.WaitIfStarted();
        routes::beforeRead = nullptr;
        QCoreApplication::sendPostedEvents();

        ASSERT_TRUE(ended);
        EXPECT_LT(took, seconds(1)) << duration_cast<milliseconds>(took).count() << " ms";
        EXPECT_FALSE(worker.Succeeded);
        EXPECT_EQ(results.Entries(), QStringList()) << "no digest of the file stopped, nor of the next";
        const QStringList lines = log.Lines();
        EXPECT_EQ(LinesStartingWith("Error:" + big + " 失敗: 中止").size(), 1) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.count(QStringLiteral("Hash 中止")), n) << lines.join('\n').toStdString();
    }
}

} // namespace
