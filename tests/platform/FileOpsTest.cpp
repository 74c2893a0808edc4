/*
 * Runs the platform's file operations on Linux against real files in temporary folders: copies
 * with progress, moves within and across file systems, no-replace renames, making and deleting
 * entries, attributes, times and folder modes. Each test sets up entries with raw system calls,
 * runs one operation and checks the contents, modes, folder listings, and the errno and message of
 * any OsError thrown. Tests that take routes from FileSystemRoutes run the same case once for each
 * route in routes::kRoutes. Hooks on unlink and close let a test change the folder between two
 * steps of an operation. A Recorder collects the progress callbacks and can cancel the copy, or
 * act, at a chosen chunk.
 */
#include "platform/Exception.h"
#include "platform/FileOps.h"
#include "platform/FindFile.h"
#include "platform/LookedEntry.h"
#include "platform/NativeName.h"
#include "platform/OpenFolder.h"
#include "platform/PendingTarget.h"
#include "FileSystemRoutes.h"
#include "ReusedInode.h"
#include "TmpfsMount.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace platform;

// Every unlink of this test program by path, the platform's among them,
// comes here (a definition of the program's own comes before the C
// library's), so a test can act between the fallback rename's link and its
// unlink of the old name, as another program might.
std::function<int(const char*)> unlinkHook;

// With no hook set, this goes straight to the unlinkat system call. Calling unlink by name here
// would resolve to this same definition and recurse.
extern "C" int unlink(const char* path) noexcept
{
    // The hook decides the result in place of the system call. It may do the real unlink itself,
    // or fail with an errno it chooses.
    if (unlinkHook) return unlinkHook(path);
    return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
}

// Only the form equal to a plain unlink goes to the hook: relative to the current folder, with no
// flags. Folder removals (AT_REMOVEDIR) and removals relative to an open folder descriptor always
// reach the kernel untouched.
extern "C" int unlinkat(int dir, const char* path, int flags) noexcept
{
    if (unlinkHook && dir == AT_FDCWD && flags == 0) return unlinkHook(path);
    return static_cast<int>(::syscall(SYS_unlinkat, dir, path, flags));
}

namespace {

// Every path goes through this before a raw system call, so the tests address the same bytes the
// platform uses for a name.
std::string N(const QString& p) { return ToNativeName(p); }

// Creates or truncates with 0600 and writes all the data in one call, then sets the mode with
// chmod. Because chmod comes last, the umask does not apply, and modes such as 0444 or 04755 come
// out exact. An ASSERT failure here returns from this helper only; the calling test goes on.
void WriteFile(const QString& path, const std::string& data, mode_t mode = 0644)
{
    const int fd = ::open(N(path).c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    ::close(fd);
    ::chmod(N(path).c_str(), mode);
}

// Returns the sentinel "<missing>" whenever the open fails. The tests compare against it to mean
// that nothing readable is at the name. The open follows a link, so a link reads as its target's
// contents. Reading stops at end of file or at the first read error.
std::string ReadFile(const QString& path)
{
    std::string out;
    const int fd = ::open(N(path).c_str(), O_RDONLY);
    if (fd < 0) return "<missing>";
    // The reads go in pieces of at most 64 KiB, appended until read returns 0.
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return out;
}

// Uses lstat, so a link counts as existing even when its target is missing.
bool Exists(const QString& path)
{
    struct stat st {};
    return ::lstat(N(path).c_str(), &st) == 0;
}

// Lists through the platform's DirectoryReader, so the names are the ones the platform reads. A
// folder that cannot be opened gives an empty list. Sorting makes comparisons independent of the
// order the directory returns names in.
QStringList Listing(const QString& folder)
{
    QStringList names;
    DirectoryReader r;
    FindData fd;
    if (!r.Open(folder)) return names;
    while (r.Next(fd)) names << fd.Name;
    names.sort();
    return names;
}

// Gives 0 when f returns normally and the errno of an OsError otherwise. Any other exception
// leaves this helper and fails the test in gtest.
int ErrnoOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const OsError& e) {
        return e.Errno();
    }
    return 0;
}

// A Failure with err 0 and an empty message means no OsError was thrown.
struct Failure {
    int err = 0;
    QString message;
};

// Works like ErrnoOf, but also keeps the message, so tests can check the notes added to it.
Failure FailureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const OsError& e) {
        return {e.Errno(), e.Message()};
    }
    return {};
}

// State shared with Record through the callback's data pointer, one Recorder per operation.
struct Recorder {
    // Each callback's reason, in call order; the tests use the first one and the count.
    std::vector<std::uint32_t> reasons;
    // The done count of the most recent callback of any reason.
    std::int64_t lastDone = 0;
    // -1 never cancels. Otherwise the first callback whose done count is at or past this value
    // returns PROGRESS_CANCEL.
    std::int64_t cancelAt = -1;
    // Runs only on chunk-finished callbacks. It is where a test changes files in the middle of a
    // copy.
    std::function<void()> onChunk;
};

// The progress routine passed to the copy and move calls, with the Recorder as its data. onChunk
// runs before the cancel decision, so a change a test makes lands just before the copy is told to
// stop. Example: with cancelAt 2097152, the first chunk report with done at or past 2097152 runs
// onChunk, then returns PROGRESS_CANCEL.
std::uint32_t Record(std::int64_t, std::int64_t done, std::int64_t, std::int64_t, std::uint32_t, std::uint32_t reason,
                     int, int, void* data)
{
    auto* r = static_cast<Recorder*>(data);
    r->reasons.push_back(reason);
    r->lastDone = done;
    if (reason == CALLBACK_CHUNK_FINISHED && r->onChunk) r->onChunk();
    return r->cancelAt >= 0 && done >= r->cancelAt ? PROGRESS_CANCEL : PROGRESS_CONTINUE;
}

// 5 MiB plus 123 bytes is 5242880 + 123 = 5243003 bytes. The size is odd, so a copy in
// power-of-two chunks always ends with a short chunk. Half of it, used by several tests, is
// 2621501.
const std::string kBig(5 * 1024 * 1024 + 123, 'x');

// A folder with a source of kBig and, when asked, an old destination.
struct CopyPair {
    // The source always gets kBig. The destination is written only when the case says an old file
    // was there.
    explicit CopyPair(bool existed)
    {
        WriteFile(src, kBig);
        if (existed) WriteFile(dst, "old");
    }
    // dir must stay declared before src and dst. Members initialise in declaration order, and
    // their initialisers read dir.path().
    QTemporaryDir dir;
    const QString src = dir.path() + "/src", dst = dir.path() + "/dst";
};

} // namespace

