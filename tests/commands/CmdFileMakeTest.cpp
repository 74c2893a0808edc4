// The local backend's operations besides copy, move and delete: folders,
// files, one-entry modification, shortcuts, the volume label, and the
// dialog-driven bulk modify, folder size, search and hash through the queue.
#include "ResultFixture.h"
#include "commands/CmdFile.h"
#include "filelist/core/FileData.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/TextFile.h"
#include "tests/platform/NameWrites.h"

#include <QDateTime>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

using namespace tree;

namespace {

// Fixture for the local command tests: each test gets a fresh TCmdFile bound to the fixture's
// window, and the progress question blocks until the queued work finishes, so results, files and
// the log can be checked as soon as a command returns.
class CmdFileMakeTest : public ResultTest {
protected:
    void SetUp() override
    {
        ResultTest::SetUp();
        // The command gets the window and appevent::RefreshPanes, so each refresh it posts shows
        // up in window.Panes once posted events are delivered.
        cmd = std::make_unique<TCmdFile>(&window, appevent::RefreshPanes);
        // A queued operation shows this progress question; it waits up to 60000 ms for the watch
        // to reach state 2 and answers Ok, so the caller never returns while its thread still
        // runs.
        questions.Progress = [](const ThreadProgressWatch& watch) {
            WaitUntil([&] { return watch.State() == 2; }, 60000);
            return mr::Ok;
        };
    }
    void TearDown() override
    {
        // The command holds a pointer to the fixture's window, so it is released before the base
        // class tears the fixture down.
        cmd.reset();
        ResultTest::TearDown();
    }
    // Refreshes are posted events and reach window.Panes only when they are delivered, so tests
    // call this before looking at Panes.
    void Deliver() { QCoreApplication::sendPostedEvents(); }

    // Builds the entry the way the file list would show it, so Modify sees the same attributes and
    // write time the user would.
    kelnor::FileData Entry(const QString& path) { return EntryAsListed(path); }

    std::unique_ptr<TCmdFile> cmd;
};

// lstat reads the link itself, not its target; the mask keeps the permission, setuid, setgid and
// sticky bits and drops the file type. If lstat fails, st stays zeroed and the result is 0.
mode_t ModeOf(const QString& path)
{
    struct stat st {};
    ::lstat(N(path).c_str(), &st);
    return st.st_mode & 07777;
}

// A file that cannot be found reads as time 0, so a comparison against a real time fails rather
// than passing by accident.
FILETIME64 WriteTime(const QString& path)
{
    platform::FindData fd;
    return platform::GetFindData(path, fd) ? fd.LastWriteTime : 0;
}

// Whether the file system under folder stores t as a write time as it is:
// ext4 holds 1901 to 2446, tmpfs and btrfs hold far more.
bool FileSystemHolds(const QString& folder, const QDateTime& t)
{
    // The probe sits in the folder under test, so the answer is about that folder's file system;
    // it is unlinked whether or not the time held.
    const QString probe = folder + QStringLiteral("/.probe");
    File(probe, "");
    const timespec wanted = platform::TimespecFromFileTime(platform::FileTimeFromDateTime(t));
    // The first entry is the access time and UTIME_OMIT leaves it alone; only the modification
    // time is set. The check compares whole seconds, since a file system that cannot hold t either
    // refuses it or stores a different second.
    const timespec times[2] = {{0, UTIME_OMIT}, wanted};
    struct stat st {};
    const bool holds = ::utimensat(AT_FDCWD, N(probe).c_str(), times, 0) == 0 && ::stat(N(probe).c_str(), &st) == 0
                       && st.st_mtim.tv_sec == wanted.tv_sec;
    ::unlink(N(probe).c_str());
    return holds;
}

// Gives the six unpadded fields the dialogs take as DateTexts, in the order year, month, day,
// hour, minute, second: 2020-02-29 13:14:15 gives {"2020","2","29","13","14","15"}.
std::array<QString, 6> Texts(const QDateTime& t)
{
    return {QString::number(t.date().year()), QString::number(t.date().month()), QString::number(t.date().day()),
            QString::number(t.time().hour()), QString::number(t.time().minute()), QString::number(t.time().second())};
}

} // namespace

