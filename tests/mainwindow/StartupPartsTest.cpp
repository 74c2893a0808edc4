// The program entry's pieces that need no window: the single-instance lock,
// the marked temporary folder, the command-line options and the user-command
// splitting.
#include "mainwindow/StartupOptions.h"
#include "tests/platform/TmpfsMount.h"
#include "mainwindow/UserCommand.h"
#include "platform/Exception.h"
#include "platform/ProgramTempFolder.h"
#include "commands/LocalCopies.h"
#include "platform/SingleInstance.h"
#include "tests/platform/OwnRuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <chrono>
#include <csignal>
#include <sys/wait.h>

namespace {
const OwnRuntimeFolder kRuntime;

QStringList PathsOf(const ChangedCopies& copies)
{
    QStringList paths;
    for (const ChangedCopy& c : copies)
        paths << c.Path;
    return paths;
}
} // namespace

TEST(SingleInstance, LockLivesInTheRuntimeFolder)
{
    EXPECT_TRUE(platform::InstanceLockFilePath(QStringLiteral("/x/vesk2")).startsWith(kRuntime.Path() + QStringLiteral("/")));
}

TEST(SingleInstance, SecondLockOnTheSameProgramFails_OtherProgramSucceeds)
{
    const QString name = platform::InstanceNameFromProgramPath(QStringLiteral("/opt/vesk2-test/one/vesk2"));
    platform::SingleInstanceLock first(name);
    ASSERT_TRUE(first.TryAcquire());
    platform::SingleInstanceLock second(name);
    EXPECT_FALSE(second.TryAcquire());
    platform::SingleInstanceLock other(name + QStringLiteral("-copy"));
    EXPECT_TRUE(other.TryAcquire());
    first.Release();
    EXPECT_TRUE(second.TryAcquire());
}

TEST(SingleInstance, InstanceNameTurnsBackslashesOnly)
{
    EXPECT_EQ(platform::InstanceNameFromProgramPath(QStringLiteral("C:\\Tools\\vesk2.exe")), QStringLiteral("C:/Tools/vesk2.exe"));
    EXPECT_EQ(platform::InstanceNameFromProgramPath(QStringLiteral("/usr/bin/vesk2")), QStringLiteral("/usr/bin/vesk2"));
}

TEST(SingleInstance, RestartedInstanceWaitsForTheClosingOne)
{
    const QString name = QStringLiteral("/opt/vesk2-test/wait/vesk2");
    auto holder = std::make_unique<platform::SingleInstanceLock>(name);
    ASSERT_TRUE(holder->TryAcquire());
    platform::SingleInstanceLock restarted(name);
    EXPECT_FALSE(restarted.AcquireWithin(100));
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        holder.reset();
    });
    EXPECT_TRUE(restarted.AcquireWithin(5000));
    closer.join();
}

// A restarted instance waits for the one that restarted it while that one
// lives, and no longer than its bound: the closing one has decided to close
// before it starts the new one.
TEST(SingleInstance, TheWaitForTheRestartingProcessIsBounded)
{
    const QString name = QStringLiteral("/opt/vesk2-test/bounded/vesk2");
    platform::SingleInstanceLock holder(name);
    ASSERT_TRUE(holder.TryAcquire());
    const pid_t lives = ::fork();
    ASSERT_GE(lives, 0);
    if (lives == 0) {
        ::pause();
        ::_exit(0);
    }
    platform::SingleInstanceLock restarted(name);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(restarted.AcquireWhileAlive(lives, 300));
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::milliseconds(5000));
    ::kill(lives, SIGKILL);
    ::waitpid(lives, nullptr, 0);
}

