// The window over large work, beside the system tools on the same data:
// a search of 500,000 entries with 100,000 hits, from its start in the main
// window until the result window is shown, against `find -iname`; the
// program's folder picker over 100,000 subfolders, from its open until its
// first rows, against `find -maxdepth 1 -type d`. Each vesk2 row also
// counts the longest turn of the window's event loop meanwhile
// (longest_stall_ms): the window is alive while that stays short.
//
// Fixtures live in $VESK2_BENCH_DIR (default: the temporary folder), are
// made once per run and removed at exit.
#include "ArchiveFixtures.h"
#include "commands/FileSearch.h"
#include "commands/OperationQueue.h"
#include "dialogs/UnitSearchFileResult.h"
#include "foundation/widgets/FolderPickerDialog.h"
#include "mainwindow/AppServices.h"
#include "mainwindow/UnitMain.h"
#include "platform/NativeName.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QListView>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

constexpr int kSearchFolders = 500;
constexpr int kFilesPerFolder = 999; // with the folders: 500,000 entries
constexpr int kHitEvery = 5;         // of the files in a folder: 100,000 hits
constexpr int kPickerFolders = 100000;

class Fixtures {
public:
    static Fixtures& Get()
    {
        static Fixtures f;
        return f;
    }
    // kSearchFolders folders of kFilesPerFolder empty files; every
    // kHitEvery-th of a folder is "hit<n>.txt", the others "file<n>.dat".
    const QString& SearchTree()
    {
        if (tree_.isEmpty()) {
            tree_ = base_ + QStringLiteral("/tree");
            const std::string root = platform::ToNativeName(tree_);
            ::mkdir(root.c_str(), 0755);
            int n = 0;
            for (int d = 0; d < kSearchFolders; ++d) {
                const std::string dir = root + "/dir" + std::to_string(d);
                ::mkdir(dir.c_str(), 0755);
                for (int f = 0; f < kFilesPerFolder; ++f, ++n) {
                    const std::string name = f % kHitEvery == 0 ? "/hit" + std::to_string(n) + ".txt"
                                                                : "/file" + std::to_string(n) + ".dat";
                    const int fd = ::open((dir + name).c_str(), O_CREAT | O_WRONLY, 0644);
                    if (fd >= 0)
                        ::close(fd);
                }
            }
        }
        return tree_;
    }
    const QString& PickerFolder()
    {
        if (picker_.isEmpty()) {
            picker_ = base_ + QStringLiteral("/picker");
            const std::string root = platform::ToNativeName(picker_);
            ::mkdir(root.c_str(), 0755);
            for (int i = 0; i < kPickerFolders; ++i)
                ::mkdir((root + "/folder" + std::to_string(i)).c_str(), 0755);
        }
        return picker_;
    }
    const QString& Base() const { return base_; }
    ~Fixtures() { QDir(base_).removeRecursively(); }

private:
    Fixtures() : base_(BenchFolder(QStringLiteral("window"))) { QDir().mkpath(base_); }
    QString base_, tree_, picker_;
};

// The longest time between two beats of a 5 ms timer on the window's
// thread: how long the window stood still.
class StallWatch {
public:
    StallWatch()
    {
        beat_.setInterval(5);
        QObject::connect(&beat_, &QTimer::timeout, [this] { longest_ = std::max(longest_, turn_.restart()); });
        turn_.start();
        beat_.start();
    }
    qint64 Longest() const { return std::max(longest_, turn_.elapsed()); }

private:
    QTimer beat_;
    QElapsedTimer turn_;
    qint64 longest_ = 0;
};

// Turns the event loop until done() or a minute has passed.
template <typename Done>
bool TurnUntil(Done done)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 60000)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

bool RunFind(const QStringList& args)
{
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(QStringLiteral("find"), args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

void BM_Search500k_ResultWindow(benchmark::State& state)
{
    Fixtures& f = Fixtures::Get();
    const QString tree = f.SearchTree();
    TAppServices services;
    auto w = std::make_unique<TFormMain>(
        services, QStringList{QStringLiteral("/basedir=") + f.Base() + QStringLiteral("/cfg"), QStringLiteral("/cfg=b")},
        QCoreApplication::applicationFilePath());
    w->RestartProgram = [](const QString&, const QStringList&) { return true; };
    w->show();
    QCoreApplication::processEvents(); // the post-start step
    FindCriteria criteria;
    criteria.FilePattern = QStringLiteral("hit*.txt");
    qint64 stall = 0;
    for (auto _ : state) {
        StallWatch watch;
        RunOperationThread(std::make_unique<TFileSearch>(QStringList{tree}, &criteria), false);
        TFormSearchFileResult* shown = nullptr;
        const bool done = TurnUntil([&] {
            shown = w->findChild<TFormSearchFileResult*>();
            return shown && shown->isVisible();
        });
        // Its first rows painted.
        if (shown)
            shown->repaint();
        stall = std::max(stall, watch.Longest());
        state.PauseTiming();
        if (!done || shown->ListBoxFiles->model()->rowCount() != kSearchFolders * ((kFilesPerFolder + kHitEvery - 1) / kHitEvery))
            state.SkipWithError("the hits were not shown");
        TurnUntil([] { return PumpOperationThreads() == 0 && GetOperationThreadCount() == 0; });
        delete shown;
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = static_cast<double>(stall);
}

void BM_Search500k_FindIname(benchmark::State& state)
{
    const QString tree = Fixtures::Get().SearchTree();
    for (auto _ : state)
        if (!RunFind({tree, QStringLiteral("-iname"), QStringLiteral("hit*.txt")}))
            state.SkipWithError("find failed");
}

void BM_FolderPicker100k_FirstRows(benchmark::State& state)
{
    const QString folder = Fixtures::Get().PickerFolder();
    qint64 stall = 0;
    for (auto _ : state) {
        StallWatch watch;
        FolderPickerDialog dialog(nullptr, QString(), QString(), folder);
        dialog.show();
        const bool done = TurnUntil([&] { return dialog.ListFolders->model()->rowCount() > 0; });
        dialog.ListFolders->repaint();
        stall = std::max(stall, watch.Longest());
        state.PauseTiming();
        if (!done || dialog.ListFolders->model()->rowCount() != kPickerFolders + 1)
            state.SkipWithError("the subfolders were not shown");
        dialog.reject();
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = static_cast<double>(stall);
}

void BM_FolderPicker100k_FindDirs(benchmark::State& state)
{
    const QString folder = Fixtures::Get().PickerFolder();
    for (auto _ : state)
        if (!RunFind({folder, QStringLiteral("-mindepth"), QStringLiteral("1"), QStringLiteral("-maxdepth"),
                      QStringLiteral("1"), QStringLiteral("-type"), QStringLiteral("d")}))
            state.SkipWithError("find failed");
}

BENCHMARK(BM_Search500k_ResultWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Search500k_FindIname)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FolderPicker100k_FirstRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_FolderPicker100k_FindDirs)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