TEST_F(CmdFileMakeTest, MakeDirMakesOneFolderAndRefreshesOnSuccessOnly)
{
    EXPECT_TRUE(cmd->MakeDir(P("new"), false));
    Deliver();
    EXPECT_TRUE(Exists(P("new")));
    EXPECT_EQ(cmd->OperationName, "MakeDir");
    EXPECT_TRUE(Logged("MakeDir: " + P("new") + " .... 成功"));

    // One call fails because the folder exists and the other because its parent is missing; both
    // return false.
    EXPECT_FALSE(cmd->MakeDir(P("new"), false));
    EXPECT_FALSE(cmd->MakeDir(P("missing/new"), true));
    Deliver();
    // Only the first, successful call posted a refresh, so Panes holds a single value; the two
    // failures posted none.
    EXPECT_EQ(window.Panes, std::vector<quintptr>({1}));
    // Each call logs its own closing line, so the two failures give two lines, each with one
    // failure.
    EXPECT_EQ(LinesStartingWith("MakeDir 終了 fail:1").size(), 2);
}

TEST_F(CmdFileMakeTest, MakeDirInheritsTheParentsPermissions)
{
    Dir(P("parent"), 0750);
    // The child gets 0750 from its parent rather than the process default.
    EXPECT_TRUE(cmd->MakeDir(P("parent/child"), true));
    EXPECT_EQ(ModeOf(P("parent/child")), 0750u);
}

TEST_F(CmdFileMakeTest, MakeFileFailsOnAnExistingNameAndNeverRefreshes)
{
    EXPECT_TRUE(cmd->MakeFile(P("empty.txt")));
    EXPECT_EQ(Read(P("empty.txt")), "");
    EXPECT_TRUE(Logged("MakeFile: empty.txt .... 成功"));
    File(P("full"), "data");
    // An existing file is not truncated: MakeFile fails and the contents stay as they were.
    EXPECT_FALSE(cmd->MakeFile(P("full")));
    EXPECT_EQ(Read(P("full")), "data");
    Deliver();
    EXPECT_TRUE(window.Panes.empty());
}