// The text a restart hands on names this very process; any other text, or
// a process that is not this program, proves no restart.
TEST(SingleInstance, ARestartIsProvenOnlyByTheProcessThatStartedIt)
{
    const QByteArray self = platform::RestartWaitText(::getpid());
    ASSERT_TRUE(self.contains(':'));
    const QString program = QStringLiteral("/proc/self/exe");
    // This process is the new instance here: it never waits for itself.
    EXPECT_EQ(platform::RestartingProcess(self, program), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    const QByteArray text = platform::RestartWaitText(child);
    EXPECT_EQ(platform::RestartingProcess(text, program), child);
    EXPECT_EQ(platform::RestartingProcess(QByteArray::number(child), program), 0);
    EXPECT_EQ(platform::RestartingProcess(text + "0", program), 0);
    EXPECT_EQ(platform::RestartingProcess(text, QStringLiteral("/bin/sh")), 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(platform::RestartingProcess(text, program), 0);
}

// The program file replaced while the instance ran (an upgrade saves the new
// file under the name): the process that restarts still runs the old one,
// and its restart is still a restart of this program.
TEST(SingleInstance, ARestartIsProvenAfterTheProgramFileWasReplaced)
{
    QTemporaryDir dir;
    const QString program = dir.path() + QStringLiteral("/prog");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), program));
    ASSERT_EQ(::chmod(QFile::encodeName(program).constData(), 0755), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::execl(QFile::encodeName(program).constData(), "prog", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const QByteArray text = platform::RestartWaitText(child);
    // The exec done: the process runs the program file.
    const QString exe = QStringLiteral("/proc/%1/exe").arg(child);
    for (int i = 0; i < 500 && QFileInfo(exe).symLinkTarget() != program; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(QFileInfo(exe).symLinkTarget(), program);
    EXPECT_EQ(platform::RestartingProcess(text, program), child);
    const QString fresh = dir.path() + QStringLiteral("/prog.new");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), fresh));
    ASSERT_EQ(::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(program).constData()), 0);
    EXPECT_EQ(platform::RestartingProcess(text, program), child);
    // Another copy of the program elsewhere is not the file it runs.
    const QString other = dir.path() + QStringLiteral("/other");
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), other));
    EXPECT_EQ(platform::RestartingProcess(text, other), 0);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST(ProgramTempFolder, MadeWithMarkerAndRemoved_UnmarkedFolderIsKept)
{
    QTemporaryDir parent;
    const QString made = platform::MakeProgramTempFolder(parent.path(), QStringLiteral("vesk2"));
    EXPECT_TRUE(made.startsWith(parent.path() + QStringLiteral("/vesk2")));
    EXPECT_TRUE(platform::IsProgramTempFolder(made));
    QFile(made + QStringLiteral("/x.txt")).open(QIODevice::WriteOnly);
    EXPECT_TRUE(platform::RemoveProgramTempFolder(made));
    EXPECT_FALSE(QDir(made).exists());

    // A folder the user named, without the marker, is never deleted.
    const QString user = parent.path() + QStringLiteral("/mine");
    QDir().mkpath(user);
    EXPECT_FALSE(platform::RemoveProgramTempFolder(user));
    EXPECT_TRUE(QDir(user).exists());
}

// The marker alone proves nothing: a copy of the program's folder, marker
// and token included, is the user's; a folder handed on with its token is
// the program's own, and only then removed.
TEST(ProgramTempFolder, ACopyIsNotTheProgramsOwnButAFolderHandedOnWithItsTokenIs)
{
    QTemporaryDir parent;
    const QString made = platform::MakeProgramTempFolder(parent.path(), QStringLiteral("vesk2"));
    const QString token = platform::ProgramTempFolderToken(made);
    EXPECT_EQ(token.size(), 32);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    const QString copy = parent.path() + QStringLiteral("/kept");
    ASSERT_EQ(::mkdir(QFile::encodeName(copy).constData(), 0700), 0);
    const QString marker = QStringLiteral("/") + QString::fromLatin1(platform::kProgramTempMarker);
    ASSERT_TRUE(QFile::copy(made + marker, copy + marker));
    QFile important(copy + QStringLiteral("/important.txt"));
    ASSERT_TRUE(important.open(QIODevice::WriteOnly));
    important.close();
    EXPECT_FALSE(platform::IsProgramTempFolder(copy));
    EXPECT_TRUE(platform::ProgramTempFolderToken(copy).isEmpty());
    EXPECT_FALSE(platform::RemoveProgramTempFolder(copy));
    EXPECT_TRUE(QFile::exists(copy + QStringLiteral("/important.txt")));
    // Handed in with a token its marker does not hold, or none: still not ours.
    EXPECT_FALSE(platform::AdoptProgramTempFolder(copy, QString()));
    EXPECT_FALSE(platform::AdoptProgramTempFolder(copy, token + QStringLiteral("0")));
    EXPECT_FALSE(platform::IsProgramTempFolder(copy));
    // With its own token (a restart hands it on) it is, and goes at the end.
    EXPECT_TRUE(platform::AdoptProgramTempFolder(copy, token));
    EXPECT_EQ(platform::ProgramTempFolderToken(copy), token);
    EXPECT_TRUE(platform::RemoveProgramTempFolder(copy));
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(platform::RemoveProgramTempFolder(made));
}

