// The archive pane side by side with bsdtar, on the same files in one run:
// opening a zip of 100,000 entries as a pane (the listing through the
// archiver library, sorting, the status bar and the first paint) against
// `bsdtar -tf`, and copying everything of a 1 GiB tar out through the pane
// (extraction, the copy worker, removing the extraction folder) against
// `bsdtar -xf`. Wall-clock times, the child processes included.
//
// Fixtures live in $VESK2_BENCH_DIR (default: the temporary folder), are made
// once per run and removed at exit.
#include "ArchiveFixtures.h"
#include "ManyEntryZip.h"
#include "archive/CmdArc.h"
#include "commands/OperationQueue.h"
#include "filelist/FileListView.h"
#include "foundation/AppEvents.h"
#include "foundation/Config1.h"
#include "foundation/ModalResult.h"
#include "foundation/OperationOptions.h"
#include "foundation/UserQuestions.h"
#include "mainwindow/UnitFrameFileList.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

namespace {

constexpr int kPaneEntries = 100000;
constexpr int kTreeFiles = 20000;
constexpr std::int64_t kBigSize = (std::int64_t(1) << 30) - (std::int64_t(64) << 20);

class Fixtures {
public:
    static Fixtures& Get()
    {
        static Fixtures f;
        return f;
    }
    const QString& Zip()
    {
        if (zip_.isEmpty()) {
            zip_ = base_ + QStringLiteral("/many.zip");
            WriteManyEntryZip(zip_, kPaneEntries);
        }
        return zip_;
    }
    // About 1 GiB: one big file and a tree of small ones beside it.
    const QString& Tar()
    {
        if (tar_.isEmpty()) {
            tar_ = base_ + QStringLiteral("/gib.tar");
            FilledTar t(tar_);
            t.Add("big.bin", kBigSize);
            for (int i = 0; i < kTreeFiles; ++i)
                t.Add("tree/d" + std::to_string(i / 200) + "/file" + std::to_string(i) + ".txt", 512 + (i * 37) % 3584);
        }
        return tar_;
    }
    const QString& Base() const { return base_; }
    QString Destination() { return base_ + QStringLiteral("/out%1").arg(++count_); }
    ~Fixtures()
    {
        SetConfig1(nullptr);
        QDir(base_).removeRecursively();
    }

private:
    Fixtures()
    {
        base_ = BenchFolder(QStringLiteral("archive-pane"));
        QDir().mkpath(base_ + QStringLiteral("/empty"));
        // Default settings: the archivers beside the program.
        SetConfig1(std::make_unique<TConfig1>(base_ + QStringLiteral("/bench.ini")));
    }
    QString base_, zip_, tar_;
    int count_ = 0;
};

// The synchronous copy waits for its worker as the progress window would.
class WaitingQuestions : public UserQuestions {
public:
    int ShowThreadProgress(const ThreadProgressWatch& watch) override
    {
        while (watch.State() != ThreadEnded) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::usleep(200);
        }
        return mr::Ok;
    }
};

void BM_ArchivePane_Open100k(benchmark::State& state)
{
    Fixtures& f = Fixtures::Get();
    const QString zip = f.Zip();
    TFrameFileList frame(nullptr);
    frame.resize(800, 600);
    frame.show();
    frame.FileList->SetSorted(kelnor::fstNameSmall);
    QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        frame.FileList->SetPath(f.Base() + QStringLiteral("/empty/*"));
        state.ResumeTiming();
        frame.FileList->SetPath(zip + QStringLiteral("/*")); // as Enter on the zip
        frame.render(&image);
        state.PauseTiming();
        if (frame.FileList->PaneKind() != kelnor::ListingKind::Archive || frame.FileList->GetCount() < 100)
            state.SkipWithError("the archive was not listed");
        state.ResumeTiming();
    }
    state.counters["entries"] = frame.FileList->GetCount();
}

void BM_ArchivePane_BsdtarTf100k(benchmark::State& state)
{
    const QString zip = Fixtures::Get().Zip();
    for (auto _ : state)
        if (!RunBsdtar({QStringLiteral("-tf"), zip}))
            state.SkipWithError("bsdtar failed");
}

void CopyOut(benchmark::State& state, bool throughPane)
{
    Fixtures& f = Fixtures::Get();
    const QString tar = f.Tar();
    QObject window;
    TCmdArc arc(&window, appevent::RefreshPanes);
    arc.TempFolder = f.Base() + QStringLiteral("/tmp");
    arc.DllName = QStringLiteral("TAR32.DLL");
    arc.ArchiveFile = tar;
    WaitingQuestions questions;
    UserQuestions* previous = SetQuestions(&questions);
    CopyOptions options;
    options.ConfrictMode = ConfrictOverwrite;
    for (auto _ : state) {
        state.PauseTiming();
        const QString dest = f.Destination() + u'/';
        QDir().mkpath(dest);
        ::sync();
        state.ResumeTiming();
        bool ok = false;
        if (throughPane)
            ok = arc.Copy(true, {QStringLiteral("big.bin"), QStringLiteral("tree/")},
                          {dest + QStringLiteral("big.bin"), dest + QStringLiteral("tree")}, nullptr, &options,
                          mr::YesToAll);
        else
            ok = RunBsdtar({QStringLiteral("-xf"), tar, QStringLiteral("-C"), dest});
        state.PauseTiming();
        if (!ok || QFileInfo(dest + QStringLiteral("big.bin")).size() != kBigSize ||
            !QFileInfo::exists(dest + QStringLiteral("tree/d99/file19999.txt")))
            state.SkipWithError("the copy is incomplete");
        QDir(dest).removeRecursively();
        ::sync();
        state.ResumeTiming();
    }
    SetQuestions(previous);
}

void BM_ArchivePane_CopyOut1GiB(benchmark::State& state) { CopyOut(state, true); }
void BM_ArchivePane_BsdtarXf1GiB(benchmark::State& state) { CopyOut(state, false); }

BENCHMARK(BM_ArchivePane_Open100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ArchivePane_BsdtarTf100k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_ArchivePane_CopyOut1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ArchivePane_BsdtarXf1GiB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