TEST(FileOps, CopyKeepsDataModeAndTimesAndReportsProgress)
{
    QTemporaryDir dir;
    const QString src = dir.path() + "/src", dst = dir.path() + "/dst";
    WriteFile(src, kBig, 0640);
    // The two entries are access and modification time. The copy must carry the modification time
    // 1000000500 s 250 ns to the nanosecond.
    const timespec times[2] = {{1000000000, 0}, {1000000500, 250}};
    ASSERT_EQ(::utimensat(AT_FDCWD, N(src).c_str(), times, 0), 0);

    Recorder rec;
    CopyFileWithProgress(src, dst, &Record, &rec);

    EXPECT_EQ(ReadFile(dst), kBig);
    struct stat st {};
    ASSERT_EQ(::stat(N(dst).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_mtim.tv_sec, 1000000500);
    EXPECT_EQ(st.st_mtim.tv_nsec, 250);
    ASSERT_FALSE(rec.reasons.empty());
    // The stream-switch report comes before any chunk report.
    EXPECT_EQ(rec.reasons.front(), CALLBACK_STREAM_SWITCH);
    EXPECT_GT(rec.reasons.size(), 2u); // several chunks
    // The last report covers every byte: 5243003.
    EXPECT_EQ(rec.lastDone, static_cast<std::int64_t>(kBig.size()));
    // No temporary name is left beside the copy.
    EXPECT_EQ(Listing(dir.path()), QStringList({"dst", "src"}));
}

TEST(FileOps, CopyCancelledHalfwayLeavesNoPartialTarget)
{
    QTemporaryDir dir;
    const QString src = dir.path() + "/src";
    WriteFile(src, kBig);

    // A new target, and an existing one that must stay as it was.
    for (const bool existed : {false, true}) {
        const QString dst = dir.path() + "/dst";
        // On the second pass dst does not exist yet, because the first pass must not have left
        // one, so WriteFile creates it afresh.
        if (existed) WriteFile(dst, "old");
        Recorder rec;
        // 2 MiB of the 5243003 bytes, so the cancel comes well before the end.
        rec.cancelAt = 2 * 1024 * 1024;
        EXPECT_EQ(ErrnoOf([&] { CopyFileWithProgress(src, dst, &Record, &rec); }), ECANCELED);
        EXPECT_LT(rec.lastDone, static_cast<std::int64_t>(kBig.size()));
        if (existed)
            EXPECT_EQ(ReadFile(dst), "old");
        else
            EXPECT_FALSE(Exists(dst));
        // The listing shows that no partial or temporary file is left under any name.
        EXPECT_EQ(Listing(dir.path()), existed ? QStringList({"dst", "src"}) : QStringList({"src"}));
        EXPECT_EQ(ReadFile(src), kBig);
    }
}

TEST(FileOps, AFailedCopyNamesItsPartialFileWhenAnotherProgramSavedOverIt)
{
    // Another program saves a file of the same size over the partial copy
    // (a hidden name beside the target, where the file system gives it one)
    // just before the copy is cancelled: that file stays, and the error, all
    // the platform can tell, says so. A partial copy without a name leaves
    // nothing to save over.
    struct Case {
        const char* what;
        bool existed;
        bool savedOver;
    };
    const Case cases[] = {
        {"new target", false, false},
        {"new target, saved over", false, true},
        {"existing target", true, false},
        {"existing target, saved over", true, true},
    };
    // The save below and the cancel both key on this value, so they fall on the same chunk report.
    const std::int64_t cancelAt = 2 * 1024 * 1024;
    for (const routes::Route& route : routes::kRoutes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(route.what) + ", " + c.what);
            const routes::OnRoute on(route);
            const CopyPair pair(c.existed);
            const QTemporaryDir& dir = pair.dir;
            const QString &src = pair.src, &dst = pair.dst;
            // A descriptor on the folder, for SaveOverPrefixed to look up the partial copy's
            // hidden name relative to it.
            const int folder = ::open(N(dir.path()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            Recorder rec;
            rec.cancelAt = cancelAt;
            std::string partial;
            bool triedToSave = false;
            // Fires at most once, on the first chunk at or past cancelAt. That is the same
            // callback on which Record then returns PROGRESS_CANCEL, so the file is saved over
            // just before the copy learns it is to stop.
            rec.onChunk = [&] {
                if (c.savedOver && !triedToSave && rec.lastDone >= cancelAt) {
                    triedToSave = true;
                    // The name returned is the one saved over, filled with 'm'. The test expects
                    // it non-empty on a route that gives the partial copy a name.
                    partial = reused::SaveOverPrefixed(folder, ".vesk2-copy-", 'm');
                }
            };
            const Failure failure = FailureOf([&] { CopyFileWithProgress(src, dst, &Record, &rec); });
            ::close(folder);
            EXPECT_EQ(failure.err, ECANCELED);
            QStringList left{"src"};
            if (c.existed) left << "dst";
            // On a route marked unnamed, the partial copy has no name in the folder. Nothing can
            // be saved over it there, and the else branch expects a one-line message.
            if (c.savedOver && !route.unnamed) {
                ASSERT_FALSE(partial.empty());
                const QString kept = dir.path() + "/" + QString::fromStdString(partial);
                const std::string theirs = ReadFile(kept);
                // Their file is at least cancelAt bytes long and holds nothing but 'm'.
                EXPECT_TRUE(theirs.size() >= size_t(cancelAt) && theirs.find_first_not_of('m') == std::string::npos);
                EXPECT_TRUE(failure.message.endsWith(
                    "\n書きかけのファイルは途中で変更されたため、削除せずに残しました: " + kept))
                    << failure.message.toStdString();
                left << QString::fromStdString(partial);
            } else {
                // With no save, or no name to save over, the message has no second line, and no
                // kept file is listed.
                EXPECT_EQ(partial, std::string());
                EXPECT_FALSE(failure.message.contains(u'\n')) << failure.message.toStdString();
            }
            left.sort();
            // The listings are joined with spaces so that a failure prints them as two readable
            // strings.
            EXPECT_EQ(Listing(dir.path()).join(' ').toStdString(), left.join(' ').toStdString());
            if (c.existed) {
                EXPECT_EQ(ReadFile(dst), "old");
            }
        }
    }
}

// Until the copy is whole the destination's name holds what it held before
// (nothing, or the old file), on every route a file system allows; then it
// holds the whole copy, and no other name is left beside it.
TEST(FileOps, TheDestinationsNameHoldsTheWholeCopyOrWhatWasThereBefore)
{
    for (const routes::Route& route : routes::kRoutes) {
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(std::string(route.what) + (existed ? ", replacing" : ", a new name"));
            const routes::OnRoute on(route);
            const CopyPair pair(existed);
            Recorder rec;
            std::vector<std::string> seen;
            // Reads the destination's name at every chunk, while the copy is still under way.
            rec.onChunk = [&] { seen.push_back(ReadFile(pair.dst)); };
            CopyFileWithProgress(pair.src, pair.dst, &Record, &rec);
            ASSERT_FALSE(seen.empty());
            for (const std::string& during : seen)
                EXPECT_EQ(during, existed ? "old" : "<missing>");
            // Compared with EXPECT_TRUE, a failure prints the expression rather than two 5 MiB
            // strings.
            EXPECT_TRUE(ReadFile(pair.dst) == kBig);
            EXPECT_EQ(Listing(pair.dir.path()).join(' ').toStdString(), "dst src");
        }
    }
}

