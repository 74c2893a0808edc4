// The archiver layer side by side with bsdtar in one run, on the same files:
// listing a zip of 100,000 entries through the binding's find-first/next
// (every field the pane reads) against `bsdtar -tf`, and extracting a tar of
// 20,000 small files and one 1 GiB file through the library against
// `bsdtar -xf`. Wall-clock times (child processes included).
//
// Fixtures live in $VESK2_BENCH_DIR (default: the temporary folder), are made
// once per run and removed at exit.
#include "ArchiveFixtures.h"
#include "ManyEntryZip.h"
#include "archive/ArchiverDlls.h"
#include "archive/ArchiverFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace {

constexpr int kListEntries = 100000;
constexpr int kSmallFiles = 20000;
constexpr std::int64_t kBigSize = std::int64_t(1) << 30;

QString BinDir()
{
    return QString::fromUtf8(VESK2_BENCH_BIN_DIR);
}

class Fixtures {
public:
    static Fixtures& Get()
    {
        static Fixtures f;
        return f;
    }
    const QString& BigZip()
    {
        if (zip_.isEmpty()) {
            zip_ = base_ + QStringLiteral("/many.zip");
            WriteManyEntryZip(zip_, kListEntries);
        }
        return zip_;
    }
    const QString& TreeTar()
    {
        if (tar_.isEmpty()) {
            tar_ = base_ + QStringLiteral("/tree.tar");
            FilledTar t(tar_);
            for (int i = 0; i < kSmallFiles; ++i)
                t.Add("d" + std::to_string(i / 200) + "/file" + std::to_string(i) + ".txt", 512 + (i * 37) % 3584);
            t.Add("big.bin", kBigSize);
        }
        return tar_;
    }
    QString Destination() { return base_ + QStringLiteral("/out%1").arg(++count_); }
    ~Fixtures() { QDir(base_).removeRecursively(); }

private:
    Fixtures()
    {
        base_ = BenchFolder(QStringLiteral("archiver"));
        QDir().mkpath(base_);
    }
    QString base_, zip_, tar_;
    int count_ = 0;
};

void BM_List100k_Binding(benchmark::State& state)
{
    const QString zip = Fixtures::Get().BigZip();
    std::vector<char16_t> buffer(32767);
    for (auto _ : state) {
        const std::unique_ptr<TArchiver> binding = CreateArchiverDll(QStringLiteral("7-ZIP32.DLL"), BinDir());
        TArchiver& dll = *binding;
        if (dll.GetRunning() == 1 || !dll.OpenArchive(nullptr, zip)) {
            state.SkipWithError("cannot open");
            break;
        }
        int n = 0;
        for (int rc = dll.FindFirst(QStringLiteral("*")); rc == 0; rc = dll.FindNext()) {
            dll.GetFileName(buffer.data(), 32767);
            std::uint64_t size = 0;
            FILETIME64 time = 0;
            dll.GetOriginalSize(size);
            dll.GetWriteTime(time);
            benchmark::DoNotOptimize(dll.GetAttribute());
            ++n;
        }
        dll.CloseArchive();
        if (n != kListEntries)
            state.SkipWithError("wrong entry count");
    }
    state.SetItemsProcessed(state.iterations() * kListEntries);
}

void BM_List100k_BsdtarTf(benchmark::State& state)
{
    const QString zip = Fixtures::Get().BigZip();
    for (auto _ : state)
        if (!RunBsdtar({QStringLiteral("-tf"), zip}))
            state.SkipWithError("bsdtar failed");
    state.SetItemsProcessed(state.iterations() * kListEntries);
}

void Extract(benchmark::State& state, bool withLibrary)
{
    const QString tar = Fixtures::Get().TreeTar();
    for (auto _ : state) {
        state.PauseTiming();
        const QString dest = Fixtures::Get().Destination();
        QDir().mkpath(dest);
        ::sync();
        state.ResumeTiming();
        bool ok = false;
        if (withLibrary) {
            auto ope = CreateArchiverOpe(nullptr, QStringLiteral("TAR32.DLL"), BinDir());
            ok = ope->ExtractAll(tar, dest + u'/');
        } else {
            ok = RunBsdtar({QStringLiteral("-xf"), tar, QStringLiteral("-C"), dest});
        }
        state.PauseTiming();
        if (!ok)
            state.SkipWithError("extraction failed");
        QDir(dest).removeRecursively();
        ::sync();
        state.ResumeTiming();
    }
}

void BM_ExtractTree_Library(benchmark::State& state) { Extract(state, true); }
void BM_ExtractTree_BsdtarXf(benchmark::State& state) { Extract(state, false); }

BENCHMARK(BM_List100k_Binding)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_List100k_BsdtarTf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExtractTree_Library)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractTree_BsdtarXf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
