// The worker's file steps: their log items, the conflict and read-only
// decisions they delegate, and how failures leave them. The steps are called
// from the test thread, which is the GUI thread for the questions.
#include "platform/Exception.h"
#include "platform/FindFile.h"
#include "tests/commands/FakeWorker.h"
#include "tests/commands/TreeFixture.h"
#include "tests/foundation/TestApp.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

// Fixture members are built in declaration order and destroyed in reverse, so the fake worker is
// torn down before the question script, the log and the temporary folder it works in.
class FileStepsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called before the folder check, so a test app exists even when the assertion below ends
        // SetUp early.
        EnsureTestApp();
        // A fatal assertion in SetUp stops the test before its body, so no step runs without a
        // usable temporary folder.
        ASSERT_TRUE(dir.isValid());
    }
    // Joins a name onto the temporary folder, e.g. P("a.txt") gives "<folder>/a.txt"; P("") gives
    // the folder with a trailing slash.
    QString P(const QString& name) const { return dir.path() + "/" + name; }
    platform::FindData Find(const QString& name) const
    {
        platform::FindData d;
        // EXPECT rather than ASSERT because a fatal assertion cannot return from a function that
        // returns a value; on failure a default FindData is returned and the test carries on with
        // it.
        EXPECT_TRUE(platform::GetFindData(P(name), d));
        return d;
    }

    QTemporaryDir dir;
    CapturedLog log;
    ScriptedQuestions questions;
    FakeWorker worker{"Copy"};
};

TEST_F(FileStepsTest, CopyToAFreeNameCopiesAndLogsSuccess)
{
    tree::File(P("a.txt"), "hello");
    QString dest = P("b.txt");
    // mode and last are passed by reference, so a step can change them; last starts at mr::Cancel
    // so a test can see whether a question's answer was written back.
    int mode = 0, last = mr::Cancel;
    worker.CopyFile(Find("a.txt"), P("a.txt"), dest, mode, last);
    EXPECT_EQ(tree::Read(P("b.txt")), "hello");
    // The log line gives the source's bare name, not its path, followed by the success marker.
    EXPECT_EQ(log.Lines().last(), QStringLiteral("CopyFile: a.txt .... 成功"));
    EXPECT_EQ(questions.ConflictCount, 0);
    OperationProgress p;
    worker.GetProgress(p);
    // After a copy the status shows the source name; ItemTotalSize is 5, the length of "hello".
    EXPECT_EQ(p.StatusText, "a.txt");
    EXPECT_NE(p.ItemStartTick, 0u);
    EXPECT_EQ(p.ItemTotalSize, 5u);
}

TEST_F(FileStepsTest, CopyOntoAnExistingFileAnsweredWithNothingSkipsWithoutSuccess)
{
    tree::File(P("a.txt"), "new");
    tree::File(P("b.txt"), "old");
    // The scripted conflict answer returns Yes but sets the conflict mode to 0; the expectations
    // below show that this leaves the target as it was, logs "do nothing" and counts no success.
    questions.Conflict = [](CopyConflictQuestion& q) {
        q.ConfrictMode = 0;
        return mr::Yes;
    };
    QString dest = P("b.txt");
    int mode = 1, last = mr::Cancel;
    worker.CopyFile(Find("a.txt"), P("a.txt"), dest, mode, last);
    EXPECT_EQ(tree::Read(P("b.txt")), "old");
    EXPECT_EQ(log.Lines().last(), QStringLiteral("CopyFile: a.txt .... 中止:なにもしない"));
    EXPECT_EQ(worker.Log->SuccessCount, 0u);
    // The question's answer is written back through last, from mr::Cancel to mr::Yes.
    EXPECT_EQ(last, mr::Yes);
}

