/*
 * Tests for the folder walkers TDirSearchWin and TDirSearchWinToWin, driven through WalkList by
 * subclasses whose hooks (OnFile, OnEnterDir, OnLeaveDir, OnFinish, OnUnlisted) record what they
 * see. The tests check hook order, refusing a folder from OnEnterDir, entries that vanish or
 * change between listing and entry, exceptions thrown from hooks, symbolic links, and very deep
 * trees under a low open-file limit. They also cover DeleteTreeSilently, the source/destination
 * checks of the pair walker, and reading ahead through TFolderPrefetch. Most tests compare event
 * strings with paths made relative to a temporary root.
 */
#include "commands/DirSearch.h"
#include "commands/DirSearchPair.h"
#include "TreeFixture.h"
#include "UnlistableFolder.h"
#include "commands/FolderPrefetch.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QSet>
#include <algorithm>
#include <functional>
#include <optional>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace tree;

namespace {

// Writes every hook call as "file <path>", "enter <path>", "leave <path>",
// "finish"; paths relative to the root.
class RecordingWalker : public TDirSearchWin {
public:
    // The root is stored with a trailing "/" so Rel can strip it together with the separator.
    explicit RecordingWalker(const QString& root) : root_(root + "/") {}
    QStringList Events;
    std::function<bool(const QString&)> Enter = [](const QString&) { return true; };
    std::function<void(const QString&)> File;
    // Reads the folders ahead through prefetch and writes file sizes too.
    void ReadAheadWith(TFolderPrefetch* prefetch)
    {
        Prefetch = prefetch;
        NamesAndSizes = true;
        withSizes_ = true;
    }

protected:
    // Paths outside the root are returned unchanged instead of cut.
    QString Rel(const QString& p) const { return p.startsWith(root_) ? p.mid(root_.size()) : p; }
    void OnFile(const platform::FindData& find, const QString& path) override
    {
        Events << "file " + Rel(path) + (withSizes_ ? " " + QString::number(find.Size) : QString());
        // The File callback runs after the event is recorded, so a file that throws to stop the
        // walk still shows in Events.
        if (File) File(Rel(path));
    }
    bool OnEnterDir(const platform::FindData&, const QString& path) override
    {
        Events << "enter " + Rel(path);
        // Returning false refuses the folder: the enter event is recorded, but the folder's
        // contents and its leave event are never reported.
        return Enter(Rel(path));
    }
    void OnLeaveDir(const platform::FindData&, const QString& path) override { Events << "leave " + Rel(path); }
    void OnFinish() override { Events << "finish"; }

private:
    QString root_;
    bool withSizes_ = false;
};

// Every hook overwrites the destination it was handed. The expected events in
// WalksSourceAndParallelDestination show that later destinations are still built from the walk's
// own paths, not from what a hook left behind.
class RecordingPairWalker : public TDirSearchWinToWin {
public:
    explicit RecordingPairWalker(const QString& root) : root_(root + "/") {}
    QStringList Events;
    using TDirSearchWinToWin::CheckPair;

protected:
    QString Rel(const QString& p) const { return p.startsWith(root_) ? p.mid(root_.size()) : p; }
    void OnFile(const platform::FindData&, QString& source, QString& destination) override
    {
        Events << "file " + Rel(source) + " -> " + Rel(destination);
        destination = "changed by the hook";
    }
    bool OnEnterDir(const platform::FindData&, QString& source, QString& destination) override
    {
        Events << "enter " + Rel(source) + " -> " + Rel(destination);
        destination = "changed by the hook";
        return true;
    }
    void OnLeaveDir(const platform::FindData&, QString& source) override { Events << "leave " + Rel(source); }
    void OnFinish() override { Events << "finish"; }

private:
    QString root_;
};

// Makes a chain of depth folders "d" below root with a file at the bottom,
// through relative calls, so no path length limit is met on the way down.
void MakeDeepTree(const QString& root, int depth)
{
    // Each level is opened relative to the one above it, and the parent is closed before the child
    // is checked. Only one descriptor is held at a time, and no path longer than one name is ever
    // passed.
    int fd = ::open(N(root).c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < depth; ++i) {
        ASSERT_EQ(::mkdirat(fd, "d", 0755), 0);
        const int next = ::openat(fd, "d", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    const int f = ::openat(fd, "bottom", O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(f, 0);
    ::close(f);
    ::close(fd);
}

// Lowers the open-file limit for one scope.
class FileLimit {
public:
    // Lowers only the soft limit and keeps the saved limits, which the destructor puts back when
    // the scope ends.
    explicit FileLimit(rlim_t soft)
    {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lower = saved_;
        lower.rlim_cur = soft;
        ::setrlimit(RLIMIT_NOFILE, &lower);
    }
    ~FileLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }

private:
    rlimit saved_{};
};

} // namespace

TEST(DirSearch, HookOrderOnSmallTrees)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    File(r + "/one.txt");
    Dir(r + "/empty");
    Dir(r + "/a");
    Dir(r + "/a/b");
    File(r + "/a/b/deep.txt");
    struct Case {
        const char* name;
        QStringList list;
        QStringList events;
    } cases[] = {
        {"empty list", {}, {"finish"}},
        {"one file", {r + "/one.txt"}, {"file one.txt", "finish"}},
        {"empty folder", {r + "/empty"}, {"enter empty", "leave empty", "finish"}},
        {"nested folders, leave with their own paths",
         {r + "/a", r + "/one.txt"},
         {"enter a", "enter a/b", "file a/b/deep.txt", "leave a/b", "leave a", "file one.txt", "finish"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWalker w(r);
        // The cases share one tree, and each gets a fresh walker so its Events start empty.
        w.WalkList(c.list);
        EXPECT_EQ(w.Events, c.events);
    }
    // A listed path that ends in "/." or "/.." names no entry of its folder:
    // declined, never passed over unseen; a walker that goes on past it
    // says so in OnUnlisted.
    for (const QString& dots : {r + "/.", r + "/a/.."}) {
        SCOPED_TRACE(dots.toStdString());
        RecordingWalker w(r);
        // The refusal comes before any hook, even for one.txt listed after it, and before
        // OnFinish, so Events stays empty.
        EXPECT_THROW(w.WalkList({dots, r + "/one.txt"}), RefusedListedPath);
        EXPECT_EQ(w.Events, QStringList());
    }
}

TEST(DirSearch, RefusedFolderIsNotWalkedButItsSiblingsAre)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    Dir(r + "/top");
    for (const char* sub : {"/top/x", "/top/y", "/top/z"}) {
        Dir(r + sub);
        File(r + sub + "/f");
    }
    RecordingWalker w(r);
    // Only top/y is refused. Events is turned into a set because the test does not rely on the
    // order of siblings.
    w.Enter = [](const QString& p) { return p != "top/y"; };
    w.WalkList({r + "/top"});
    const QSet<QString> events(w.Events.begin(), w.Events.end());
    EXPECT_TRUE(events.contains("enter top/y"));
    EXPECT_FALSE(events.contains("file top/y/f"));
    EXPECT_FALSE(events.contains("leave top/y"));
    for (const char* seen : {"file top/x/f", "leave top/x", "file top/z/f", "leave top/z", "leave top"})
        EXPECT_TRUE(events.contains(seen)) << seen;
    EXPECT_EQ(w.Events.last(), "finish");
}

TEST(DirSearch, SubfolderThatCannotBeListedIsPassedOver)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    Dir(r + "/top");
    Dir(r + "/top/gone");
    File(r + "/top/file");
    RecordingWalker w(r);
    // The folder vanishes between its listing and its entry.
    w.Enter = [&](const QString& p) {
        // Removing the folder inside OnEnterDir makes its open fail after the listing. The walk
        // must skip it without a leave event and still reach top's other file, its leave and the
        // finish.
        if (p == "top/gone") ::rmdir(N(r + "/top/gone").c_str());
        return true;
    };
    w.WalkList({r + "/top"});
    EXPECT_FALSE(w.Events.contains("leave top/gone"));
    EXPECT_TRUE(w.Events.contains("file top/file"));
    EXPECT_EQ(w.Events.mid(w.Events.size() - 2), QStringList({"leave top", "finish"}));
}

// Every hook after a subfolder the walk could not open (removed just before
// its entry, or unreadable to the user) still gets the folder holding its
// entry, held: the steps after it never go by the path. The folder is the
// only subfolder of its parent, so no later open takes the walk back to a
// held folder by itself.
TEST(DirSearch, EveryHookAfterASubfolderThatCannotBeOpenedGetsItsFolderHeld)
{
    // Writes each hook whose entry's folder is not held: "<hook> <path>".
    class Held {
    public:
        explicit Held(const QString& root) : root_(root + "/") {}
        QStringList Unheld;
        int Hooks = 0;
        // Counts every hook. The entry's folder is taken as its path up to the last "/", and the
        // hook is recorded as unheld when Here() gives no open folder or one with another path.
        void Check(const char* hook, const QString& path, const platform::OpenFolder* here)
        {
            ++Hooks;
            const QString folder = path.left(path.lastIndexOf(u'/'));
            if (!here || here->Path() != folder)
                Unheld << QLatin1String(hook) + u' ' + path.mid(root_.size());
        }

    private:
        QString root_;
    };
    class Walker : public TDirSearchWin {
    public:
        Walker(Held& held, std::function<void(const QString&)> entering) : held_(held), entering_(std::move(entering)) {}

    protected:
        void OnFile(const platform::FindData&, const QString& path) override { held_.Check("file", path, Here()); }
        bool OnEnterDir(const platform::FindData&, const QString& path) override
        {
            held_.Check("enter", path, Here());
            entering_(path);
            return true;
        }
        void OnLeaveDir(const platform::FindData&, const QString& path) override { held_.Check("leave", path, Here()); }
        // Returning true from OnUnlisted keeps the walk going past the folder that cannot be
        // listed.
        bool OnUnlisted(const QString&, const std::exception&) override { return true; }

    private:
        Held& held_;
        std::function<void(const QString&)> entering_;
    };
    class PairWalker : public TDirSearchWinToWin {
    public:
        PairWalker(Held& held, std::function<void(const QString&)> entering) : held_(held), entering_(std::move(entering)) {}

    protected:
        void OnFile(const platform::FindData&, QString& source, QString&) override { held_.Check("file", source, Here()); }
        bool OnEnterDir(const platform::FindData&, QString& source, QString&) override
        {
            held_.Check("enter", source, Here());
            entering_(source);
            return true;
        }
        void OnLeaveDir(const platform::FindData&, QString& source) override { held_.Check("leave", source, Here()); }
        bool OnUnlisted(const QString&, const std::exception&) override { return true; }

    private:
        Held& held_;
        std::function<void(const QString&)> entering_;
    };
    struct Case {
        const char* name;
        bool paired;
        bool unreadable; // else removed right before its entry
    };
    const Case cases[] = {
        {"removed", false, false},
        {"unreadable", false, true},
        {"removed, paired walk", true, false},
        {"unreadable, paired walk", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString r = dir.path();
        // top holds A and files; A holds the failing folder x and files.
        Dir(r + "/top");
        File(r + "/top/before");
        Dir(r + "/top/A");
        File(r + "/top/A/a1");
        Dir(r + "/top/A/x");
        File(r + "/top/A/x/inner");
        File(r + "/top/A/a2");
        File(r + "/top/after");
        Held held(r);
        // In the removed case, x loses its file and then itself during its own OnEnterDir, after A
        // was listed and before x is opened.
        const auto entering = [&](const QString& path) {
            if (!c.unreadable && path == r + "/top/A/x") {
                ::unlink(N(path + "/inner").c_str());
                ::rmdir(N(path).c_str());
            }
        };
        // The unreadable folder is made only for its cases and is released before the checks.
        std::optional<UnlistableFolder> locked;
        if (c.unreadable) {
            locked.emplace(r + "/top/A/x");
            UNLISTABLE_OR_SKIP(*locked);
        }
        if (c.paired) {
            PairWalker w(held, entering);
            w.WalkList({r + "/top"}, {r + "/copy"});
        } else {
            Walker w(held, entering);
            w.WalkList({r + "/top"});
        }
        locked.reset();
        // Enter top, A and x; four files; leave A and top, and x where it
        // is there but cannot be listed.
        EXPECT_EQ(held.Hooks, c.unreadable ? 10 : 9);
        EXPECT_EQ(held.Unheld, QStringList());
    }
}

TEST(DirSearch, MissingPathRaisesWithThePath)
{
    QTemporaryDir dir;
    RecordingWalker w(dir.path());
    try {
        w.WalkList({dir.path() + "/missing", dir.path()});
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().endsWith("(" + dir.path() + "/missing)")) << e.Message().toStdString();
    }
    EXPECT_TRUE(w.Events.isEmpty()); // neither the later path nor OnFinish
}

TEST(DirSearch, ExceptionDeepInTheTreeClosesEverySearchAndSkipsFinish)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    Dir(r + "/a");
    Dir(r + "/a/b");
    Dir(r + "/a/b/c");
    File(r + "/a/sibling1");
    File(r + "/a/b/sibling2");
    File(r + "/a/b/c/boom");
    const int before = OpenDescriptors();
    RecordingWalker w(r);
    w.File = [](const QString& p) {
        if (p.endsWith("boom")) throw Exception("以降全て中止");
    };
    // a is listed twice, but the throw inside the first walk of it ends WalkList. The descriptor
    // count afterwards must match the one before, so every folder opened on the way down was
    // closed while unwinding.
    EXPECT_THROW(w.WalkList({r + "/a", r + "/a"}), Exception);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_FALSE(w.Events.contains("finish"));
    EXPECT_FALSE(w.Events.contains("leave a/b/c"));
}

