#include "filelist/core/GetIconInfoThread.h"
#include "filelist/core/GetMetaInfoThread.h"
#include "filelist/core/IconList.h"
#include "filelist/core/WatchDirThread.h"
#include "foundation/AppEvents.h"
#include "platform/Exception.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <deque>
#include <mutex>
#include <sys/stat.h>

using namespace kelnor;

namespace {

QCoreApplication* App()
{
    static int argc = 1;
    static char arg0[] = "test_filelist_logic";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return app;
}

// Records the messages the threads post, with the time they arrived.
class Receiver : public QObject {
public:
    struct Message {
        QEvent::Type type;
        quintptr wParam;
        qint64 atMs;
    };
    QElapsedTimer clock;
    std::vector<Message> messages;
    Receiver() { clock.start(); }
    bool event(QEvent* e) override
    {
        if (e->type() >= QEvent::User) {
            messages.push_back({e->type(), static_cast<appevent::AppEvent*>(e)->WParam, clock.elapsed()});
            return true;
        }
        return QObject::event(e);
    }
    // Runs the event loop for ms.
    void Pump(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }
};

void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
}

std::vector<FileData> Files(int n, const QString& ext = QStringLiteral(".exe"))
{
    std::vector<FileData> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        v[static_cast<size_t>(i)].SetName(QStringLiteral("f%1").arg(i) + ext);
        v[static_cast<size_t>(i)].attributes = FILE_ATTRIBUTE_NORMAL;
    }
    return v;
}

std::vector<FileData*> Order(std::vector<FileData>& v)
{
    std::vector<FileData*> o;
    for (FileData& e : v) o.push_back(&e);
    return o;
}

template <typename Pred>
bool WaitFor(Pred pred, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        QThread::msleep(2);
    }
    return true;
}

// Waits until the thread has done all n entries, then clears its job. The
// job is cleared on a timeout too, so that a failed test does not free
// entries the thread is still reading. The first job loads the type
// database, which under a sanitizer on a busy machine takes seconds.
template <class Thread>
bool AllDone(Thread& t, std::size_t n)
{
    const bool done = WaitFor([&] { return t.EntriesDone() == n; }, 30000);
    t.ClearJob();
    return done;
}

} // namespace

TEST(WatchDirThread, ABurstOfChangesPostsOneMessageAfterTheQuietTime)
{
    App();
    QTemporaryDir dir;
    Receiver r;
    TWatchDirThread t(&r, appevent::ListRefresh, 125);
    t.Watch(dir.path() + "/*", false, 0x1F);
    EXPECT_TRUE(t.IsWatching());
    r.Pump(50);
    const qint64 start = r.clock.elapsed();
    for (int i = 0; i < 10; ++i) Touch(dir.path() + QStringLiteral("/n%1").arg(i));
    const qint64 lastChange = r.clock.elapsed();
    ASSERT_LT(lastChange - start, 100); // well inside the quiet time
    r.Pump(600);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].type, appevent::ListRefresh);
    EXPECT_EQ(r.messages[0].wParam, 0u);
    EXPECT_GE(r.messages[0].atMs - lastChange, 120);
}

TEST(WatchDirThread, RefreshRequestsAreCoalescedToo)
{
    App();
    Receiver r;
    TWatchDirThread t(&r, appevent::ListRefresh, 125);
    for (int i = 0; i < 5; ++i) {
        t.RequestRefresh();
        QThread::msleep(20);
    }
    r.Pump(500);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].wParam, 1u);
}

TEST(WatchDirThread, StoppingAndMissingFolders)
{
    App();
    QTemporaryDir dir;
    Receiver r;
    TWatchDirThread t(&r, appevent::ListRefresh, 125);
    t.Watch(dir.path() + "/*", false, 0x1F);
    t.Watch(QString(), false, 0);
    EXPECT_FALSE(t.IsWatching());
    Touch(dir.path() + "/after-stop");
    r.Pump(300);
    EXPECT_TRUE(r.messages.empty());

    EXPECT_THROW(t.Watch(dir.path() + "/missing/*", false, 0x1F), OsError);
    EXPECT_FALSE(t.IsWatching());
    t.RequestRefresh();
    r.Pump(400);
    ASSERT_EQ(r.messages.size(), 1u);
    EXPECT_EQ(r.messages[0].wParam, 1u);

    t.Watch(dir.path() + "/*", false, 0x1F);
    Touch(dir.path() + "/again");
    r.Pump(400);
    EXPECT_EQ(r.messages.size(), 2u);
}

