// Another program swaps the entry a single-entry step works on for a link to
// one of the user's files at the exact moment after the step made or looked
// at it: make-folder with the parent's permissions, the modify dialog's
// attribute and time steps. The user's file keeps its mode and time; the
// step acts on the entry it made or looked at, or fails, named, and logs
// 成功 only for what happened. The moment is made exact by
// tests/platform/ExactSwap.h.
#include "ResultFixture.h"
#include "commands/CmdFile.h"
#include "filelist/core/FileData.h"
#include "platform/FileTime.h"
#include "platform/FindFile.h"
#include "tests/platform/ExactSwap.h"

#include <QDateTime>
#include <sys/stat.h>

#include <array>
#include <functional>

using namespace tree;

namespace {

struct Look {
    mode_t Mode = 0;
    time_t Written = 0;
};

Look LookAt(const QString& path)
{
    struct stat st {};
    ::lstat(N(path).c_str(), &st);
    return Look{st.st_mode & 07777, st.st_mtim.tv_sec};
}

class SingleStepSwap : public ResultTest {
protected:
    void SetUp() override
    {
        ResultTest::SetUp();
        cmd = std::make_unique<TCmdFile>(&window, appevent::RefreshPanes);
    }
    void TearDown() override
    {
        exactswap::Disarm();
        cmd.reset();
        ResultTest::TearDown();
    }
    kelnor::FileData Entry(const QString& path) { return EntryAsListed(path); }

    std::unique_ptr<TCmdFile> cmd;
};

} // namespace

// The folder made is exchanged for a link to the user's key file right after
// the make: the parent's mode (setgid and open to the group) never reaches
// the key, and the item fails, naming the folder.
TEST_F(SingleStepSwap, MakeFolderLikeItsParentNeverGivesTheModeToALinkSwappedIn)
{
    Dir(P("parent"));
    ASSERT_EQ(::chmod(N(P("parent")).c_str(), 02775), 0);
    File(P("key"), "secret", 0600);
    Link(P("key"), P("swap"));
    ASSERT_TRUE(exactswap::ArmAfterMaking(N(P("parent/new")).c_str(), N(P("swap")).c_str()));
    EXPECT_FALSE(cmd->MakeDir(P("parent/new"), true));
    EXPECT_TRUE(exactswap::Fired());
    EXPECT_EQ(LookAt(P("key")).Mode, 0600u);
    EXPECT_EQ(Read(P("key")), "secret");
    EXPECT_EQ(LinesStartingWith("MakeDir: " + P("parent/new") + " .... 失敗: ").size(), 1)
        << log.Lines().join(u'\n').toStdString();
    EXPECT_TRUE(LinesStartingWith("MakeDir: " + P("parent/new") + " .... 成功").isEmpty());
    // The folder made, moved aside by the other program, stays private.
    EXPECT_EQ(LookAt(P("swap")).Mode & 0777, 0700u);
}

// Right after the step looked at the entry, another program moves it aside
// and puts a link to the user's key file at its name: the mode and the time
// go to the entry looked at, never through the link.
TEST_F(SingleStepSwap, ModifyGivesModeAndTimeToTheEntryLookedAtNeverThroughALinkSwappedIn)
{
    const QDateTime when(QDate(2011, 5, 6), QTime(7, 8, 9), Qt::LocalTime);
    struct Case {
        const char* what;
        std::function<void(ModifyQuestion&)> answer;
        const char* item;
        mode_t mode;     // of the entry looked at afterwards
        bool timeMoved;  // its time is when
    };
    const Case cases[] = {
        {"read-only set",
         [](ModifyQuestion& q) {
             q.AttribChanged = true;
             q.Attributes = 0x01;
         },
         "Modify(Attrib)", 0444, false},
        {"time",
         [&](ModifyQuestion& q) {
             q.DateChanged = true;
             q.DateTexts = {QString::number(when.date().year()), QString::number(when.date().month()),
                            QString::number(when.date().day()), QString::number(when.time().hour()),
                            QString::number(when.time().minute()), QString::number(when.time().second())};
         },
         "Modify(TimeStamp)", 0644, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = QStringLiteral("e%1").arg(++n);
        const QString key = P(name + ".key");
        File(key, "secret", 0600);
        File(P(name), "data", 0644);
        const Look keyBefore = LookAt(key);
        kelnor::FileData entry = Entry(P(name));
        questions.Modify = [&](ModifyQuestion& q) {
            c.answer(q);
            // Armed once the dialog is answered: the step's own look is next.
            EXPECT_TRUE(exactswap::AfterLooking(N(P(name)), [&] {
                ::rename(N(P(name)).c_str(), N(P(name + ".aside")).c_str());
                ::symlink(N(key).c_str(), N(P(name)).c_str());
            }));
            return mr::Ok;
        };
        const qsizetype from = log.Lines().size();
        cmd->Modify(root, &entry);
        EXPECT_TRUE(exactswap::Fired());
        const QString lines = log.Lines().mid(from).join(u'\n');
        const Look keyAfter = LookAt(key);
        EXPECT_EQ(keyAfter.Mode, 0600u) << lines.toStdString();
        EXPECT_EQ(keyAfter.Written, keyBefore.Written);
        EXPECT_EQ(Read(key), "secret");
        // The link put there is left as it came.
        struct stat link {};
        ASSERT_EQ(::lstat(N(P(name)).c_str(), &link), 0);
        EXPECT_TRUE(S_ISLNK(link.st_mode));
        EXPECT_NE(link.st_mtim.tv_sec, when.toSecsSinceEpoch());
        // The entry looked at got what was asked, and only that is 成功.
        const Look aside = LookAt(P(name + ".aside"));
        EXPECT_EQ(aside.Mode, c.mode);
        EXPECT_EQ(aside.Written == when.toSecsSinceEpoch(), c.timeMoved);
        EXPECT_TRUE(lines.contains(QString::fromLatin1(c.item) + QStringLiteral(": ") + name + QStringLiteral(" .... 成功"))) << lines.toStdString();
        ::chmod(N(P(name + ".aside")).c_str(), 0644);
    }
}
