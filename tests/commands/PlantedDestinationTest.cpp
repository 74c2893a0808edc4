// Another program puts a file at the destination's name at the last moment,
// after the worker found the name free and before its own create or rename.
// With "do nothing" that file is the user's to keep: the step looks again and
// leaves it. The moment is made exact by tests/platform/ExactSwap.h: the
// file is planted right before the worker's exclusive create of, or rename
// onto, the destination.
#include "WorkerFixture.h"
#include "commands/FileCopy.h"
#include "commands/FileMove.h"
#include "foundation/ModalResult.h"
#include "foundation/OperationOptions.h"
#include "tests/platform/ExactSwap.h"
#include "tests/platform/TmpfsMount.h"

#include <fcntl.h>
#include <string>
#include <unistd.h>

using namespace tree;

namespace {

const std::string kPlanted = "planted by another program";

// Plants the file at path right before the worker's own create or rename.
void PlantBefore(const QString& path)
{
    exactswap::BeforeMaking(N(path), exactswap::MadeBy::CreateOrRename, [file = N(path)] {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0)
            return;
        if (::write(fd, kPlanted.data(), kPlanted.size()) < 0) {
        }
        ::close(fd);
    });
}

using PlantedDestination = WorkerTest;

TEST_F(PlantedDestination, AFileThatAppearsAtTheLastMomentIsLeftWhenTheSettingIsDoNothing)
{
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    // Above the size the small-file helpers take.
    const std::string big(2 << 20, 'b');
    struct Case {
        const char* what;
        bool move;
        const char* destination;
    };
    const Case cases[] = {
        {"copy of a large file", false, "D/big"},
        {"move within the file system", true, "D/big"},
        {"move to another file system", true, "other/big"},
    };
    Dir(P("D"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        File(P("big"), big);
        const QString destination = P(QString::fromLatin1(c.destination));
        ::unlink(N(destination).c_str());
        PlantBefore(destination);
        const qsizetype logged = log.Lines().size();
        std::unique_ptr<TFileOperationThread> w;
        if (c.move) {
            MoveOptions o;
            o.ConfrictMode = ConfrictNothing;
            w = std::make_unique<TFileMove>(QStringList{P("big")}, QStringList{destination}, nullptr, &o, mr::YesToAll);
        } else {
            CopyOptions o;
            o.ConfrictMode = ConfrictNothing;
            w = std::make_unique<TFileCopy>(QStringList{P("big")}, QStringList{destination}, nullptr, &o, mr::YesToAll);
        }
        Run(*w);
        exactswap::Disarm();
        EXPECT_TRUE(exactswap::Fired()) << "nothing was planted";
        EXPECT_TRUE(Read(destination) == kPlanted) << "the planted file was replaced";
        EXPECT_TRUE(Read(P("big")) == big);
        const QString lines = log.Lines().mid(logged).join('\n');
        const QString item = QLatin1String(c.move ? "MoveFile" : "CopyFile") + QStringLiteral(": big .... ");
        EXPECT_TRUE(lines.contains(item + QStringLiteral("中止:なにもしない"))) << lines.toStdString();
        EXPECT_FALSE(lines.contains(item + QStringLiteral("成功"))) << lines.toStdString();
        // No temporary name stays beside it.
        const QString folder = destination.left(destination.lastIndexOf(u'/'));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".vesk2")), QStringList());
    }
}