// A handed path that runs through a link proves nothing about the folder at
// its end: it is never adopted, so never removed.
TEST(ProgramTempFolder, AFolderHandedInThroughALinkIsNotAdopted)
{
    QTemporaryDir parent;
    const QString made = platform::MakeProgramTempFolder(parent.path(), QStringLiteral("vesk2"));
    const QString token = platform::ProgramTempFolderToken(made);
    const QString link = parent.path() + QStringLiteral("/link");
    ASSERT_EQ(::symlink(QFile::encodeName(made).constData(), QFile::encodeName(link).constData()), 0);
    for (const QString& handed : {link, link + QStringLiteral("/."), link + QStringLiteral("/")}) {
        SCOPED_TRACE(handed.toStdString());
        EXPECT_FALSE(platform::AdoptProgramTempFolder(handed, token));
    }
    // The folder itself, named plainly, is.
    EXPECT_TRUE(platform::AdoptProgramTempFolder(made, token));
    EXPECT_TRUE(platform::RemoveProgramTempFolder(made));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
}

// The copies the program made in its folder: at the quit those as made go,
// a changed one stays unless the user said to remove it; a restart hands
// the record on, and without it every copy counts as changed.
TEST(ProgramTempFolder, TheQuitRemovesOnlyTheCopiesAsMade)
{
    struct Case {
        const char* what;
        bool handedOn;            // a restart between making and quitting
        bool withRecord;          // the record came along
        bool removeChanged;       // the user's answer
        QStringList changed;      // asked about
        QStringList left;         // on disk afterwards
    };
    const Case cases[] = {
        {"kept", false, true, false, {"docs/b.txt"}, {"docs/b.txt"}},
        {"removed", false, true, true, {"docs/b.txt"}, {}},
        {"handed on at a restart", true, true, false, {"docs/b.txt"}, {"docs/b.txt"}},
        {"handed on without the record", true, false, false, {"a.txt", "docs/b.txt"}, {"a.txt", "docs/b.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ForgetLocalCopies();
        QTemporaryDir parent;
        const QString folder = platform::MakeProgramTempFolder(parent.path(), QStringLiteral("vesk2"));
        for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("docs/b.txt")}) {
            LocalCopyPlace place(folder + u'/', name, nullptr);
            QDir().mkpath(QFileInfo(place.Path()).path());
            QFile f(place.Path());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("as made");
            f.close();
            place.Done();
        }
        QFile edited(folder + QStringLiteral("/docs/b.txt"));
        ASSERT_TRUE(edited.open(QIODevice::Append));
        edited.write(" and edited");
        edited.close();
        if (c.handedOn) {
            const QString token = platform::ProgramTempFolderToken(folder);
            if (c.withRecord)
                HandOnLocalCopies(folder);
            ForgetLocalCopies();
            ASSERT_TRUE(platform::AdoptProgramTempFolder(folder, token));
            TakeOverLocalCopies(folder);
        }
        const auto changed = ChangedLocalCopies(folder);
        QStringList expected;
        for (const QString& name : c.changed)
            expected << folder + u'/' + name;
        EXPECT_EQ(PathsOf(changed), expected);
        QStringList kept = RemoveTempFolderKeepingChanged(folder, c.removeChanged ? changed : decltype(changed){});
        kept.sort();
        QStringList left;
        for (const QString& name : c.left)
            left << folder + u'/' + name;
        EXPECT_EQ(kept, left);
        for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("docs/b.txt")})
            EXPECT_EQ(QFileInfo::exists(folder + u'/' + name), c.left.contains(name)) << name.toStdString();
        EXPECT_EQ(QFileInfo::exists(folder), !c.left.isEmpty());
    }
    ForgetLocalCopies();
}

