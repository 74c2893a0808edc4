#include "platform/Exception.h"
#include "platform/NativeName.h"
#include "platform/TrashCan.h"
#include "ReusedInode.h"
#include "FileSystemRoutes.h"
#include "TmpfsMount.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace platform;

namespace {

std::string N(const QString& p) { return ToNativeName(p); }

void Touch(const QString& path)
{
    const int fd = ::open(N(path).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
}

bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(N(path).c_str(), &st) == 0;
}

// What the info file of a trashed entry (its path as MoveToTrash gave it)
// tells the programs that read the trash: the original path as written
// (escaped, relative to the top folder in a top folder's trash) and the
// deletion date in local time. Nothing when the file is not in that form.
struct Info {
    std::string Path;
    QDateTime DeletionDate;
};

Info InfoOf(const QString& trashed)
{
    const QString files = trashed.left(trashed.lastIndexOf(u'/'));
    const QString info =
        files.left(files.lastIndexOf(u'/')) + "/info/" + trashed.mid(trashed.lastIndexOf(u'/') + 1) + ".trashinfo";
    const int fd = ::open(N(info).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, n);
    ::close(fd);
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() != 4 || lines[0] != "[Trash Info]" || !lines[1].startsWith("Path=")
        || !lines[2].startsWith("DeletionDate=") || !lines[3].isEmpty())
        return {};
    return {lines[1].mid(5).toStdString(),
            QDateTime::fromString(QString::fromLatin1(lines[2].mid(13)), QStringLiteral("yyyy-MM-ddTHH:mm:ss"))};
}

// Points the home trash into a folder of the test.
class TrashFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        saved_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home_.path().toUtf8());
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", saved_); }
    QString Home() const { return home_.path(); }

private:
    QTemporaryDir home_;
    QByteArray saved_;
};

} // namespace

TEST_F(TrashFixture, TrashedEntryCarriesItsOriginalPathAndDeletionDate)
{
    QTemporaryDir dir;
    const QString file = dir.path() + "/report.txt";
    Touch(file);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString trashed = MoveToTrash(file);

    EXPECT_EQ(trashed, Home() + "/Trash/files/report.txt");
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(Exists(trashed));
    const Info info = InfoOf(trashed);
    EXPECT_EQ(info.Path, N(file));
    EXPECT_GE(info.DeletionDate, before);
    EXPECT_LE(info.DeletionDate, QDateTime::currentDateTime().addSecs(1));

    // Another entry of the same name does not replace the first.
    Touch(file);
    const QString second = MoveToTrash(file);
    EXPECT_EQ(second, Home() + "/Trash/files/report.txt.2");
    EXPECT_TRUE(Exists(trashed));
    EXPECT_EQ(InfoOf(second).Path, N(file));
}