// A file written without pause keeps the thread coalescing; stopping it must
// not wait for the folder to fall quiet: it is stopped while the writer
// still writes, however slowly a loaded machine runs either. (The writer
// gives up by itself after a minute, so a thread that waited for the quiet
// fails the test instead of hanging it.)
TEST(WatchDirThread, DestroyingWhileAFolderKeepsChangingReturnsAtOnce)
{
    App();
    QTemporaryDir dir;
    Receiver r;
    auto t = std::make_unique<TWatchDirThread>(&r, appevent::ListRefresh, 125);
    t->Watch(dir.path() + "/*", false, 0x1F);
    std::atomic<bool> stop{false};
    std::atomic<bool> writing{true};
    std::thread writer([&] {
        QFile f(dir.path() + "/busy.log");
        QElapsedTimer running;
        running.start();
        if (f.open(QIODevice::WriteOnly)) {
            while (!stop && running.elapsed() < 60000) {
                f.write("line\n");
                f.flush();
                QThread::msleep(10);
            }
        }
        writing = false;
    });
    QThread::msleep(300);
    t->Watch(dir.path() + "/*", false, 0x1F); // re-arming while coalescing
    t.reset();
    EXPECT_TRUE(writing); // the folder never fell quiet
    stop = true;
    writer.join();
}

TEST(GetMetaInfoThread, FillsListedExtensionsAndSkipsFolders)
{
    App();
    Receiver r;
    std::mutex m;
    QStringList asked;
    TGetMetaInfoThread t(&r, appevent::ListItemsDone, 2,
                         [&](const QString& path, QString& machine, QString& kind, platform::Event*) {
                             std::lock_guard lock(m);
                             asked << path;
                             if (path.endsWith(".dll", Qt::CaseInsensitive)) {
                                 machine = "IA64";
                                 kind = "DLL 32B ";
                                 return 0;
                             }
                             return 1; // not "MZ"
                         });
    std::vector<FileData> v = Files(3, ".exe");
    v.push_back(FileData());
    v.back().SetName("lib.DLL");
    v.push_back(FileData());
    v.back().SetName("notes.txt");
    v.push_back(FileData());
    v.back().SetName("folder.exe");
    v.back().attributes = FILE_ATTRIBUTE_DIRECTORY;
    std::vector<FileData*> o = Order(v);
    const QStringList exts{".exe", ".dll"};
    t.SetJob("/base", o.data(), o.data() + o.size(), &exts);
    ASSERT_TRUE(AllDone(t, v.size()));
    for (const FileData& e : v) EXPECT_TRUE(e.metaDone) << e.GetName().toStdString();
    EXPECT_EQ(v[3].PeMachine(), "IA6");
    EXPECT_EQ(v[3].PeCharacteristics(), "DLL");
    EXPECT_TRUE(v[0].PeMachine().isEmpty());
    std::lock_guard lock(m);
    EXPECT_EQ(asked.size(), 4); // three .exe files and the library; not the text file, not the folder
    EXPECT_TRUE(asked.contains("/base/lib.DLL"));
    r.Pump(50);
    EXPECT_EQ(r.messages.size(), 1u); // once at the end of the job
}

// A read broken off by a new job leaves the entry pending, and the hand-over
// does not wait for the slow read.
TEST(GetMetaInfoThread, HandOverBreaksOffASlowRead)
{
    App();
    Receiver r;
    std::atomic<bool> reading{false};
    TGetMetaInfoThread t(&r, appevent::ListItemsDone, 2,
                         [&](const QString&, QString&, QString&, platform::Event* abort) {
                             reading = true;
                             return abort->Wait(10000) ? 255 : 0;
                         });
    std::vector<FileData> v = Files(2);
    std::vector<FileData*> o = Order(v);
    t.SetJob("/slow", o.data(), o.data() + o.size(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return reading.load(); }));
    QElapsedTimer timer;
    timer.start();
    t.ClearJob();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(v[0].metaDone);
}

// A job thread that ended on an error must not make a later hand-over wait for ever.
TEST(GetMetaInfoThread, HandOverToADeadThreadReturns)
{
    App();
    Receiver r;
    TGetMetaInfoThread t(&r, appevent::ListItemsDone, 2, [](const QString&, QString&, QString&, platform::Event*) -> int {
        throw std::runtime_error("unreadable");
    });
    std::vector<FileData> v = Files(3);
    std::vector<FileData*> o = Order(v);
    t.SetJob("/x", o.data(), o.data() + o.size(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return t.HasEnded(); }));
    QElapsedTimer timer;
    timer.start();
    t.ClearJob();
    t.SetJob("/x", o.data(), o.data() + o.size(), nullptr);
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_FALSE(v[0].metaDone);
}

