/*
 * Tests the copy-conflict and read-only rules. CheckDestinationConflict and CheckDeleteReadOnly
 * decide from the find data, the remembered choice (mode and last answer) and an asker.
 * ApplyConflictDecision writes the decision back into mode, last answer and destination, appends
 * text to the worker's log item, and throws an Exception to stop the rest of the run. The local
 * tests use a never-started FakeWorker as the asker and answer its questions through
 * ScriptedQuestions; one test does start the worker, to show the question runs on the
 * application's thread. The remote tests use ScriptedAsker with a DestinationLookup or given
 * destination data in place of the file system, and ResolveCopyConflict for destinations whose
 * time or existence is unknown.
 */
#include "commands/CopyConflict.h"
#include "FakeWorker.h"
#include "TreeFixture.h"
#include "foundation/OperationOptions.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"

#include <gtest/gtest.h>
#include <QThread>
#include <deque>

using namespace tree;

namespace {

// What a step does with the rules: decide, then apply the decision to the
// operation's running state and the entry's log item.
bool CheckDestination(TLocalFileOperationThread& worker, const platform::FindData& source, QString& destination,
                      int& mode, int& lastAnswer)
{
    // A renamed destination reaches the caller only through the pointer handed to
    // ApplyConflictDecision.
    const ConflictDecision d = CheckDestinationConflict(source, destination, {mode, lastAnswer}, worker, u'/');
    return ApplyConflictDecision(d, worker.Log.get(), mode, lastAnswer, &destination);
}

bool CheckReadOnly(TLocalFileOperationThread& worker, const platform::FindData& find, int& mode, int& lastAnswer)
{
    const ConflictDecision d = CheckDeleteReadOnly(find, {mode, lastAnswer}, worker);
    // A read-only delete has no destination to rename, so no pointer is passed.
    return ApplyConflictDecision(d, worker.Log.get(), mode, lastAnswer, nullptr);
}

// One scripted reply: the result returned to the rules, the mode written into the question, and an
// optional new name.
struct Answer {
    int Result;
    int Mode;
    QString Name; // empty: leave the name as shown
};

// A worker (never started: the questions run on the test thread) with
// scripted answers.
class ConflictFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        d = dir.path();
        File(d + "/src.txt", "new");
        File(d + "/dst.txt", "old");
        File(d + "/taken.txt", "taken");
        // Each question records the name it showed and consumes the next scripted answer. With
        // none left it answers Cancel, which throws, so a case that asks more often than scripted
        // ends in an abort.
        questions.Conflict = [this](CopyConflictQuestion& q) {
            shownNames << q.NewName;
            if (answers.empty()) return int(mr::Cancel);
            const Answer a = answers.front();
            answers.pop_front();
            q.ConfrictMode = a.Mode;
            if (!a.Name.isEmpty()) q.NewName = a.Name;
            return a.Result;
        };
        // A log item is begun so that Appended can measure the text the rules add after its
        // prefix.
        worker.Log->BeginItem("CopyFile", "src.txt");
    }
    void SetTimes(FILETIME64 source, FILETIME64 dest)
    {
        platform::SetLastWriteTime(d + "/src.txt", source);
        platform::SetLastWriteTime(d + "/dst.txt", dest);
    }
    platform::FindData Source()
    {
        platform::FindData fd;
        platform::GetFindData(d + "/src.txt", fd);
        return fd;
    }
    // This returns what the rules appended after "CopyFile: src.txt ....", for example " 上書き... "
    // for an overwrite, or "" when the rules added nothing.
    QString Appended() const { return worker.Log->Line.mid(QStringLiteral("CopyFile: src.txt ....").size()); }

    QTemporaryDir dir;
    QString d;
    ScriptedQuestions questions;
    FakeWorker worker;
    std::deque<Answer> answers;
    QStringList shownNames;
};

// kNew lies 10000000*60 units after kOld, so the two times are strictly ordered; the equal-time
// cases use kOld on both sides.
constexpr FILETIME64 kOld = platform::kUnixEpochFileTime + 10000000ULL * 1000000;
constexpr FILETIME64 kNew = kOld + 10000000ULL * 60;

} // namespace

