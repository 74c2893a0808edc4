// The archiver layer side by side with bsdtar in one run, on the same files:
// listing a zip of 100,000 entries through the binding's find-first/next
// (every field the pane reads) against `bsdtar -tf`, extracting a tar of
// 20,000 small files and one 1 GiB file through the library against
// `bsdtar -xf`, and a .tar.gz of 20,000 small files each followed by a hard
// link to it against `bsdtar -xf` and against a .tar.gz of as many plain
// files (40,000): a compressed tar waits for its stream's check before any
// name is given, and every link is looked up among what waits. Wall-clock
// times (child processes included).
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
constexpr int kLinkedFiles = 20000; // each followed by a hard link

std::int64_t SmallSize(int i) { return 512 + (i * 37) % 3584; }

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
                t.Add("d" + std::to_string(i / 200) + "/file" + std::to_string(i) + ".txt", SmallSize(i));
            t.Add("big.bin", kBigSize);
        }
        return tar_;
    }
    // kLinkedFiles files, each followed by a hard link to it.
    const QString& LinksTarGz()
    {
        if (links_.isEmpty()) {
            links_ = base_ + QStringLiteral("/links.tar.gz");
            FilledTar t(links_, FilledTar::Gzip);
            for (int i = 0; i < kLinkedFiles; ++i) {
                const std::string name = "d" + std::to_string(i / 200) + "/file" + std::to_string(i) + ".txt";
                t.Add(name, SmallSize(i));
                t.AddHardLink(name + ".link", name);
            }
        }
        return links_;
    }
    // As many plain files as LinksTarGz has entries.
    const QString& PlainTarGz()
    {
        if (plain_.isEmpty()) {
            plain_ = base_ + QStringLiteral("/plain.tar.gz");
            FilledTar t(plain_, FilledTar::Gzip);
            for (int i = 0; i < 2 * kLinkedFiles; ++i)
                t.Add("d" + std::to_string(i / 400) + "/file" + std::to_string(i) + ".txt", SmallSize(i / 2));
        }
        return plain_;
    }
    QString Destination() { return base_ + QStringLiteral("/out%1").arg(++count_); }
    ~Fixtures() { QDir(base_).removeRecursively(); }

private:
    Fixtures()
    {
        base_ = BenchFolder(QStringLiteral("archiver"));
        QDir().mkpath(base_);
    }
    QString base_, zip_, tar_, links_, plain_;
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

void Extract(benchmark::State& state, bool withLibrary, const QString& tar)
{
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

void BM_ExtractTree_Library(benchmark::State& state) { Extract(state, true, Fixtures::Get().TreeTar()); }
void BM_ExtractTree_BsdtarXf(benchmark::State& state) { Extract(state, false, Fixtures::Get().TreeTar()); }
void BM_ExtractLinks_Library(benchmark::State& state) { Extract(state, true, Fixtures::Get().LinksTarGz()); }
void BM_ExtractLinks_BsdtarXf(benchmark::State& state) { Extract(state, false, Fixtures::Get().LinksTarGz()); }
void BM_ExtractLinksPlain_Library(benchmark::State& state) { Extract(state, true, Fixtures::Get().PlainTarGz()); }

BENCHMARK(BM_List100k_Binding)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_List100k_BsdtarTf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ExtractTree_Library)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractTree_BsdtarXf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractLinks_Library)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractLinks_BsdtarXf)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExtractLinksPlain_Library)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
