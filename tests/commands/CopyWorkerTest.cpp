/*
 * Runs the file workers directly through the fixture's Run and checks the files on disk,
 * Succeeded, the log lines, the progress and the window's refresh records. Scripted questions
 * answer conflicts, and tests that need a different outcome reassign them before running. The
 * cases cover copying a tree with empty folders, a link at the destination, NoMakeEmptyDir, name
 * filters, remembered and asked conflict answers, cancel and stop, structural errors, an empty
 * folder that cannot be made, and a start step that fails for copy, move and delete.
 */
#include "commands/FileCopy.h"
#include "commands/FileDelete.h"
#include "commands/FileMove.h"
#include "WorkerFixture.h"
#include "foundation/ModalResult.h"

#include <QDir>

using namespace tree;

namespace {

class CopyWorker : public WorkerTest {
protected:
    // S/a.txt, S/sub/b.txt, S/empty/
    void MakeSmallTree()
    {
        Dir(P("S"));
        File(P("S/a.txt"), "a");
        Dir(P("S/sub"));
        File(P("S/sub/b.txt"), "b");
        Dir(P("S/empty"));
    }
};

// A worker whose start step fails, as an elevated start would.
template <typename Worker>
class CannotStart : public Worker {
public:
    using Worker::Worker;

protected:
    // Throwing here makes the start fail before any entry is touched, so the log shows the start,
    // its failure and the abort.
    void BeginOperation() override { throw Exception(QStringLiteral("開始できません")); }
};

} // namespace