TEST_F(ConflictFixture, DecisionsByModeAndRememberedAnswer)
{
    struct Case {
        const char* name;
        int lastAnswer, mode;
        FILETIME64 sourceTime, destTime;
        std::vector<Answer> answers;
        bool goAhead;
        QString destination; // relative to the folder
        int lastAnswerAfter, modeAfter;
        QString appended;
        int questionsAsked;
    } cases[] = {
        {"yes to all, do nothing", 14, 0, kNew, kOld, {}, false, "dst.txt", 14, 0, " 中止:なにもしない", 0},
        {"yes to all, overwrite", 14, 1, kOld, kNew, {}, true, "dst.txt", 14, 1, " 上書き... ", 0},
        {"yes to all, newer source", 14, 2, kNew, kOld, {}, true, "dst.txt", 14, 2, " 新しければ上書き... ", 0},
        {"yes to all, equal times", 14, 2, kOld, kOld, {}, false, "dst.txt", 14, 2,
         " 新しければ上書き... 中止:日付が古いまたは同じ", 0},
        {"yes to all, older source", 14, 2, kOld, kNew, {}, false, "dst.txt", 14, 2,
         " 新しければ上書き... 中止:日付が古いまたは同じ", 0},
        {"asked, overwrite this one", 2, 0, kOld, kOld, {{6, 1, {}}}, true, "dst.txt", 6, 1, " 上書き... ", 1},
        {"asked, overwrite all", 1, 0, kOld, kOld, {{14, 1, {}}}, true, "dst.txt", 14, 1, " 上書き... ", 1},
        {"asked, do nothing", 2, 1, kOld, kOld, {{6, 0, {}}}, false, "dst.txt", 6, 0, " 中止:なにもしない", 1},
        {"asked, rename to a free name", 2, 0, kOld, kOld, {{6, 3, "free.txt"}}, true, "free.txt", 2, 3, "", 1},
        {"rename to a name that exists too asks again", 2, 0, kOld, kOld,
         {{6, 3, "taken.txt"}, {6, 3, "free.txt"}}, true, "free.txt", 2, 3, "", 2},
        {"rename with the name left as shown asks again", 2, 0, kOld, kOld, {{6, 3, {}}, {6, 0, {}}}, false,
         "dst.txt", 6, 0, " 中止:なにもしない", 2},
        {"yes to all with rename has no name: asks", 14, 3, kOld, kOld, {{6, 0, {}}}, false, "dst.txt", 6, 0,
         " 中止:なにもしない", 1},
    };
    // As a worked row, "asked, rename to a free name" gets answer 6 with mode 3 and "free.txt". It
    // goes ahead to free.txt, the mode becomes 3, lastAnswer stays 2 and no text is appended.
    // Renaming to taken.txt, which exists, asks a second time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh item per case means Appended sees only this case's text.
        worker.Log->BeginItem("CopyFile", "src.txt");
        SetTimes(c.sourceTime, c.destTime);
        answers.assign(c.answers.begin(), c.answers.end());
        // The count is reset per case so that questionsAsked is compared for this case alone.
        questions.ConflictCount = 0;
        int lastAnswer = c.lastAnswer, mode = c.mode;
        QString destination = d + "/dst.txt";
        // CheckDestination may change destination, mode and lastAnswer in place; the expectations
        // below compare all three.
        EXPECT_EQ(CheckDestination(worker, Source(), destination, mode, lastAnswer), c.goAhead);
        EXPECT_EQ(destination, d + "/" + c.destination);
        EXPECT_EQ(lastAnswer, c.lastAnswerAfter);
        EXPECT_EQ(mode, c.modeAfter);
        EXPECT_EQ(Appended(), c.appended);
        EXPECT_EQ(questions.ConflictCount, c.questionsAsked);
    }
}