TEST(DirSearch, SymbolicLinkToAFolderIsAFileAndNeverWalked)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    Dir(r + "/real");
    File(r + "/real/inside");
    Dir(r + "/top");
    Link(r + "/real", r + "/top/link");
    Link(r + "/top", r + "/top/loop"); // would never end if followed
    RecordingWalker w(r);
    // A link is reported as a file wherever it is met. top/link shows up twice, once inside top
    // and once as a listed path of its own, and loop is never followed. The events are sorted so
    // only what was reported counts, not its order.
    w.WalkList({r + "/top", r + "/top/link"});
    QStringList events = w.Events;
    std::sort(events.begin(), events.end());
    EXPECT_EQ(events, QStringList({"enter top", "file top/link", "file top/link", "file top/loop", "finish",
                                   "leave top"}));
}

TEST(DirSearch, DeepTreeIsWalkedWithoutADescriptorPerLevel)
{
    QTemporaryDir dir;
    // 1800 levels: the walk is run with at most 64 files open at once, so it cannot hold one
    // descriptor per level.
    const int depth = 1800; // the full path stays below PATH_MAX
    MakeDeepTree(dir.path(), depth);
    class Counter : public TDirSearchWin {
    public:
        int Files = 0, Entered = 0, Left = 0;

    protected:
        void OnFile(const platform::FindData&, const QString&) override { ++Files; }
        bool OnEnterDir(const platform::FindData&, const QString&) override { return ++Entered, true; }
        void OnLeaveDir(const platform::FindData&, const QString&) override { ++Left; }
    } counter;
    {
        FileLimit limit(64);
        counter.WalkList({dir.path()});
    }
    EXPECT_EQ(counter.Files, 1);
    // The chosen folder plus the 1800 "d" levels gives depth + 1 enters and leaves; the only file
    // is bottom.
    EXPECT_EQ(counter.Entered, depth + 1);
    EXPECT_EQ(counter.Left, depth + 1);

    // And removed the same way.
    {
        FileLimit limit(64);
        EXPECT_TRUE(DeleteTreeSilently(dir.path() + "/d"));
    }
    EXPECT_FALSE(Exists(dir.path() + "/d"));
}