// A close may report a write the file system made only then (NFS, FUSE): a
// copy whose close fails never takes the name, not even for a moment, and
// leaves what was there, on every route. Here the first close of the copy's
// file fails with EIO.
TEST(FileOps, ACopyWhoseCloseFailsNeverTakesTheName)
{
    for (const routes::Route& route : routes::kRoutes) {
        for (const bool existed : {false, true}) {
            SCOPED_TRACE(std::string(route.what) + (existed ? ", replacing" : ", a new name"));
            const routes::OnRoute on(route);
            const CopyPair pair(existed);
            // With no old destination, this stat fails and old stays zeroed. Its inode test then
            // excludes nothing a real file has.
            struct stat source {}, old {};
            ASSERT_EQ(::stat(N(pair.src).c_str(), &source), 0);
            ::stat(N(pair.dst).c_str(), &old);
            bool failed = false;
            std::string atClose = "<no close failed>";
            // Every close goes through this hook while it is set. Closes that are not the copy's
            // file pass on to CloseNow unchanged.
            routes::closeHook = [&](int fd) {
                struct stat st {};
                // The copy's file is told apart as a regular file on the source's device whose
                // inode is neither the source's nor the old destination's, and which is open for
                // writing. Only the first such close matches, because failed is set once it does.
                const bool copy = !failed && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == source.st_dev
                                  && st.st_ino != source.st_ino && st.st_ino != old.st_ino
                                  && (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY;
                if (!copy) return routes::CloseNow(fd);
                failed = true;
                // Reads the name while the copy is still open and its close not yet reported. This
                // shows whether the name was taken before the close.
                atClose = ReadFile(pair.dst);
                routes::CloseNow(fd);
                // errno is set after CloseNow, so the real close cannot overwrite the EIO this
                // hook reports.
                errno = EIO;
                return -1;
            };
            const Failure failure = FailureOf([&] { CopyFileWithProgress(pair.src, pair.dst, nullptr, nullptr); });
            // Cleared before the checks, so later closes in this test are real ones.
            routes::closeHook = nullptr;
            EXPECT_EQ(failure.err, EIO);
            // What the name held before the copy, and must still hold after it: "old", or
            // "<missing>".
            const std::string before = existed ? "old" : "<missing>";
            EXPECT_EQ(atClose, before) << "the name changed before the copy was closed";
            EXPECT_EQ(ReadFile(pair.dst), before);
            EXPECT_EQ(Listing(pair.dir.path()).join(' ').toStdString(), existed ? "dst src" : "src");
        }
    }
}

TEST(FileOps, ASourceChangedWhileCopiedFailsTheCopyNamingItAndLeavesNoCopy)
{
    struct Case {
        const char* what;
        bool existed;
        bool truncate; // else written in place, the size kept
    };
    const Case cases[] = {
        {"truncated halfway, new target", false, true},
        {"truncated halfway, existing target", true, true},
        {"written in place, new target", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CopyPair pair(c.existed);
        const QTemporaryDir& dir = pair.dir;
        const QString &src = pair.src, &dst = pair.dst;
        Recorder rec;
        bool changed = false;
        // Changes the source once, at the first chunk report, while the copy is part way through.
        rec.onChunk = [&] {
            if (changed) return;
            changed = true;
            if (c.truncate) {
                // Cuts the source to 2621501 bytes, below what the copy expects to read.
                ASSERT_EQ(::truncate(N(src).c_str(), off_t(kBig.size() / 2)), 0);
                return;
            }
            // The change time moves on in the clock's own steps.
            ::usleep(20000);
            // Writes one byte at offset 0 without truncating. The size stays 5243003, so only the
            // content and the change time differ.
            const int fd = ::open(N(src).c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::pwrite(fd, "y", 1, 0), 1);
            ::close(fd);
        };
        const Failure failure = FailureOf([&] { CopyFileWithProgress(src, dst, &Record, &rec); });
        ASSERT_TRUE(changed);
        // Any errno will do here; the message must name the source and say that it changed.
        EXPECT_NE(failure.err, 0);
        EXPECT_TRUE(failure.message.startsWith(src + ": コピー中にコピー元が変更されました")) << failure.message.toStdString();
        // No partial copy is left, and an existing target keeps its old content.
        EXPECT_EQ(Listing(dir.path()), c.existed ? QStringList({"dst", "src"}) : QStringList({"src"}));
        if (c.existed) {
            EXPECT_EQ(ReadFile(dst), "old");
        }
    }
}

TEST(FileOps, CopyOntoTheSameFileIsRefused)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    WriteFile(d + "/a", "data");
    ASSERT_EQ(::link(N(d + "/a").c_str(), N(d + "/hard").c_str()), 0);
    ASSERT_EQ(::symlink("a", N(d + "/link").c_str()), 0);
    // The second case names the same file through "./"; the third, the same inode through a hard
    // link; the fourth, a link whose target is the destination.
    struct Case {
        QString source, destination;
    } cases[] = {
        {d + "/a", d + "/a"},
        {d + "/a", d + "/./a"},
        {d + "/a", d + "/hard"},
        {d + "/link", d + "/a"}, // the link's target would be replaced by a link to itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source.toStdString() + " -> " + c.destination.toStdString());
        // Each pair is refused with EINVAL, and the shared file keeps its data.
        EXPECT_EQ(ErrnoOf([&] { CopyFileWithProgress(c.source, c.destination, nullptr, nullptr); }), EINVAL);
        EXPECT_EQ(ReadFile(d + "/a"), "data");
    }
}

TEST(FileOps, CopyReplacesAWritableTargetButNotAReadOnlyOne)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    WriteFile(d + "/src", "new");
    WriteFile(d + "/writable", "old");
    WriteFile(d + "/readonly", "old", 0444);
    // A writable existing target takes the new content.
    CopyFileWithProgress(d + "/src", d + "/writable", nullptr, nullptr);
    EXPECT_EQ(ReadFile(d + "/writable"), "new");
    // The copy's mode is its source's: a setuid target's bit goes with it.
    WriteFile(d + "/setuid", "old", 04755);
    CopyFileWithProgress(d + "/src", d + "/setuid", nullptr, nullptr);
    struct stat st {};
    ASSERT_EQ(::stat(N(d + "/setuid").c_str(), &st), 0);
    // The source was written with the default 0644, so the copy is 0644 and the target's setuid
    // bit and 0755 are gone.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0644));
    // A 0444 target is refused with EACCES and keeps "old".
    EXPECT_EQ(ErrnoOf([&] { CopyFileWithProgress(d + "/src", d + "/readonly", nullptr, nullptr); }), EACCES);
    EXPECT_EQ(ReadFile(d + "/readonly"), "old");
    ::mkdir(N(d + "/folder").c_str(), 0755);
    // A folder as source is refused with EISDIR.
    EXPECT_EQ(ErrnoOf([&] { CopyFileWithProgress(d + "/folder", d + "/folder2", nullptr, nullptr); }), EISDIR);
}

TEST(FileOps, CopyToANewNameNeverTouchesAnExistingEntry)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    WriteFile(d + "/src", "new", 0640);
    WriteFile(d + "/taken", "old");
    ASSERT_EQ(::symlink("src", N(d + "/link").c_str()), 0);
    // The folder is held open, and each CopyFileToNewName below makes its file relative to it.
    const OpenFolder folder(d, false);
    FileIdentity made;
    // true means the file was made under the new name. made receives the identity of the file
    // created.
    EXPECT_TRUE(CopyFileToNewName(d + "/src", folder, "free", nullptr, nullptr, made));
    EXPECT_EQ(ReadFile(d + "/free"), "new");
    struct stat st {};
    ::stat(N(d + "/free").c_str(), &st);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The identity returned is the inode now at "free".
    EXPECT_EQ(made.Inode, st.st_ino);
    // Taken, or not a regular file: left for the full copy.
    EXPECT_FALSE(CopyFileToNewName(d + "/src", folder, "taken", nullptr, nullptr, made));
    EXPECT_EQ(ReadFile(d + "/taken"), "old");
    // A link as source returns false and makes nothing under the new name.
    EXPECT_FALSE(CopyFileToNewName(d + "/link", folder, "linkcopy", nullptr, nullptr, made));
    EXPECT_FALSE(QFileInfo::exists(d + "/linkcopy"));
    // A missing source throws ENOENT rather than returning false.
    EXPECT_EQ(ErrnoOf([&] { CopyFileToNewName(d + "/missing", folder, "x", nullptr, nullptr, made); }), ENOENT);
}