TEST_F(ConflictFixture, AbsentDestinationGoesAheadWithoutQuestionOrLogText)
{
    int lastAnswer = 2, mode = 0;
    QString destination = d + "/absent.txt";
    // When the destination does not exist, the rules go ahead without asking anything and append
    // nothing to the log line.
    EXPECT_TRUE(CheckDestination(worker, Source(), destination, mode, lastAnswer));
    EXPECT_EQ(questions.ConflictCount, 0);
    EXPECT_EQ(Appended(), "");
}

TEST_F(ConflictFixture, QuestionShowsBothEntriesAndThePresetChoice)
{
    CopyConflictQuestion seen;
    questions.Conflict = [&](CopyConflictQuestion& q) {
        seen = q;
        return int(mr::Cancel);
    };
    int lastAnswer = 2, mode = 2;
    QString destination = d + "/dst.txt";
    // Cancel stops the run by throwing an Exception rather than by returning false, so only the
    // catch branch is expected.
    try {
        CheckDestination(worker, Source(), destination, mode, lastAnswer);
        ADD_FAILURE() << "cancel did not stop";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("以降全て中止"));
    }
    EXPECT_EQ(seen.Source.Name, "src.txt");
    EXPECT_EQ(seen.Dest.Name, "dst.txt");
    // The question is preset with the destination's name and the current mode, 2, and the
    // cancelled answer leaves lastAnswer at 2.
    EXPECT_EQ(seen.NewName, "dst.txt");
    EXPECT_EQ(seen.ConfrictMode, 2);
    EXPECT_EQ(lastAnswer, 2);
}

TEST_F(ConflictFixture, YesToAllIsRememberedForLaterConflicts)
{
    // Only one answer is scripted, so a second question would get Cancel and throw. Three
    // successful calls with one question show the answer 14 was kept.
    answers = {{14, 1, {}}};
    int lastAnswer = 2, mode = 0;
    for (int i = 0; i < 3; ++i) {
        QString destination = d + "/dst.txt";
        EXPECT_TRUE(CheckDestination(worker, Source(), destination, mode, lastAnswer));
    }
    EXPECT_EQ(questions.ConflictCount, 1);
}

TEST_F(ConflictFixture, RenameToANameThatIsNotPlainIsRefusedWithAnError)
{
    // The worker refuses a typed name that would lead out of the folder,
    // whatever the question layer lets through. (A rename without a name
    // asks again: see the decision table above.)
    for (const char* name : {"../outside.txt", "sub/x.txt", "/tmp/abs.txt", ".."}) {
        SCOPED_TRACE(name);
        answers = {{6, 3, QString::fromUtf8(name)}};
        int lastAnswer = 2, mode = 0;
        QString destination = d + "/dst.txt";
        try {
            CheckDestination(worker, Source(), destination, mode, lastAnswer);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("ファイル名として使えない名前です: ") + QString::fromUtf8(name));
        }
        EXPECT_EQ(destination, d + "/dst.txt");
        EXPECT_FALSE(Exists(d + "/../outside.txt"));
    }
}