TEST(DirSearch, DeleteTreeSilently)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    // A path that does not exist counts as removed.
    EXPECT_TRUE(DeleteTreeSilently(r + "/missing"));

    Dir(r + "/tree");
    File(r + "/tree/ro.txt", "x", 0444);
    Dir(r + "/tree/rosub");
    File(r + "/tree/rosub/f");
    ::chmod(N(r + "/tree/rosub").c_str(), 0555);
    // A name built from native bytes, so the removal has to cope with a name given in the
    // platform's own encoding.
    File(r + "/tree/" + platform::FromNativeName("\x83\x65\x83\x58\x83\x67"));
    Dir(r + "/outside");
    File(r + "/outside/keep");
    Link(r + "/outside", r + "/tree/link");
    // The tree mixes a read-only file, a folder without write permission that still holds a file,
    // and a link out of the tree. All of it must go, while the link's target survives.
    EXPECT_TRUE(DeleteTreeSilently(r + "/tree"));
    EXPECT_FALSE(Exists(r + "/tree"));
    EXPECT_TRUE(Exists(r + "/outside/keep")); // the link went, not its target

    // A link at the top is removed itself.
    Link(r + "/outside", r + "/toplink");
    EXPECT_TRUE(DeleteTreeSilently(r + "/toplink"));
    EXPECT_FALSE(Exists(r + "/toplink"));
    EXPECT_TRUE(Exists(r + "/outside/keep"));
}