// The quit knows a copy by where it was made, whatever form the folder's
// path came in: made under "/", or handed on at a restart as "a/./b", "a//b"
// or with a trailing "/". A copy the user edited stays when the user keeps
// it, also one an editor saved through a new file renamed into its place; it
// goes when the user says so, but not when it changed again after the
// question.
TEST(ProgramTempFolder, AnEditedCopyStaysWhateverFormTheFolderIsNamedIn)
{
    enum class Form { MadeUnderRoot, DotPart, DoubleSlash, TrailingSlash };
    enum class Edit { InPlace, ThroughNewFile };
    enum class Answer { Keep, Remove, RemoveButEditedAgain };
    struct Case {
        const char* what;
        Form form;
        Edit edit;
        Answer answer;
        bool left;
    };
    const Case cases[] = {
        {"made under /, kept", Form::MadeUnderRoot, Edit::InPlace, Answer::Keep, true},
        {"made under /, removed", Form::MadeUnderRoot, Edit::InPlace, Answer::Remove, false},
        {"handed on as a/./b, kept", Form::DotPart, Edit::InPlace, Answer::Keep, true},
        {"handed on as a//b, saved through a new file, kept", Form::DoubleSlash, Edit::ThroughNewFile, Answer::Keep,
         true},
        {"handed on as a//b, saved through a new file, removed", Form::DoubleSlash, Edit::ThroughNewFile,
         Answer::Remove, false},
        {"handed on with a trailing /, kept", Form::TrailingSlash, Edit::InPlace, Answer::Keep, true},
        {"removed, but edited again after the question", Form::DotPart, Edit::InPlace, Answer::RemoveButEditedAgain,
         true},
    };
    const auto write = [](const QString& path, const char* text, QIODevice::OpenMode mode) {
        QFile f(path);
        ASSERT_TRUE(f.open(mode));
        f.write(text);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.form == Form::MadeUnderRoot && ::access("/", W_OK) != 0) {
            std::printf("skipped without write access to /: %s\n", c.what);
            continue;
        }
        ForgetLocalCopies();
        QTemporaryDir parent;
        const QString made =
            platform::MakeProgramTempFolder(c.form == Form::MadeUnderRoot ? QStringLiteral("/") : parent.path(),
                                            QStringLiteral("vesk2"));
        const QString clean = QDir::cleanPath(made);
        QString folder = made;
        if (c.form != Form::MadeUnderRoot) {
            const QString name = QFileInfo(clean).fileName();
            folder = c.form == Form::DotPart       ? parent.path() + QStringLiteral("/./") + name
                   : c.form == Form::DoubleSlash ? parent.path() + QStringLiteral("//") + name
                                                 : clean + u'/';
            const QString token = platform::ProgramTempFolderToken(made);
            ForgetLocalCopies();
            ASSERT_TRUE(platform::AdoptProgramTempFolder(folder, token));
        }
        // As the backends do: the folder with one "/" after it.
        LocalCopyPlace place(folder.endsWith(u'/') ? folder : folder + u'/', QStringLiteral("docs/b.txt"), nullptr);
        QDir().mkpath(QFileInfo(place.Path()).path());
        write(place.Path(), "as made", QIODevice::WriteOnly);
        place.Done();
        const QString copy = clean + QStringLiteral("/docs/b.txt");
        if (c.edit == Edit::InPlace) {
            write(copy, " and edited", QIODevice::Append);
        } else {
            write(copy + QStringLiteral(".new"), "as saved", QIODevice::WriteOnly);
            ASSERT_EQ(::rename(QFile::encodeName(copy + QStringLiteral(".new")).constData(),
                               QFile::encodeName(copy).constData()),
                      0);
        }
        const auto changed = ChangedLocalCopies(folder);
        EXPECT_EQ(PathsOf(changed), QStringList{copy});
        if (c.answer == Answer::RemoveButEditedAgain)
            write(copy, " once more", QIODevice::Append);
        RemoveTempFolderKeepingChanged(folder, c.answer == Answer::Keep ? decltype(changed){} : changed);
        EXPECT_EQ(QFileInfo::exists(copy), c.left);
        EXPECT_EQ(QFileInfo::exists(clean), c.left);
        QDir(clean).removeRecursively();
    }
    ForgetLocalCopies();
}