// The conflict question of the next file comes up with that file's name and
// no byte counts: the last file's would read as this one's.
TEST_F(FileStepsTest, ConflictQuestionShowsNoBytesOfTheFileBefore)
{
    tree::File(P("a.txt"), "hello");
    tree::File(P("c.txt"), "new");
    tree::File(P("d.txt"), "old");
    OperationProgress asked;
    // Progress is captured from inside the question, while the second file's step is waiting on
    // it.
    questions.Conflict = [&](CopyConflictQuestion& q) {
        worker.GetProgress(asked);
        q.ConfrictMode = 0;
        return mr::Yes;
    };
    QString dest = P("b.txt");
    int mode = 1, last = mr::Cancel;
    // The first copy goes to a free name, so it asks nothing and leaves progress holding a.txt's 5
    // bytes.
    worker.CopyFile(Find("a.txt"), P("a.txt"), dest, mode, last);
    dest = P("d.txt");
    worker.CopyFile(Find("c.txt"), P("c.txt"), dest, mode, last);
    ASSERT_EQ(questions.ConflictCount, 1);
    EXPECT_EQ(asked.StatusText, "c.txt");
    // Both sizes must be 0 here: with a.txt's 5 bytes still set, the question would show them as
    // c.txt's.
    EXPECT_EQ(asked.ItemDoneSize, 0u);
    EXPECT_EQ(asked.ItemTotalSize, 0u);
}

TEST_F(FileStepsTest, StopDuringACopyFailsTheStepAndLeavesNoTarget)
{
    // 1 << 20 bytes, one MiB of 'x'.
    tree::File(P("big"), std::string(1 << 20, 'x'));
    worker.Stop(); // not started: only the flag...
    worker.CancelEvent.Set(); // ...and the event the progress routine tests
    QString dest = P("copy");
    int mode = 0, last = mr::Cancel;
    // The stopped copy throws OsError and leaves no partial target behind.
    EXPECT_THROW(worker.CopyFile(Find("big"), P("big"), dest, mode, last), OsError);
    EXPECT_FALSE(tree::Exists(P("copy")));
    // A step that throws leaves its log line open, with the dots but no outcome text.
    EXPECT_EQ(log.Lines().last(), QStringLiteral("CopyFile: big ...."));
}

TEST_F(FileStepsTest, MoveShowsTheDestinationNameAsStatus)
{
    tree::File(P("a.txt"), "x");
    QString dest = P("moved.txt");
    int mode = 0, last = mr::Cancel;
    worker.MoveFile(Find("a.txt"), P("a.txt"), dest, mode, last);
    EXPECT_TRUE(tree::Exists(P("moved.txt")));
    EXPECT_FALSE(tree::Exists(P("a.txt")));
    OperationProgress p;
    worker.GetProgress(p);
    // Unlike a copy, whose status is the source name, a move shows the destination name.
    EXPECT_EQ(p.StatusText, "moved.txt");
    EXPECT_EQ(log.Lines().last(), QStringLiteral("MoveFile: a.txt .... 成功"));
}

TEST_F(FileStepsTest, FolderAndRenameStepsLogTheirPaths)
{
    worker.MakeDir(P("d"));
    // Folder steps log the full path, where file copy, move and delete log the bare name.
    EXPECT_EQ(log.Lines().last(), "MakeDir: " + P("d") + QStringLiteral(" .... 成功"));
    worker.MakeDirLike(P("d"), P("e"));
    EXPECT_TRUE(tree::Exists(P("e")));
    worker.MoveDir(P("e"), P("f"));
    // MoveDir logs the destination path, not the source.
    EXPECT_EQ(log.Lines().last(), "Move: " + P("f") + QStringLiteral(" .... 成功"));
    tree::File(P("x"));
    worker.RenameFile(P("x"), P("y"));
    EXPECT_EQ(log.Lines().last(), "RenameFile: " + P("y") + QStringLiteral(" .... 成功"));
    tree::File(P("x"));
    // y exists from the rename above, so this rename throws rather than replacing it.
    EXPECT_THROW(worker.RenameFile(P("x"), P("y")), OsError); // never replaces
    EXPECT_THROW(worker.MakeDir(P("d")), OsError);
    // MakeDir onto an existing folder throws, and its line is left without an outcome.
    EXPECT_EQ(log.Lines().last(), "MakeDir: " + P("d") + QStringLiteral(" ...."));
}

