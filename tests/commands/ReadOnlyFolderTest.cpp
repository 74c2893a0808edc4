// A folder without its owner's write bit also forbids removing what it holds.
// A deletion or a move that reaches one asks the read-only question there;
// on yes the folder becomes writable and goes with its contents, on no it
// stays whole. Run without the DAC capabilities, which would let root
// remove the entries anyway.
#include "UnlistableFolder.h"
#include "WorkerFixture.h"
#include "commands/FileDelete.h"
#include "TrashHome.h"
#include "commands/FileMove.h"
#include "foundation/ModalResult.h"
#include "tests/platform/TmpfsMount.h"

#include <memory>
#include <optional>

using namespace tree;

namespace {

using ReadOnlyFolder = WorkerTest;

// Whether the thread really meets the folder's permissions now.
bool Enforced(const QString& folder)
{
    const std::string probe = N(folder + "/.probe");
    const int fd = ::open(probe.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return true;
    ::close(fd);
    ::unlink(probe.c_str());
    return false;
}

} // namespace

TEST_F(ReadOnlyFolder, DeleteAndMoveAskWhenTheyReachItAndTakeItWholeOnYes)
{
    enum Kind { Delete, Move, MoveOtherFs };
    struct Case {
        const char* name;
        Kind kind;
        const char* source; // below S's folder
        int answer;
        bool gone; // the read-only folder and its contents left the source
    };
    const Case cases[] = {
        {"delete, yes", Delete, "S", mr::Yes, true},
        {"delete, no", Delete, "S", mr::No, false},
        {"move to another file system, yes", MoveOtherFs, "S", mr::Yes, true},
        {"move to another file system, no", MoveOtherFs, "S", mr::No, false},
        {"move the folder itself, yes", Move, "S/ro", mr::Yes, true},
        {"move the folder itself, no", Move, "S/ro", mr::No, false},
    };
    // First: a user's own tmpfs needs a process without other threads.
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = P(QString::number(n++));
        Dir(base);
        Dir(base + "/S");
        File(base + "/S/z", "z");
        Dir(base + "/S/ro");
        File(base + "/S/ro/a", "a");
        Dir(base + "/S/ro/sub");
        File(base + "/S/ro/sub/b", "b");
        ::chmod(N(base + "/S/ro").c_str(), 0555);
        const QString source = base + "/" + c.source;
        const QString target = c.kind == MoveOtherFs ? P("other/") + QString::number(n) : base + "/D";
        QStringList asked;
        questions.ReadOnly = [&](const QString& name, const platform::Event*) {
            asked << name;
            return c.answer;
        };
        const qsizetype from = log.Lines().size();
        {
            LoweredDac dac;
            if (!Enforced(base + "/S/ro")) GTEST_SKIP() << "the folder can still be written";
            std::unique_ptr<TFileOperationThread> w;
            if (c.kind == Delete)
                w = std::make_unique<TFileDelete>(QStringList{source}, nullptr, nullptr, mr::Cancel, false);
            else
                w = std::make_unique<TFileMove>(QStringList{source}, QStringList{target}, nullptr, nullptr,
                                                mr::Cancel);
            Run(*w);
            EXPECT_TRUE(w->Succeeded) << log.Lines().mid(from).join('\n').toStdString();
        }
        // Moved whole, the folder is asked about as moved, not deleted.
        EXPECT_EQ(asked, QStringList{c.kind == Move ? "move: ro" : "ro"});
        const QString text = log.Lines().mid(from).join('\n');
        EXPECT_FALSE(text.contains("失敗")) << text.toStdString();
        EXPECT_EQ(ItemsWithoutOutcome(log.Lines().mid(from)), QStringList()) << text.toStdString();
        // What stays in the source, and what arrived.
        EXPECT_EQ(Exists(base + "/S/ro/a"), !c.gone);
        EXPECT_EQ(Exists(base + "/S/ro/sub/b"), !c.gone);
        EXPECT_EQ(Exists(base + "/S/ro"), !c.gone);
        if (c.kind != Delete) {
            const QString ro = c.kind == Move ? target : target + "/ro";
            EXPECT_EQ(Exists(ro), c.gone) << "no empty folder at the destination";
            if (c.gone) {
                EXPECT_EQ(Read(ro + "/a"), "a");
                EXPECT_EQ(Read(ro + "/sub/b"), "b");
            }
        }
        // The writable file beside it goes either way; the folder that holds
        // a folder kept stays.
        if (c.source == QString("S")) {
            EXPECT_FALSE(Exists(base + "/S/z"));
            EXPECT_EQ(Exists(base + "/S"), !c.gone);
        }
        ::chmod(N(base + "/S/ro").c_str(), 0755);
    }
}