TEST(ProgramTempFolder, MissingParentThrows)
{
    EXPECT_THROW(platform::MakeProgramTempFolder(QStringLiteral("/nonexistent/xyz"), QStringLiteral("vesk2")), Exception);
}

struct OptionCase {
    QStringList args;
    bool iniBesideProgram;
    QString user;
    QString expectBase; // relative to the test folder, "%P" = program folder
};

TEST(StartupOptions, SettingsBaseChoice)
{
    QTemporaryDir dir;
    const QString prog = dir.path() + QStringLiteral("/bin/vesk2");
    QDir().mkpath(dir.path() + QStringLiteral("/bin"));
    const QString d = dir.path();
    const std::vector<OptionCase> cases = {
        {{"/cfg=x", "/basedir=" + d + "/s"}, false, "u", d + "/bin/vesk2_x"},
        {{"/basedir=" + d + "/s", "/cfg=x"}, false, "u", d + "/s/vesk2_x"},
        {{}, false, "u", d + "/bin/vesk2_u"},
        {{}, true, "u", d + "/bin/vesk2"},
        {{"/cfg="}, false, "u", d + "/bin/vesk2_"},
        {{}, false, "", d + "/bin/vesk2"},
        {{"/CFG=x", "other"}, false, "u", d + "/bin/vesk2_u"},
    };
    for (const OptionCase& c : cases) {
        QFile ini(d + QStringLiteral("/bin/vesk2.ini"));
        if (c.iniBesideProgram)
            ini.open(QIODevice::WriteOnly), ini.close();
        else
            ini.remove();
        const StartupOptions opt = ReadStartupOptions(c.args, prog, MacroExpander(), c.user);
        EXPECT_EQ(opt.SettingsBase, c.expectBase) << c.args.join(' ').toStdString();
    }
    // "/basedir=" is created even when "/cfg=" came first.
    EXPECT_TRUE(QDir(d + QStringLiteral("/s")).exists());
}