TEST_F(CopyWorker, CopiesATreeWithItsEmptyFoldersAndLogsEveryItem)
{
    MakeSmallTree();
    // Null criteria and options mean the defaults, which the logged options line records: patterns
    // "*", ConfrictMode 0, NoMakeEmptyDir 0.
    TFileCopy w({P("S")}, {P("D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded);
    EXPECT_EQ(Read(P("D/a.txt")), "a");
    EXPECT_EQ(Read(P("D/sub/b.txt")), "b");
    EXPECT_TRUE(QDir(P("D/empty")).exists());
    EXPECT_EQ(Read(P("S/a.txt")), "a"); // the source stays

    const QStringList lines = log.Lines();
    EXPECT_EQ(lines.first(), "Copy 開始");
    EXPECT_TRUE(lines.contains("File(Search=*, Exclude=, Regexp=0, IgnoreCase=1), "
                               "Dir(Search=*, Exclude=, Regexp=0, IgnoreCase=1), "
                               "ConfrictMode=0, NoMakeEmptyDir=0"));
    EXPECT_TRUE(lines.contains("MakeDir: " + P("D") + " .... 成功"));
    EXPECT_TRUE(lines.contains("MakeDir: " + P("D/empty") + " .... 成功"));
    EXPECT_TRUE(lines.contains("CopyFile: a.txt .... 成功"));
    EXPECT_TRUE(lines.contains("CopyFile: b.txt .... 成功"));
    EXPECT_FALSE(lines.join('\n').contains("失敗"));

    // One unit for the walk and one per folder entered, all done.
    OperationProgress p;
    w.GetProgress(p);
    // Four units: one for the walk plus one each for S, S/sub and S/empty.
    EXPECT_EQ(p.TotalSize, 4u);
    EXPECT_EQ(p.DoneSize, 4u);
    EXPECT_EQ(window.Panes, std::vector<quintptr>{2});
    // A finished copy leaves one refresh record and one Forces entry of 0.
    EXPECT_EQ(window.Forces, std::vector<qintptr>{0});
}

TEST_F(CopyWorker, ALinkToAFolderAtTheDestinationIsUsedAndSaysSo)
{
    MakeSmallTree();
    Dir(P("D"));
    Dir(P("O"));
    // D/sub is a link to O, so the copy must write b.txt through it into O rather than replace it.
    Link(P("O"), P("D/sub"));
    TFileCopy w({P("S")}, {P("D")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded);
    EXPECT_EQ(Read(P("O/b.txt")), "b"); // through the link, as cp does
    EXPECT_TRUE(Logged("MakeDir: " + P("D/sub") + " .... 既存のフォルダを使います"));
    EXPECT_FALSE(Logged("MakeDir: " + P("D/sub") + " .... 成功"));
    EXPECT_TRUE(Logged("MakeDir: " + P("D/empty") + " .... 成功"));
}

TEST_F(CopyWorker, NoMakeEmptyDirMakesOnlyTheFoldersAFileGoesIntoTopDown)
{
    Dir(P("S"));
    Dir(P("S/a"));
    // S/a/b is made with mode 0750 so that the permission check at the end can show D/a/b was made
    // like its source.
    Dir(P("S/a/b"), 0750);
    File(P("S/a/b/f"), "f");
    Dir(P("S/empty"));
    CopyOptions o;
    o.NoMakeEmptyDir = true;
    TFileCopy w({P("S")}, {P("D")}, nullptr, &o, mr::Cancel);
    Run(w);

    EXPECT_TRUE(w.Succeeded);
    EXPECT_EQ(Read(P("D/a/b/f")), "f");
    EXPECT_FALSE(Exists(P("D/empty")));
    // Only folders on the way to f are made, top-down, and D/empty is left out.
    EXPECT_EQ(LinesStartingWith("MakeDir").filter(" 成功"),
              QStringList({"MakeDir: " + P("D") + " .... 成功", "MakeDir: " + P("D/a") + " .... 成功",
                           "MakeDir: " + P("D/a/b") + " .... 成功"}));
    EXPECT_EQ(QFileInfo(P("D/a/b")).permissions(), QFileInfo(P("S/a/b")).permissions()); // made like its source
}

TEST_F(CopyWorker, NameFiltersChooseTheFilesAndFolders)
{
    struct Case {
        const char* name;
        FindCriteria criteria;
        bool noMakeEmptyDir;
        QStringList copied;
        QStringList notCopied;
    };
    FindCriteria txt;
    txt.FilePattern = "*.txt";
    txt.ExcFilePattern = "skip*";
    txt.ExcDirPattern = "tmp";
    FindCriteria nothing;
    nothing.FilePattern = "*.none";
    FindCriteria otherFolders;
    otherFolders.DirPattern = "x*";
    // The first row copies *.txt except skip* and skips the folder tmp, while the empty folder is
    // still made. The second matches no file and, with NoMakeEmptyDir, makes not even D. The
    // third's folder pattern x* excludes S itself.
    const Case cases[] = {
        {"wildcards and exclusions", txt, false, {"D/a.txt", "D/sub/c.txt", "D/empty"},
         {"D/b.log", "D/skip.txt", "D/tmp"}},
        {"no match makes no folder", nothing, true, {}, {"D"}},
        {"top-level folder outside the folder pattern", otherFolders, false, {}, {"D"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder so that copies from an earlier case cannot pass its
        // checks.
        QTemporaryDir caseDir;
        root = caseDir.path();
        Dir(P("S"));
        File(P("S/a.txt"));
        File(P("S/b.log"));
        File(P("S/skip.txt"));
        Dir(P("S/sub"));
        File(P("S/sub/c.txt"));
        Dir(P("S/tmp"));
        File(P("S/tmp/d.txt"));
        Dir(P("S/empty"));
        CopyOptions o;
        o.NoMakeEmptyDir = c.noMakeEmptyDir;
        TFileCopy w({P("S")}, {P("D")}, &c.criteria, &o, mr::Cancel);
        Run(w);
        EXPECT_TRUE(w.Succeeded);
        for (const QString& p : c.copied)
            EXPECT_TRUE(Exists(P(p))) << p.toStdString();
        for (const QString& p : c.notCopied)
            EXPECT_FALSE(Exists(P(p))) << p.toStdString();
    }
}

TEST_F(CopyWorker, SingleFileIntoAMissingFolderNeedsNoMakeEmptyDir)
{
    for (const bool noMakeEmptyDir : {true, false}) {
        SCOPED_TRACE(noMakeEmptyDir);
        QTemporaryDir caseDir;
        root = caseDir.path();
        File(P("f"), "data");
        CopyOptions o;
        o.NoMakeEmptyDir = noMakeEmptyDir;
        TFileCopy w({P("f")}, {P("x/y/f")}, nullptr, &o, mr::Cancel);
        Run(w);
        // Without NoMakeEmptyDir the missing x/y is not made, the copy fails and the log shows the
        // abort; Read then returns "<missing>".
        EXPECT_EQ(w.Succeeded, noMakeEmptyDir);
        EXPECT_EQ(Read(P("x/y/f")), noMakeEmptyDir ? "data" : "<missing>");
        EXPECT_EQ(Logged("Copy 中止"), !noMakeEmptyDir);
    }
}

TEST_F(CopyWorker, ConflictsFollowTheRememberedAnswerAndTheQuestion)
{
    struct Case {
        const char* name;
        int initialAnswer;
        int mode;
        int answer;       // the question's answer, when asked
        int answeredMode; // the mode chosen in the question
        int questions;
        std::string content;
        const char* note;
    };
    const Case cases[] = {
        {"yes to all, overwrite", mr::YesToAll, 1, 0, 0, 0, "new", "CopyFile: f .... 上書き...  成功"},
        {"yes to all, do nothing", mr::YesToAll, 0, 0, 0, 0, "old", "CopyFile: f .... 中止:なにもしない"},
        {"asked, overwrite this one", mr::Cancel, 0, mr::Yes, 1, 1, "new", "CopyFile: f .... 上書き...  成功"},
        {"yes to all, newer only, same time", mr::YesToAll, 2, 0, 0, 0, "old",
         "CopyFile: f .... 新しければ上書き... 中止:日付が古いまたは同じ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir caseDir;
        root = caseDir.path();
        File(P("f"), "new");
        Dir(P("D"));
        File(P("D/f"), "old");
        // The same last-write time on both.
        ::utimensat(AT_FDCWD, N(P("f")).c_str(), nullptr, 0);
        struct stat st {};
        ::stat(N(P("f")).c_str(), &st);
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::utimensat(AT_FDCWD, N(P("D/f")).c_str(), times, 0);

        questions.ConflictCount = 0;
        // The answered mode is used only when the question is asked; the YesToAll rows expect zero
        // questions.
        questions.Conflict = [&](CopyConflictQuestion& q) {
            q.ConfrictMode = c.answeredMode;
            return c.answer;
        };
        CopyOptions o;
        o.ConfrictMode = c.mode;
        TFileCopy w({P("f")}, {P("D/f")}, nullptr, &o, c.initialAnswer);
        Run(w);
        EXPECT_TRUE(w.Succeeded);
        EXPECT_EQ(questions.ConflictCount, c.questions);
        EXPECT_EQ(Read(P("D/f")), c.content);
        EXPECT_TRUE(Logged(QString::fromUtf8(c.note))) << log.Lines().join('\n').toStdString();
    }
}

TEST_F(CopyWorker, CancelledQuestionStopsEverythingThatRemains)
{
    File(P("a"), "a");
    File(P("b"), "b");
    Dir(P("D"));
    File(P("D/a"), "old");
    // Cancel at the first conflict, on a, aborts the whole run, so b is never copied.
    questions.Conflict = [](CopyConflictQuestion&) { return mr::Cancel; };
    TFileCopy w({P("a"), P("b")}, {P("D/a"), P("D/b")}, nullptr, nullptr, mr::Cancel);
    Run(w);

    EXPECT_FALSE(w.Succeeded);
    EXPECT_EQ(Read(P("D/a")), "old");
    EXPECT_FALSE(Exists(P("D/b")));
    EXPECT_TRUE(Logged("CopyFile: a .... 失敗: 以降全て中止"));
    EXPECT_TRUE(Logged("Copy 中止"));
    EXPECT_EQ(window.Panes, std::vector<quintptr>{2}); // a failed copy refreshes too
}

TEST_F(CopyWorker, StopRequestEndsTheOperationAtTheNextEntry)
{
    File(P("a"), "a");
    File(P("b"), "b");
    Dir(P("D"));
    File(P("D/a"), "old");
    TFileCopy* worker = nullptr;
    questions.Conflict = [&](CopyConflictQuestion& q) {
        // worker is assigned before Run, so the pointer is set by the time the question opens.
        // Mode 0 keeps D/a, and the stop ends the run before b.
        worker->Stop(); // the stop button pressed while the question is open
        q.ConfrictMode = 0;
        return mr::Yes;
    };
    TFileCopy w({P("a"), P("b")}, {P("D/a"), P("D/b")}, nullptr, nullptr, mr::Cancel);
    worker = &w;
    Run(w);

    EXPECT_FALSE(w.Succeeded);
    EXPECT_FALSE(Exists(P("D/b")));
    EXPECT_TRUE(Logged("Copy 中止"));
    EXPECT_TRUE(log.Lines().join('\n').contains("失敗: 以降全て中止"));
}

TEST_F(CopyWorker, StructuralErrorsFailBeforeAnythingIsCopied)
{
    struct Case {
        const char* name;
        QStringList sources;
        QStringList dests;
        QString message;
    };
    Dir(P("S"));
    File(P("S/f"));
    // Copying a folder into its own subfolder, unequal source and destination lists, and a missing
    // source named in parentheses each fail before anything is created.
    const Case cases[] = {
        {"into its own subfolder", {P("S")}, {P("S/inner")}, "再帰処理の依存関係です。"},
        {"lists of unequal length", {P("S"), P("S/f")}, {P("D")}, "対象のファイル数が合っていない"},
        {"missing source", {P("nothing")}, {P("D")}, "(" + P("nothing") + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFileCopy w(c.sources, c.dests, nullptr, nullptr, mr::Cancel);
        Run(w);
        EXPECT_FALSE(w.Succeeded);
        EXPECT_FALSE(Exists(P("S/inner")));
        EXPECT_FALSE(Exists(P("D")));
        EXPECT_TRUE(log.Lines().join('\n').contains(c.message)) << log.Lines().join('\n').toStdString();
    }
}

TEST_F(CopyWorker, AnEmptyFolderThatCannotBeMadeIsAFailureNotASuccess)
{
    Dir(P("S"));
    Dir(P("S/empty"));
    Dir(P("D"));
    // The file standing where D/empty should go makes that MakeDir fail.
    File(P("D/empty"), "a file in the way");
    {
        TFileCopy w({P("S")}, {P("D")}, nullptr, nullptr, mr::Cancel);
        Run(w);
        EXPECT_FALSE(w.Succeeded);
    }
    EXPECT_TRUE(log.Lines().join('\n').contains("MakeDir: " + P("D/empty") + " .... 失敗"));
    // The run ends with one failure counted, and the file in the way is left as it was.
    EXPECT_EQ(log.Lines().last(), "Copy 終了 fail:1");
    EXPECT_EQ(Read(P("D/empty")), "a file in the way");
}

TEST_F(CopyWorker, WorkerWhoseStartFailedReportsFailure)
{
    File(P("f"), "x");
    // A failed start logs exactly three lines: the start, the start with the thrown message, and
    // the abort.
    const auto check = [&](TFileOperationThread& w, const QString& name) {
        Run(w);
        EXPECT_FALSE(w.Succeeded) << name.toStdString();
        EXPECT_EQ(log.Lines().mid(log.Lines().size() - 3),
                  QStringList({name + " 開始", name + " 開始 失敗: 開始できません", name + " 中止"}));
    };
    {
        CannotStart<TFileCopy> w({P("f")}, {P("g")}, nullptr, nullptr, mr::Cancel);
        check(w, "Copy");
    }
    {
        CannotStart<TFileMove> w({P("f")}, {P("g")}, nullptr, nullptr, mr::Cancel);
        check(w, "Move");
    }
    {
        CannotStart<TFileDelete> w({P("f")}, nullptr, nullptr, mr::Cancel, false);
        check(w, "Del");
    }
    EXPECT_EQ(log.Lines().last(), "Del 終了 fail:1");
    EXPECT_EQ(Read(P("f")), "x"); // nothing was done
    EXPECT_FALSE(Exists(P("g")));
    // No worker got past its start, so there is no refresh, unlike a failed copy, which does
    // refresh.
    EXPECT_TRUE(window.Panes.empty()); // and nothing to refresh
}