TEST(DirSearchPair, WalksSourceAndParallelDestination)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    Dir(r + "/src");
    Dir(r + "/src/sub");
    File(r + "/src/sub/f");
    File(r + "/single");
    RecordingPairWalker w(r);
    // Each destination below a chosen source is its pair joined with the source's relative path,
    // and the second pair is walked after the first finishes.
    w.WalkList({r + "/src", r + "/single"}, {r + "/dst/copy", r + "/dst/single2"});
    EXPECT_EQ(w.Events, QStringList({"enter src -> dst/copy", "enter src/sub -> dst/copy/sub",
                                     "file src/sub/f -> dst/copy/sub/f", "leave src/sub", "leave src",
                                     "file single -> dst/single2", "finish"}));
}

TEST(DirSearchPair, ListsAndPairsThatAreRefused)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    Dir(r + "/A");
    Dir(r + "/A/B");
    Dir(r + "/AB");
    Dir(r + "/a");
    File(r + "/file");
    Link(r + "/A", r + "/viaLink");
    struct Case {
        const char* name;
        QStringList sources, destinations;
        QString error; // empty: walks
    } cases[] = {
        {"empty lists", {}, {}, {}},
        {"lengths differ", {r + "/A", r + "/AB"}, {r + "/x"}, "対象のファイル数が合っていない"},
        {"destination inside the source", {r + "/A"}, {r + "/A/B/copy"}, "再帰処理の依存関係です。"},
        {"inside the source through a link", {r + "/A"}, {r + "/viaLink/B/copy"}, "再帰処理の依存関係です。"},
        {"a name that only begins like the source", {r + "/A"}, {r + "/AB/copy"}, {}},
        {"another letter case is another folder", {r + "/A"}, {r + "/a/copy"}, {}},
        {"a top-level file has no pair check", {r + "/file"}, {r + "/file/inside"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPairWalker w(r);
        QString error;
        try {
            w.WalkList(c.sources, c.destinations);
        } catch (const Exception& e) {
            error = e.Message();
        }
        EXPECT_EQ(error, c.error);
        if (!c.error.isEmpty()) {
            // A refused list reports nothing at all, not even the finish.
            EXPECT_TRUE(w.Events.isEmpty());
        } else {
            EXPECT_EQ(w.Events.last(), "finish");
        }
    }
}

TEST(DirSearchPair, DeepTreeAndExceptionsCloseTheirSearches)
{
    QTemporaryDir dir;
    MakeDeepTree(dir.path(), 1500);
    class Thrower : public TDirSearchWinToWin {
    public:
        int Entered = 0;

    protected:
        void OnFile(const platform::FindData&, QString& source, QString&) override
        {
            if (source.endsWith("/bottom")) throw Exception("以降全て中止");
        }
        bool OnEnterDir(const platform::FindData&, QString&, QString&) override { return ++Entered, true; }
        void OnLeaveDir(const platform::FindData&, QString&) override {}
    } walker;
    const int before = OpenDescriptors();
    {
        FileLimit limit(64);
        // The destination does not exist, and the walk goes through without creating it. The hook
        // throws at bottom after all 1500 levels are entered, and the descriptor count afterwards
        // shows each of them was closed.
        EXPECT_THROW(walker.WalkList({dir.path() + "/d"}, {"/nowhere/d"}), Exception);
    }
    EXPECT_EQ(walker.Entered, 1500);
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_TRUE(DeleteTreeSilently(dir.path() + "/d"));
}

TEST(DirSearch, DeleteTreeSilentlyEmptiesReadOnlyFoldersWithoutPrivileges)
{
    QTemporaryDir dir;
    const QString r = dir.path() + "/tree";
    Dir(r);
    Dir(r + "/rosub");
    File(r + "/rosub/f");
    File(r + "/ro.txt", "x", 0444);
    ::chmod(N(r + "/rosub").c_str(), 0555);
    // As root, permissions would not stop the removal, so the tree is handed to the ids the child
    // then takes. The temporary folder is opened to everyone so the child can remove the tree from
    // it.
    const bool root = ::geteuid() == 0;
    if (root) {
        // Run as an ordinary user, for whom permissions count.
        ::chmod(N(dir.path()).c_str(), 0777);
        for (const char* p : {"", "/rosub", "/rosub/f", "/ro.txt"})
            ASSERT_EQ(::lchown(N(r + p).c_str(), 65534, 65534), 0);
    }
    const pid_t child = root ? ::fork() : 0;
    if (child == 0) {
        // The group is dropped before the user, since once the user is dropped the group can no
        // longer be changed. The child reports through its exit code: 2 when it cannot drop them,
        // 1 when the tree stayed.
        if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
        const bool removed = DeleteTreeSilently(r) && !Exists(r);
        if (root) ::_exit(removed ? 0 : 1);
        EXPECT_TRUE(removed);
        // Without root there is no fork: the child branch runs in this process and the test ends
        // there.
        return;
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the tree was not removed as an ordinary user";
    EXPECT_FALSE(Exists(r));
}

TEST(DirSearch, FolderSwappedForALinkAfterItsListingIsNotEntered)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    Dir(r + "/top");
    Dir(r + "/top/sub");
    Dir(r + "/outside");
    File(r + "/outside/secret");
    RecordingWalker w(r);
    // Between listing and entry, sub is swapped for a link to outside. The walk must neither
    // report secret nor leave a folder it never truly entered.
    w.Enter = [&](const QString& p) {
        if (p == "top/sub") {
            ::rmdir(N(r + "/top/sub").c_str());
            Link(r + "/outside", r + "/top/sub");
        }
        return true;
    };
    w.WalkList({r + "/top"});
    EXPECT_FALSE(w.Events.contains("file top/sub/secret"));
    EXPECT_FALSE(w.Events.contains("leave top/sub"));
}

// Folders read ahead on other threads reach the hooks exactly as a walk
// reading each folder itself: same entries, sizes and order, the same
// failure or stop at the same place, and nothing left open or running after
// it.
TEST(DirSearch, ReadAheadWalkGivesTheSameHooksInTheSameOrderAndStopsCleanly)
{
    QTemporaryDir dir;
    const QString r = dir.path();
    // More folders than are ever read ahead, some empty, some deep.
    Dir(r + "/top");
    for (int a = 0; a < 30; ++a) {
        const QString da = r + QStringLiteral("/top/d%1").arg(a);
        Dir(da);
        for (int b = 0; b < 12; ++b) {
            const QString db = da + QStringLiteral("/s%1").arg(b);
            Dir(db);
            // Folder sN holds N % 4 files, and sizes a + b + f differ from place to place, so a
            // mixed-up order or size shows in the events.
            for (int f = 0; f < b % 4; ++f) File(db + QStringLiteral("/f%1").arg(f), std::string(static_cast<size_t>(a + b + f), 'x'));
        }
        File(da + "/leaf", std::string(static_cast<size_t>(a), 'y'));
    }
    // locked is used only by the last block, where it is made unlistable.
    Dir(r + "/top/d7/s3/locked");
    File(r + "/top/d7/s3/locked/inner");
    // stopAfter > 0: the walk is stopped (as a cancel does) at that file.
    auto walk = [&](bool readAhead, const QString& what, int stopAfter = 0) {
        RecordingWalker w(r);
        std::unique_ptr<TFolderPrefetch> prefetch;
        if (readAhead) prefetch = std::make_unique<TFolderPrefetch>(true);
        w.ReadAheadWith(prefetch.get());
        int files = 0;
        w.File = [&](const QString&) {
            if (stopAfter > 0 && ++files == stopAfter) throw Exception(QStringLiteral("stopped"));
        };
        QString failure;
        try {
            w.WalkList({r + "/" + what});
        } catch (const Exception& e) {
            failure = e.Message();
        }
        return std::make_pair(w.Events, failure);
    };
    const auto whole = walk(false, "top");
    // A walk reading ahead and one that does not must give equal events and failure.
    EXPECT_EQ(walk(true, "top"), whole);
    // 392 folders entered and left, 571 files, the finish.
    EXPECT_EQ(whole.first.size(), 392 * 2 + 571 + 1);
    {
        // Stopped in the middle, with listings read ahead and being read:
        // the same hooks up to the stop, and no helper or folder left open.
        const auto serial = walk(false, "top", 300);
        ASSERT_EQ(serial.second, QStringLiteral("stopped"));
        const int before = OpenDescriptors();
        QElapsedTimer timer;
        timer.start();
        // Stopped at the 300th file, the read-ahead walk must give the same events and failure,
        // finish within 20 seconds instead of waiting on helpers, and leave the descriptor count
        // where it was.
        EXPECT_EQ(walk(true, "top", 300), serial);
        EXPECT_LT(timer.elapsed(), 20000);
        EXPECT_EQ(OpenDescriptors(), before);
    }
    {
        UnlistableFolder locked(r + "/top/d7/s3/locked");
        UNLISTABLE_OR_SKIP(locked);
        const auto one = walk(false, "top");
        // RecordingWalker does not override OnUnlisted, so the unlistable folder ends the walk
        // with a failure, and the read-ahead walk must fail at the same place with the same
        // events.
        ASSERT_FALSE(one.second.isEmpty());
        const int before = OpenDescriptors();
        QElapsedTimer timer;
        timer.start();
        EXPECT_EQ(walk(true, "top"), one);
        EXPECT_LT(timer.elapsed(), 20000);
        EXPECT_EQ(OpenDescriptors(), before);
    }
}