TEST(StartupOptions, ProgramFolderThatCannotBeWrittenMovesTheSettingsToTheUser)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    TmpfsMount mount(d + QStringLiteral("/opt"));
    TMPFS_OR_SKIP(mount);
    // Two installs for all users: one plain, one with a settings file for everybody.
    QDir().mkpath(d + QStringLiteral("/opt/plain"));
    QDir().mkpath(d + QStringLiteral("/opt/shared"));
    QFile ini(d + QStringLiteral("/opt/shared/vesk2.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.close();
    ASSERT_TRUE(mount.MakeReadOnly()) << mount.Error();
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(d + QStringLiteral("/home")));

    struct Case {
        const char* what;
        QString program;
        QStringList args;
        QString user;
        const char* configHome; // nullptr: unset
        QString expectBase;
    };
    const QString plain = d + QStringLiteral("/opt/plain/vesk2");
    const QString xdg = d + QStringLiteral("/xdg/vesk2/");
    const Case cases[] = {
        {"default", plain, {}, "u", "/xdg", xdg + "vesk2_u"},
        {"no XDG_CONFIG_HOME", plain, {}, "u", nullptr, d + "/home/.config/vesk2/vesk2_u"},
        {"a relative XDG_CONFIG_HOME is ignored", plain, {}, "u", "rel", d + "/home/.config/vesk2/vesk2_u"},
        {"no user name", plain, {}, "", "/xdg", xdg + "vesk2"},
        {"/cfg=", plain, {"/cfg=x"}, "u", "/xdg", xdg + "vesk2_x"},
        {"/basedir=", plain, {"/basedir=" + d + "/s"}, "u", "/xdg", d + "/s/vesk2_u"},
        {"settings beside the program", d + "/opt/shared/vesk2", {}, "u", "/xdg", d + "/opt/shared/vesk2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(d + QStringLiteral("/xdg")).removeRecursively();
        QDir(d + QStringLiteral("/home")).removeRecursively();
        if (c.configHome == nullptr)
            qunsetenv("XDG_CONFIG_HOME");
        else if (c.configHome[0] == '/')
            qputenv("XDG_CONFIG_HOME", QFile::encodeName(d) + c.configHome);
        else
            qputenv("XDG_CONFIG_HOME", c.configHome);
        const StartupOptions opt = ReadStartupOptions(c.args, c.program, MacroExpander(), c.user);
        EXPECT_EQ(opt.SettingsBase, c.expectBase);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(opt.SettingsBase).path()).constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        if (opt.SettingsBase.startsWith(UserSettingsFolder())) {
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }
    qputenv("HOME", oldHome);
    if (oldConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST(StartupOptions, TempDirTakenUnchangedAndLastOccurrenceWins)
{
    QTemporaryDir dir;
    const StartupOptions opt = ReadStartupOptions({"/tempdir=$(TEMP)/a", "/temptoken=1", "/tempdir=/x y", "/temptoken=2"},
                                                  dir.path() + "/vesk2", MacroExpander(), "u");
    EXPECT_EQ(opt.TempFolder, QStringLiteral("/x y"));
    EXPECT_EQ(opt.TempToken, QStringLiteral("2"));
}

TEST(StartupOptions, EmptyBaseDirStopsStartUp)
{
    QTemporaryDir dir;
    EXPECT_THROW(ReadStartupOptions({"/basedir="}, dir.path() + "/vesk2", MacroExpander(), "u"), Exception);
}

TEST(UserCommand, CommandsSplitAtAmpersand)
{
    struct Case {
        QString text;
        QStringList commands;
    };
    const std::vector<Case> cases = {
        {"ChDir /tmp & MsgBox hi", {"ChDir /tmp", "MsgBox hi"}},
        {" & MsgBox x", {" & MsgBox x"}},
        {"a&b", {"a&b"}},
        {"a & b & c", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        QString rest = c.text;
        QStringList got;
        while (!rest.isEmpty())
            got << TakeUserCommand(rest);
        EXPECT_EQ(got, c.commands) << c.text.toStdString();
    }
}

TEST(UserCommand, WordsFollowTheQuotedDelimitedTextRule)
{
    struct Case {
        QString text;
        QStringList words;
    };
    const std::vector<Case> cases = {
        {"ShExec prog a b", {"ShExec", "prog", "a", "b"}},
        {"ShExec prog \"a b\"", {"ShExec", "prog", "a b"}},
        {"ShExec \"/opt/my prog/run\"", {"ShExec", "/opt/my prog/run"}},
        {"MsgBox \"\"", {"MsgBox", ""}},
        {"MsgBox \"say \"\"hi\"\"\"", {"MsgBox", "say \"hi\""}},
        {"\"a\"b", {"a", "b"}},
        {"   ", {}},
        {"\tMsgBox\t x ", {"MsgBox", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitUserCommandWords(c.text), c.words) << c.text.toStdString();
    EXPECT_EQ(FolderPartOf("/opt/my prog/run"), QStringLiteral("/opt/my prog/"));
    EXPECT_EQ(FolderPartOf("doc.txt"), QString());
}
