/*
 * Tests for TFileDelete, run through the WorkerTest fixture. Each test builds files under the
 * test's folder with File and Dir, runs the worker with Run, then checks Succeeded, what is left
 * on disk, the log lines, the recorded panes and, in trash mode, what the TrashHome folder holds.
 * The worker's constructor takes the chosen paths, optional FindCriteria and DeleteOptions, the
 * starting answer for read-only questions, and whether entries go to the trash. The read-only test
 * drives the fixture's questions.ReadOnly hook to play back a fixed run of answers.
 */
#include "commands/FileDelete.h"
#include "TrashHome.h"
#include "WorkerFixture.h"
#include "platform/TrashCan.h"
#include "foundation/ModalResult.h"

#include <QDir>
#include <QDirIterator>

using namespace tree;

namespace {

// An empty subclass, so these tests get their own suite name while sharing WorkerTest's folder,
// log, window and questions.
class DeleteWorker : public WorkerTest {};

} // namespace

// The full log of a one-file delete: the start line, the criteria line with every default, then
// the item line once before and once after its result; window.Panes records exactly one value, 1.
TEST_F(DeleteWorker, OneFileIsOneDelFileItem)
{
    File(P("f"));
    TFileDelete w({P("f")}, nullptr, nullptr, mr::Cancel, false);
    Run(w);
    EXPECT_TRUE(w.Succeeded);
    EXPECT_FALSE(Exists(P("f")));
    EXPECT_EQ(log.Lines(), QStringList({"Del 開始",
                                        "File(Search=*, Exclude=, Regexp=0, IgnoreCase=1), Dir(Search=*, Exclude=, "
                                        "Regexp=0, IgnoreCase=1), ConfrictMode=0, NoDelEmptyDir=0",
                                        "DelFile: f ....", "DelFile: f .... 成功"}));
    EXPECT_EQ(window.Panes, std::vector<quintptr>{1});
}

// Only the DelDir success lines are compared. deeper goes before sub, and the chosen T goes last,
// so a folder is removed only after what it holds. The progress must end with DoneSize equal to
// TotalSize.
TEST_F(DeleteWorker, TreeGoesFilesFirstThenFoldersDeepestFirst)
{
    Dir(P("T"));
    File(P("T/a"));
    Dir(P("T/sub"));
    File(P("T/sub/b"));
    Dir(P("T/sub/deeper"));
    TFileDelete w({P("T")}, nullptr, nullptr, mr::Cancel, false);
    Run(w);
    EXPECT_TRUE(w.Succeeded);
    EXPECT_FALSE(Exists(P("T")));
    EXPECT_EQ(LinesStartingWith("DelDir").filter(" 成功"),
              QStringList({"DelDir: deeper .... 成功", "DelDir: sub .... 成功", "DelDir: T .... 成功"}));
    OperationProgress p;
    w.GetProgress(p);
    EXPECT_EQ(p.TotalSize, 4u);
    EXPECT_EQ(p.DoneSize, 4u);
}