TEST(FileOps, CopyIntoAnOpenFolderStaysThereWhenItsPathIsSwappedForALink)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    WriteFile(d + "/src", "new");
    ::mkdir(N(d + "/made").c_str(), 0755);
    ::mkdir(N(d + "/other").c_str(), 0755);
    WriteFile(d + "/other/b", "theirs");
    // A link in place of a folder that must be a real one is refused.
    ASSERT_EQ(::symlink("other", N(d + "/link").c_str()), 0);
    // Opening a link where a real folder is wanted throws; any errno passes.
    EXPECT_NE(ErrnoOf([&] { OpenFolder(d + "/link", false); }), 0);

    // Held before the swap: "made" is renamed to "moved", and a link to "other" takes its path.
    const OpenFolder folder(d + "/made", false);
    ASSERT_EQ(::rename(N(d + "/made").c_str(), N(d + "/moved").c_str()), 0);
    ASSERT_EQ(::symlink("other", N(d + "/made").c_str()), 0);
    FileIdentity a, b;
    // The copy goes into the held folder, now named "moved", and not through the link into
    // "other".
    ASSERT_TRUE(CopyFileToNewName(d + "/src", folder, "a", nullptr, nullptr, a));
    EXPECT_EQ(ReadFile(d + "/moved/a"), "new");
    EXPECT_FALSE(QFileInfo::exists(d + "/other/a"));
    // A cancel removes the file it made, there.
    const auto cancel = [](std::int64_t, std::int64_t, std::int64_t, std::int64_t, std::uint32_t, std::uint32_t, int,
                           int, void*) -> std::uint32_t { return PROGRESS_CANCEL; };
    // The cancel throws ECANCELED and leaves no "c" in the held folder.
    EXPECT_EQ(ErrnoOf([&] { CopyFileToNewName(d + "/src", folder, "c", cancel, nullptr, b); }), ECANCELED);
    EXPECT_FALSE(QFileInfo::exists(d + "/moved/c"));

    // Removal takes only the file made, under its name in that folder.
    ASSERT_TRUE(CopyFileToNewName(d + "/src", folder, "b", nullptr, nullptr, b));
    // The identity of "a" does not match the file now named "b", so the call reports Changed and
    // leaves "b" in place.
    EXPECT_EQ(RemoveMadeFile(folder.Fd(), "b", a), MadeFileRemoval::Changed); // another file of the name
    EXPECT_EQ(ReadFile(d + "/moved/b"), "new");
    // With b's own identity, the file is removed.
    EXPECT_EQ(RemoveMadeFile(folder.Fd(), "b", b), MadeFileRemoval::Removed);
    EXPECT_FALSE(QFileInfo::exists(d + "/moved/b"));
    // The "b" in "other", reachable through the link at the old path, is untouched.
    EXPECT_EQ(ReadFile(d + "/other/b"), "theirs");
    // A second removal finds nothing at the name and reports Gone.
    EXPECT_EQ(RemoveMadeFile(folder.Fd(), "b", b), MadeFileRemoval::Gone);
}

