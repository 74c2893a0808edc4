// A file another program writes into while the hash library reads it: the
// write comes right before the library's first read
// (tests/platform/ExactSwap.h).
#include "ResultFixture.h"
#include "commands/FileHash.h"
#include "tests/platform/ExactSwap.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tree;

namespace {

using HashChanged = ResultTest;

TEST_F(HashChanged, AFileWrittenIntoWhileItIsHashedFailsAndIsNamed)
{
    const QString path = P("f");
    File(path, std::string(4 << 20, 'a'));
    // An old time, so that the write is seen whatever the clock's step.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, N(path).c_str(), old, 0), 0);
    File(P("g"), "abc");
    ASSERT_TRUE(exactswap::BeforeReading(N(path), [&] {
        const int fd = ::open(N(path).c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::pwrite(fd, "zzzz", 4, (4 << 20) - 4), 4);
        ::close(fd);
    }));
    TFileHash worker("MD5", {path, P("g")}, {});
    Run(worker);
    exactswap::Disarm();

    EXPECT_TRUE(exactswap::Fired());
    EXPECT_FALSE(worker.Succeeded);
    EXPECT_EQ(results.Entries(), QStringList({QStringLiteral("MD5 (g) = 900150983cd24fb0d6963f7d28e17f72")}));
    EXPECT_EQ(LinesStartingWith("Error:" + path + " 失敗: " + path + ": ハッシュの計算中にファイルが変更されました").size(), 1)
        << log.Lines().join('\n').toStdString();
}

} // namespace
