/*
 * Tests for the file primitives, each called either with a shell operation object or with nullptr
 * to act on the disk directly. RecordingOperation records which shell method each primitive
 * reaches, TrashHome points XDG_DATA_HOME at a temporary folder so recycled entries land in its
 * Trash/files, and ErrnoOf turns an OsError into its errno, giving 0 when nothing is thrown. The
 * tests then check the disk through the tree helpers and compare error codes.
 */
#include "commands/FilePrimitives.h"
#include "commands/IFOperation.h"
#include "commands/OperationQueue.h"
#include "foundation/Config1.h"
#include "FakeWorker.h"
#include "TreeFixture.h"
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/TextFile.h"
#include "platform/TrashCan.h"

#include <gtest/gtest.h>
#include <QStringList>

using namespace tree;

namespace {

// Records what the primitives ask of a shell object.
class RecordingOperation : public TIFOperation {
public:
    // One entry per call in call order; NewFolder joins template and path with "|", so an empty
    // template shows as "|/n".
    QStringList Calls;
    void CopyItem(const QString& s, const QString& d) override { Calls << "CopyItem " + s + " " + d; }
    void MoveItem(const QString& s, const QString& d) override { Calls << "MoveItem " + s + " " + d; }
    void MoveFolder(const QString& s, const QString& d) override { Calls << "MoveFolder " + s + " " + d; }
    void DeleteItem(const QString& p) override { Calls << "DeleteItem " + p; }
    void DeleteFolder(const QString& p) override { Calls << "DeleteFolder " + p; }
    void RenameItem(const QString& p, const QString& n) override { Calls << "RenameItem " + p + " " + n; }
    void NewItem(const QString& p) override { Calls << "NewItem " + p; }
    void NewFolder(const QString& t, const QString& p) override { Calls << "NewFolder " + t + "|" + p; }
};

class TrashHome {
public:
    // The old value is saved first and restored by the destructor, so the trash location changes
    // only while this object lives.
    TrashHome() : saved_(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", home_.path().toUtf8()); }
    ~TrashHome() { qputenv("XDG_DATA_HOME", saved_); }
    QString Files() const { return home_.path() + "/Trash/files"; }

private:
    QTemporaryDir home_;
    QByteArray saved_;
};

// Only OsError is caught; any other exception leaves the test.
int ErrnoOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const OsError& e) {
        return e.Errno();
    }
    return 0;
}

} // namespace

TEST(FilePrimitives, ElevatedShellObjectIsNotPartOfThisPlatform)
{
    // With the second argument true, the test expects nullptr when the third is false and the
    // exception below when it is true.
    EXPECT_EQ(CreateFileOperationObject(nullptr, true, false), nullptr);
    try {
        CreateFileOperationObject(nullptr, true, true);
        ADD_FAILURE() << "the elevated mode was accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("未サポートです"));
    }
}

TEST(FilePrimitives, ShellObjectCarriesOutEveryActionButTheRecycleBin)
{
    TrashHome home;
    QTemporaryDir dir;
    const QString d = dir.path();
    RecordingOperation op;
    // With an object, each primitive forwards to exactly one shell method; MakeDirectory passes an
    // empty template.
    CopyEntryWithProgress(&op, "/a", "/b", nullptr, nullptr);
    MoveEntryWithProgress(&op, "/a", "/b", nullptr, nullptr);
    RenameEntry(&op, "/a", "/c");
    MakeDirectory(&op, "/n");
    MakeDirectoryLike(&op, "/t", "/n");
    MakeEmptyFile(&op, "/e");
    DeleteFileOrRecycle(&op, "/f", false);
    RemoveDirectoryEntry(&op, "/g", false);
    EXPECT_EQ(op.Calls, QStringList({"CopyItem /a /b", "MoveItem /a /b", "RenameItem /a /c", "NewFolder |/n",
                                     "NewFolder /t|/n", "NewItem /e", "DeleteItem /f", "DeleteFolder /g"}));

    // With the recycle flag the trash is used, not the shell object.
    op.Calls.clear();
    File(d + "/file");
    Dir(d + "/folder");
    // The recycle flag sends both entries to TrashHome's Trash/files and leaves the shell object
    // uncalled.
    DeleteFileOrRecycle(&op, d + "/file", true);
    RemoveDirectoryEntry(&op, d + "/folder", true);
    EXPECT_TRUE(op.Calls.isEmpty());
    EXPECT_TRUE(Exists(home.Files() + "/file"));
    EXPECT_TRUE(Exists(home.Files() + "/folder"));
    EXPECT_FALSE(Exists(d + "/file"));
}