TEST(FileOps, SymbolicLinkToAFolderIsCopiedAsALink)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    ::mkdir(N(d + "/real").c_str(), 0755);
    WriteFile(d + "/real/inside", "x");
    ASSERT_EQ(::symlink("real", N(d + "/link").c_str()), 0);
    CopyFileWithProgress(d + "/link", d + "/copy", nullptr, nullptr);
    struct stat st {};
    ASSERT_EQ(::lstat(N(d + "/copy").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // readlink writes no terminating zero, so the buffer starts zeroed and at most 63 bytes are
    // read.
    char target[64] = {};
    ASSERT_GT(::readlink(N(d + "/copy").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real");
}

TEST(FileOps, MoveAcrossFileSystemsKeepsTheSourceUntilTheCopyIsComplete)
{
    QTemporaryDir dir;
    TmpfsMount mount(dir.path() + "/mnt");
    // Skips the test when the second file system cannot be mounted.
    TMPFS_OR_SKIP(mount);
    const QString src = dir.path() + "/src", dst = dir.path() + "/mnt/dst";
    WriteFile(src, kBig, 0600);

    // Cancelled: the source stays, nothing arrives.
    Recorder cancelled;
    // Cancelled at 1 MiB of the 5243003 bytes.
    cancelled.cancelAt = 1024 * 1024;
    EXPECT_EQ(ErrnoOf([&] { MoveFileWithProgress(src, dst, &Record, &cancelled, true); }), ECANCELED);
    EXPECT_EQ(ReadFile(src), kBig);
    EXPECT_FALSE(Exists(dst));
    // The mount is empty, so no partial file is left on the destination's file system.
    EXPECT_EQ(Listing(dir.path() + "/mnt"), QStringList());

    // Completed: the source is there during every chunk and gone after.
    Recorder rec;
    int chunksWithSource = 0;
    // A bool adds as 0 or 1, counting the chunks during which the source still existed.
    rec.onChunk = [&] { chunksWithSource += Exists(src); };
    MoveFileWithProgress(src, dst, &Record, &rec, true);
    EXPECT_GT(chunksWithSource, 1);
    // The reasons hold one stream-switch report plus the chunk reports. Size minus one is
    // therefore the chunk count, and every chunk must have seen the source.
    EXPECT_EQ(chunksWithSource, static_cast<int>(rec.reasons.size()) - 1);
    EXPECT_FALSE(Exists(src));
    EXPECT_EQ(ReadFile(dst), kBig);

    // A folder does not move across in one piece.
    ::mkdir(N(dir.path() + "/folder").c_str(), 0755);
    // A folder is refused with EXDEV and stays where it was.
    EXPECT_EQ(ErrnoOf([&] { MoveFileWithProgress(dir.path() + "/folder", dir.path() + "/mnt/folder", nullptr,
                                                 nullptr, true); }),
              EXDEV);
    EXPECT_TRUE(Exists(dir.path() + "/folder"));
}

TEST(FileOps, AMoveAcrossFileSystemsTakesItsCopyBackOnlyWhenThatLosesNothing)
{
    // The copy is complete, but the source cannot go: its file system turns
    // read-only, or another program deletes it. The copy goes again only
    // while it is still the copy, the source still holds the data and no
    // old destination was given up for it; the error names what stays.
    enum Meanwhile { ReadOnly, ReadOnlyAndSavedOver, SourceDeleted };
    // What the destination holds afterwards: nothing, the whole copy, or the other program's file.
    enum Left { Nothing, TheCopy, Theirs };
    struct Case {
        const char* what;
        bool existed;
        Meanwhile meanwhile;
        int err;
        Left left;
        // The note, when set, is added on a new line after the plain error, followed by ": " and
        // the destination.
        const char* note; // null: the plain error
    };
    const Case cases[] = {
        {"source on a read-only file system", false, ReadOnly, EROFS, Nothing, nullptr},
        {"the copy saved over meanwhile", false, ReadOnlyAndSavedOver, EROFS, Theirs,
         "移動先はコピーの後に変更されたため、削除せずに残しました"},
        {"the source deleted meanwhile", false, SourceDeleted, ENOENT, TheCopy,
         "移動元が見当たらないため、コピーを残しました"},
        {"an old destination replaced", true, ReadOnly, EROFS, TheCopy, "移動先は置き換え済みのため、コピーを残しました"},
    };
    // Their file is the same size as the copy, so the size alone does not tell the two apart.
    const std::string theirs(kBig.size(), 'm');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        TmpfsMount mount(dir.path() + "/mnt");
        // The source is on the mounted file system and the destination outside it, so the move
        // copies.
        TMPFS_OR_SKIP(mount);
        const QString src = dir.path() + "/mnt/src", dst = dir.path() + "/dst";
        WriteFile(src, kBig);
        if (c.existed) WriteFile(dst, "old");
        const int folder = ::open(N(dir.path()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(folder, 0);
        Recorder rec;
        rec.onChunk = [&] {
            // Acts only on the chunk report that completes the copy, when lastDone equals 5243003.
            if (rec.lastDone != static_cast<std::int64_t>(kBig.size())) return;
            if (c.meanwhile == SourceDeleted)
                ::unlink(N(src).c_str());
            else
                EXPECT_TRUE(mount.MakeReadOnly()) << mount.Error();
        };
        // Saved over once it has its name, as the source is to go.
        unlinkHook = [&](const char* path) {
            // When the move unlinks the source, the destination is first saved over through the
            // folder descriptor, then the real unlink runs. On the read-only mount that unlink
            // fails with EROFS.
            if (c.meanwhile == ReadOnlyAndSavedOver && path == N(src)) reused::SaveOverDeleted(folder, "dst", theirs);
            return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
        };
        const Failure failure = FailureOf([&] { MoveFileWithProgress(src, dst, &Record, &rec, true); });
        // Cleared right after the move, because every later unlink in the program would also reach
        // the hook.
        unlinkHook = nullptr;
        ::close(folder);
        // Names a content for the failure output: "the data", "theirs", or its first 16 bytes.
        const auto what = [&](const std::string& content) -> std::string {
            return content == kBig ? "the data" : content == theirs ? "theirs" : content.substr(0, 16);
        };
        EXPECT_EQ(failure.err, c.err);
        const QString plain = OsError(c.err, src).Message();
        // Either the plain error for the source, or that error with a second line naming the note
        // and the destination.
        EXPECT_EQ(failure.message.toStdString(), (c.note ? plain + "\n" + c.note + ": " + dst : plain).toStdString());
        EXPECT_EQ(what(ReadFile(dst)), c.left == Nothing ? "<missing>" : c.left == TheCopy ? "the data" : "theirs");
        EXPECT_EQ(what(ReadFile(src)), c.meanwhile == SourceDeleted ? "<missing>" : "the data");
        // The folder holds only the mount, or the mount and dst when something was left there.
        EXPECT_EQ(Listing(dir.path()).join(' ').toStdString(), c.left == Nothing ? "mnt" : "dst mnt");
    }
}

// An editor saves by writing a new file and renaming it over the old one.
void SaveByRename(const QString& path, const std::string& content)
{
    // Written under a second name first, so the rename replaces the entry at path with a new
    // inode.
    WriteFile(path + ".saving", content);
    ASSERT_EQ(::rename(N(path + ".saving").c_str(), N(path).c_str()), 0);
}

TEST(FileOps, AMoveAcrossFileSystemsKeepsAVersionSavedOverTheSourceDuringTheCopy)
{
    const std::string mine = "the version the user saved meanwhile";
    for (const bool inFolder : {false, true}) {
        SCOPED_TRACE(inFolder ? "the source taken from its open folder" : "the source by its path");
        QTemporaryDir dir;
        TmpfsMount mount(dir.path() + "/mnt");
        TMPFS_OR_SKIP(mount);
        const QString src = dir.path() + "/src", dst = dir.path() + "/mnt/dst";
        WriteFile(src, kBig);
        // Null when the source is given by path, and the move then gets no held folder.
        const std::unique_ptr<OpenFolder> folder = inFolder ? std::make_unique<OpenFolder>(dir.path(), false) : nullptr;
        Recorder rec;
        bool saved = false;
        rec.onChunk = [&] {
            // Saves over the source once, at the first chunk at or past half the data (2621501
            // bytes).
            if (saved || rec.lastDone < static_cast<std::int64_t>(kBig.size() / 2)) return;
            SaveByRename(src, mine);
            saved = true;
        };
        const Failure failure =
            FailureOf([&] { MoveFileWithProgress(src, dst, &Record, &rec, false, nullptr, folder.get()); });
        ASSERT_TRUE(saved);
        // EAGAIN reports that the source was left in place because it changed during the move.
        EXPECT_EQ(failure.err, EAGAIN);
        EXPECT_EQ(failure.message.toStdString(),
                  (src + ": 移動中に移動元が変更されたため、削除せずに残しました\n変更前の内容のコピーを残しました: " + dst).toStdString());
        // The version saved during the copy stays as the source, and the destination keeps the
        // copy of the earlier content.
        EXPECT_EQ(ReadFile(src), mine);
        EXPECT_TRUE(ReadFile(dst) == kBig);
    }
}

TEST(FileOps, AReplacingCopyOrMoveLeavesADestinationSavedAfterItWasLookedAt)
{
    // The caller looked at the destination and chose to replace it; an
    // editor saves over it before the copy is put in place. Only the entry
    // looked at may go: anything else stays, EEXIST, for the caller to look
    // again, and no partial file is left.
    enum Step { Copy, MoveAcross, MoveWithin };
    enum Meanwhile { Untouched, SavedDuringTheCopy, SavedBeforeTheStep };
    struct Case {
        const char* what;
        Step step;
        Meanwhile meanwhile;
    };
    const Case cases[] = {
        {"copy, destination untouched", Copy, Untouched},
        {"copy, destination saved during the copy", Copy, SavedDuringTheCopy},
        {"copy, destination saved before it starts", Copy, SavedBeforeTheStep},
        {"move to another file system, destination untouched", MoveAcross, Untouched},
        {"move to another file system, destination saved during the copy", MoveAcross, SavedDuringTheCopy},
        {"move within the file system, destination untouched", MoveWithin, Untouched},
        {"move within the file system, destination saved before it", MoveWithin, SavedBeforeTheStep},
    };
    const std::string mine = "the destination the user saved meanwhile";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        TmpfsMount mount(dir.path() + "/mnt");
        if (c.step == MoveAcross) {
            TMPFS_OR_SKIP(mount);
        }
        const QString src = dir.path() + "/src";
        const QString dst = (c.step == MoveAcross ? dir.path() + "/mnt" : dir.path()) + "/dst";
        WriteFile(src, kBig);
        WriteFile(dst, "old");
        struct stat st {};
        ASSERT_EQ(::lstat(N(dst).c_str(), &st), 0);
        // Records the destination as it was when looked at. Only this entry may be replaced.
        const LookedEntry looked = LookedAt(st);
        // Saved before the operation starts, so the entry at dst is already not the one looked at.
        if (c.meanwhile == SavedBeforeTheStep) SaveByRename(dst, mine);
        Recorder rec;
        bool saved = false;
        rec.onChunk = [&] {
            // Saves over the destination once, at the first chunk past half the data, and only in
            // the during-copy case.
            if (c.meanwhile != SavedDuringTheCopy || saved || rec.lastDone < static_cast<std::int64_t>(kBig.size() / 2))
                return;
            SaveByRename(dst, mine);
            saved = true;
        };
        const Failure failure = FailureOf([&] {
            // Both calls replace the existing target and carry the entry looked at.
            if (c.step == Copy)
                CopyFileWithProgress(src, dst, &Record, &rec, nullptr, ExistingTarget::Replace, nullptr, &looked);
            else
                MoveFileWithProgress(src, dst, &Record, &rec, true, nullptr, nullptr, &looked);
        });
        EXPECT_EQ(saved, c.meanwhile == SavedDuringTheCopy);
        const bool replaced = c.meanwhile == Untouched;
        // Any save between the look and the replacement gives EEXIST.
        EXPECT_EQ(failure.err, replaced ? 0 : EEXIST);
        if (!replaced) {
            EXPECT_EQ(failure.message.toStdString(),
                      (dst + ": 調べた後に変更されたため、置き換えませんでした").toStdString());
        }
        EXPECT_TRUE(ReadFile(dst) == (replaced ? kBig : mine));
        // The source goes only when a move replaced the destination. A copy, or a refused move,
        // keeps it.
        EXPECT_TRUE(ReadFile(src) == (replaced && c.step != Copy ? "<missing>" : kBig));
        const QString folder = dst.left(dst.lastIndexOf(u'/'));
        // The filter matches ".vesk2" anywhere in a name, so no hidden partial or temporary file
        // may remain beside the destination.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".vesk2")), QStringList());
    }
}

TEST(FileOps, MoveWithinAFileSystemRenames)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    WriteFile(d + "/a", "a");
    WriteFile(d + "/b", "b");
    // With replace false, an existing destination is refused with EEXIST and keeps its content.
    EXPECT_EQ(ErrnoOf([&] { MoveFileWithProgress(d + "/a", d + "/b", nullptr, nullptr, false); }), EEXIST);
    EXPECT_EQ(ReadFile(d + "/b"), "b");
    MoveFileWithProgress(d + "/a", d + "/b", nullptr, nullptr, true);
    EXPECT_EQ(ReadFile(d + "/b"), "a");
    EXPECT_FALSE(Exists(d + "/a"));
    // b and c become two names for one inode.
    ASSERT_EQ(::link(N(d + "/b").c_str(), N(d + "/c").c_str()), 0);
    // A move onto another name of the same inode is refused with EINVAL, and b stays.
    EXPECT_EQ(ErrnoOf([&] { MoveFileWithProgress(d + "/b", d + "/c", nullptr, nullptr, true); }), EINVAL);
    EXPECT_TRUE(Exists(d + "/b"));
}

// A file moved onto its own name stays as it is, also one with another
// name elsewhere, by its path or through two holds of its folder (a walk's
// source and destination sides).
TEST(FileOps, AFileMovedOntoItsOwnNameStays)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("f");
    WriteFile(file, "data");
    // Gives the file a second name, so it has more than one link.
    ASSERT_EQ(::link(N(file).c_str(), N(dir.filePath("other")).c_str()), 0);
    const OpenFolder from(dir.path(), false);
    // A second, separate hold on the same folder.
    const OpenFolder to(dir.path(), false);
    for (const bool held : {false, true}) {
        for (const bool replace : {false, true}) {
            SCOPED_TRACE(std::string(held ? "held" : "by path") + (replace ? ", replacing" : ""));
            // The move must neither throw nor change the file, whether the file is named by path
            // or through the two holds.
            EXPECT_NO_THROW(MoveFileWithProgress(file, file, nullptr, nullptr, replace, nullptr,
                                                 held ? &from : nullptr, nullptr, held ? &to : nullptr));
            EXPECT_EQ(ReadFile(file), "data");
        }
    }
}

TEST(FileOps, RenameNeverReplacesAnExistingEntry)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // With the no-replace rename, and with its fallback where the file
    // system has none.
    for (const routes::Route& route : routes::kRoutes) {
        SCOPED_TRACE(route.what);
        const routes::OnRoute on(route);
        // Wraps RenameNoReplace so that both calls below read as plain renames.
        const auto rename = [](const QString& a, const QString& b) { RenameNoReplace(a, b); };
        WriteFile(d + "/old", "old");
        WriteFile(d + "/taken", "taken");
        ::mkdir(N(d + "/dir").c_str(), 0755);
        ::mkdir(N(d + "/takendir").c_str(), 0755);
        // A file onto a file: EEXIST, and both keep their content.
        EXPECT_EQ(ErrnoOf([&] { rename(d + "/old", d + "/taken"); }), EEXIST);
        EXPECT_EQ(ReadFile(d + "/taken"), "taken");
        EXPECT_EQ(ReadFile(d + "/old"), "old");
        // A folder onto a folder: EEXIST, and the source folder stays.
        EXPECT_EQ(ErrnoOf([&] { rename(d + "/dir", d + "/takendir"); }), EEXIST);
        EXPECT_TRUE(Exists(d + "/dir"));

        rename(d + "/old", d + "/new");
        EXPECT_EQ(ReadFile(d + "/new"), "old");
        EXPECT_FALSE(Exists(d + "/old"));
        rename(d + "/dir", d + "/newdir");
        EXPECT_TRUE(Exists(d + "/newdir"));
        // Removes what this pass made, so the next route starts from the same files.
        for (const char* n : {"/new", "/taken"}) ::unlink(N(d + n).c_str());
        for (const char* n : {"/newdir", "/takendir"}) ::rmdir(N(d + n).c_str());
    }
}