TEST_F(ConflictFixture, ReadOnlyRule)
{
    struct Case {
        const char* name;
        int lastAnswer, mode;
        int answer; // -1: not asked
        bool deletes;
        bool stops;
        int lastAnswerAfter, modeAfter;
        QString appended;
    } cases[] = {
        {"yes to all, force", 14, 1, -1, true, false, 14, 1, " 強制削除..."},
        {"yes to all, keep", 14, 0, -1, false, false, 14, 0, " 中止:なにもしない"},
        {"yes to all, a choice that does not exist", 14, 5, -1, false, true, 14, 5, ""},
        {"asked: yes", 2, 0, 6, true, false, 6, 1, " 強制削除..."},
        {"asked: yes to all", 2, 0, 14, true, false, 14, 1, " 強制削除..."},
        {"asked: no", 6, 1, 7, false, false, 7, 0, " 中止:なにもしない"},
        {"asked: cancel", 2, 1, 2, false, true, 2, 99, ""},
    };
    // The read-only attribute is set on hand-made find data; the rule reads only this data and
    // never touches a real file.
    platform::FindData ro;
    ro.Name = "ro.txt";
    ro.Attributes = platform::FILE_ATTRIBUTE_READONLY;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int asked = 0;
        QString askedName;
        // The question records how often it was called and the name it was given, and answers with
        // the row's answer.
        questions.ReadOnly = [&](const QString& name, const platform::Event*) {
            ++asked;
            askedName = name;
            return c.answer;
        };
        worker.Log->BeginItem("DelFile", "ro.txt");
        // The line length is taken before the call so that only the text this case appends is
        // compared.
        const int before = worker.Log->Line.size();
        int lastAnswer = c.lastAnswer, mode = c.mode;
        bool deletes = false, stopped = false;
        try {
            deletes = CheckReadOnly(worker, ro, mode, lastAnswer);
        } catch (const Exception& e) {
            stopped = true;
            EXPECT_EQ(e.Message(), QStringLiteral("以降全て中止"));
        }
        EXPECT_EQ(deletes, c.deletes);
        EXPECT_EQ(stopped, c.stops);
        // The question is asked exactly once when the row gives an answer, and never when the
        // answer is -1.
        EXPECT_EQ(asked, c.answer < 0 ? 0 : 1);
        if (asked) {
            EXPECT_EQ(askedName, "ro.txt");
        }
        EXPECT_EQ(lastAnswer, c.lastAnswerAfter);
        EXPECT_EQ(mode, c.modeAfter);
        EXPECT_EQ(worker.Log->Line.mid(before), c.appended);
    }
}

// A No is not remembered, so each later read-only file asks again: two calls lead to two
// questions, and both keep the file.
TEST_F(ConflictFixture, ReadOnlyAnsweredNoAsksAgainNextTime)
{
    int asked = 0;
    questions.ReadOnly = [&](const QString&, const platform::Event*) {
        ++asked;
        return int(mr::No);
    };
    platform::FindData ro;
    ro.Name = "ro.txt";
    ro.Attributes = platform::FILE_ATTRIBUTE_READONLY;
    int lastAnswer = 2, mode = 0;
    EXPECT_FALSE(CheckReadOnly(worker, ro, mode, lastAnswer));
    EXPECT_FALSE(CheckReadOnly(worker, ro, mode, lastAnswer));
    EXPECT_EQ(asked, 2);
}

TEST(CopyConflict, WorkerAsksOnTheGuiThreadAndWaitsForTheAnswer)
{
    // The test makes its own QCoreApplication so that the worker's question has an application
    // thread to run on.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    File(dir.path() + "/src", "new");
    File(dir.path() + "/dst", "old");
    ScriptedQuestions questions;
    bool onGuiThread = false;
    questions.Conflict = [&](CopyConflictQuestion& q) {
        onGuiThread = QThread::currentThread() == app.thread();
        q.ConfrictMode = 1;
        return int(mr::Yes);
    };
    bool goAhead = false;
    FakeWorker worker;
    // The body runs on the worker's own thread. The question is answered on the application's
    // thread, which is this test thread.
    worker.Body = [&](FakeWorker& w) {
        platform::FindData source;
        platform::GetFindData(dir.path() + "/src", source);
        int lastAnswer = 2, mode = 0;
        QString destination = dir.path() + "/dst";
        goAhead = CheckDestination(w, source, destination, mode, lastAnswer);
        w.Release.Set();
    };
    worker.StartNow();
    worker.WaitIfStarted();
    // The answer came from the application's thread, and the worker went ahead with it.
    EXPECT_TRUE(onGuiThread);
    EXPECT_TRUE(goAhead);
    EXPECT_EQ(questions.ConflictCount, 1);
}