TEST(FilePrimitives, RecyclingAFolderThatStillHoldsAnEntryIsRefused)
{
    TrashHome home;
    QTemporaryDir dir;
    Dir(dir.path() + "/kept");
    File(dir.path() + "/kept/readonly", "x", 0444); // the user chose to keep it
    // A folder that still holds an entry is refused with ENOTEMPTY when recycled or removed, and
    // its contents stay.
    EXPECT_EQ(ErrnoOf([&] { RemoveDirectoryEntry(nullptr, dir.path() + "/kept", true); }), ENOTEMPTY);
    EXPECT_TRUE(Exists(dir.path() + "/kept/readonly"));
    EXPECT_EQ(ErrnoOf([&] { RemoveDirectoryEntry(nullptr, dir.path() + "/kept", false); }), ENOTEMPTY);
}

TEST(FilePrimitives, PlainActions)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    File(d + "/a", "a");
    File(d + "/b", "b");
    CopyEntryWithProgress(nullptr, d + "/a", d + "/copy", nullptr, nullptr);
    EXPECT_EQ(Read(d + "/copy"), "a");
    // Onto an existing writable file: replaced without a question.
    CopyEntryWithProgress(nullptr, d + "/b", d + "/copy", nullptr, nullptr);
    EXPECT_EQ(Read(d + "/copy"), "b");
    // Copying a file onto itself fails with EINVAL and leaves the source untouched.
    EXPECT_EQ(ErrnoOf([&] { CopyEntryWithProgress(nullptr, d + "/a", d + "/a", nullptr, nullptr); }), EINVAL);
    EXPECT_EQ(Read(d + "/a"), "a");

    // A move onto an existing file (the user chose to overwrite) replaces it.
    MoveEntryWithProgress(nullptr, d + "/copy", d + "/b", nullptr, nullptr);
    EXPECT_EQ(Read(d + "/b"), "b");
    EXPECT_FALSE(Exists(d + "/copy"));

    // A rename never replaces.
    EXPECT_EQ(ErrnoOf([&] { RenameEntry(nullptr, d + "/a", d + "/b"); }), EEXIST);
    EXPECT_EQ(Read(d + "/b"), "b");
    RenameEntry(nullptr, d + "/a", d + "/renamed");
    EXPECT_EQ(Read(d + "/renamed"), "a");

    MakeDirectory(nullptr, d + "/new");
    // Making a folder or empty file that already exists fails with EEXIST instead of reusing it.
    EXPECT_EQ(ErrnoOf([&] { MakeDirectory(nullptr, d + "/new"); }), EEXIST);
    MakeEmptyFile(nullptr, d + "/empty");
    EXPECT_EQ(ErrnoOf([&] { MakeEmptyFile(nullptr, d + "/empty"); }), EEXIST);
    DeleteFileOrRecycle(nullptr, d + "/empty", false);
    RemoveDirectoryEntry(nullptr, d + "/new", false);
    EXPECT_FALSE(Exists(d + "/empty"));
    EXPECT_FALSE(Exists(d + "/new"));
}