TEST_F(CmdFileMakeTest, ModifyCancelledWritesNothing)
{
    File(P("a.txt"), "a");
    kelnor::FileData e = Entry(P("a.txt"));
    // With no answer set, the Modify question counts as asked and the call returns false with
    // nothing logged.
    EXPECT_FALSE(cmd->Modify(root, &e));
    EXPECT_EQ(questions.ModifyCount, 1);
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(CmdFileMakeTest, ModifyShowsTheEntryAndWithoutChangesDoesNothing)
{
    File(P("a.txt"), "a", 0444);
    kelnor::FileData e = Entry(P("a.txt"));
    ModifyQuestion shown;
    questions.Modify = [&](ModifyQuestion& q) {
        shown = q;
        return mr::Ok;
    };
    EXPECT_TRUE(cmd->Modify(root, &e));
    Deliver();
    EXPECT_EQ(shown.Name, "a.txt");
    // Bit 0x01 is the read-only attribute; a 0444 file is shown with it set.
    EXPECT_EQ(shown.Attributes & 0x01u, 0x01u);
    // The dialog shows local time, so the expected fields come from the entry's write time
    // converted to local.
    const QDateTime local = platform::DateTimeFromFileTime(e.lastWrite).toLocalTime();
    EXPECT_EQ(shown.DateTime[0], local.date().year());
    EXPECT_EQ(shown.DateTime[5], local.time().second());
    EXPECT_TRUE(window.Panes.empty());
    // Confirming without changes logs no item line and posts no refresh, yet the closing line is
    // still written.
    EXPECT_TRUE(LinesStartingWith("Modify(").isEmpty());
    EXPECT_TRUE(Logged("Modify 終了"));
}

TEST_F(CmdFileMakeTest, ModifyTimeOfAReadOnlyFileKeepsItReadOnly)
{
    File(P("ro"), "r", 0444);
    kelnor::FileData e = Entry(P("ro"));
    const QDateTime when(QDate(2020, 2, 29), QTime(13, 14, 15), Qt::LocalTime);
    questions.Modify = [&](ModifyQuestion& q) {
        q.DateChanged = true;
        q.DateTexts = Texts(when);
        return mr::Ok;
    };
    EXPECT_TRUE(cmd->Modify(root, &e));
    Deliver();
    // The dialog carries whole seconds, so the times are compared as seconds since the epoch.
    EXPECT_EQ(platform::DateTimeFromFileTime(WriteTime(P("ro"))).toSecsSinceEpoch(), when.toSecsSinceEpoch());
    EXPECT_TRUE(platform::GetFileAttributes(P("ro")) & platform::FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(Logged("Modify(TimeStamp): ro .... 成功"));
    EXPECT_EQ(window.Panes, std::vector<quintptr>({1}));
}

TEST_F(CmdFileMakeTest, ModifyAttributesAndNameOfAFolder)
{
    Dir(P("d"));
    kelnor::FileData e = Entry(P("d"));
    questions.Modify = [](ModifyQuestion& q) {
        q.AttribChanged = true;
        q.Attributes = 0x01;
        q.NameChanged = true;
        q.Name = "renamed";
        return mr::Ok;
    };
    EXPECT_TRUE(cmd->Modify(root, &e));
    EXPECT_TRUE(Exists(P("renamed")));
    // Setting attribute 0x01 on a folder makes it read-only; the test restores 0755 afterwards so
    // the fixture can remove it.
    EXPECT_TRUE(platform::GetFileAttributes(P("renamed")) & platform::FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(Logged("Modify(Name): d .... 成功"));
    ::chmod(N(P("renamed")).c_str(), 0755);
}

// Modify logs 成功 only for what it did: a time the file system cannot hold
// is refused and the file keeps its time (1601-01-01 00:00:00 is a time, not
// "leave it"); read-only cannot be set on a symbolic link; and a read-only
// file gets its time with its mode as it was.
TEST_F(CmdFileMakeTest, ModifyLogsSuccessOnlyForWhatItDid)
{
    // Starting every file at a time with no fractional seconds lets the write time be compared
    // exactly after a refused change.
    const QDateTime whole(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC); // no fractional seconds
    const QDateTime leapDay(QDate(2020, 2, 29), QTime(13, 14, 15), Qt::LocalTime);
    // Builds an answer that changes only the date, to the given texts.
    const auto date = [](std::array<QString, 6> texts) {
        return [texts](ModifyQuestion& q) {
            q.DateChanged = true;
            q.DateTexts = texts;
        };
    };
    struct Case {
        const char* name;
        bool link; // the entry is a symbolic link to a file
        mode_t mode;
        std::function<void(ModifyQuestion&)> answer;
        const char* outcome; // of the item, as the log line ends
        QDateTime time;      // the write time afterwards
        QDateTime beyond;    // the row needs a file system that cannot hold this
    };
    const QDateTime first(QDate(1601, 1, 1), QTime(0, 0), Qt::UTC);
    const QDateTime last(QDate(9999, 12, 31), QTime(0, 0), Qt::LocalTime);
    // The three refused times must leave the file at whole; the 0464 file must get the leap-day
    // time while keeping its mode; the link must keep both its time and its target's mode.
    const Case cases[] = {
        {"year 1500", false, 0644, date({"1500", "1", "1", "0", "0", "0"}),
         ".... 失敗: %1: このファイルシステムには設定できない日時です(", whole, {}},
        {"1601-01-01 00:00:00", false, 0644, date(Texts(first.toLocalTime())),
         ".... 失敗: %1: このファイルシステムには設定できない日時です(", whole, first},
        {"year 9999", false, 0644, date(Texts(last)), ".... 失敗: %1: このファイルシステムには設定できない日時です(",
         whole, last},
        {"time of a read-only file", false, 0464, date(Texts(leapDay)), ".... 成功", leapDay, {}},
        {"read-only on a link", true, 0644,
         [](ModifyQuestion& q) {
             q.AttribChanged = true;
             q.Attributes = 0x01;
         },
         ".... 失敗: %1: シンボリックリンクは読み取り専用にできません", whole, {}},
    };
    std::string skipped;
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A row whose time this file system can hold cannot show the refusal, so it is skipped and
        // named in the final skip message; the other rows still run.
        if (c.beyond.isValid() && FileSystemHolds(root, c.beyond)) {
            skipped += std::string(skipped.empty() ? "" : ", ") + c.name;
            continue;
        }
        // i counts only the rows that run, so the entries are e1, e2 and so on with no gaps.
        const QString name = QStringLiteral("e%1").arg(++i);
        // For a link row the data lives in name.file and name is the link, so the mode check below
        // looks at the target.
        const QString file = c.link ? P(name + ".file") : P(name);
        File(file, "data", c.mode);
        if (c.link)
            Link(file, P(name));
        platform::SetLastWriteTime(P(name), platform::FileTimeFromDateTime(whole));
        kelnor::FileData e = Entry(P(name));
        questions.Modify = [&](ModifyQuestion& q) {
            c.answer(q);
            return mr::Ok;
        };
        QString outcome = QString::fromUtf8(c.outcome);
        // An outcome with %1 is a failure whose reason starts with the full path, so Modify must
        // return false; one without it is a success.
        const bool done = !outcome.contains(u'%');
        if (!done)
            outcome = outcome.arg(P(name));
        EXPECT_EQ(cmd->Modify(root, &e), done);
        // The link row changes attributes and every other row the time stamp, and the log item is
        // named after that step.
        const QString item = QStringLiteral("Modify(%1): ").arg(c.link ? "Attrib" : "TimeStamp") + name + u' ';
        EXPECT_EQ(LinesStartingWith(item + outcome).size(), 1) << log.Lines().join(u'\n').toStdString();
        EXPECT_EQ(platform::DateTimeFromFileTime(WriteTime(P(name))), c.time.toUTC());
        EXPECT_EQ(ModeOf(file), c.mode);
        // Reading through the entry's name, which for a link row reaches the target, shows the
        // contents were never rewritten.
        EXPECT_EQ(Read(P(name)), "data");
    }
    // The skip is reported after the loop so that a skipped row does not hide the results of the
    // rows that ran.
    if (!skipped.empty()) GTEST_SKIP() << "this file system holds the time of: " << skipped;
}

struct ModifyFailureCase {
    const char* name;
    std::function<void(ModifyQuestion&)> answer;
    const char* failed; // the failed step's item
    // Only the first case asks for a rename that should succeed alongside its failing step.
    bool renamed;       // the entry is "other" afterwards
};

// A step the program refuses or cannot make fails alone: the other changes
// asked for are still made, the modify returns false, and the log reads as
// the failure it is; nobody stopped anything, so no line says "中止".
TEST_F(CmdFileMakeTest, ModifyFailsARefusedStepAloneAndMakesTheOthers)
{
    const std::vector<ModifyFailureCase> cases = {
        {"date that is no number",
         [](ModifyQuestion& q) {
             q.DateChanged = true;
             q.DateTexts = {"20x4", "1", "1", "0", "0", "0"};
             q.NameChanged = true;
             q.Name = "other";
         },
         "Modify(TimeStamp): f .... 失敗", true},
        {"date that does not exist",
         [](ModifyQuestion& q) {
             q.DateChanged = true;
             q.DateTexts = {"2023", "2", "30", "0", "0", "0"};
         },
         "Modify(TimeStamp): f .... 失敗", false},
        {"name that exists",
         [](ModifyQuestion& q) {
             q.NameChanged = true;
             q.Name = "taken";
         },
         "Modify(Name): f .... 失敗", false},
        {"name with a folder in it",
         [](ModifyQuestion& q) {
             q.NameChanged = true;
             q.Name = "../outside";
         },
         "Modify(Name): f .... 失敗: ファイル名として使えない名前です: ../outside", false},
    };
    for (const ModifyFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case leaves the file renamed to other; removing it and recreating f and taken
        // gives every case the same start.
        QFile::remove(P("other"));
        File(P("f"), "mine");
        File(P("taken"), "theirs");
        const FILETIME64 before = WriteTime(P("f"));
        kelnor::FileData e = Entry(P("f"));
        questions.Modify = [&](ModifyQuestion& q) {
            c.answer(q);
            return mr::Ok;
        };
        // Counting the log lines first lets the checks look only at lines this case wrote.
        const qsizetype logged = log.Lines().size();
        EXPECT_FALSE(cmd->Modify(root, &e));
        const QStringList lines = log.Lines().mid(logged);
        const auto startingWith = [&lines](const QString& prefix) {
            return std::count_if(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(prefix); });
        };
        // The content is looked for under the name the entry should have after this case.
        const QString now = c.renamed ? P("other") : P("f");
        EXPECT_EQ(Read(now), "mine");
        EXPECT_EQ(Exists(P("f")), !c.renamed);
        EXPECT_EQ(Read(P("taken")), "theirs");
        // The write time stays unchanged in every case, including after the rename, since each
        // date step here fails.
        EXPECT_EQ(WriteTime(now), before);
        // "../outside" would name a file in root's parent folder; it must not appear there.
        EXPECT_FALSE(Exists(root + "/../outside"));
        const QString text = lines.join(u'\n');
        EXPECT_EQ(startingWith(QString::fromUtf8(c.failed)), 1) << text.toStdString();
        EXPECT_EQ(startingWith("Modify(Name): f .... 成功"), c.renamed ? 1 : 0) << text.toStdString();
        EXPECT_EQ(startingWith("Modify 中止"), 0) << text.toStdString();
        // The closing line reports exactly one failure even when another step in the same call
        // succeeded.
        EXPECT_EQ(lines.last(), "Modify 終了 fail:1") << text.toStdString();
    }
}

TEST_F(CmdFileMakeTest, ShortcutsAreDesktopEntriesAndAFailedOneDoesNotStopTheRest)
{
    File(P("target file"), "t");
    Dir(P("folder"));
    // The second shortcut's folder is missing, so that item fails and the whole call returns
    // false, yet the first and third are still written.
    EXPECT_FALSE(cmd->MakeShortCut({P("target file"), P("folder"), P("folder")},
                                   {P("one.desktop"), P("missing/two.desktop"), P("three.desktop")}, {}));
    Deliver();
    EXPECT_EQ(window.Panes, std::vector<quintptr>({2}));
    // A failed item does not create the missing folder.
    EXPECT_FALSE(Exists(P("missing")));
    const QString one = platform::ReadTextFile(P("one.desktop")).text;
    EXPECT_TRUE(one.contains("Type=Link\n"));
    EXPECT_TRUE(one.contains("Name=one\n"));
    // The space in the target's path appears as %20 in the URL.
    EXPECT_TRUE(one.contains("URL=file://" + root + "/target%20file\n")) << one.toStdString();
    EXPECT_TRUE(platform::ReadTextFile(P("three.desktop")).text.contains("Type=Link"));
    EXPECT_EQ(LinesStartingWith("MakeShortCut: two.desktop .... 失敗").size(), 1);
    EXPECT_TRUE(Logged("MakeShortCut 終了 fail:1"));
}

// A shortcut the user makes is made only where nothing stands: a file, a
// symbolic link or a link that leads nowhere fails the item with the reason
// and stays as it was, and so does what the link leads to. The program's
// own shortcut, made again, replaces a file or a link at its name, the link
// as a name: what it leads to is never written. Either takes its name only
// whole; a folder at the name always stays.
TEST_F(CmdFileMakeTest, ShortcutIsRefusedOrReplacedWholeAtAnOccupiedPathNeverWrittenThrough)
{
    struct Case {
        const char* name;
        std::function<void(const QString& link)> before;
        bool refused; // made by the user's action
        bool replaced; // made by the program's own
    };
    const Case cases[] = {
        {"nothing there", [](const QString&) {}, false, false},
        {"a file", [](const QString& link) { File(link, "mine"); }, true, false},
        {"a link to a file",
         [&](const QString& link) {
             File(P("linked"), "mine");
             Link(P("linked"), link);
         },
         true, false},
        {"a dangling link", [&](const QString& link) { Link(P("nowhere"), link); }, true, false},
        {"a folder", [](const QString& link) { Dir(link); }, true, true},
    };
    File(P("target"), "t");
    int i = 0;
    // i keeps counting across both modes, so every case in both passes gets a name of its own.
    for (const platform::ExistingShortcut existing :
         {platform::ExistingShortcut::Refuse, platform::ExistingShortcut::Replace}) {
        const bool replacing = existing == platform::ExistingShortcut::Replace;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (replacing ? ", the program's own" : ", the user's"));
            // Under Refuse, anything at the name stops the item; under Replace, only a folder
            // does.
            const bool made = !(replacing ? c.replaced : c.refused);
            const QString name = QStringLiteral("s%1.desktop").arg(++i);
            const QString link = P(name);
            ::unlink(N(P("linked")).c_str());
            c.before(link);
            // lstat records what stood at the name itself, the link rather than its target, so the
            // inode and mode can be compared after a refusal.
            struct stat was {};
            ::lstat(N(link).c_str(), &was);
            NameWrites writes(N(QFileInfo(link).path()));
            ASSERT_TRUE(writes.Watching());
            EXPECT_EQ(cmd->MakeShortCut({P("target")}, {link}, {}, existing), made);
            // Written whole first, then named: a kill never leaves half a
            // shortcut, and no hidden name stays.
            EXPECT_EQ(writes.Written().count(N(name)), 0u);
            // No hidden file with the .vesk2- prefix may be left in the folder, whether the item
            // was made or refused.
            EXPECT_TRUE(QDir(QFileInfo(link).path())
                            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                            .filter(QStringLiteral(".vesk2-"))
                            .isEmpty());
            EXPECT_EQ(Read(P("linked")), Exists(P("linked")) ? "mine" : "<missing>");
            // Writing through the dangling link would have created nowhere; it must still be
            // absent.
            EXPECT_FALSE(Exists(P("nowhere")));
            struct stat is {};
            ASSERT_EQ(::lstat(N(link).c_str(), &is), 0);
            if (made) {
                EXPECT_TRUE(S_ISREG(is.st_mode));
                EXPECT_TRUE(platform::ReadTextFile(link).text.contains("Type=Link\n"));
                EXPECT_TRUE(Logged("MakeShortCut: " + name + " .... 成功"));
                continue;
            }
            EXPECT_EQ(LinesStartingWith("MakeShortCut: " + name + " .... 失敗: " + link + ": ").size(), 1)
                << log.Lines().join(u'\n').toStdString();
            // The same inode means the thing at the name was left in place, not replaced by a new
            // file.
            EXPECT_EQ(is.st_ino, was.st_ino);
            EXPECT_EQ(is.st_mode, was.st_mode);
            // Only a regular file has contents to compare; a link or a folder is checked through
            // its inode and mode alone.
            if (S_ISREG(is.st_mode)) {
                EXPECT_EQ(Read(link), "mine");
            }
        }
    }
    EXPECT_EQ(Read(P("target")), "t");
}