TEST(FileOps, TheFallbackRenameTakesBackOnlyItsOwnNewName)
{
    // The new name is linked, but the old one cannot go: the new name goes
    // again only while it still holds the file as linked.
    enum Meanwhile { Nothing, NewSavedOver, OldDeleted };
    struct Case {
        const char* what;
        Meanwhile meanwhile;
        const char* oldLeft;
        const char* newLeft;
        int err;
        const char* note; // null: the plain error
    };
    const Case cases[] = {
        {"nothing else changed", Nothing, "abc", "<missing>", EPERM, nullptr},
        {"the new name saved over", NewSavedOver, "abc", "xyz", EPERM,
         "新しい名前のファイルは変更されたため、削除せずに残しました"},
        {"the old name deleted meanwhile", OldDeleted, "<missing>", "abc", ENOENT,
         "新しい名前のファイルは変更されたため、削除せずに残しました"},
    };
    // On FUSE each name of a file has a handle of its own: the new name is
    // still told as the file linked.
    for (const routes::Route& route : {routes::kRoutes[2], routes::kFuse}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(route.what) + ", " + c.what);
            QTemporaryDir dir;
            const QString oldPath = dir.path() + "/old", newPath = dir.path() + "/new";
            WriteFile(oldPath, "abc");
            const int folder = ::open(N(dir.path()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ASSERT_GE(folder, 0);
            // Other paths are unlinked for real. For the old name, the hook first saves over the
            // new name or deletes the old one, depending on the case. It then fails with the
            // case's errno, so the fallback cannot remove the old name.
            unlinkHook = [&](const char* path) {
                if (path != N(oldPath)) return static_cast<int>(::syscall(SYS_unlinkat, AT_FDCWD, path, 0));
                if (c.meanwhile == NewSavedOver) reused::SaveOverDeleted(folder, "new", "xyz");
                if (c.meanwhile == OldDeleted) ::syscall(SYS_unlinkat, AT_FDCWD, path, 0);
                errno = c.err;
                return -1;
            };
            const routes::OnRoute on(route); // linked and unlinked
            const Failure failure = FailureOf([&] { RenameNoReplace(oldPath, newPath); });
            unlinkHook = nullptr;
            ::close(folder);
            EXPECT_EQ(failure.err, c.err);
            const QString plain = OsError(c.err, oldPath).Message();
            // The plain error names the old path. When the new name is kept, a second line gives
            // the note and the new path.
            EXPECT_EQ(failure.message.toStdString(), (c.note ? plain + "\n" + c.note + ": " + newPath : plain).toStdString());
            // The old name keeps "abc" unless the case deleted it.
            EXPECT_EQ(ReadFile(oldPath), c.oldLeft);
            // The new name is gone only when nothing else changed. Otherwise it keeps what it
            // holds.
            EXPECT_EQ(ReadFile(newPath), c.newLeft);
        }
    }
}