// Each case starts from the same tree under T. The expected results show how the filters and
// options work. With "*.log", onlylogs is emptied and removed, while mixed keeps d.txt and stays.
// Excluding "keep" leaves only keep/e.txt and T. With NoDelEmptyDir, every file goes and every
// folder stays.
TEST_F(DeleteWorker, FiltersAndOptionsDecideWhatStays)
{
    struct Case {
        const char* name;
        FindCriteria criteria;
        bool noDelEmptyDir;
        QStringList gone;
        QStringList stays;
    };
    FindCriteria logs;
    logs.FilePattern = "*.log";
    FindCriteria noKeep;
    noKeep.ExcDirPattern = "keep";
    const Case cases[] = {
        {"file pattern", logs, false, {"T/a.log", "T/onlylogs", "T/mixed/c.log"},
         {"T", "T/b.txt", "T/mixed/d.txt", "T/keep/e.txt"}},
        {"excluded folder", noKeep, false, {"T/a.log", "T/b.txt", "T/onlylogs", "T/mixed"}, {"T", "T/keep/e.txt"}},
        {"no folder removed", FindCriteria(), true, {"T/a.log", "T/mixed/d.txt", "T/keep/e.txt"},
         {"T/onlylogs", "T/mixed", "T/keep"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh temporary folder per case, with root pointed at it so P() resolves there.
        // Leftovers from one case never meet the next; the folder is removed when caseDir goes out
        // of scope at the end of the iteration.
        QTemporaryDir caseDir;
        root = caseDir.path();
        Dir(P("T"));
        File(P("T/a.log"));
        File(P("T/b.txt"));
        Dir(P("T/onlylogs"));
        File(P("T/onlylogs/x.log"));
        Dir(P("T/mixed"));
        File(P("T/mixed/c.log"));
        File(P("T/mixed/d.txt"));
        Dir(P("T/keep"));
        File(P("T/keep/e.txt"));
        // Only NoDelEmptyDir varies here; the criteria come from the case and the read-only answer
        // stays Cancel, since no file in this tree is read-only.
        DeleteOptions o;
        o.NoDelEmptyDir = c.noDelEmptyDir;
        TFileDelete w({P("T")}, &c.criteria, &o, mr::Cancel, false);
        Run(w);
        EXPECT_TRUE(w.Succeeded) << log.Lines().join('\n').toStdString();
        for (const QString& p : c.gone)
            EXPECT_FALSE(Exists(P(p))) << p.toStdString();
        for (const QString& p : c.stays)
            EXPECT_TRUE(Exists(P(p))) << p.toStdString();
    }
}

TEST_F(DeleteWorker, RecycleModeSendsEveryEntryToTheTrashAndKeepsFilteredFolders)
{
    TrashHome trash;
    Dir(P("T"));
    File(P("T/a.log"), "a");
    File(P("T/b.txt"));
    Dir(P("T/onlylogs"));
    File(P("T/onlylogs/c.log"));
    FindCriteria logs;
    logs.FilePattern = "*.log";
    TFileDelete w({P("T/")}, &logs, nullptr, mr::Cancel, true); // a trailing "/" as typed
    Run(w);

    EXPECT_TRUE(w.Succeeded) << log.Lines().join('\n').toStdString();
    EXPECT_EQ(log.Lines().first(), "DelDustBox 開始");
    EXPECT_TRUE(Exists(P("T/b.txt")));
    EXPECT_FALSE(Exists(P("T/a.log")));
    EXPECT_FALSE(Exists(P("T/onlylogs")));
    QStringList names = trash.Names();
    // The trash names are sorted so the comparison does not depend on the order the worker sent
    // them in.
    names.sort();
    EXPECT_EQ(names, QStringList({"a.log", "c.log", "onlylogs"}));
    EXPECT_EQ(Read(trash.Files() + "/a.log"), "a");
}

// With no criteria, T goes to the trash as a single entry. Its contents keep their layout under
// the trash's files folder, and T's info file holds T's native path on a Path= line of its own.
TEST_F(DeleteWorker, UnfilteredFolderGoesToTheTrashAsOneEntry)
{
    TrashHome trash;
    Dir(P("T"));
    File(P("T/a"), "a");
    Dir(P("T/sub"));
    File(P("T/sub/b"), "b");
    TFileDelete w({P("T")}, nullptr, nullptr, mr::Cancel, true);
    Run(w);

    EXPECT_TRUE(w.Succeeded) << log.Lines().join('\n').toStdString();
    EXPECT_FALSE(Exists(P("T")));
    EXPECT_EQ(trash.Names(), QStringList({"T"}));
    EXPECT_EQ(Read(trash.Files() + "/T/a"), "a");
    EXPECT_EQ(Read(trash.Files() + "/T/sub/b"), "b");
    EXPECT_NE(Read(trash.InfoFile("T")).find("\nPath=" + N(P("T")) + "\n"), std::string::npos);
}

// Table test of the read-only question. initialAnswer is the answer the worker starts with. mode
// is DeleteOptions.ConfrictMode, which decides a remembered YesToAll: 1 deletes, 0 keeps, and 5
// fails the whole run so that even rw stays. answers are played back one per question.
TEST_F(DeleteWorker, ReadOnlyEntriesFollowTheReadOnlyChoice)
{
    struct Case {
        const char* name;
        int initialAnswer;
        int mode;
        QList<int> answers; // one per question, in order
        bool firstGone;
        bool secondGone;
        bool thirdGone; // the writable file after both
        bool succeeded;
        int questions;
    };
    const Case cases[] = {
        {"yes to all remembered, delete anyway", mr::YesToAll, 1, {}, true, true, true, true, 0},
        {"yes to all remembered, keep", mr::YesToAll, 0, {}, false, false, true, true, 0},
        {"asked: no, then yes", mr::Cancel, 0, {mr::No, mr::Yes}, false, true, true, true, 2},
        {"asked: yes, then no", mr::Cancel, 0, {mr::Yes, mr::No}, true, false, true, true, 2},
        {"asked: yes to all once", mr::Cancel, 0, {mr::YesToAll}, true, true, true, true, 1},
        {"asked: cancel stops the rest", mr::Cancel, 0, {mr::Cancel}, false, false, false, false, 1},
        {"remembered choice out of range", mr::YesToAll, 5, {}, false, false, false, false, 0},
    };
    // The first read-only file selected itself, or inside a selected folder
    // (with writable files beside it): a file kept there keeps its folders,
    // and the delete goes on with the rest. The trash takes a folder whole
    // only where the answer keeps nothing inside it.
    const char* const firstPlaces[] = {"ro1", "F/ro1", "F/sub/ro1"};
    // 2 × 3 × 7 = 42 runs: for good and to the trash, with ro1 chosen itself or at one of two
    // depths inside F, against every case. Each run gets its own TrashHome and temporary folder.
    for (const bool recycle : {false, true}) {
        for (const char* first : firstPlaces) {
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(recycle ? "trash, " : "for good, ") + first + ": " + c.name);
                TrashHome trash;
                QTemporaryDir caseDir;
                root = caseDir.path();
                // When the first read-only file sits inside F, F is what gets chosen, so the
                // question comes from inside a folder walk.
                const bool inFolder = QString(first) != "ro1";
                if (inFolder) {
                    Dir(P("F"));
                    Dir(P("F/sub"));
                    File(P("F/x"), "x");
                    File(P("F/sub/y"), "y");
                }
                File(P(first), "1", 0444);
                File(P("ro2"), "2", 0444);
                File(P("rw"), "3", 0644);
                int asked = 0;
                QStringList names;
                // Records each name asked about and returns the next answer; once the list runs
                // out it answers Cancel, so an unexpected extra question changes the outcome as
                // well as the count.
                questions.ReadOnly = [&](const QString& name, const platform::Event*) {
                    names << name;
                    return asked < c.answers.size() ? c.answers[asked++] : mr::Cancel;
                };
                DeleteOptions o;
                o.ConfrictMode = c.mode;
                // ro1 (or F) comes first in the chosen list, which is why the first question must
                // name ro1.
                TFileDelete w({inFolder ? P("F") : P("ro1"), P("ro2"), P("rw")}, nullptr, &o, c.initialAnswer,
                              recycle);
                // The log keeps growing across runs, so only the lines from this run are joined
                // for the messages.
                const qsizetype from = log.Lines().size();
                Run(w);
                const QString text = log.Lines().mid(from).join('\n');
                EXPECT_EQ(w.Succeeded, c.succeeded) << text.toStdString();
                EXPECT_EQ(names.size(), c.questions);
                EXPECT_EQ(!Exists(P(first)), c.firstGone);
                EXPECT_EQ(!Exists(P("ro2")), c.secondGone);
                EXPECT_EQ(!Exists(P("rw")), c.thirdGone);
                if (c.questions > 0) {
                    EXPECT_EQ(names.first(), "ro1");
                }
                if (inFolder) {
                    // F outlives the run exactly when ro1 is kept: a kept file keeps every folder
                    // above it.
                    EXPECT_EQ(!Exists(P("F")), c.firstGone);
                    if (c.succeeded) {
                        EXPECT_FALSE(Exists(P("F/x")));
                        EXPECT_FALSE(Exists(P("F/sub/y")));
                        EXPECT_FALSE(text.contains("失敗")) << text.toStdString();
                    }
                }
                // What the trash holds, by contents: the read-only file only
                // where it left, and nothing at all from the delete for good.
                QStringList held;
                // Gathers the contents of every file in the trash, hidden ones too, at any depth.
                // Each test file holds distinct content ("1", "2", "3", "x", "y"), so the sorted
                // contents show which files left without depending on their names or nesting in
                // the trash.
                for (QDirIterator it(trash.Files(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                     it.hasNext();)
                    held << QString::fromStdString(Read(it.next()));
                held.sort();
                QStringList expected;
                if (recycle) {
                    if (c.firstGone)
                        expected << "1";
                    if (c.secondGone)
                        expected << "2";
                    if (c.thirdGone)
                        expected << "3";
                    // F's writable files reach the trash only when the run did not stop on Cancel
                    // or on the out-of-range mode.
                    if (inFolder && c.succeeded)
                        expected << "x" << "y";
                }
                expected.sort();
                EXPECT_EQ(held, expected) << text.toStdString();
                if (recycle && inFolder && c.firstGone) {
                    // Nothing kept inside: the folder went whole.
                    EXPECT_TRUE(trash.Names().contains("F")) << trash.Names().join(' ').toStdString();
                }
                // With ro1 kept directly in F, F itself cannot go whole, but F/sub holds nothing
                // kept. sub therefore goes to the trash as one entry, and y lies at sub/y under
                // the trash's files folder.
                if (recycle && QString(first) == "F/ro1" && !c.firstGone && c.succeeded) {
                    // The folder beside the one kept still goes whole.
                    EXPECT_EQ(Read(trash.Files() + "/sub/y"), "y");
                }
            }
        }
    }
    // Checked once over every run's log: at least one run must have force-deleted ro1 and at least
    // one must have skipped it.
    EXPECT_TRUE(log.Lines().contains("DelFile: ro1 .... 強制削除... 成功"));
    EXPECT_TRUE(log.Lines().contains("DelFile: ro1 .... 中止:なにもしない"));
}

// A missing chosen path stops the delete, and the fixture's window still records one pane value,
// 1.
TEST_F(DeleteWorker, FailedDeleteStillRefreshesTheActivePane)
{
    TFileDelete w({P("missing")}, nullptr, nullptr, mr::Cancel, false);
    Run(w);
    EXPECT_FALSE(w.Succeeded);
    EXPECT_TRUE(Logged("Del 中止"));
    EXPECT_EQ(window.Panes, std::vector<quintptr>{1});
}
