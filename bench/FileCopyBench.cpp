// Copying with the copy worker side by side with `cp -a`, in one run, from
// the same sources to the same disk: a tree of 20,000 small files and one
// 1 GiB file. Moving within one file system, which must cost the same for a
// small and a 1 GiB file (one rename). Trashing a folder of 100,000 files,
// which goes whole after one look at every entry where a read-only answer
// could keep one (beside `du -s` of the same tree, one look at every entry),
// and without that look where the answer is to delete anyway.
//
// The fixtures live in $VESK2_BENCH_DIR (default: the temporary folder), are
// made once per run and removed at exit. Before every timed copy the page
// cache's dirty pages are written out, so no copy pays for the previous one.
// Each side first copies once untimed: on a machine whose memory is full of
// cache, the first copy after the fixtures were written pays for freeing
// pages for its target (a 1 GiB copy took twice as long, whichever side ran
// first), and the worker always runs first.
#include "commands/FileCopy.h"
#include "commands/FileDelete.h"
#include "commands/FileMove.h"
#include "commands/OperationQueue.h"
#include "foundation/AppLogs.h"
#include "foundation/AppEvents.h"
#include "foundation/Log.h"
#include "foundation/ModalResult.h"
#include "platform/NativeName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSmallFiles = 20000;
constexpr int kFolders = 100;
constexpr std::int64_t kBigSize = std::int64_t(1) << 30;
constexpr int kTrashFiles = 100000;

void EnsureApp()
{
    static int argc = 1;
    static char arg0[] = "bench_filecopy";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    (void)app;
}

// The operation log as the program has it: buffered lines for the window.
struct OperationLogInstalled {
    QObject window;
    TLog log{QString(), 0, &window, appevent::OpLogLines, nullptr, 1};
    OperationLogInstalled() { SetOperationLog(&log); }
    ~OperationLogInstalled() { SetOperationLog(nullptr); }
};

void WriteFile(const std::string& path, std::int64_t size, char fill)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd < 0)
        return;
    std::vector<char> chunk(std::size_t(1) << 20, fill);
    for (std::int64_t done = 0; done < size;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(size - done, chunk.size()));
        const ssize_t w = ::write(fd, chunk.data(), n);
        if (w <= 0)
            break;
        done += w;
    }
    ::close(fd);
}

class Fixtures {
public:
    static Fixtures& Get()
    {
        static Fixtures f;
        return f;
    }
    QString Base() const { return base_; }
    const QString& SmallTree()
    {
        if (small_.isEmpty()) {
            small_ = base_ + "/small";
            QDir().mkpath(small_);
            for (int d = 0; d < kFolders; ++d) {
                const QString folder = small_ + QStringLiteral("/d%1").arg(d);
                QDir().mkpath(folder);
                const std::string native = platform::ToNativeName(folder);
                for (int i = 0; i < kSmallFiles / kFolders; ++i)
                    WriteFile(native + "/file" + std::to_string(i) + ".txt", 512 + (i * 37) % 3584, 'a' + i % 26);
            }
        }
        return small_;
    }
    const QString& BigFile()
    {
        if (big_.isEmpty()) {
            big_ = base_ + "/big.bin";
            WriteFile(platform::ToNativeName(big_), kBigSize, 'b');
        }
        return big_;
    }
    // kTrashFiles empty files in kFolders folders, and the trash beside it
    // (XDG_DATA_HOME), on the same file system.
    const QString& TrashTree()
    {
        if (trashTree_.isEmpty()) {
            trashTree_ = base_ + "/trashed";
            for (int d = 0; d < kFolders; ++d) {
                const QString folder = trashTree_ + QStringLiteral("/d%1").arg(d);
                QDir().mkpath(folder);
                const std::string native = platform::ToNativeName(folder);
                for (int i = 0; i < kTrashFiles / kFolders; ++i)
                    WriteFile(native + "/f" + std::to_string(i), 0, 'x');
            }
            qputenv("XDG_DATA_HOME", (base_ + "/xdg").toLocal8Bit());
        }
        return trashTree_;
    }
    // Takes the tree back out of the trash, for the next round.
    void UntrashTree()
    {
        const QString trash = base_ + "/xdg/Trash";
        ::rename(platform::ToNativeName(trash + "/files/trashed").c_str(), platform::ToNativeName(trashTree_).c_str());
        QFile::remove(trash + "/info/trashed.trashinfo");
    }
    // A fresh destination path in the same folder.
    QString Destination() { return base_ + QStringLiteral("/out%1").arg(++count_); }
    ~Fixtures() { QDir(base_).removeRecursively(); }

private:
    Fixtures()
    {
        const QByteArray where = qgetenv("VESK2_BENCH_DIR");
        const QString parent = where.isEmpty() ? QDir::tempPath() : QString::fromLocal8Bit(where);
        base_ = parent + QStringLiteral("/vesk2-bench-copy-%1").arg(::getpid());
        QDir().mkpath(base_);
    }
    QString base_, small_, big_, trashTree_;
    int count_ = 0;
};

// CPU time (user and system) of this process and its ended children, in ms:
// under a loaded machine a steadier measure than the wall clock.
double CpuMs()
{
    double ms = 0;
    for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage u {};
        ::getrusage(who, &u);
        ms += (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
    }
    return ms;
}

void Clean(const QString& path)
{
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
    else
        QFile::remove(path);
    ::sync();
}

bool RunWorker(TFileOperationThread& worker)
{
    worker.StartNow();
    worker.WaitIfStarted();
    return worker.Succeeded;
}