TEST(FileOps, MakeAndDeleteEntries)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    MakeDirectory(d + "/new");
    // A second MakeDirectory on the same name throws EEXIST.
    EXPECT_EQ(ErrnoOf([&] { MakeDirectory(d + "/new"); }), EEXIST);
    MakeEmptyFile(d + "/empty");
    EXPECT_EQ(ReadFile(d + "/empty"), "");
    // MakeEmptyFile never truncates an existing file; it throws EEXIST.
    EXPECT_EQ(ErrnoOf([&] { MakeEmptyFile(d + "/empty"); }), EEXIST);

    ::mkdir(N(d + "/template").c_str(), 0750);
    ::chmod(N(d + "/template").c_str(), 0550); // read-only folder
    // The template is 0550. The new folder comes out 0750.
    MakeDirectoryLike(d + "/template", d + "/like");
    struct stat st {};
    ASSERT_EQ(::stat(N(d + "/like").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u); // the group's bits taken, the owner keeps full access
    // Like the other makers, MakeDirectoryLike refuses an existing name with EEXIST.
    EXPECT_EQ(ErrnoOf([&] { MakeDirectoryLike(d + "/template", d + "/like"); }), EEXIST);
    // A missing template throws ENOENT and makes nothing.
    EXPECT_EQ(ErrnoOf([&] { MakeDirectoryLike(d + "/missing", d + "/like2"); }), ENOENT);

    EXPECT_NE(ErrnoOf([&] { DeleteFile(d + "/new"); }), 0); // a folder is not a file
    DeleteFile(d + "/empty");
    RemoveDirectory(d + "/new");
    EXPECT_FALSE(Exists(d + "/empty"));
    EXPECT_FALSE(Exists(d + "/new"));
    // Removing a folder that is already gone throws ENOENT.
    EXPECT_EQ(ErrnoOf([&] { RemoveDirectory(d + "/new"); }), ENOENT);
}

TEST(FileOps, AttributesAndTimesFollowTheLinuxRule)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    WriteFile(d + "/f", "x", 0664);
    SetFileAttributes(d + "/f", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    EXPECT_EQ(GetFileAttributes(d + "/f") & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
    struct stat st {};
    ::stat(N(d + "/f").c_str(), &st);
    // Read-only clears every write bit: 0664 becomes 0444.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
    SetFileAttributes(d + "/f", FILE_ATTRIBUTE_NORMAL);
    ::stat(N(d + "/f").c_str(), &st);
    // Clearing read-only gives write back to the owner only: 0444 becomes 0644.
    EXPECT_EQ(st.st_mode & 07777, 0644u);

    // A link has no mode of its own: read-only is refused while the link
    // reads as writable (its target is), not reported as done, and its
    // target keeps its mode; clearing it is nothing to do.
    ASSERT_EQ(::symlink("f", N(d + "/link").c_str()), 0);
    // The link's target is 0644, so read-only is refused with ENOTSUP.
    EXPECT_EQ(ErrnoOf([&] { SetFileAttributes(d + "/link", FILE_ATTRIBUTE_READONLY); }), ENOTSUP);
    SetFileAttributes(d + "/link", FILE_ATTRIBUTE_NORMAL);
    ::stat(N(d + "/f").c_str(), &st);
    // The target keeps 0644 after both calls on the link.
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    WriteFile(d + "/ro", "x", 0444);
    ASSERT_EQ(::symlink("ro", N(d + "/rolink").c_str()), 0);
    // The target is already 0444, so read-only on the link is no error.
    EXPECT_EQ(ErrnoOf([&] { SetFileAttributes(d + "/rolink", FILE_ATTRIBUTE_READONLY); }), 0);

    // A folder's times go through its descriptor; 0 keeps a time.
    const FILETIME64 access = kUnixEpochFileTime + 10000000ULL * 1000, write = kUnixEpochFileTime + 10000000ULL * 2000;
    ASSERT_TRUE(QDir().mkpath(d + "/sub"));
    const OpenFolder sub(d + "/sub", false);
    // The times are set through the held folder.
    SetFolderTimes(sub, access, write);
    FindData fd;
    ASSERT_TRUE(GetFindData(d + "/sub", fd));
    EXPECT_EQ(fd.LastAccessTime, access);
    EXPECT_EQ(fd.LastWriteTime, write);
    // An access time of 0 keeps the access time. The write time moves on one second.
    SetFolderTimes(sub, 0, write + 10000000);
    ASSERT_TRUE(GetFindData(d + "/sub", fd));
    EXPECT_EQ(fd.LastAccessTime, access);
    EXPECT_EQ(fd.LastWriteTime, write + 10000000);
}

TEST(FileOps, TemporaryNamesAreCreatedUnique)
{
    QTemporaryDir dir;
    // Two calls with the same prefix in the same folder give two different folders.
    const QString d1 = MakeTempDirectory("vsk", dir.path()), d2 = MakeTempDirectory("vsk", dir.path());
    EXPECT_NE(d1, d2);
    for (const QString& p : {d1, d2}) {
        EXPECT_TRUE(p.startsWith(dir.path() + "/vsk")) << p.toStdString();
        EXPECT_TRUE(Exists(p));
    }
    // The name made is a folder.
    EXPECT_TRUE(GetFileAttributes(d1) & FILE_ATTRIBUTE_DIRECTORY);
    // An empty folder argument puts the new folder under TempPath().
    const QString inTemp = MakeTempDirectory("vsk", QString());
    EXPECT_TRUE(inTemp.startsWith(TempPath() + "/vsk"));
    ::rmdir(N(inTemp).c_str());
}

TEST(FileOps, NameThatIsNotUtf8IsCopiedMovedAndDeleted)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    const QString sjis = FromNativeName("\x83\x65\x83\x58\x83\x67.txt"); // "テスト" in Shift_JIS
    WriteFile(d + "/" + sjis, "sjis");
    CopyFileWithProgress(d + "/" + sjis, d + "/" + sjis + ".copy", nullptr, nullptr);
    EXPECT_EQ(ReadFile(d + "/" + sjis + ".copy"), "sjis");
    MoveFileWithProgress(d + "/" + sjis + ".copy", d + "/moved-" + sjis, nullptr, nullptr, false);
    EXPECT_EQ(ReadFile(d + "/moved-" + sjis), "sjis");
    struct stat st {};
    // Checks the moved file under its raw bytes, so its name was kept byte for byte.
    EXPECT_EQ(::lstat((N(d) + "/moved-\x83\x65\x83\x58\x83\x67.txt").c_str(), &st), 0);
    DeleteFile(d + "/moved-" + sjis);
    DeleteFile(d + "/" + sjis);
    EXPECT_EQ(Listing(d), QStringList());
}

TEST(FileOps, SparseFileIsCopiedWithItsHoles)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("sparse"), dst = dir.filePath("copy");
    // 32 MiB, with a single 8 KiB block written at 16 MiB. Everything else is hole.
    const off_t size = off_t(32) << 20;
    const std::string block(8192, 'x');
    const int fd = ::open(N(src).c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ASSERT_EQ(::pwrite(fd, block.data(), block.size(), size / 2), ssize_t(block.size()));
    ::close(fd);
    struct stat ss {};
    ASSERT_EQ(::stat(N(src).c_str(), &ss), 0);
    // st_blocks counts 512-byte units. If the allocated size reaches the file's size, the source
    // has no holes to keep.
    if (ss.st_blocks * 512 >= ss.st_size) GTEST_SKIP() << "this file system keeps no holes";
    CopyFileWithProgress(src, dst, nullptr, nullptr);
    struct stat ds {};
    ASSERT_EQ(::stat(N(dst).c_str(), &ds), 0);
    EXPECT_EQ(ds.st_size, size);
    // Under 1 MiB allocated for a 32 MiB file, so the holes stayed holes.
    EXPECT_LT(ds.st_blocks * 512, off_t(1) << 20) << "the holes were written out";
    EXPECT_EQ(ReadFile(dst), ReadFile(src));
}