// The user chose to replace the destination when newer; while the question
// was open, an editor saved the destination anew. The step replaces only
// the destination the rule was applied to: the saved one is sent back to
// the rule, which asks again and now keeps it.
TEST_F(PlantedDestination, ADestinationSavedAfterTheRuleLookedAtItIsAskedAboutAgain)
{
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    const std::string big(2 << 20, 'b');
    const std::string mine = "saved by the user meanwhile";
    struct Case {
        const char* what;
        bool move;
        const char* destination;
    };
    const Case cases[] = {
        {"copy", false, "D/big"},
        {"move within the file system", true, "D/big"},
        {"move to another file system", true, "other/big"},
    };
    Dir(P("D"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString destination = P(QString::fromLatin1(c.destination));
        // The source newer than the old destination, older than a save now.
        const timespec sourceTime[2] = {{1300000000, 0}, {1300000000, 0}};
        const timespec oldTime[2] = {{1000000000, 0}, {1000000000, 0}};
        File(P("big"), big);
        ASSERT_EQ(::utimensat(AT_FDCWD, N(P("big")).c_str(), sourceTime, 0), 0);
        File(destination, "old");
        ASSERT_EQ(::utimensat(AT_FDCWD, N(destination).c_str(), oldTime, 0), 0);
        questions.ConflictCount = 0;
        questions.Conflict = [&](CopyConflictQuestion& q) {
            if (questions.ConflictCount == 1) {
                File(destination + ".saving", mine);
                EXPECT_EQ(::rename(N(destination + ".saving").c_str(), N(destination).c_str()), 0);
            }
            q.ConfrictMode = ConfrictOverwriteNewer;
            return mr::Yes;
        };
        const qsizetype logged = log.Lines().size();
        std::unique_ptr<TFileOperationThread> w;
        if (c.move)
            w = std::make_unique<TFileMove>(QStringList{P("big")}, QStringList{destination}, nullptr, nullptr, mr::Yes);
        else
            w = std::make_unique<TFileCopy>(QStringList{P("big")}, QStringList{destination}, nullptr, nullptr, mr::Yes);
        Run(*w);
        EXPECT_EQ(questions.ConflictCount, 2);
        EXPECT_TRUE(Read(destination) == mine) << "the saved destination was replaced";
        EXPECT_TRUE(Read(P("big")) == big);
        const QString lines = log.Lines().mid(logged).join('\n');
        const QString item = QLatin1String(c.move ? "MoveFile" : "CopyFile") + QStringLiteral(": big .... ");
        EXPECT_TRUE(lines.contains(item + QStringLiteral("新しければ上書き...  コピー先が変更されました... "
                                                         "新しければ上書き... 中止:日付が古いまたは同じ")))
            << lines.toStdString();
        const QString folder = destination.left(destination.lastIndexOf(u'/'));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".vesk2")), QStringList());
    }
}

// While one copy writes a file, a second job copies a newer file to the same
// name with "overwrite when newer": it meets nothing under the name (never
// the first copy's part, whose time is now), so its newer file is copied;
// the first copy then finds that file there and, being older, leaves it.
TEST_F(PlantedDestination, ASecondCopyMeetsNoHalfWrittenFileUnderTheName)
{
    Dir(P("S1"));
    Dir(P("S2"));
    Dir(P("D"));
    const std::string older(2 << 20, 'o');
    File(P("S1/f"), older);
    File(P("S2/f"), "newer");
    const timespec olderTime[2] = {{1000000000, 0}, {1000000000, 0}};
    const timespec newerTime[2] = {{1300000000, 0}, {1300000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, N(P("S1/f")).c_str(), olderTime, 0), 0);
    ASSERT_EQ(::utimensat(AT_FDCWD, N(P("S2/f")).c_str(), newerTime, 0), 0);
    CopyOptions o;
    o.ConfrictMode = ConfrictOverwriteNewer;
    bool secondSucceeded = false;
    // The second job runs to its end while the first reads its source.
    ASSERT_TRUE(exactswap::BeforeReading(N(P("S1/f")), [&] {
        TFileCopy second({P("S2/f")}, {P("D/f")}, nullptr, &o, mr::YesToAll);
        second.StartNow();
        second.WaitIfStarted();
        secondSucceeded = second.Succeeded;
    }));
    TFileCopy first({P("S1/f")}, {P("D/f")}, nullptr, &o, mr::YesToAll);
    Run(first);
    exactswap::Disarm();
    const QString text = log.Lines().join('\n');
    EXPECT_TRUE(exactswap::Fired());
    EXPECT_TRUE(secondSucceeded) << text.toStdString();
    EXPECT_TRUE(Read(P("D/f")) == "newer") << text.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(N(P("D/f")).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, 1300000000);
    EXPECT_EQ(QDir(P("D")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("f")});
    // The first copy's reason is true: the file there is newer than its own.
    EXPECT_TRUE(text.contains(QStringLiteral("CopyFile: f .... 新しければ上書き... 中止:日付が古いまたは同じ")))
        << text.toStdString();
}

} // namespace
