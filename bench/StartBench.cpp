// Start to first window: the program started on the display of the run (an
// X server such as Xvfb; skipped without one), timed in real time until its
// main window is mapped. The reference is the same program with libcurl and
// its dependencies preloaded, which is what every start loaded while the
// program linked libcurl directly.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void RunStart(benchmark::State& state, bool preloadCurl)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    const QString program = QStringLiteral(VESK2_BENCH_BIN_DIR "/vesk2");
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
        // xdotool waits for a visible window of the process; its own start
        // costs the same in both rows.
        QProcess wait;
        wait.setStandardOutputFile(QProcess::nullDevice());
        wait.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                               QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                                               QString::number(vesk2.processId())});
        const bool shown = wait.waitForFinished(30000) && wait.exitCode() == 0;
        state.PauseTiming();
        vesk2.kill();
        vesk2.waitForFinished(5000);
        if (!shown) state.SkipWithError("no window within 30 s");
        state.ResumeTiming();
    }
}

void BM_Start_FirstWindow(benchmark::State& state)
{
    RunStart(state, false);
}

void BM_Start_FirstWindowCurlLinked(benchmark::State& state)
{
    RunStart(state, true);
}

} // namespace

// The median of five starts each.
BENCHMARK(BM_Start_FirstWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_Start_FirstWindowCurlLinked)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)
    ->Repetitions(5)->ReportAggregatesOnly(true);
