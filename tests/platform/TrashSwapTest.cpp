// The administrator's shared $topdir/.Trash is sticky, but whoever owns it
// may still exchange its entries: our $topdir/.Trash/$uid for a link to a
// folder of theirs, at the worst moment (ExactSwap.h). Nothing trashed may
// land in their folder.
#include "platform/NativeName.h"
#include "platform/TrashCan.h"
#include "ExactSwap.h"
#include "TmpfsMount.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace platform;

namespace {

std::string N(const QString& p) { return ToNativeName(p); }

bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(N(path).c_str(), &st) == 0;
}

QStringList Below(const QString& folder)
{
    QStringList names;
    for (const char* sub : {"/files", "/info"})
        for (const QString& name : QDir(folder + sub).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
            names << sub + 1 + QStringLiteral("/") + name;
    return names;
}

// The other user who owns the shared .Trash.
constexpr uid_t kOwner = 4321;

TEST(TrashSwap, TheSharedTrashIsUsedOnlyAsTheFolderHeld)
{
    enum class Act { None, ExchangeBeforeTheInfoFile, ExchangeBeforeItIsHeld, NotPrivate };
    struct Case {
        const char* what;
        Act act;
        const char* lands; // the trash folder the entry lands in, below the mount
    };
    const Case cases[] = {
        {"untouched", Act::None, ".Trash/0"},
        // Checked, held, then exchanged: the folder held is used.
        {"exchanged for a link after it is held", Act::ExchangeBeforeTheInfoFile, ".Trash/link"},
        // What cannot be held is not used: the trash of the user's own.
        {"exchanged for a link before it is held", Act::ExchangeBeforeItIsHeld, ".Trash-0"},
        {"open to others", Act::NotPrivate, ".Trash-0"},
    };
    if (::getuid() != 0)
        GTEST_SKIP() << "a shared trash of another owner needs root to set up";
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString mnt = dir.path() + "/mnt";
        TmpfsMount mount(mnt);
        TMPFS_OR_SKIP(mount);
        // The shared trash and the owner's folder, ready to be filled.
        const QString shared = mnt + "/.Trash", theirs = mnt + "/theirs";
        for (const QString& d : {shared, theirs, theirs + "/files", theirs + "/info"}) {
            ASSERT_EQ(::mkdir(N(d).c_str(), 0777), 0);
            ASSERT_EQ(::chown(N(d).c_str(), kOwner, kOwner), 0);
        }
        ASSERT_EQ(::chmod(N(shared).c_str(), 01777), 0);
        ASSERT_EQ(::mkdir(N(shared + "/0").c_str(), c.act == Act::NotPrivate ? 0755 : 0700), 0);
        ASSERT_EQ(::symlink("../theirs", N(shared + "/link").c_str()), 0);
        ASSERT_EQ(::lchown(N(shared + "/link").c_str(), kOwner, kOwner), 0);
        const QString file = mnt + "/report.txt";
        ASSERT_EQ(::close(::open(N(file).c_str(), O_CREAT | O_WRONLY, 0644)), 0);

        const std::string a = N(shared + "/0"), b = N(shared + "/link");
        const auto exchange = [a, b] {
            EXPECT_EQ(::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0);
        };
        if (c.act == Act::ExchangeBeforeTheInfoFile)
            exactswap::BeforeOpening("report.txt.trashinfo", exchange);
        else if (c.act == Act::ExchangeBeforeItIsHeld)
            exactswap::BeforeOpening("0", exchange);
        QString trashed;
        EXPECT_NO_THROW(trashed = MoveToTrash(file));
        if (c.act == Act::ExchangeBeforeTheInfoFile || c.act == Act::ExchangeBeforeItIsHeld) {
            EXPECT_TRUE(exactswap::Fired());
        }
        exactswap::Disarm();

        EXPECT_EQ(Below(theirs), QStringList());
        EXPECT_FALSE(Exists(file));
        const QString lands = mnt + u'/' + QLatin1String(c.lands);
        EXPECT_EQ(Below(lands), QStringList({"files/report.txt", "info/report.txt.trashinfo"}));
        struct stat st {};
        EXPECT_EQ(::lstat(N(lands).c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_uid, 0u);
    }
    qputenv("XDG_DATA_HOME", savedHome);
}

} // namespace