void CopyWithWorker(benchmark::State& state, const QString& source)
{
    EnsureApp();
    OperationLogInstalled log;
    ResetCommandState();
    {
        const QString dest = Fixtures::Get().Destination();
        TFileCopy w({source}, {dest}, nullptr, nullptr, mr::Cancel);
        RunWorker(w);
        QStringList lines;
        log.log.TakeBuffer(lines);
        Clean(dest);
    }
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString dest = Fixtures::Get().Destination();
        ::sync();
        const double cpu = CpuMs();
        state.ResumeTiming();
        TFileCopy w({source}, {dest}, nullptr, nullptr, mr::Cancel);
        if (!RunWorker(w))
            state.SkipWithError("the copy failed");
        state.PauseTiming();
        cpuMs += CpuMs() - cpu;
        QStringList lines;
        log.log.TakeBuffer(lines);
        Clean(dest);
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs / state.iterations());
}

void CopyWithCp(benchmark::State& state, const QString& source)
{
    {
        const QString dest = Fixtures::Get().Destination();
        QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), source, dest});
        Clean(dest);
    }
    double cpuMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString dest = Fixtures::Get().Destination();
        ::sync();
        const double cpu = CpuMs();
        state.ResumeTiming();
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), source, dest}) != 0)
            state.SkipWithError("cp -a failed");
        state.PauseTiming();
        cpuMs += CpuMs() - cpu;
        Clean(dest);
        state.ResumeTiming();
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs / state.iterations());
}

void BM_SmallTree_TFileCopy(benchmark::State& state)
{
    CopyWithWorker(state, Fixtures::Get().SmallTree());
    state.SetItemsProcessed(state.iterations() * kSmallFiles);
}

void BM_SmallTree_CpA(benchmark::State& state)
{
    CopyWithCp(state, Fixtures::Get().SmallTree());
    state.SetItemsProcessed(state.iterations() * kSmallFiles);
}

void BM_BigFile_TFileCopy(benchmark::State& state)
{
    CopyWithWorker(state, Fixtures::Get().BigFile());
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void BM_BigFile_CpA(benchmark::State& state)
{
    CopyWithCp(state, Fixtures::Get().BigFile());
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

// Moves a file of the given size back and forth within one file system.
void BM_MoveWithinFileSystem(benchmark::State& state)
{
    EnsureApp();
    OperationLogInstalled log;
    ResetCommandState();
    const QString a = Fixtures::Get().Base() + QStringLiteral("/move-%1-a").arg(state.range(0));
    const QString b = Fixtures::Get().Base() + QStringLiteral("/move-%1-b").arg(state.range(0));
    WriteFile(platform::ToNativeName(a), state.range(0), 'm');
    // Let the journal settle after the copies' deletions, which would
    // otherwise hold up the first renames.
    ::sync();
    ::sleep(2);
    bool there = false;
    for (auto _ : state) {
        TFileMove w({there ? b : a}, {there ? a : b}, nullptr, nullptr, mr::Cancel);
        if (!RunWorker(w))
            state.SkipWithError("the move failed");
        there = !there;
        state.PauseTiming();
        QStringList lines;
        log.log.TakeBuffer(lines);
        state.ResumeTiming();
    }
    QFile::remove(a);
    QFile::remove(b);
}

// Trashes the tree with the read-only answer given (mr::Cancel: asked).
void TrashTree(benchmark::State& state, int lastAnswer, int confrictMode)
{
    EnsureApp();
    OperationLogInstalled log;
    ResetCommandState();
    const QString tree = Fixtures::Get().TrashTree();
    DeleteOptions options;
    options.ConfrictMode = confrictMode;
    for (auto _ : state) {
        state.PauseTiming();
        ::sync();
        state.ResumeTiming();
        TFileDelete w({tree}, nullptr, &options, lastAnswer, true);
        if (!RunWorker(w) || QFileInfo::exists(tree))
            state.SkipWithError("the tree did not go whole to the trash");
        state.PauseTiming();
        QStringList lines;
        log.log.TakeBuffer(lines);
        Fixtures::Get().UntrashTree();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kTrashFiles);
}

void BM_TrashFolder_Asked(benchmark::State& state)
{
    TrashTree(state, mr::Cancel, ConfrictDeleteNothing);
}

void BM_TrashFolder_DeleteAnyway(benchmark::State& state)
{
    TrashTree(state, mr::YesToAll, ConfrictDeleteForce);
}

void BM_TrashFolder_DuS(benchmark::State& state)
{
    const QString tree = Fixtures::Get().TrashTree();
    for (auto _ : state) {
        QProcess du;
        du.setStandardOutputFile(QProcess::nullDevice());
        du.start(QStringLiteral("du"), {QStringLiteral("-s"), tree});
        if (!du.waitForFinished(-1) || du.exitCode() != 0)
            state.SkipWithError("du -s failed");
    }
    state.SetItemsProcessed(state.iterations() * kTrashFiles);
}

} // namespace

// Each pair runs side by side, copy worker first, on a warm source.
BENCHMARK(BM_SmallTree_TFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SmallTree_CpA)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BigFile_TFileCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BigFile_CpA)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_MoveWithinFileSystem)
    ->Arg(1 << 20)
    ->Arg(kBigSize)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(200)
    ->UseRealTime();

BENCHMARK(BM_TrashFolder_Asked)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TrashFolder_DuS)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_TrashFolder_DeleteAnyway)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