TEST(GetIconInfoThread, GenericIconsComeFromTheExtensionAndFadeHiddenEntries)
{
    App();
    Receiver r;
    TGetIconInfoThread t(&r, appevent::ListItemsDone, 1);
    std::vector<FileData> v = Files(2, ".txt");
    v.push_back(FileData());
    v.back().SetName("noext");
    v.push_back(FileData());
    v.back().SetName(".hidden.txt");
    v.back().attributes = FILE_ATTRIBUTE_HIDDEN;
    v.push_back(FileData());
    v.back().SetName("sub");
    v.back().attributes = FILE_ATTRIBUTE_DIRECTORY;
    std::vector<FileData*> o = Order(v);
    t.SetJob("/nowhere", o.data(), o.data() + o.size(), false);
    ASSERT_TRUE(AllDone(t, v.size()));
    for (const FileData& e : v) EXPECT_GE(e.iconIndex, 0);
    EXPECT_EQ(v[0].iconIndex, v[1].iconIndex);
    EXPECT_EQ(v[0].iconIndex, IconList::Instance().ExtensionIconIndex(u".txt"));
    EXPECT_EQ(v[4].iconIndex, IconList::Instance().FolderIconIndex());
    EXPECT_EQ(v[3].iconStyle & kIconBlend50, kIconBlend50);
    EXPECT_EQ(v[0].iconStyle, 0u);
}

TEST(GetIconInfoThread, LocalIconsComeFromWholeNamesAndMarkLinksWithoutTouchingFiles)
{
    App();
    QTemporaryDir dir;
    // A script without extension stays a plain file: contents are never read.
    // The pipe would hang any thread that opened it.
    QFile script(dir.path() + "/run");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\necho hi\n");
    script.close();
    ASSERT_EQ(::mkfifo((dir.path() + "/pipe.txt").toUtf8().constData(), 0644), 0);
    Receiver r;
    TGetIconInfoThread t(&r, appevent::ListItemsDone, 1);
    t.SetOverlay(true);
    std::vector<FileData> v(6);
    v[0].SetName("plain.txt");
    v[1].SetName("link.txt");
    v[1].attributes = platform::FILE_ATTRIBUTE_REPARSE_POINT;
    v[2].SetName("pipe.txt");
    v[3].SetName("run");
    v[4].SetName("Makefile");
    v[5].SetName("src-1.2.tar.gz");
    std::vector<FileData*> o = Order(v);
    t.SetJob(dir.path(), o.data(), o.data() + o.size(), true);
    ASSERT_TRUE(AllDone(t, v.size()));
    IconList& icons = IconList::Instance();
    const QMimeDatabase db;
    auto indexOf = [&](const char* mimeName) {
        const QMimeType mime = db.mimeTypeForName(QString::fromLatin1(mimeName));
        return icons.IndexOf(mime.iconName(), mime.genericIconName());
    };
    EXPECT_EQ(v[0].iconIndex, icons.ExtensionIconIndex(u".txt"));
    EXPECT_EQ(v[0].iconStyle >> 8, 0u);
    EXPECT_EQ(v[1].iconIndex, v[0].iconIndex);
    EXPECT_EQ(v[1].iconStyle >> 8, static_cast<unsigned>(IconList::kOverlayLink));
    EXPECT_EQ(v[2].iconIndex, v[0].iconIndex);
    EXPECT_EQ(v[3].iconIndex, icons.ExtensionIconIndex(u""));
    EXPECT_EQ(v[4].iconIndex, indexOf("text/x-makefile"));
    EXPECT_EQ(v[5].iconIndex, indexOf("application/x-compressed-tar"));
}

// Clearing an idle thread twice waits for nothing, and destroying it in
// the middle of a job stops the job rather than finishing it: entries of
// types never seen before, each looked up on its own, make a job that runs
// far longer than the step from giving it to destroying the thread, on any
// machine, sanitizers or not.
TEST(GetIconInfoThread, ClearingTwiceAndDestroyingMidJobStopTheJob)
{
    App();
    Receiver r;
    auto t = std::make_unique<TGetIconInfoThread>(&r, appevent::ListItemsDone, 1);
    t->ClearJob();
    t->ClearJob();
    std::vector<FileData> v = Files(20000);
    for (size_t i = 0; i < v.size(); ++i) v[i].SetName(QStringLiteral("f.midjob%1").arg(i));
    std::vector<FileData*> o = Order(v);
    t->SetJob("/nowhere", o.data(), o.data() + o.size(), false);
    t.reset();
    const auto done = std::count_if(v.begin(), v.end(), [](const FileData& e) { return e.iconIndex >= 0; });
    EXPECT_LT(done, std::ptrdiff_t(v.size()));
}