TEST_F(CmdFileMakeTest, ShortcutWithArgumentsRunsTheTargetWithThemQuoted)
{
    File(P("tool"), "#!/bin/sh\n", 0755);
    // The arguments contain a quoted pair, a percent sign and a dollar variable, each of which
    // needs escaping in a desktop entry.
    EXPECT_TRUE(cmd->MakeShortCut({P("tool")}, {P("tool.desktop")}, {"--x \"a b\" 100% $HOME"}));
    const QString text = platform::ReadTextFile(P("tool.desktop")).text;
    EXPECT_TRUE(text.contains("Type=Application\n"));
    // In Exec the percent sign is doubled and $HOME is wrapped in quotes with its dollar escaped,
    // so the target receives those texts literally instead of a field code or an expanded
    // variable.
    EXPECT_TRUE(text.contains("Exec=" + P("tool") + " --x \"a b\" 100%% \"\\\\$HOME\"\n")) << text.toStdString();
    // Path is set to the folder that holds the target.
    EXPECT_TRUE(text.contains("Path=" + root + "\n"));
}

TEST_F(CmdFileMakeTest, VolumeLabelIsNotSupported)
{
    try {
        cmd->RenameVolumeLabel("/");
        // Reaching this line means no exception was thrown, which fails the test.
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "未サポートです");
    }
}

