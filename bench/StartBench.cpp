// Start to first window: the program started on the display of the run (an
// X server such as Xvfb; skipped without one), timed in real time until its
// main window is mapped. The references: a bare Qt widget window started the
// same way (the floor of any Qt program's start), and the same program with
// libcurl and its dependencies preloaded, which is what every start loaded
// while the program linked libcurl directly.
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

// True once a top-level window of process pid is mapped (viewable) on the
// display. Asked of the X server directly: a poll costs well under a
// millisecond, where a tool started to wait would add its own start and
// poll interval to both rows.
bool WindowShown(xcb_connection_t* c, xcb_window_t root, xcb_atom_t pidAtom, std::uint32_t pid)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree) return false;
    const int n = xcb_query_tree_children_length(tree);
    const xcb_window_t* kids = xcb_query_tree_children(tree);
    std::vector<xcb_get_window_attributes_cookie_t> attrs;
    std::vector<xcb_get_property_cookie_t> pids;
    for (int i = 0; i < n; ++i) {
        attrs.push_back(xcb_get_window_attributes(c, kids[i]));
        pids.push_back(xcb_get_property(c, 0, kids[i], pidAtom, XCB_ATOM_CARDINAL, 0, 1));
    }
    bool shown = false;
    for (int i = 0; i < n; ++i) {
        xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, attrs[static_cast<size_t>(i)], nullptr);
        xcb_get_property_reply_t* p = xcb_get_property_reply(c, pids[static_cast<size_t>(i)], nullptr);
        if (a && p && a->map_state == XCB_MAP_STATE_VIEWABLE && xcb_get_property_value_length(p) == 4
            && *static_cast<const std::uint32_t*>(xcb_get_property_value(p)) == pid)
            shown = true;
        std::free(a);
        std::free(p);
    }
    std::free(tree);
    return shown;
}

struct Display {
    xcb_connection_t* c = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t pidAtom = XCB_ATOM_NONE;
};

// One connection for the whole run: the server resets when its last client
// goes, and a start must not race that reset.
const Display* OpenDisplay()
{
    static const Display display = [] {
        Display d;
        int screenNumber = 0;
        if (qEnvironmentVariableIsEmpty("DISPLAY")) return d;
        xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            return d;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(c));
        for (int i = 0; i < screenNumber; ++i) xcb_screen_next(&screens);
        d.root = screens.data->root;
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 11, "_NET_WM_PID"), nullptr);
        if (atom) d.pidAtom = atom->atom;
        std::free(atom);
        d.c = c;
        return d;
    }();
    return display.c ? &display : nullptr;
}

void RunStart(benchmark::State& state, const char* name, bool preloadCurl)
{
    const Display* display = OpenDisplay();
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
