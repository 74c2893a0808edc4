// Another program swaps an entry of the selection for an outside one right
// before the packer's first step on it (tests/platform/ExactSwap.h): the
// pack fails, names what changed, and leaves no archive with outside bytes.
#include "ArchiveFixtures.h"
#include "archive/ArchiverFactory.h"
#include "shims/archiver/ArchiverExports.h"
#include "tests/platform/ExactSwap.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

QString BinDir()
{
    const QByteArray env = qgetenv("VESK2_BIN_DIR");
    return env.isEmpty() ? QString::fromUtf8(VESK2_DEFAULT_BIN_DIR) : QString::fromLocal8Bit(env);
}

TEST(PackSwap, AnEntrySwappedForAnOutsideOneMidWalkFailsThePackNamingIt)
{
    struct Case {
        const char* what;
        const char* name;    // the entry whose first open the swap comes before
        const char* swapped; // exchanged with...
        const char* outside; // ...this one
        const char* message;
    };
    const Case cases[] = {
        {"a folder for a link to an outside folder", "sub", "sel/sub", "sel/subL",
         "folder changed while packed: sel/sub"},
        {"a file for an outside file", "f1.txt", "sel/sub/f1.txt", "outside/f1.txt",
         "file changed while packed: sel/sub/f1.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString root = dir.path() + u'/';
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("sel/sub")) && QDir().mkpath(root + QStringLiteral("outside/odir")));
        for (const char* name : {"f0.txt", "f1.txt", "f2.txt"}) {
            ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("sel/sub/") + QLatin1String(name), "inside"));
            ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("outside/odir/") + QLatin1String(name), "outside"));
        }
        ASSERT_TRUE(fixture::WriteBytes(root + QStringLiteral("outside/f1.txt"), "outside"));
        ASSERT_EQ(::symlink("../outside/odir", (root + QStringLiteral("sel/subL")).toLocal8Bit().constData()), 0);
        const std::string a = (root + QLatin1String(c.swapped)).toStdString();
        const std::string b = (root + QLatin1String(c.outside)).toStdString();
        exactswap::BeforeOpening(c.name, [&] {
            EXPECT_EQ(::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE), 0);
        });
        const QString archive = root + QStringLiteral("x.tar");
        auto ope = CreateArchiverOpe(nullptr, QStringLiteral("TAR32.DLL"), BinDir());
        ASSERT_TRUE(ope);
        const bool packed = ope->Pack(archive, root, {QStringLiteral("sel")}, QString(), QString());
        exactswap::Disarm();

        EXPECT_TRUE(exactswap::Fired());
        EXPECT_FALSE(packed) << fixture::BsdtarList(archive).join(u' ').toStdString();
        EXPECT_EQ(ope->LastResult, kArcErrNotFound);
        EXPECT_TRUE(ope->LastMessage.contains(QLatin1String(c.message))) << ope->LastMessage.toStdString();
        EXPECT_FALSE(QFileInfo::exists(archive));
        EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

// Another program saves a file under the archive's name while the pack
// writes the archive beside it: a new archive never takes that file's
// place, and one added to replaces only the archive it carried over. The
// pack fails naming the archive, the other program's file stays, and the
// file written beside goes.
TEST(PackSwap, APackNeverReplacesAFileSavedUnderItsNameMeanwhile)
{
    struct Case {
        const char* what;
        bool addTo; // the archive is there already, and the pack adds to it
    };
    const Case cases[] = {{"a new archive", false}, {"an archive added to", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString root = dir.path() + u'/';
        for (const char* name : {"one.txt", "two.txt"})
            ASSERT_TRUE(fixture::WriteBytes(root + QLatin1String(name), name));
        const QString archive = root + QStringLiteral("x.tar");
        auto ope = CreateArchiverOpe(nullptr, QStringLiteral("TAR32.DLL"), BinDir());
        ASSERT_TRUE(ope);
        if (c.addTo) {
            ASSERT_TRUE(ope->Pack(archive, root, {QStringLiteral("one.txt")}, QString(), QString()));
        }
        // The other program's archive, which it saves as editors do: a new
        // file renamed over the name.
        const QString theirs = root + QStringLiteral("theirs.tar");
        ASSERT_TRUE(fixture::WriteArchive(theirs, "tar", {{"theirs.txt", "theirs"}}));
        QFile theirsFile(theirs);
        ASSERT_TRUE(theirsFile.open(QIODevice::ReadOnly));
        const QByteArray theirBytes = theirsFile.readAll();
        const std::string target = archive.toStdString();
        const auto saveTheirs = [target, saved = theirs.toStdString()] {
            EXPECT_EQ(::rename(saved.c_str(), target.c_str()), 0);
        };
        // Added to: while the old archive's entries are read; new: right
        // before the archive is given its name.
        if (c.addTo) {
            ASSERT_TRUE(exactswap::BeforeReading(target, saveTheirs));
        } else {
            exactswap::BeforeMaking(target, exactswap::MadeBy::CreateOrRename, saveTheirs);
        }
        const bool packed = ope->Pack(archive, root, {QStringLiteral("two.txt")}, QString(), QString());
        const bool fired = exactswap::Fired();
        exactswap::Disarm();

        EXPECT_TRUE(fired);
        EXPECT_FALSE(packed);
        EXPECT_TRUE(ope->LastMessage.contains(QStringLiteral("cannot put the new archive in place")))
            << ope->LastMessage.toStdString();
        QFile kept(archive);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), theirBytes);
        EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt"), QStringLiteral("x.tar")}));
    }
}

// Added to through a link to it, nothing meanwhile: the pack carries the
// old entries over and puts the archive in place.
TEST(PackSwap, AnArchiveAddedToThroughALinkIsPacked)
{
    QTemporaryDir dir;
    const QString root = dir.path() + u'/';
    for (const char* name : {"one.txt", "two.txt"})
        ASSERT_TRUE(fixture::WriteBytes(root + QLatin1String(name), name));
    auto ope = CreateArchiverOpe(nullptr, QStringLiteral("TAR32.DLL"), BinDir());
    ASSERT_TRUE(ope);
    ASSERT_TRUE(ope->Pack(root + QStringLiteral("x.tar"), root, {QStringLiteral("one.txt")}, QString(), QString()));
    const QString link = root + QStringLiteral("l.tar");
    ASSERT_EQ(::symlink("x.tar", link.toLocal8Bit().constData()), 0);
    EXPECT_TRUE(ope->Pack(link, root, {QStringLiteral("two.txt")}, QString(), QString())) << ope->LastMessage.toStdString();
    QStringList names = fixture::BsdtarList(link);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("one.txt"), QStringLiteral("two.txt")}));
}

} // namespace
