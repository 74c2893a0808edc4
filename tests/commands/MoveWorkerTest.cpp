/*
 * Tests for the move worker TFileMove: each test builds a tree under the fixture's folder with
 * Dir, File and Link, runs the worker, then checks the disk, the log lines and window.Panes.
 * Within one file system a folder moves as one rename that keeps its inode; into a tmpfs mount the
 * item's rename is logged as refused and replaced by moving entry by entry, with source folders
 * removed deepest first. Conflicts are answered by questions.Conflict, a lambda that sets
 * ConfrictMode and returns a modal result. Tests with several cases rebuild their tree at the
 * start of each round.
 */
#include "commands/FileMove.h"
#include "WorkerFixture.h"
#include "foundation/ModalResult.h"
#include "tests/platform/TmpfsMount.h"

#include <QDir>

using namespace tree;

namespace {

class MoveWorker : public WorkerTest {
protected:
    // Uses lstat, so a link reports its own inode, not its target's; if the path is missing, st
    // stays zeroed and 0 comes back.
    ino_t Inode(const QString& path)
    {
        struct stat st {};
        ::lstat(N(path).c_str(), &st);
        return st.st_ino;
    }
};

} // namespace

TEST_F(MoveWorker, FolderWithinOneFileSystemIsOneRename)
{
    Dir(P("S"));
    Dir(P("S/sub"));
    File(P("S/sub/f"), "f");
    // Taken before the move so the check after it can tell a rename (same inode) from a copy and
    // delete (a new inode).
    const ino_t folder = Inode(P("S"));
    TFileMove w({P("S")}, {P("D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded);
    EXPECT_FALSE(Exists(P("S")));
    EXPECT_EQ(Read(P("D/sub/f")), "f");
    EXPECT_EQ(Inode(P("D")), folder); // renamed, not copied
    // Exactly two Move lines, the item's start and its success, and no MoveFile lines: nothing
    // inside the folder was moved on its own.
    EXPECT_EQ(LinesStartingWith("Move: "), QStringList({"Move: " + P("D") + " ....", "Move: " + P("D") + " .... 成功"}));
    EXPECT_TRUE(LinesStartingWith("MoveFile").isEmpty());
    EXPECT_EQ(window.Panes, std::vector<quintptr>{3});
}

TEST_F(MoveWorker, FolderToAnotherFileSystemMovesEntryByEntryAndRemovesSourcesDeepestFirst)
{
    // A separate file system under "other", so moving S into it cannot be one rename and the
    // entry-by-entry path has to run.
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    Dir(P("S"));
    File(P("S/a"), "a");
    Dir(P("S/sub"));
    File(P("S/sub/b"), "b");
    TFileMove w({P("S")}, {P("other/D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded);
    EXPECT_FALSE(Exists(P("S")));
    EXPECT_EQ(Read(P("other/D/a")), "a");
    EXPECT_EQ(Read(P("other/D/sub/b")), "b");
    const QStringList lines = log.Lines();
    EXPECT_TRUE(lines.contains("Move: " + P("other/D") + " ...."));
    // The item never logs success. Its one outcome line names the refused rename and says the
    // contents follow one by one, and no line reads as a failure.
    EXPECT_FALSE(lines.contains("Move: " + P("other/D") + " .... 成功"));
    EXPECT_FALSE(lines.join('\n').contains("失敗")); // the failed rename is no failure
    // Its item says what comes instead.
    const QStringList outcome = lines.filter("Move: " + P("other/D") + " .... まとめて移動できません(");
    ASSERT_EQ(outcome.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(outcome.first().endsWith("): 中身を1件ずつ移動します")) << outcome.first().toStdString();
    // Every item that was started must also have logged an outcome.
    EXPECT_EQ(ItemsWithoutOutcome(lines), QStringList());
    EXPECT_TRUE(lines.contains("MoveFile: a .... 成功"));
    EXPECT_TRUE(lines.contains("MoveFile: b .... 成功"));
    // Only the successful removals, in order: sub before S, because a folder can only be removed
    // once it is empty.
    EXPECT_EQ(LinesStartingWith("DelDir").filter(" 成功"), QStringList({"DelDir: sub .... 成功", "DelDir: S .... 成功"}));
}

TEST_F(MoveWorker, OntoAnExistingFolderMergesWithConflictQuestions)
{
    Dir(P("S"));
    File(P("S/a"), "new a");
    File(P("S/b"), "b");
    Dir(P("D"));
    File(P("D/a"), "old a");
    File(P("D/keep"), "keep");
    // The answer to the one clash, D/a; the checks below show it replaces the old file with the
    // source's.
    questions.Conflict = [](CopyConflictQuestion& q) {
        q.ConfrictMode = 1;
        return mr::Yes;
    };
    TFileMove w({P("S")}, {P("D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded);
    // Only "a" exists on both sides; b and keep raise no question.
    EXPECT_EQ(questions.ConflictCount, 1);
    EXPECT_EQ(Read(P("D/a")), "new a");
    EXPECT_EQ(Read(P("D/b")), "b");
    EXPECT_EQ(Read(P("D/keep")), "keep");
    EXPECT_FALSE(Exists(P("S")));
}

// A file the conflict answer leaves in the source keeps its folder there,
// and the move goes on with the other sources.
TEST_F(MoveWorker, AFileLeftByTheConflictAnswerKeepsItsFolderAndTheMoveGoesOn)
{
    Dir(P("S"));
    Dir(P("S/sub"));
    File(P("S/sub/a"), "new a");
    File(P("S/b"), "b");
    Dir(P("D"));
    Dir(P("D/sub"));
    File(P("D/sub/a"), "old a");
    File(P("T"), "t");
    // Leaves the clashing source file where it is. The checks show S/sub stays with it, S/b still
    // moves, and the second source T still reaches E, all with no failure logged.
    questions.Conflict = [](CopyConflictQuestion& q) {
        q.ConfrictMode = ConfrictNothing;
        return mr::Yes;
    };
    TFileMove w({P("S"), P("T")}, {P("D"), P("E")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    const QString text = log.Lines().join('\n');
    EXPECT_TRUE(w.Succeeded) << text.toStdString();
    EXPECT_EQ(Read(P("S/sub/a")), "new a");
    EXPECT_EQ(Read(P("D/sub/a")), "old a");
    EXPECT_EQ(Read(P("D/b")), "b");
    EXPECT_FALSE(Exists(P("S/b")));
    EXPECT_EQ(Read(P("E")), "t");
    EXPECT_FALSE(Exists(P("T")));
    EXPECT_FALSE(text.contains("失敗")) << text.toStdString();
    EXPECT_EQ(ItemsWithoutOutcome(log.Lines()), QStringList());
}

TEST_F(MoveWorker, EntriesKeptByTheFiltersKeepTheirFoldersAndAncestors)
{
    // Only *.txt moves; folder "cache" is excluded.
    Dir(P("S"));
    File(P("S/a.txt"), "a");
    File(P("S/b.bin"));
    Dir(P("S/x"));
    File(P("S/x/c.txt"), "c");
    Dir(P("S/y"));
    File(P("S/y/d.bin"));
    Dir(P("S/y/z"));
    File(P("S/y/z/e.txt"), "e");
    Dir(P("S/w"));
    File(P("S/w/f.bin"));
    Dir(P("S/q"));
    Dir(P("S/q/cache"));
    File(P("S/q/cache/g.txt"));
    FindCriteria c;
    c.FilePattern = "*.txt";
    c.ExcDirPattern = "cache";
    // Must behave as "S" would: the contents of S end up directly in D.
    TFileMove w({P("S/")}, {P("D")}, &c, nullptr, mr::Cancel); // a trailing "/" as typed
    Run(w);

    EXPECT_TRUE(w.Succeeded) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(Read(P("D/a.txt")), "a");
    EXPECT_EQ(Read(P("D/x/c.txt")), "c");
    EXPECT_EQ(Read(P("D/y/z/e.txt")), "e");
    // Files outside the pattern, and anything in the excluded "cache" folder, stay with every
    // folder above them. S/x and S/y/z go because they were emptied.
    for (const char* stays : {"S/b.bin", "S/y/d.bin", "S/w/f.bin", "S/q/cache/g.txt"})
        EXPECT_TRUE(Exists(P(stays))) << stays;
    for (const char* gone : {"S/a.txt", "S/x", "S/y/z"})
        EXPECT_FALSE(Exists(P(gone))) << gone;
    // Destination folders only where a file arrived.
    EXPECT_FALSE(Exists(P("D/w")));
    EXPECT_FALSE(Exists(P("D/q")));
}

TEST_F(MoveWorker, NoMoveEmptyDirLeavesEverySourceFolder)
{
    Dir(P("S"));
    Dir(P("S/sub"));
    File(P("S/sub/f"), "f");
    MoveOptions o;
    // With this set, S/sub stays behind even though its only file moved.
    o.NoMoveEmptyDir = true;
    TFileMove w({P("S")}, {P("D")}, nullptr, &o, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded);
    EXPECT_EQ(Read(P("D/sub/f")), "f");
    EXPECT_TRUE(QDir(P("S/sub")).exists());
    EXPECT_FALSE(Exists(P("S/sub/f")));
}

TEST_F(MoveWorker, SourceIsNeverDeletedWhenItsMoveFailedOrWasDeclined)
{
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    struct Case {
        const char* name;
        int answer;
        int mode;
        bool succeeded; // a file left by the answer keeps its folder: no failure
    };
    // Cancelling fails the move; choosing do-nothing succeeds. In both, the source file and the
    // destination file stay as they were.
    const Case cases[] = {
        {"question cancelled", mr::Cancel, 0, false},
        {"do nothing chosen", mr::Yes, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round starts from a fresh S and D, since the previous round leaves its source
        // behind.
        QDir(P("S")).removeRecursively();
        QDir(P("other/D")).removeRecursively();
        Dir(P("S"));
        File(P("S/f"), "source");
        Dir(P("other/D"));
        File(P("other/D/f"), "dest");
        questions.Conflict = [&](CopyConflictQuestion& q) {
            q.ConfrictMode = c.mode;
            return c.answer;
        };
        TFileMove w({P("S")}, {P("other/D")}, nullptr, nullptr, mr::Cancel);
        Run(w);
        EXPECT_EQ(w.Succeeded, c.succeeded);
        EXPECT_EQ(Read(P("S/f")), "source");
        EXPECT_EQ(Read(P("other/D/f")), "dest");
    }
}

TEST_F(MoveWorker, FailedMoveStillRefreshesBothPanes)
{
    // Into a folder that is not there: the system's failure ends the move.
    File(P("f"), "f");
    // The parent "missing" does not exist, so the rename fails. The log shows the whole move
    // stopping, and the panes are still refreshed.
    TFileMove w({P("f")}, {P("missing/f")}, nullptr, nullptr, mr::Cancel);
    Run(w);
    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(Logged("Move 中止"));
    EXPECT_EQ(window.Panes, std::vector<quintptr>{3});
}

TEST_F(MoveWorker, LinkIsNeverMovedOntoTheFileItLeadsTo)
{
    struct Case {
        const char* name;
        QString linkTarget;  // what the link holds
        QString linkPath;    // relative to the root
        QString source;      // what is moved, relative to the root
        QString destination; // where to
        bool remembered;     // overwrite remembered, else answered
    };
    // In the third case S/f is a link to ../D/f, so merging S onto D brings it onto the very file
    // it leads to.
    const Case cases[] = {
        {"absolute link, overwrite answered", QString(), "L", "L", "D/f", false},
        {"relative link, overwrite remembered", "D/f", "L", "L", "D/f", true},
        {"link inside a folder merged onto the file's folder", "../D/f", "S/f", "S", "D", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(P("S")).removeRecursively();
        QDir(P("D")).removeRecursively();
        ::unlink(N(P("L")).c_str());
        Dir(P("D"));
        File(P("D/f"), "the only copy");
        Dir(P("S"));
        // An empty target stands for the absolute path of D/f.
        Link(c.linkTarget.isEmpty() ? P("D/f") : c.linkTarget, P(c.linkPath));
        questions.ConflictCount = 0;
        // Overwrite is answered even so: the worker must refuse on its own, whatever the answer.
        questions.Conflict = [](CopyConflictQuestion& q) {
            q.ConfrictMode = ConfrictOverwrite;
            return mr::Yes;
        };
        MoveOptions o;
        o.ConfrictMode = ConfrictOverwrite;
        const qsizetype before = log.Lines().size();
        // Passing YesToAll as the last argument stands for an overwrite already remembered, so no
        // question is asked; Cancel lets the one question come.
        TFileMove w({P(c.source)}, {P(c.destination)}, nullptr, &o, c.remembered ? mr::YesToAll : mr::Cancel);
        Run(w);

        EXPECT_FALSE(w.Succeeded);
        EXPECT_EQ(questions.ConflictCount, c.remembered ? 0 : 1);
        struct stat st {};
        // lstat rather than stat, so a link left at D/f would show up as not a regular file.
        ASSERT_EQ(::lstat(N(P("D/f")).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "the file was replaced by a link";
        EXPECT_EQ(Read(P("D/f")), "the only copy");
        EXPECT_TRUE(Exists(P(c.linkPath)));
        QStringList failed;
        for (const QString& line : log.Lines().mid(before))
            if (line.startsWith(QStringLiteral("MoveFile: ")) && line.contains(QStringLiteral("失敗")))
                failed << line;
        // Exactly one MoveFile line may fail, and it must give the same-file reason with no
        // success in it.
        ASSERT_EQ(failed.size(), 1) << log.Lines().mid(before).join('\n').toStdString();
        EXPECT_TRUE(failed[0].contains(QStringLiteral("移動元と移動先が同じファイルです"))) << failed[0].toStdString();
        EXPECT_FALSE(failed[0].contains(QStringLiteral("成功")));
    }
}