namespace {

// An asker with no worker behind it, as a remote worker's tests use.
class ScriptedAsker : public OperationAsker {
public:
    // Replies are used first in, first out. When none are left, the asker answers Cancel and keeps
    // the asked mode and name.
    std::deque<CopyConflictReply> Replies;
    int ReadOnlyAnswer = mr::Cancel;
    QStringList Shown;
    CopyConflictReply AskCopyConflict(const CopyConflictAsk& ask) override
    {
        Shown << ask.NewName;
        if (Replies.empty())
            return CopyConflictReply{mr::Cancel, ask.ConfrictMode, ask.NewName};
        const CopyConflictReply r = Replies.front();
        Replies.pop_front();
        return r;
    }
    int AskDeleteReadOnly(const QString& name) override
    {
        Shown << name;
        return ReadOnlyAnswer;
    }
    int AskMoveReadOnly(const QString& name) override
    {
        // A "move: " prefix in Shown tells move questions apart from delete questions.
        Shown << QStringLiteral("move: ") + name;
        return ReadOnlyAnswer;
    }
};

// Only the name, size and last-write time are set, which is all these rules read from a listing.
platform::FindData ListingEntry(const QString& name, std::uint64_t size, FILETIME64 time)
{
    platform::FindData fd;
    fd.Name = name;
    fd.Size = size;
    fd.LastWriteTime = time;
    return fd;
}

} // namespace