// A file that cannot leave its read-only folder: the refusal names the file
// that stays, not the place it was going to.
TEST_F(ReadOnlyFolder, AMoveOutOfItIsRefusedNamingTheSource)
{
    Dir(P("ro"));
    File(P("ro/a"), "a");
    Dir(P("D"));
    ::chmod(N(P("ro")).c_str(), 0555);
    {
        LoweredDac dac;
        if (!Enforced(P("ro"))) GTEST_SKIP() << "the folder can still be written";
        TFileMove w({P("ro/a")}, {P("D/a")}, nullptr, nullptr, mr::Cancel);
        Run(w);
        EXPECT_FALSE(w.Succeeded);
    }
    ::chmod(N(P("ro")).c_str(), 0755);
    const QString failure = log.Lines().filter("失敗").value(0);
    EXPECT_TRUE(failure.contains(P("ro/a"))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(P("D/a"))) << failure.toStdString();
    EXPECT_EQ(Read(P("ro/a")), "a");
    EXPECT_FALSE(Exists(P("D/a")));
}

namespace {

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(N(path).c_str(), &st) == 0 ? (st.st_mode & 07777) : mode_t(07777);
}

// Every folder below (and at) path writable again, so the test's folder can go.
void Unlock(const QString& path)
{
    struct stat st {};
    if (::lstat(N(path).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    ::chmod(N(path).c_str(), 0755);
    if (DIR* d = ::opendir(N(path).c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const QString name = QString::fromUtf8(e->d_name);
            if (name != "." && name != "..")
                Unlock(path + "/" + name);
        }
        ::closedir(d);
    }
}

} // namespace

// A moved folder arrives with the mode it had. Only where the system wants
// its own write bit is the read-only question asked: a rename into another
// folder by a user who may not write any folder (the folder's ".." entry
// changes), or a walk that empties it (another file system).
TEST_F(ReadOnlyFolder, AMovedFolderKeepsItsModeAndIsAskedAboutOnlyWhereTheSystemWantsItsWriteBit)
{
    enum Place { WithinItsFolder, IntoAnotherFolder, AnotherFileSystem };
    struct Case {
        mode_t mode;
        Place place;
        bool withoutDac;
        QStringList asked;
    };
    const Case cases[] = {
        {0555, WithinItsFolder, false, {}},
        {0555, WithinItsFolder, true, {}},
        {0555, IntoAnotherFolder, false, {}},
        {0555, IntoAnotherFolder, true, {"move: ro"}},
        // Emptied entry by entry: each read-only folder on the way asks.
        {0555, AnotherFileSystem, false, {"ro", "sub"}},
        {0555, AnotherFileSystem, true, {"ro", "sub"}},
        {0755, WithinItsFolder, false, {}},
        {0755, WithinItsFolder, true, {}},
        {0755, IntoAnotherFolder, false, {}},
        {0755, IntoAnotherFolder, true, {}},
        {0755, AnotherFileSystem, false, {"sub"}},
        {0755, AnotherFileSystem, true, {"sub"}},
    };
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    int n = 0;
    for (const Case& c : cases) {
        const QString trace = QString("mode %1, place %2, %3")
                                  .arg(c.mode, 0, 8)
                                  .arg(int(c.place))
                                  .arg(c.withoutDac ? "without DAC" : "root");
        SCOPED_TRACE(trace.toStdString());
        const QString base = P(QString::number(n++));
        Dir(base);
        Dir(base + "/S");
        Dir(base + "/S/ro");
        File(base + "/S/ro/a", "a", 0444);
        Dir(base + "/S/ro/sub");
        File(base + "/S/ro/sub/b", "b");
        ::chmod(N(base + "/S/ro/sub").c_str(), 0555);
        ::chmod(N(base + "/S/ro").c_str(), c.mode);
        const QString target = c.place == WithinItsFolder     ? base + "/S/moved"
                               : c.place == IntoAnotherFolder ? base + "/moved"
                                                              : P("other/") + QString::number(n);
        QStringList asked;
        questions.ReadOnly = [&](const QString& name, const platform::Event*) {
            asked << name;
            return mr::Yes;
        };
        const qsizetype from = log.Lines().size();
        {
            std::optional<LoweredDac> dac;
            if (c.withoutDac) {
                dac.emplace();
                if (!Enforced(base + "/S/ro/sub")) GTEST_SKIP() << "the folder can still be written";
            }
            TFileMove w({base + "/S/ro"}, {target}, nullptr, nullptr, mr::Cancel);
            Run(w);
            EXPECT_TRUE(w.Succeeded) << log.Lines().mid(from).join('\n').toStdString();
        }
        const QString text = log.Lines().mid(from).join('\n');
        EXPECT_EQ(asked, c.asked) << text.toStdString();
        EXPECT_EQ(ItemsWithoutOutcome(log.Lines().mid(from)), QStringList()) << text.toStdString();
        EXPECT_FALSE(Exists(base + "/S/ro"));
        EXPECT_EQ(ModeOf(target), c.mode);
        EXPECT_EQ(ModeOf(target + "/sub"), mode_t(0555));
        EXPECT_EQ(ModeOf(target + "/a"), mode_t(0444));
        EXPECT_EQ(Read(target + "/a"), "a");
        EXPECT_EQ(Read(target + "/sub/b"), "b");
        Unlock(base);
        Unlock(target);
    }
}

// Moved whole into another folder by a user who may not write it, a
// read-only folder wants its own write bit for the move: the question says
// move, and the answer goes to the move's item. Nothing is deleted, so no
// item says so.
TEST_F(ReadOnlyFolder, TheQuestionBeforeAWholeFolderMoveSaysMove)
{
    struct Case {
        const char* what;
        int answer;
        const char* appended; // to the move's item
        bool moved;
    };
    const Case cases[] = {
        {"yes", mr::Yes, " フォルダの書き込み許可が必要です 強制移動... 書き込み可にしました", true},
        {"no", mr::No, " フォルダの書き込み許可が必要です 中止:なにもしない", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString base = P(QStringLiteral("whole%1").arg(n++));
        Dir(base);
        Dir(base + "/S");
        Dir(base + "/S/ro");
        File(base + "/S/ro/a", "a");
        ::chmod(N(base + "/S/ro").c_str(), 0555);
        const QString target = base + "/moved";
        QStringList asked;
        questions.ReadOnly = [&](const QString& name, const platform::Event*) {
            asked << name;
            return c.answer;
        };
        const qsizetype from = log.Lines().size();
        {
            LoweredDac dac;
            if (!Enforced(base + "/S/ro")) GTEST_SKIP() << "the folder can still be written";
            TFileMove w({base + "/S/ro"}, {target}, nullptr, nullptr, mr::Cancel);
            Run(w);
        }
        const QStringList lines = log.Lines().mid(from);
        const QString text = lines.join('\n');
        EXPECT_EQ(asked, QStringList{"move: ro"}) << text.toStdString();
        EXPECT_TRUE(lines.contains("Move: " + target + " ...." + QString::fromUtf8(c.appended))) << text.toStdString();
        EXPECT_FALSE(text.contains("DelDir")) << text.toStdString();
        EXPECT_FALSE(text.contains("強制削除")) << text.toStdString();
        EXPECT_EQ(Exists(target), c.moved);
        EXPECT_EQ(Exists(base + "/S/ro"), !c.moved);
        EXPECT_EQ(ModeOf(c.moved ? target : base + "/S/ro"), mode_t(0555));
        Unlock(base);
    }
}

// A read-only folder the walk made writable to empty it is the user's
// folder still: where it stays, or when the walk fails, it gets its mode
// back; in the trash it keeps it; a folder the move made for it takes it,
// one that was there already is left as it was.
TEST_F(ReadOnlyFolder, AFolderMadeWritableGetsItsModeBackWhereverItEndsUp)
{
    enum Kind { MoveOtherFs, MoveMerge, MoveKeepingFolders, Delete, TrashWhole, TrashFiltered };
    struct Case {
        const char* name;
        Kind kind;
        bool fullDisk;      // a file too big for the other file system: the walk fails
        int fileAnswer;     // to the read-only file's question
        bool succeeds;
        const char* source; // the read-only folder afterwards ("" gone), as modes "path=mode"
        QStringList modes;  // where it is now, relative to the case's folder ("trash/" for the trash)
    };
    const Case cases[] = {
        {"another file system, the disk fills", MoveOtherFs, true, mr::Yes, false, "ro", {"ro=555", "dest=555"}},
        {"onto a folder there, a file kept", MoveMerge, false, mr::Yes, true, "ro", {"ro=555", "dest=700"}},
        {"source folders kept", MoveKeepingFolders, false, mr::Yes, true, "ro", {"ro=555", "dest=555"}},
        {"delete, the read-only file kept", Delete, false, mr::No, true, "ro", {"ro=555"}},
        {"to the trash whole", TrashWhole, false, mr::Yes, true, "", {"trash/ro=555", "trash/ro/f=444"}},
        {"to the trash entry by entry", TrashFiltered, false, mr::Yes, true, "", {"trash/ro=555", "trash/f=444"}},
    };
    TmpfsMount mount(P("other"));
    TMPFS_OR_SKIP(mount);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrashHome trash;
        const QString base = P(QString::number(n++));
        Dir(base);
        Dir(base + "/ro");
        File(base + "/ro/f", "f", 0444);
        if (c.kind != TrashFiltered)
            File(base + "/ro/g", "g");
        if (c.fullDisk)
            File(base + "/ro/big", std::string(9 << 20, 'x'));
        const QString dest = c.kind == MoveOtherFs ? P("other/") + QString::number(n) : base + "/dest";
        if (c.kind == MoveMerge) {
            Dir(dest, 0700);
            File(dest + "/f", "there");
        }
        ::chmod(N(base + "/ro").c_str(), 0555);
        questions.ReadOnly = [&](const QString& name, const platform::Event*) {
            return name == "f" ? c.fileAnswer : mr::Yes;
        };
        const qsizetype from = log.Lines().size();
        {
            LoweredDac dac;
            if (!Enforced(base + "/ro")) GTEST_SKIP() << "the folder can still be written";
            std::unique_ptr<TFileOperationThread> w;
            MoveOptions keep;
            keep.NoMoveEmptyDir = true;
            FindCriteria onlyF;
            onlyF.FilePattern = "f";
            switch (c.kind) {
            case MoveOtherFs:
            case MoveMerge:
                // Conflicts leave the destination's file where it is.
                w = std::make_unique<TFileMove>(QStringList{base + "/ro"}, QStringList{dest}, nullptr, nullptr,
                                                mr::YesToAll);
                break;
            case MoveKeepingFolders:
                w = std::make_unique<TFileMove>(QStringList{base + "/ro"}, QStringList{dest}, nullptr, &keep,
                                                mr::Cancel);
                break;
            case Delete:
                w = std::make_unique<TFileDelete>(QStringList{base + "/ro"}, nullptr, nullptr, mr::Cancel, false);
                break;
            case TrashWhole:
                w = std::make_unique<TFileDelete>(QStringList{base + "/ro"}, nullptr, nullptr, mr::Cancel, true);
                break;
            case TrashFiltered:
                w = std::make_unique<TFileDelete>(QStringList{base + "/ro"}, &onlyF, nullptr, mr::Cancel, true);
                break;
            }
            Run(*w);
            EXPECT_EQ(w->Succeeded, c.succeeds) << log.Lines().mid(from).join('\n').toStdString();
        }
        const QString text = log.Lines().mid(from).join('\n');
        EXPECT_EQ(ItemsWithoutOutcome(log.Lines().mid(from)), QStringList()) << text.toStdString();
        EXPECT_EQ(Exists(base + "/ro"), *c.source != 0);
        for (const QString& row : c.modes) {
            const QString where = row.section('=', 0, 0);
            const QString path = where.startsWith("trash/") ? trash.Files() + where.mid(5)
                                 : where.startsWith("dest")  ? dest + where.mid(4)
                                                             : base + "/" + where;
            EXPECT_EQ(QString::number(ModeOf(path), 8), row.section('=', 1)) << where.toStdString() << "\n"
                                                                             << text.toStdString();
        }
        Unlock(base);
        Unlock(dest);
        Unlock(trash.Files());
    }
}