TEST_F(TrashFixture, FoldersAndLinksAreTrashedWhole)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    ::mkdir(N(d + "/folder").c_str(), 0755);
    Touch(d + "/folder/inside");
    ASSERT_EQ(::symlink("folder", N(d + "/link").c_str()), 0);
    const QString link = MoveToTrash(d + "/link");
    struct stat st {};
    ASSERT_EQ(::lstat(N(link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_TRUE(Exists(d + "/folder/inside")); // the target is untouched
    const QString folder = MoveToTrash(d + "/folder");
    EXPECT_TRUE(Exists(folder + "/inside"));
    EXPECT_FALSE(Exists(d + "/folder"));
}

TEST_F(TrashFixture, EntryOnAnotherFileSystemGoesToTheTopDirectoryTrash)
{
    QTemporaryDir dir;
    const QString mnt = dir.path() + "/mnt";
    TmpfsMount mount(mnt);
    TMPFS_OR_SKIP(mount);
    ::mkdir(N(mnt + "/sub").c_str(), 0755);
    Touch(mnt + "/sub/file");
    const QString trashed = MoveToTrash(mnt + "/sub/file");
    const QString trash = mnt + "/.Trash-" + QString::number(::getuid());
    EXPECT_EQ(trashed, trash + "/files/file");
    struct stat st {};
    ASSERT_EQ(::lstat(N(trash).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The info file keeps the path relative to the mount point.
    EXPECT_EQ(InfoOf(trashed).Path, "sub/file");
    EXPECT_FALSE(Exists(Home() + "/Trash/files/file"));
}

TEST_F(TrashFixture, NameThatIsNotUtf8IsTrashedWithItsBytes)
{
    QTemporaryDir dir;
    const QString name = FromNativeName("\x83\x65\x83\x58\x83\x67 a%.txt");
    Touch(dir.path() + "/" + name);
    const QString trashed = MoveToTrash(dir.path() + "/" + name);
    EXPECT_TRUE(Exists(trashed));
    EXPECT_TRUE(trashed.endsWith(name));
    EXPECT_EQ(InfoOf(trashed).Path, N(dir.path()) + "/%83e%83X%83g%20a%25.txt");
    // QTemporaryDir cannot remove a name that is not UTF-8.
    ::unlink(N(trashed).c_str());
    ::unlink((N(Home()) + "/Trash/info/\x83\x65\x83\x58\x83\x67 a%.txt.trashinfo").c_str());
}

TEST_F(TrashFixture, MissingEntryFailsAndLeavesNoInfoFile)
{
    QTemporaryDir dir;
    EXPECT_THROW(MoveToTrash(dir.path() + "/missing"), OsError);
    EXPECT_FALSE(Exists(Home() + "/Trash/info/missing.trashinfo"));
}

TEST_F(TrashFixture, EntryOnABindMountOfTheHomeFileSystemIsTrashedThere)
{
    QTemporaryDir dir;
    const QString src = dir.path() + "/src", bind = dir.path() + "/bind";
    ::mkdir(N(src).c_str(), 0755);
    TmpfsMount mount(bind, TmpfsMount::BindOf{src});
    TMPFS_OR_SKIP(mount);
    Touch(bind + "/file");
    const QString trashed = MoveToTrash(bind + "/file");
    EXPECT_FALSE(Exists(bind + "/file"));
    EXPECT_TRUE(Exists(trashed));
    EXPECT_TRUE(trashed.startsWith(bind + "/.Trash")) << trashed.toStdString();
    EXPECT_EQ(InfoOf(trashed).Path, "file");
}

// Every renameat2 of this test program, the trash's among them, goes
// through routes::renameHook (FileSystemRoutes.h), so a test can act
// between the info file and the move, as another program might.
using routes::renameHook;
using routes::RenameNow;

TEST_F(TrashFixture, AFailedMoveLeavesAnInfoFileAnotherProgramSavedOverItsClaim)
{
    // The move into the trash fails; just before, another program (a trash
    // cleaner, then another trashing program) saved its own info file of the
    // same size under the name claimed: that file stays.
    for (const bool savedOver : {false, true}) {
        SCOPED_TRACE(savedOver ? "saved over" : "untouched");
        QTemporaryDir dir;
        const QString file = dir.path() + "/report.txt";
        Touch(file);
        const QString info = Home() + "/Trash/info";
        std::string kept;
        renameHook = [&](int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
            if (from != N(file)) return RenameNow(fromDir, from, toDir, to, flags);
            const int folder = ::open(N(info).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (savedOver) kept = reused::SaveOverPrefixed(folder, "report.txt.trashinfo", 'm');
            ::close(folder);
            errno = EBUSY;
            return -1;
        };
        int err = 0;
        try {
            MoveToTrash(file);
        } catch (const OsError& e) {
            err = e.Errno();
        }
        renameHook = nullptr;
        EXPECT_EQ(err, EBUSY);
        EXPECT_TRUE(Exists(file));
        EXPECT_EQ(QDir(info).entryList(QDir::Files | QDir::Hidden).join(u' ').toStdString(), kept);
        if (savedOver) {
            EXPECT_EQ(kept, "report.txt.trashinfo");
            ::unlink(N(info + "/report.txt.trashinfo").c_str());
        }
    }
}

// On a file system without the no-replace rename, another program puts an
// entry under the trash name chosen, after the look at it and before the
// move: that entry stays as it was, and the trashed one takes the next name.
TEST_F(TrashFixture, TheMoveIntoTheTrashNeverReplacesAnEntryThatCameMeanwhile)
{
    struct Case {
        const char* what;
        bool trashFolder;  // the entry trashed is a folder, else a file
        bool plantFolder;  // the other program's entry is an empty folder, else a file
    };
    const Case cases[] = {
        {"a file, a file put there", false, false},
        {"a folder, an empty folder put there", true, true},
        {"a folder, a file put there", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString entry = dir.path() + "/report";
        if (c.trashFolder)
            ASSERT_EQ(::mkdir(N(entry).c_str(), 0755), 0);
        else
            Touch(entry);
        const QString files = Home() + "/Trash/files";
        const std::string theirs = N(files + "/report");
        bool planted = false;
        const routes::OnRoute on(routes::kRoutes[2]); // linked and unlinked
        routes::onRefused = [&](int, const char*, int, const char*) {
            if (planted) return;
            planted = true;
            if (c.plantFolder) {
                EXPECT_EQ(::mkdir(theirs.c_str(), 0700), 0);
                return;
            }
            const int fd = ::open(theirs.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(::write(fd, "theirs", 6), 6);
            ::close(fd);
        };
        QString trashed;
        EXPECT_NO_THROW(trashed = MoveToTrash(entry));
        routes::onRefused = nullptr;
        EXPECT_TRUE(planted);
        EXPECT_EQ(trashed, files + "/report.2");
        EXPECT_FALSE(Exists(entry));
        struct stat st {};
        ASSERT_EQ(::lstat(theirs.c_str(), &st), 0);
        EXPECT_EQ(S_ISDIR(st.st_mode), c.plantFolder);
        if (!c.plantFolder) {
            EXPECT_EQ(st.st_size, 6);
        }
        ASSERT_EQ(::lstat(N(trashed).c_str(), &st), 0);
        EXPECT_EQ(S_ISDIR(st.st_mode), c.trashFolder);
        EXPECT_EQ(InfoOf(trashed).Path, N(entry));
        QDir(files).removeRecursively();
        QDir(Home() + "/Trash/info").removeRecursively();
    }
}
