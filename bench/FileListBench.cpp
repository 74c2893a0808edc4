// Loading and sorting a local folder of 100,000 files in the file-list view,
// side by side with `ls -l` on the same folder; painting one screen of rows
// for folders of different sizes; memory per entry.
#include "filelist/FileListView.h"
#include "filelist/core/GetIconInfoThread.h"
#include "platform/NativeName.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

namespace {

QApplication* App()
{
    static int argc = 1;
    static char arg0[] = "bench_filelist";
    static char* argv[] = {arg0, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// A folder of n files (made once per run, removed at exit).
QString Folder(int n)
{
    static std::map<int, QString> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    const QString path = QDir::tempPath() + QStringLiteral("/vesk2-bench-%1-%2").arg(::getpid()).arg(n);
    QDir().mkpath(path);
    static const char* exts[] = {".txt", ".jpg", ".cpp", ".h", ".dat", ".pdf", ".log", ""};
    const std::string base = platform::ToNativeName(path);
    for (int i = 0; i < n; ++i) {
        const std::string name = base + "/file" + std::to_string((static_cast<long long>(i) * 7919) % n) + exts[i % 8];
        const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) {
            if (i % 3 == 0) [[maybe_unused]] auto r = ::write(fd, "data", 4);
            ::close(fd);
        }
    }
    made[n] = path;
    std::atexit([] {
        for (auto& [count, p] : made) QDir(p).removeRecursively();
    });
    return path;
}

void BM_FileListView_LoadAndSort(benchmark::State& state)
{
    App();
    const QString folder = Folder(static_cast<int>(state.range(0)));
    kelnor::TFileListView view;
    view.SetSorted(kelnor::fstNameSmall);
    for (auto _ : state) {
        view.SetPath(folder + QStringLiteral("/*"));
        benchmark::DoNotOptimize(view.GetCount());
    }
    state.counters["entries"] = view.GetCount();
}

void BM_ls_l(benchmark::State& state)
{
    App();
    const QString folder = Folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        QProcess ls;
        ls.setStandardOutputFile(QProcess::nullDevice());
        ls.start(QStringLiteral("ls"), {QStringLiteral("-l"), folder});
        ls.waitForFinished(-1);
        if (ls.exitCode() != 0) state.SkipWithError("ls failed");
    }
}

// Heap held by a listing, per entry (entries, texts and the display order).
void BM_FileListView_MemoryPerEntry(benchmark::State& state)
{
    App();
    const QString folder = Folder(static_cast<int>(state.range(0)));
    double perEntry = 0;
    for (auto _ : state) {
        kelnor::TFileListView view;
        view.SetViewFields(kelnor::vfName | kelnor::vfSize | kelnor::vfDate);
        view.SetPath(QStringLiteral("/*"));
        malloc_trim(0);
        const size_t before = mallinfo2().uordblks;
        view.SetPath(folder + QStringLiteral("/*"));
        const size_t after = mallinfo2().uordblks;
        perEntry = static_cast<double>(after - before) / view.GetCount();
    }
    state.counters["bytes_per_entry"] = perEntry;
}

long RssBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Opens a pane on the folder and returns once it is idle: listed, sorted
// and every row's icon decided, as the program shows it. The resident
// memory it added, per entry, goes to perEntry. The timing of state, when
// given, is paused before the pane goes.
void OpenUntilIdle(const QString& folder, double& perEntry, benchmark::State* state)
{
    malloc_trim(0);
    const long before = RssBytes();
    kelnor::TFileListView view;
    view.resize(800, 600);
    view.SetDrawImage(true);
    view.SetSorted(kelnor::fstNameSmall);
    view.SetPath(folder + QStringLiteral("/*"));
    // Every row but "..", whose icon the listing sets, goes through the
    // icon thread the listing started.
    const std::uint64_t count = static_cast<std::uint64_t>(view.GetCount());
    while (view.IconThread()->EntriesDone() + 1 < count) {
        QCoreApplication::processEvents();
        ::usleep(1000);
    }
    perEntry = static_cast<double>(RssBytes() - before) / static_cast<double>(count);
    if (state) state->PauseTiming();
}

// A pane opened on the folder, timed until it goes idle, and the resident
// memory it added per entry. A small folder is opened first, once: what
// every program start pays once (the type database behind the icons, the
// fonts) is no cost of a folder's size.
void BM_FileListView_OpenUntilIdle(benchmark::State& state)
{
    App();
    const QString folder = Folder(static_cast<int>(state.range(0)));
    static const bool warm = [] {
        double ignored = 0;
        OpenUntilIdle(Folder(1000), ignored, nullptr);
        return true;
    }();
    benchmark::DoNotOptimize(warm);
    double perEntry = 0;
    for (auto _ : state) {
        OpenUntilIdle(folder, perEntry, &state); // its end is not timed
        state.ResumeTiming();
    }
    state.counters["rss_bytes_per_entry"] = perEntry;
}

// One screen of rows: the cost must not follow the folder's size.
void BM_FileListView_PaintOneScreen(benchmark::State& state)
{
    App();
    const QString folder = Folder(static_cast<int>(state.range(0)));
    kelnor::TFileListView view;
    view.resize(800, 600);
    view.SetSorted(kelnor::fstNameSmall);
    view.SetPath(folder + QStringLiteral("/*"));
    view.SetCursor(view.GetCount() / 2);
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        view.viewport()->render(&image);
        benchmark::ClobberMemory();
    }
}

} // namespace

BENCHMARK(BM_FileListView_LoadAndSort)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// The child's run is timed in real time: the parent only waits, so its CPU
// time says nothing and would keep the benchmark running for minutes.
BENCHMARK(BM_ls_l)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
// 100,000 and 1,000,000 entries: the cost must grow linearly.
BENCHMARK(BM_FileListView_OpenUntilIdle)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ls_l)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FileListView_MemoryPerEntry)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FileListView_PaintOneScreen)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