// Destinations that are not local paths: the rules see only the find data
// and the lookup they are given, and neither a worker nor a log.
TEST(ConflictRules, RemoteDestinationsThroughALookup)
{
    const QStringList remote = {"/pub/a.txt", "/pub/b.txt"};
    // Only the two listed paths exist. Each entry is named by the path after "/pub/", so
    // "/pub/a.txt" becomes "a.txt", size 3, time kOld.
    const DestinationLookup lookup = [&](const QString& path, platform::FindData& out) {
        if (!remote.contains(path))
            return false;
        out = ListingEntry(path.mid(5), 3, kOld);
        return true;
    };
    struct Case {
        const char* name;
        RememberedChoice choice;
        std::vector<CopyConflictReply> replies;
        ConflictAction action;
        QString destination;
        int lastAnswerAfter;
        QStringList shown;
    } cases[] = {
        {"free name goes ahead", {ConfrictNothing, mr::Cancel}, {}, ConflictAction::GoAhead, "/pub/new.txt",
         mr::Cancel, {}},
        {"newer source overwrites without asking", {ConfrictOverwriteNewer, mr::YesToAll}, {},
         ConflictAction::GoAhead, "/pub/a.txt", mr::YesToAll, {}},
        {"renamed onto another existing name asks again", {ConfrictNothing, mr::Cancel},
         {{mr::Yes, ConfrictRename, "b.txt"}, {mr::Yes, ConfrictRename, "c.txt"}}, ConflictAction::GoAhead,
         "/pub/c.txt", mr::Cancel, {"a.txt", "b.txt"}},
        {"cancel aborts", {ConfrictOverwrite, mr::Cancel}, {}, ConflictAction::AbortAll, "/pub/a.txt", mr::Cancel,
         {"a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAsker asker;
        asker.Replies.assign(c.replies.begin(), c.replies.end());
        // Only the free-name case starts at /pub/new.txt; every other case starts at /pub/a.txt,
        // which exists.
        const QString start = c.destination == "/pub/new.txt" ? c.destination : QStringLiteral("/pub/a.txt");
        const ConflictDecision d =
            CheckDestinationConflict(ListingEntry("a.txt", 5, kNew), start, c.choice, asker, u'/', lookup);
        EXPECT_EQ(int(d.Action), int(c.action));
        EXPECT_EQ(d.Destination, c.destination);
        EXPECT_EQ(d.Choice.LastAnswer, c.lastAnswerAfter);
        EXPECT_EQ(asker.Shown, c.shown);
    }
}

TEST(ConflictRules, ReadOnlyDecisionCarriesTheNextChoice)
{
    ScriptedAsker asker;
    // One YesToAll answer should carry the force mode on to the next read-only file.
    asker.ReadOnlyAnswer = mr::YesToAll;
    const platform::FindData ro = ListingEntry("ro.txt", 1, kOld);
    const ConflictDecision first = CheckDeleteReadOnly(ro, {ConfrictDeleteNothing, mr::Cancel}, asker);
    EXPECT_EQ(int(first.Action), int(ConflictAction::GoAhead));
    EXPECT_EQ(first.Choice.ConfrictMode, ConfrictDeleteForce);
    // The second check passes the first decision's choice, so the answer for all is used and no
    // second question is asked.
    const ConflictDecision second = CheckDeleteReadOnly(ro, first.Choice, asker);
    EXPECT_EQ(int(second.Action), int(ConflictAction::GoAhead));
    EXPECT_EQ(asker.Shown, QStringList({"ro.txt"})); // yes to all: asked once
}

// A remote destination whose time nobody knows (a server without MDTM), or
// of which nothing is known (a name the server withholds): an answer given
// for all holds for every later one, and "apply without asking" asks
// nothing. "Overwrite when newer" keeps such a file, saying the date is
// unknown; where nothing told whether a file stands there, the decision
// says so (Untold), asked or not, so every file kept for that reason reads
// the same.
TEST(ConflictRules, AnAnswerForAllHoldsWhereTheTimeIsUnknown)
{
    // timeUnknown has a size but no time; nothingKnown has neither, which is the case the decision
    // marks as Untold.
    const platform::FindData timeUnknown = ListingEntry("a.txt", 3, UnknownFileTime);
    const platform::FindData nothingKnown = ListingEntry("a.txt", UnknownFileSize, UnknownFileTime);
    const QString newerKept = QStringLiteral("新しければ上書き... 中止:日付が不明");
    const QString nothing = QStringLiteral("中止:なにもしない");
    struct Case {
        const char* name;
        platform::FindData dest;
        RememberedChoice choice;
        std::vector<CopyConflictReply> replies;
        ConflictAction action; // for each of the two files
        QString logText;
        bool untold;
        int questions;
    } cases[] = {
        {"without asking, newer, time unknown", timeUnknown, {ConfrictOverwriteNewer, mr::YesToAll}, {},
         ConflictAction::Skip, newerKept, false, 0},
        {"without asking, newer, nothing known", nothingKnown, {ConfrictOverwriteNewer, mr::YesToAll}, {},
         ConflictAction::Skip, newerKept, true, 0},
        {"newer answered for all, time unknown", timeUnknown, {ConfrictNothing, mr::Yes},
         {{mr::YesToAll, ConfrictOverwriteNewer, {}}}, ConflictAction::Skip, newerKept, false, 1},
        {"overwrite answered for all, time unknown", timeUnknown, {ConfrictNothing, mr::Yes},
         {{mr::YesToAll, ConfrictOverwrite, {}}}, ConflictAction::GoAhead, QStringLiteral("上書き... "), false, 1},
        {"do nothing answered for all, nothing known", nothingKnown, {ConfrictNothing, mr::Yes},
         {{mr::YesToAll, ConfrictNothing, {}}}, ConflictAction::Skip, nothing, true, 1},
        {"do nothing answered each time, nothing known", nothingKnown, {ConfrictNothing, mr::Yes},
         {{mr::Yes, ConfrictNothing, {}}, {mr::Yes, ConfrictNothing, {}}}, ConflictAction::Skip, nothing, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedAsker asker;
        asker.Replies.assign(c.replies.begin(), c.replies.end());
        RememberedChoice choice = c.choice;
        // Two files are checked in turn, each given the choice the previous decision carried, as a
        // worker would pass it on.
        for (const char* file : {"/pub/a.txt", "/pub/b.txt"}) {
            SCOPED_TRACE(file);
            const ConflictDecision d =
                ResolveCopyConflict(ListingEntry("a.txt", 5, kNew), c.dest, QString::fromLatin1(file), choice, asker, u'/');
            EXPECT_EQ(int(d.Action), int(c.action));
            EXPECT_EQ(d.LogText, c.logText);
            EXPECT_EQ(d.Untold, c.untold);
            choice = d.Choice;
        }
        // Answers given for all ask once, and "apply without asking" asks nothing. "do nothing
        // answered each time" answers Yes, not YesToAll, so it asks for both files.
        EXPECT_EQ(asker.Shown.size(), c.questions);
    }
}