TEST(FileOps, ExtendedAttributesAreCopiedAndMovedAcrossFileSystems)
{
    QTemporaryDir dir;
    const QString src = dir.filePath("tagged");
    WriteFile(src, "data");
    // Skipped where the file system takes no user attributes.
    if (::setxattr(N(src).c_str(), "user.vesk2test", "kept", 4, 0) != 0)
        GTEST_SKIP() << "no user attributes here: " << std::strerror(errno);
    auto attribute = [](const QString& path) {
        char buf[16] = {};
        const ssize_t n = ::getxattr(N(path).c_str(), "user.vesk2test", buf, sizeof buf);
        return n < 0 ? std::string("<none>") : std::string(buf, size_t(n));
    };
    // Starts non-empty, so the check below shows that the copy set it, and left it empty when all
    // went well.
    QString warning = QStringLiteral("stale");
    // The copy must bring the attribute along.
    CopyFileWithProgress(src, dir.filePath("copy"), nullptr, nullptr, &warning);
    EXPECT_EQ(attribute(dir.filePath("copy")), "kept");
    EXPECT_TRUE(warning.isEmpty()) << warning.toStdString();

    // Across file systems the move copies: the attribute must come along.
    const QString other = dir.filePath("other");
    TmpfsMount mount(other);
    // Skipped when no second file system can be mounted.
    if (!mount.Mounted()) GTEST_SKIP() << "no second file system: " << mount.Error();
    // Across file systems the move copies, and the attribute must come with it; the source is gone
    // afterwards.
    MoveFileWithProgress(src, other + "/moved", nullptr, nullptr, false, &warning);
    EXPECT_EQ(attribute(other + "/moved"), "kept");
    EXPECT_FALSE(QFile::exists(src));
}

TEST(FileOps, SpecialFileIsNamedAsNotCopied)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(N(fifo).c_str(), 0644), 0);
    WriteFile(dir.filePath("target"), "old");
    // A new name and an existing file: the FIFO is refused for both.
    for (const QString& target : {dir.filePath("new"), dir.filePath("target")}) {
        try {
            CopyFileWithProgress(fifo, target, nullptr, nullptr);
            ADD_FAILURE() << "a FIFO was copied";
        } catch (const OsError& e) {
            // The error names the source as a special file.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("特殊ファイル"))) << e.Message().toStdString();
        }
    }
    // Nothing is made at the new name, and the existing target keeps "old".
    EXPECT_FALSE(QFile::exists(dir.filePath("new")));
    EXPECT_EQ(ReadFile(dir.filePath("target")), "old");
}

TEST(FileOps, LinkIsNeverMovedOntoTheFileItLeadsTo)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("only-copy");
    WriteFile(file, "precious");
    // The link is made first with an absolute target, then with a relative one.
    for (const std::string& target : {N(file), std::string("only-copy")}) {
        SCOPED_TRACE(target);
        const QString link = dir.filePath("link");
        ::unlink(N(link).c_str());
        ASSERT_EQ(::symlink(target.c_str(), N(link).c_str()), 0);
        try {
            MoveFileWithProgress(link, file, nullptr, nullptr, true);
            ADD_FAILURE() << "the move said success";
        } catch (const OsError& e) {
            // The error says that source and destination are the same file.
            EXPECT_TRUE(e.Message().contains(QStringLiteral("移動元と移動先が同じファイルです")));
        }
        struct stat st {};
        ASSERT_EQ(::lstat(N(file).c_str(), &st), 0);
        // The file is still a regular file with its content, not replaced by the link.
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(ReadFile(file), "precious");
    }
}

// A mode given back reaches only the folder looked at: held, it follows the
// folder wherever it was renamed; by its path, a folder that took the name,
// or a link put there, is refused and keeps its own mode.
TEST(FileOps, AFolderModeGoesOnlyToTheFolderLookedAt)
{
    enum Meanwhile { Nothing, RenamedAway, SwappedForAnother, SwappedForALink };
    struct Case {
        const char* what;
        Meanwhile meanwhile;
        // A held mode is taken before the change. A mode by path is given after it.
        bool held;        // held before the change (else given by path after it)
        bool changedError;
        // "" means that no folder may end up with mode 0555.
        const char* given; // the folder that has mode 0555 afterwards ("" none)
    };
    const Case cases[] = {
        {"unchanged, by path", Nothing, false, false, "f"},
        {"renamed away, held", RenamedAway, true, false, "moved"},
        {"renamed away, by path", RenamedAway, false, false, ""},
        {"another folder took the name, by path", SwappedForAnother, false, true, ""},
        {"a link to another folder took the name, by path", SwappedForALink, false, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString d = dir.path();
        ASSERT_EQ(::mkdir(N(d + "/f").c_str(), 0755), 0);
        ASSERT_EQ(::mkdir(N(d + "/other").c_str(), 0755), 0);
        struct stat st {};
        ASSERT_EQ(::lstat(N(d + "/f").c_str(), &st), 0);
        const LookedEntry looked = LookedAt(st);
        const OpenFolder in(d, false);
        std::unique_ptr<HeldFolderMode> held;
        if (c.held)
            held = std::make_unique<HeldFolderMode>(&in, d + "/f", looked);
        switch (c.meanwhile) {
        case Nothing:
            break;
        case RenamedAway:
            ASSERT_EQ(::rename(N(d + "/f").c_str(), N(d + "/moved").c_str()), 0);
            break;
        case SwappedForAnother:
            ASSERT_EQ(::rename(N(d + "/f").c_str(), N(d + "/moved").c_str()), 0);
            ASSERT_EQ(::rename(N(d + "/other").c_str(), N(d + "/f").c_str()), 0);
            break;
        case SwappedForALink:
            ASSERT_EQ(::rename(N(d + "/f").c_str(), N(d + "/moved").c_str()), 0);
            ASSERT_EQ(::symlink(N(d + "/other").c_str(), N(d + "/f").c_str()), 0);
            break;
        }
        bool changed = false;
        int err = 0;
        try {
            if (held)
                held->Set(0555);
            else
                SetFolderMode(&in, d + "/f", looked, 0555);
        } catch (const ChangedEntryError&) {
            // ChangedEntryError is caught ahead of OsError, so it counts as changed even if it is
            // also an OsError.
            changed = true;
        } catch (const OsError& e) {
            err = e.Errno();
        }
        EXPECT_EQ(changed, c.changedError);
        // By path, when anything changed and no ChangedEntryError was thrown, the call must fail
        // with some errno.
        if (!c.held && c.meanwhile != Nothing && !c.changedError) {
            EXPECT_NE(err, 0) << "nothing at the name to take the mode";
        }
        // stat follows a link, so "f" made into a link reports the mode of "other".
        for (const char* name : {"f", "moved", "other"}) {
            struct stat now {};
            if (::stat(N(d + "/" + name).c_str(), &now) != 0)
                continue;
            // Exactly the folder named in given has 0555. Each entry is then set back to 0755
            // before the next case.
            EXPECT_EQ((now.st_mode & 07777) == 0555, QString(name) == c.given) << name;
            ::chmod(N(d + "/" + name).c_str(), 0755);
        }
    }
}
