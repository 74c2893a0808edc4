// The reading workers side by side with the system tools on the same data:
// folder size of a 100,000-file tree against `du -sb`, a name search over it
// against `find -regex` with the same pattern, and SHA-256 of a 1 GiB file
// against `sha256sum`. The tree and the file are made once per run.
#include "commands/FileCalcDir.h"
#include "commands/FileHash.h"
#include "commands/FileSearch.h"
#include "platform/NativeName.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

// Builds the core application on the first call and returns the same one afterwards. argc and argv
// are static because QCoreApplication keeps references to them for its whole life.
QCoreApplication* App()
{
    static int argc = 1;
    static char arg0[] = "bench_infoworkers";
    static char* argv[] = {arg0, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return app;
}

std::vector<QString>& Made()
{
    // A function-local static, so the list exists on the first NewFolder call whatever the order
    // of static initialization.
    static std::vector<QString> made;
    return made;
}

void RemoveMade()
{
    for (const QString& p : Made())
        QDir(p).removeRecursively();
}

QString NewFolder(const char* what)
{
    // The process id keeps concurrent runs apart: with pid 4242 and what "tree", the folder is
    // <temp>/vesk2-bench-4242-tree.
    const QString path = QDir::tempPath() + QStringLiteral("/vesk2-bench-%1-%2").arg(::getpid()).arg(what);
    QDir().mkpath(path);
    // RemoveMade is registered only with the first folder, so it runs once at exit however many
    // folders are made.
    if (Made().empty())
        std::atexit(RemoveMade);
    Made().push_back(path);
    return path;
}

// 100 folders of 10 subfolders of 100 files: 100,000 files, 1,100 folders.
QString Tree()
{
    // Built inside a static initializer, so the tree is written only on the first call and all
    // four tree benchmarks measure the same files.
    static const QString root = [] {
        const QString path = NewFolder("tree");
        const std::string base = platform::ToNativeName(path);
        static const char* exts[] = {".txt", ".jpg", ".cpp", ".dat"};
        for (int d = 0; d < 100; ++d) {
            const std::string dir = base + "/dir" + std::to_string(d);
            ::mkdir(dir.c_str(), 0755);
            for (int s = 0; s < 10; ++s) {
                const std::string sub = dir + "/sub" + std::to_string(s);
                ::mkdir(sub.c_str(), 0755);
                for (int f = 0; f < 100; ++f) {
                    // Extensions cycle with f % 4: file0.txt, file1.jpg, file2.cpp, file3.dat,
                    // file4.txt and so on.
                    const std::string name = sub + "/file" + std::to_string(f) + exts[f % 4];
                    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY, 0644);
                    // A file that cannot be created is skipped, and the tree then holds fewer than
                    // 100,000 files.
                    if (fd < 0)
                        continue;
                    // File f holds f * 13 bytes, from 0 to 1,287. A subfolder holds 13 * 4,950 =
                    // 64,350 bytes, and the tree holds 64,350,000.
                    const std::string data(static_cast<size_t>(f * 13), 'x');
                    [[maybe_unused]] auto r = ::write(fd, data.data(), data.size());
                    ::close(fd);
                }
            }
        }
        return path;
    }();
    return root;
}

QString BigFile()
{
    static const QString file = [] {
        const QString path = NewFolder("big") + QStringLiteral("/1GiB.bin");
        const int fd = ::open(platform::ToNativeName(path).c_str(), O_CREAT | O_WRONLY, 0644);
        // One 1 MiB block whose bytes derive from their index, written 1,024 times for 1 GiB.
        std::vector<char> block(1 << 20);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 2654435761u >> 24);
        for (int i = 0; i < 1024; ++i)
            [[maybe_unused]] auto r = ::write(fd, block.data(), block.size());
        ::close(fd);
        return path;
    }();
    return file;
}

// Blocks until the worker finishes. A worker that reports failure marks the benchmark as erroring.
void RunWorker(TFileOperationThread& worker, benchmark::State& state)
{
    worker.StartNow();
    worker.WaitIfStarted();
    if (!worker.Succeeded)
        state.SkipWithError("worker failed");
}

void RunTool(const QString& program, const QStringList& args, benchmark::State& state)
{
    QProcess p;
    // Output goes to the null device, so QProcess neither keeps nor buffers the tool's listing.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, args);
    // Waits with no time limit. A tool that fails to start or exits non-zero marks the benchmark
    // as erroring.
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        state.SkipWithError("tool failed");
}

// Names "file1*.txt", as our name pattern and as find's whole-path pattern.
const QString kNamePattern = QStringLiteral("file1.*\\.txt");
const QString kFindPattern = QStringLiteral(".*/file1[^/]*\\.txt");

void BM_CalcDir(benchmark::State& state)
{
    App();
    const QString tree = Tree();
    for (auto _ : state) {
        TFileCalcDir worker({tree});
        RunWorker(worker, state);
    }
}

void BM_du_sb(benchmark::State& state)
{
    App();
    const QString tree = Tree();
    for (auto _ : state)
        RunTool(QStringLiteral("du"), {QStringLiteral("-sb"), tree}, state);
}

void BM_SearchFile(benchmark::State& state)
{
    App();
    const QString tree = Tree();
    FindCriteria criteria;
    criteria.FilePattern = kNamePattern;
    criteria.FileRegexp = true;
    criteria.FileIgnoreCase = false;
    for (auto _ : state) {
        TFileSearch worker({tree}, &criteria);
        RunWorker(worker, state);
    }
}

void BM_find_regex(benchmark::State& state)
{
    App();
    const QString tree = Tree();
    for (auto _ : state)
        RunTool(QStringLiteral("find"), {tree, QStringLiteral("-regex"), kFindPattern}, state);
}

void BM_Hash_SHA256_1GiB(benchmark::State& state)
{
    App();
    const QString file = BigFile();
    for (auto _ : state) {
        TFileHash worker(QStringLiteral("SHA-256"), {file}, {});
        RunWorker(worker, state);
    }
    // Each iteration counts 2^30 bytes, so three iterations report 3 GiB and the row shows
    // throughput.
    state.SetBytesProcessed(state.iterations() * (int64_t(1) << 30));
}

void BM_sha256sum_1GiB(benchmark::State& state)
{
    App();
    const QString file = BigFile();
    for (auto _ : state)
        RunTool(QStringLiteral("sha256sum"), {file}, state);
    state.SetBytesProcessed(state.iterations() * (int64_t(1) << 30));
}

} // namespace

// Three iterations each, timed by the wall clock. The tools run in child processes, whose time the
// benchmark thread's CPU clock would not count.
BENCHMARK(BM_CalcDir)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_du_sb)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SearchFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_find_regex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Hash_SHA256_1GiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_sha256sum_1GiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

BENCHMARK_MAIN();