TEST_F(CmdFileMakeTest, ModifyAllStartsNothingWithoutAChangeOrATarget)
{
    File(P("old"), "o");
    // Each answer leaves the request incomplete: one chooses a rename but neither files nor
    // folders, the other chooses targets but no change.
    std::vector<std::function<void(ModifyAllQuestion&)>> answers = {
        [](ModifyAllQuestion& q) { q.ChgFName = true; }, // neither files nor folders
        [](ModifyAllQuestion& q) { q.ExecFile = true; }, // no change chosen
    };
    // With no answer set, the question is cancelled; ModifyAll still returns true, as it does for
    // the two incomplete answers below, but nothing runs or is logged.
    EXPECT_TRUE(cmd->ModifyAll(true, {P("old")})); // cancelled
    for (auto& a : answers) {
        questions.ModifyAllAnswer = [&](ModifyAllQuestion& q) {
            a(q);
            return mr::Ok;
        };
        EXPECT_TRUE(cmd->ModifyAll(true, {P("old")}));
    }
    EXPECT_EQ(GetOperationThreadCount(), 0);
    EXPECT_TRUE(log.Lines().isEmpty());
}

TEST_F(CmdFileMakeTest, ModifyAllRunsTheChosenRuleAndTime)
{
    File(P("old"), "o");
    const QDateTime when(QDate(2011, 3, 4), QTime(5, 6, 7), Qt::LocalTime);
    questions.ModifyAllAnswer = [&](ModifyAllQuestion& q) {
        q.ExecFile = true;
        q.DateChanged = true;
        q.DateTexts = Texts(when);
        q.ChgFName = true;
        // With rule mode 2 and a regex, "o(.*)" matches "old" with group 1 "ld", and "n$1" turns
        // the name into "nld".
        q.Rule.Mode = 2;
        q.Rule.Regex = true;
        q.Rule.Src = "o(.*)";
        q.Rule.Dst = "n$1";
        return mr::Ok;
    };
    EXPECT_TRUE(cmd->ModifyAll(true, {P("old")}));
    EXPECT_EQ(Read(P("nld")), "o");
    EXPECT_EQ(platform::DateTimeFromFileTime(WriteTime(P("nld"))).toSecsSinceEpoch(), when.toSecsSinceEpoch());

    questions.ModifyAllAnswer = [](ModifyAllQuestion& q) {
        q.ExecFile = true;
        q.DateChanged = true;
        // A month of "x" is no number: ModifyAll throws before any thread starts, and the thread
        // count stays at zero.
        q.DateTexts = {"2011", "x", "1", "0", "0", "0"};
        return mr::Ok;
    };
    EXPECT_THROW(cmd->ModifyAll(true, {P("nld")}), Exception);
    EXPECT_EQ(GetOperationThreadCount(), 0);
}

