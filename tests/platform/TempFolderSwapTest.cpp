// The program's temporary folder made in a folder others may write to (a
// "/tempdir=" or TMPDIR shared by a group, not sticky): another user swaps
// one of this user's folders, or a link to one, in under the name right
// after it is made (ExactSwap.h). What was swapped in is never marked,
// never taken as the program's own and never removed with its files.
#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/ProgramTempFolder.h"
#include "ExactSwap.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

std::string N(const QString& p) { return ToNativeName(p); }

mode_t ModeOf(const QString& path)
{
    struct stat st {};
    return ::stat(N(path).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The entry now at the name the program made in parent ("vesk2…").
QString AtMadeName(const QString& parent)
{
    const QStringList names =
        QDir(parent).entryList({QStringLiteral("vesk2*")}, QDir::AllEntries | QDir::System | QDir::Hidden);
    return names.size() == 1 ? parent + u'/' + names.first() : QString();
}

TEST(TempFolderSwap, AFolderSwappedInRightAfterTheMakeIsNeverTaken)
{
    enum class Planted { UsersFolder, LinkToUsersFolder };
    enum class Door { Make, HoldAfterTheOldOneWent };
    struct Case {
        const char* what;
        Planted planted;
        Door door;
    };
    const Case cases[] = {
        {"the user's folder, made", Planted::UsersFolder, Door::Make},
        {"a link to the user's folder, made", Planted::LinkToUsersFolder, Door::Make},
        // The one that took a gone folder's place goes elsewhere.
        {"the user's folder, held", Planted::UsersFolder, Door::HoldAfterTheOldOneWent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        const QString shared = root.path() + QStringLiteral("/shared");
        const QString mine = root.path() + QStringLiteral("/mine");
        ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(mine));
        ASSERT_EQ(::chmod(N(shared).c_str(), 0770), 0);
        ASSERT_EQ(::chmod(N(mine).c_str(), 0750), 0);
        QFile kept(mine + QStringLiteral("/keep.txt"));
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly) && kept.write("mine") == 4);
        kept.close();
        // What the other user puts under the name, from within the shared folder.
        const QString planted = shared + QStringLiteral("/planted");
        if (c.planted == Planted::UsersFolder)
            ASSERT_TRUE(QDir().rename(mine, planted));
        else
            ASSERT_EQ(::symlink(N(mine).c_str(), N(planted).c_str()), 0);
        const QString usersFolder = c.planted == Planted::UsersFolder ? QString() : mine;
        QString old;
        if (c.door == Door::HoldAfterTheOldOneWent) {
            old = MakeProgramTempFolder(shared, QStringLiteral("vesk2"));
            ASSERT_TRUE(RemoveProgramTempFolder(old));
        }

        ASSERT_TRUE(exactswap::ArmAfterMakingIn(N(shared).c_str(), N(planted).c_str()));
        QString taken;
        int refused = 0;
        try {
            taken = c.door == Door::Make ? MakeProgramTempFolder(shared, QStringLiteral("vesk2"))
                                         : HoldProgramTempFolder(old)->Path();
        } catch (const OsError& e) {
            refused = e.Errno();
        }
        ASSERT_TRUE(exactswap::Fired());
        const QString swappedIn = AtMadeName(shared);
        ASSERT_FALSE(swappedIn.isEmpty());
        // The user's folder, wherever it is reached from now.
        const QString users = usersFolder.isEmpty() ? swappedIn : usersFolder;
        if (c.door == Door::Make) {
            EXPECT_EQ(refused, ESTALE) << taken.toStdString();
        } else {
            EXPECT_FALSE(taken.startsWith(shared + u'/')) << taken.toStdString();
            EXPECT_TRUE(IsProgramTempFolder(taken));
            EXPECT_TRUE(RemoveProgramTempFolder(taken));
        }
        EXPECT_FALSE(IsProgramTempFolder(swappedIn));
        EXPECT_FALSE(RemoveProgramTempFolder(swappedIn));
        EXPECT_EQ(ModeOf(users), 0750u);
        EXPECT_FALSE(QFileInfo::exists(users + u'/' + QString::fromLatin1(kProgramTempMarker)));
        EXPECT_EQ(QDir(users).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList{QStringLiteral("keep.txt")});
        exactswap::Disarm();
    }
}

} // namespace
