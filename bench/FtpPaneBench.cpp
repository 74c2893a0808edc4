// An FTP pane beside curl on the same local pyftpdlib server in one run: the
// pane going to a folder of 20,000 entries on the site it is connected to
// (the LIST, its parse, the view's records, sorting, the status bar and the
// first paint) against curl fetching the same LIST. Wall-clock times.
#include "FtpBenchServer.h"
#include "filelist/FileListView.h"
#include "ftp/FtpPaneListing.h"
#include "mainwindow/UnitFrameFileList.h"

#include <QImage>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

using ftpbench::kEntries;
using ftpbench::Server;

QString PaneUrl(const QString& path)
{
    return QStringLiteral("ftp://user@127.0.0.1:%1%2").arg(Server::Get().Port()).arg(path);
}

void BM_FtpPane_Open20k(benchmark::State& state)
{
    TFrameFileList frame(nullptr);
    frame.resize(800, 600);
    frame.show();
    frame.FileList->SetSorted(kelnor::fstNameSmall);
    // Already logged in, as after the pane's first folder on the site: going
    // on asks nothing.
    FtpConnectionPtr& connection = frame.FtpListing().FtpConnection;
    connection = MakeFtpConnection();
    ftpbench::Configure(*connection);
    connection->Connect();
    QImage image(frame.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        state.PauseTiming();
        frame.FileList->SetPath(PaneUrl(QStringLiteral("/")));
        state.ResumeTiming();
        frame.FileList->SetPath(PaneUrl(QStringLiteral("/many/")));
        frame.render(&image);
        state.PauseTiming();
        if (frame.FileList->PaneKind() != kelnor::ListingKind::Remote || frame.FileList->GetCount() < kEntries)
            state.SkipWithError("the folder was not listed");
        state.ResumeTiming();
    }
    state.counters["entries"] = frame.FileList->GetCount();
}

void BM_FtpPane_Curl20k(benchmark::State& state)
{
    for (auto _ : state)
        if (QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-S"), QStringLiteral("-o"),
                                                       QStringLiteral("/dev/null"),
                                                       Server::Get().Url(QStringLiteral("/many/"))}) != 0)
            state.SkipWithError("curl failed");
}

BENCHMARK(BM_FtpPane_Open20k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FtpPane_Curl20k)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
