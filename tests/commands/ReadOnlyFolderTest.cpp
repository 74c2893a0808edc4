// A folder without its owner's write bit also forbids removing what it holds.
// A deletion or a move that reaches one asks the read-only question there;
// on yes the folder becomes writable and goes with its contents, on no it
// stays whole. Run without the DAC capabilities, which would let root
// remove the entries anyway.
#include "UnlistableFolder.h"
#include "WorkerFixture.h"
#include "commands/FileDelete.h"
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
        EXPECT_EQ(asked, QStringList{"ro"});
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