TEST_F(CmdFileMakeTest, HashOffersTheLibrarysAlgorithmsAndRunsTheChosenOne)
{
    File(P("a"), "abc");
    HashQuestion offered;
    // Cancelling the hash question makes Hash return false, unlike ModifyAll, which returns true
    // when cancelled.
    EXPECT_FALSE(cmd->Hash(true, {P("a")})); // cancelled
    questions.HashAnswer = [&](HashQuestion& q) {
        offered = q;
        q.HashType = "MD5";
        // The expected value is given in upper case while the result line prints lower case and
        // reports OK, so the check does not depend on case.
        q.VerifyValues = {"900150983CD24FB0D6963F7D28E17F72"};
        return mr::Ok;
    };
    EXPECT_TRUE(cmd->Hash(true, {P("a")}));
    EXPECT_EQ(offered.HashTypes, QStringList({"MD5", "SHA-1", "SHA-256", "SHA-384", "SHA-512", "SHA3-256",
                                              "BLAKE2b-512", "CRC32"}));
    // The offered ItemIndex is 2, the position of SHA-256 in HashTypes.
    EXPECT_EQ(offered.ItemIndex, 2);
    EXPECT_EQ(results.Entries(), QStringList({"MD5 (a) = 900150983cd24fb0d6963f7d28e17f72 Verify : OK"}));
}

TEST_F(CmdFileMakeTest, FolderSizeAndSearchGoThroughTheQueue)
{
    Dir(P("d"));
    File(P("d/x.txt"), "12");
    EXPECT_TRUE(cmd->CalcDir(true, {P("d")}));
    FindCriteria c;
    c.FilePattern = "*.txt";
    EXPECT_TRUE(cmd->Search(true, {P("d")}, &c));
    Deliver();
    // The size table, a line a row, then the hit and the count.
    const QStringList entries = results.Entries();
    // Nine entries: the folder size table through its Total row at index 6, then the search hit at
    // index 7 and the count at index 8.
    ASSERT_EQ(entries.size(), 9);
    EXPECT_TRUE(entries[6].startsWith("Total"));
    EXPECT_EQ(entries[7], P("d/x.txt"));
    // Both commands write into one results window.
    EXPECT_EQ(window.Results.size(), 1u);
    EXPECT_TRUE(window.Panes.empty()); // neither posts a refresh
}