TEST_F(FileStepsTest, ReadOnlyEntryAnsweredNoIsKeptAndAskedAgainNextTime)
{
    // Mode 0444 makes the file read-only for the deletion step.
    tree::File(P("ro"), "x", 0444);
    int asked = 0;
    questions.ReadOnly = [&](const QString& name, const platform::Event*) {
        ++asked;
        EXPECT_EQ(name, "ro");
        return mr::No;
    };
    int mode = 0, last = mr::Cancel;
    // Both calls share mode and last; an answer of No is not kept between them, so the question is
    // asked again.
    worker.DeleteFile(Find("ro"), P("ro"), false, mode, last);
    worker.DeleteFile(Find("ro"), P("ro"), false, mode, last);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(tree::Exists(P("ro")));
    EXPECT_EQ(log.Lines().last(), QStringLiteral("DelFile: ro .... 中止:なにもしない"));
}

TEST_F(FileStepsTest, ReadOnlyEntriesForcedAfterYesToAllWithoutAskingAgain)
{
    tree::File(P("ro1"), "x", 0444);
    tree::File(P("ro2"), "x", 0444);
    int asked = 0;
    questions.ReadOnly = [&](const QString&, const platform::Event*) {
        ++asked;
        return mr::YesToAll;
    };
    int mode = 0, last = mr::Cancel;
    // The second deletion is forced without a question: after YesToAll the count stays at 1.
    worker.DeleteFile(Find("ro1"), P("ro1"), false, mode, last);
    worker.DeleteFile(Find("ro2"), P("ro2"), false, mode, last);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(tree::Exists(P("ro1")));
    EXPECT_FALSE(tree::Exists(P("ro2")));
    // A forced deletion logs the force step before its outcome.
    EXPECT_EQ(log.Lines().last(), QStringLiteral("DelFile: ro2 .... 強制削除... 成功"));
}

TEST_F(FileStepsTest, ReadOnlyQuestionCancelledStopsTheOperation)
{
    tree::File(P("ro"), "x", 0444);
    int mode = 0, last = mr::Cancel;
    // No ReadOnly answer is scripted here; the step throws Exception and the file stays.
    EXPECT_THROW(worker.DeleteFile(Find("ro"), P("ro"), false, mode, last), Exception);
    EXPECT_TRUE(tree::Exists(P("ro")));
}

TEST_F(FileStepsTest, AttributeChangeFailureIsLoggedAndTheDeletionStillTried)
{
    tree::File(P("ro"), "x", 0444);
    const platform::FindData find = Find("ro");
    // The file is removed after its find data is taken, so the step still treats it as read-only
    // but cannot change its attributes.
    ASSERT_TRUE(::unlink(tree::N(P("ro")).c_str()) == 0); // gone: the attribute change fails
    // last is already YesToAll, so the forced path is taken with no question scripted.
    int mode = 1, last = mr::YesToAll;
    EXPECT_THROW(worker.DeleteFile(find, P("ro"), false, mode, last), OsError); // the deletion was tried
    const QStringList lines = log.Lines();
    ASSERT_GE(lines.size(), 2);
    // The line names the failed attribute change, yet the deletion is still tried (the OsError
    // above), and only one failure is counted for both.
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("DelFile: ro .... 強制削除... 失敗: 属性変更:"))) << lines.last().toStdString();
    EXPECT_EQ(worker.Log->FailCount, 1u);
}

TEST_F(FileStepsTest, DeleteDirRemovesAnEmptyFolder)
{
    tree::Dir(P("d"));
    int mode = 0, last = mr::Cancel;
    worker.DeleteDir(Find("d"), P("d"), false, mode, last);
    EXPECT_FALSE(tree::Exists(P("d")));
    EXPECT_EQ(log.Lines().last(), QStringLiteral("DelDir: d .... 成功"));
}

} // namespace
