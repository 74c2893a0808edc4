// Start to first window: the program started on the display of the run (an
// X server such as Xvfb; skipped without one), timed in real time until its
// main window is mapped. The references: a bare Qt widget window started the
// same way (the floor of any Qt program's start), and the same program with
// libcurl and its dependencies preloaded, which is what every start loaded
// while the program linked libcurl directly.
#include "tests/mainwindow/WindowShown.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

// One connection for the whole run: the server resets when its last client
// goes, and a start must not race that reset.
const XDisplay* OpenDisplay()
{
    static const XDisplay display =
        qEnvironmentVariableIsEmpty("DISPLAY") ? XDisplay() : ConnectDisplay(nullptr);
    return display.c ? &display : nullptr;
}

void RunStart(benchmark::State& state, const char* name, bool preloadCurl)
{
    const XDisplay* display = OpenDisplay();
    if (!display) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    const QString program = QStringLiteral(VESK2_BENCH_BIN_DIR "/") + QLatin1String(name);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir settings;
        QProcess vesk2;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        if (preloadCurl) env.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral("libcurl.so.4"));
        vesk2.setProcessEnvironment(env);
        vesk2.setStandardOutputFile(QProcess::nullDevice());
        vesk2.setStandardErrorFile(QProcess::nullDevice());
        state.ResumeTiming();
        vesk2.start(program, {QStringLiteral("/basedir=") + settings.path()});
        const auto pid = static_cast<std::uint32_t>(vesk2.processId());
        QElapsedTimer waited;
        waited.start();
        bool shown = false;
        while (!(shown = WindowShown(display->c, display->root, display->pidAtom, pid)) && waited.elapsed() < 30000) ::usleep(1000);
        state.PauseTiming();
        vesk2.kill();
        vesk2.waitForFinished(5000);
        if (!shown) state.SkipWithError("no window within 30 s");
        state.ResumeTiming();
    }
}

void BM_Start_FirstWindow(benchmark::State& state)
{
    RunStart(state, "vesk2", false);
}

void BM_Start_BareQtWindow(benchmark::State& state)
{
    RunStart(state, "start_floor_window", false);
}

void BM_Start_FirstWindowCurlLinked(benchmark::State& state)
{
    RunStart(state, "vesk2", true);
}

} // namespace

// The median of five starts each.
BENCHMARK(BM_Start_FirstWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Start_BareQtWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Start_FirstWindowCurlLinked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Repetitions(5)->ReportAggregatesOnly(true);