TEST(FilePrimitives, MakeDirectoryLikeSettlesExistingFoldersAndFallsBackWhenForced)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    CapturedLog log;
    Dir(d + "/template", 0750);
    Dir(d + "/existing");
    File(d + "/file");

    // An existing folder is accepted as it is, without any log line.
    MakeDirectoryLike(nullptr, d + "/template", d + "/existing");
    EXPECT_TRUE(log.Lines().isEmpty());
    MakeDirectoryLike(nullptr, d + "/template", d + "/like");
    struct stat st {};
    ASSERT_EQ(::stat(N(d + "/like").c_str(), &st), 0);
    // The new folder takes the template's mode, here 0750.
    EXPECT_EQ(st.st_mode & 0777, 0750u);
    // An existing file is no folder.
    EXPECT_EQ(ErrnoOf([&] { MakeDirectoryLike(nullptr, d + "/template", d + "/file"); }), EEXIST);

    // A missing template: logged and raised, unless the setting forces a
    // plain folder.
    log.Lines();
    // A missing template raises ENOENT, logs a line and creates nothing.
    EXPECT_EQ(ErrnoOf([&] { MakeDirectoryLike(nullptr, d + "/missing", d + "/plain"); }), ENOENT);
    const QStringList lines = log.Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith("(00000002)")) << lines.last().toStdString();
    EXPECT_FALSE(Exists(d + "/plain"));

    // The ForceMakeDir setting makes a missing template fall back to a plain folder, though a
    // missing parent still gives ENOENT.
    platform::WriteBinaryFile(d + "/vesk2.ini", "[FileOperation]\nForceMakeDir=1\n");
    SetConfig1(std::make_unique<TConfig1>(d + "/vesk2.ini"));
    MakeDirectoryLike(nullptr, d + "/missing", d + "/plain");
    EXPECT_TRUE(Exists(d + "/plain"));
    EXPECT_EQ(ErrnoOf([&] { MakeDirectoryLike(nullptr, d + "/missing", d + "/nowhere/plain"); }), ENOENT);
    // Clearing the setting keeps it from reaching later tests.
    SetConfig1(nullptr);
}

TEST(FilePrimitives, TemporaryNamesAndRealPaths)
{
    QTemporaryDir dir;
    const QString made = MakeTempFileName("vesk2", dir.path());
    // For prefix "vesk2" the test expects a name starting with "ves", created at once, and a
    // different name on each call.
    EXPECT_TRUE(made.startsWith(dir.path() + "/ves")) << made.toStdString();
    EXPECT_TRUE(Exists(made));
    EXPECT_NE(MakeTempFileName("vesk2", dir.path()), made);
    // An empty folder argument places the entry under TempPath.
    const QString inTemp = MakeTempFileName("vsk", QString());
    EXPECT_TRUE(inTemp.startsWith(platform::TempPath() + "/vsk"));
    ::rmdir(N(inTemp).c_str());

    // An existing folder loses its trailing slash; a missing path gets one appended.
    EXPECT_EQ(GetRealPathName(dir.path() + "/"), dir.path());
    EXPECT_EQ(GetRealPathName(dir.path() + "/missing"), dir.path() + "/missing/");
}

TEST(FilePrimitives, StoppedWorkerCancelsTheCopyThroughItsProgressRoutine)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    File(d + "/big", std::string(3 * 1024 * 1024, 'x'));
    FakeWorker worker;
    // The worker is passed as the routine's data, so the finished 3 MiB copy shows as both done
    // and total for the item.
    CopyEntryWithProgress(nullptr, d + "/big", d + "/copy", &TFileOperationThread::CopyProgressRoutine, &worker);
    OperationProgress progress;
    worker.GetProgress(progress);
    EXPECT_EQ(progress.ItemDoneSize, 3u * 1024 * 1024);
    EXPECT_EQ(progress.ItemTotalSize, 3u * 1024 * 1024);

    // With the cancel event set, the routine cancels the copy: ECANCELED, no partial copy2, and
    // the earlier copy unchanged.
    worker.CancelEvent.Set();
    EXPECT_EQ(ErrnoOf([&] {
                  CopyEntryWithProgress(nullptr, d + "/big", d + "/copy2", &TFileOperationThread::CopyProgressRoutine,
                                        &worker);
              }),
              ECANCELED);
    EXPECT_FALSE(Exists(d + "/copy2"));
    EXPECT_EQ(Read(d + "/copy"), Read(d + "/big"));
}
