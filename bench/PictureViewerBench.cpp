// The picture viewer: opening a 24-megapixel JPEG to its first fitted paint,
// beside decoding the same file with QImageReader alone; and stepping to the
// next picture through a real file list of 10, 100 and 1,000 pictures.
#include "viewers/UnitGraphicViewer.h"
#include "filelist/FileListView.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>

namespace {

// Picks the offscreen platform unless the run names one. It has to be set before the QApplication
// is built, because the platform is chosen at construction.
QApplication* App()
{
    static int argc = 1;
    static char arg0[] = "bench_picture_viewer";
    static char* argv[] = {arg0, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

QString TempFolder(const QString& name)
{
    const QString path = QDir::tempPath() + QStringLiteral("/vesk2-bench-%1-%2").arg(::getpid()).arg(name);
    QDir().mkpath(path);
    // Static, so the captureless cleanup lambda can reach it, and that lambda converts to the
    // function pointer atexit takes.
    static std::vector<QString> made;
    if (made.empty())
        std::atexit([] {
            for (const QString& p : made)
                QDir(p).removeRecursively();
        });
    made.push_back(path);
    return path;
}

// A 6000x4000 photo-like JPEG (smooth gradients with noise), made once.
QString BigJpeg()
{
    static QString path;
    // An empty path means the JPEG has not been made yet; later calls reuse it.
    if (!path.isEmpty())
        return path;
    QImage image(6000, 4000, QImage::Format_RGB32);
    auto* rng = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int n = int(rng->bounded(16));
            // The channels step with x, y and x + y, plus noise from 0 to 15, wrapped to 0..255.
            // At x = 600, y = 400, each channel is 25 + n.
            line[x] = qRgb((x / 24 + n) & 0xFF, (y / 16 + n) & 0xFF, ((x + y) / 40 + n) & 0xFF);
        }
    }
    path = TempFolder(QStringLiteral("jpeg")) + QStringLiteral("/photo.jpg");
    image.save(path, "JPEG", 90);
    return path;
}

// Drives the viewer from a file list view: stepping moves the view's cursor and loads the file
// under it. View has to be set before MoveActiveCursor or ShowInViewer is called, because both use
// it unchecked.
class NullHost : public IGraphicViewerHost {
public:
    kelnor::TFileListView* View = nullptr;
    int MoveActiveCursor(const QString&, int delta) override
    {
        const int before = View->Cursor();
        View->SetCursor(before + delta);
        // Returns the distance the view reports rather than delta, so the caller learns how far
        // the cursor actually moved.
        return View->Cursor() - before;
    }
    void ShowInViewer(TFormGraphicViewer* viewer) override
    {
        viewer->LoadFile(View->GetFullPath(View->Cursor()));
        viewer->FitToWindow(false, 0, true);
    }
    QList<QKeySequence> CloseKeys() const override { return {}; }
    bool InputQuery(const QString&, const QString&, QString&) override { return false; }
    void HandleException(const std::exception&) override {}
};

// The picture box painted once into an image of its size, as the first
// paint after showing does.
void FirstPaint(TFormGraphicViewer& viewer)
{
    // Sized to the picture box, so the paint covers the same area as the box on screen.
    QImage target(viewer.PaintBoxPicture->size(), QImage::Format_RGB32);
    QPainter painter(&target);
    viewer.PaintPicture(painter, target.rect());
}

void BM_QImageReader_Jpeg24MP(benchmark::State& state)
{
    App();
    const QString path = BigJpeg();
    for (auto _ : state) {
        QImageReader reader(path);
        QImage image = reader.read();
        // Keeps the decode from being optimized away.
        benchmark::DoNotOptimize(image.bits());
    }
}

void BM_Viewer_OpenJpeg24MPToFittedPaint(benchmark::State& state)
{
    App();
    const QString path = BigJpeg();
    NullHost host;
    for (auto _ : state) {
        // A new viewer each iteration, so construction, loading, fitting and painting are all
        // timed.
        TFormGraphicViewer viewer(&host);
        viewer.resize(1280, 800);
        viewer.LoadFile(path);
        viewer.FitToWindow(false, 0, true);
        FirstPaint(viewer);
    }
}

QString PictureFolder(int n)
{
    static std::map<int, QString> made;
    if (auto it = made.find(n); it != made.end())
        return it->second;
    const QString folder = TempFolder(QStringLiteral("pics%1").arg(n));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    for (int i = 0; i < n; ++i)
        image.save(folder + QStringLiteral("/p%1.png").arg(i, 5, 10, QLatin1Char('0')), "PNG");
    made[n] = folder;
    return folder;
}

void BM_Viewer_NextPicture(benchmark::State& state)
{
    App();
    const QString folder = PictureFolder(int(state.range(0)));
    kelnor::TFileListView view;
    view.SetSorted(kelnor::fstNameSmall);
    view.SetPath(folder + QStringLiteral("/*"));
    NullHost host;
    host.View = &view;
    TFormGraphicViewer viewer(&host);
    viewer.resize(640, 480);
    view.SetCursor(1);
    host.ShowInViewer(&viewer);
    for (auto _ : state) {
        // At the last index the cursor goes back to 1, so each trigger has a next entry to step
        // to.
        if (view.Cursor() >= view.GetCount() - 1)
            view.SetCursor(1);
        viewer.ActionNext->trigger();
        FirstPaint(viewer);
    }
    // Reports the view's entry count, which the loop steps through.
    state.counters["pictures"] = double(view.GetCount());
}

} // namespace

// Runs each benchmark for at least 3 seconds of iterations.
BENCHMARK(BM_QImageReader_Jpeg24MP)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_Viewer_OpenJpeg24MPToFittedPaint)->Unit(benchmark::kMillisecond)->MinTime(3);
// Each argument reaches PictureFolder through state.range(0).
BENCHMARK(BM_Viewer_NextPicture)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
