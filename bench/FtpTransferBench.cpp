// The FTP download worker against curl on the same local pyftpdlib server in
// the same run: a tree of 2,000 small files (curl fetches the same files
// with one process over one connection) and one 1 GiB file; and the upload
// worker against curl storing the same tree (curl: one process, one
// connection, a -T for each file). The worker runs
// as the program runs it: a private connection made and closed by the
// worker, the walk, SIZE and RETR per file. Fixtures live in
// $VESK2_BENCH_DIR (default: the temporary folder) and go at exit.
//
// The tree pair runs in active mode (PORT) on both sides. curl 7.88 stalls
// in passive mode on a reused connection: after the EPSV reply it often
// waits out its one-second poll before it opens the data connection, so
// 2,000 files took minutes and the run hit curl's response time-out. The
// worker's passive figure is printed beside them, and its figure against a
// server whose data connections end with a lingering close (ProFTPD's):
// each file's reply comes only once the worker has closed its side. Every
// data connection leaves a socket in TIME_WAIT for a minute, and thousands
// of them make the next connections slow to set up (curl's the most, as its
// PORT listener keeps one port), so each tree run starts once the previous
// run's have gone: the side that runs later is not charged for the earlier
// one.
//
// The move within the server of 1,000 files (one folder into another, as a
// selection of 1,000 files in a pane) is timed beside python3's ftplib
// renaming the same files (RNFR, RNTO each) in one session; the files go
// back on the server's disk between runs, untimed. So are the operations on
// a selection in a large folder, whose cost per selected file must not grow
// with the folder or the selection: the move within of the last 1,000 of
// 50,000 files, beside ftplib's renames of the same; the delete of 10,000
// selected files (made anew, untimed, for each run), beside ftplib's DELE of
// each; the size of all 20,000 files of a folder, each selected, beside
// ftplib's listing of the folder with its sizes added up, and beside the
// size of the same folder as one item.
#include "FtpBenchServer.h"
#include "foundation/ModalResult.h"
#include "ftp/FtpCalcDir.h"
#include "ftp/FtpDelete.h"
#include "ftp/FtpDownload.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpMove.h"
#include "ftp/FtpUpload.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

using ftpbench::BenchDir;
using ftpbench::kBigSize;

constexpr int kFolders = 20;
constexpr int kFilesPerFolder = 100;
constexpr int kMoved = 1000;
constexpr int kLargeFolder = 50000; // /selbig, the last kMoved of it moved
constexpr int kDeleted = 10000;     // /del, made anew for each run
constexpr int kSized = 20000;       // /sized

QString MovedName(int i) { return QStringLiteral("f%1.dat").arg(i, 4, 10, QLatin1Char('0')); }
QString ManyName(int i) { return QStringLiteral("s%1.dat").arg(i, 5, 10, QLatin1Char('0')); }

void WriteSmall(const QString& path, const QByteArray& data)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(data);
}

class Server {
public:
    static Server& Get()
    {
        static Server s;
        return s;
    }
    int Port() const { return process_->Port(); }
    // The same root served with a lingering close (ftpbench::Server's).
    int LingeringPort()
    {
        if (!lingering_)
            lingering_ = std::make_unique<ftpbench::ServerProcess>(root_.path(), ftpbench::Server::LingeringClose());
        return lingering_->Port();
    }
    QString Local() const { return local_.path(); }
    // The server's own folder.
    QString Root() const { return root_.path(); }
    QString Url(const QString& path) const { return process_->Url(path); }
    // The curl configuration that stores the local tree (Local()/uptree)
    // at /uptree.
    QString CurlUploadConfig() const
    {
        const QString path = local_.filePath(QStringLiteral("uptree.curlrc"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            QTextStream out(&f);
            for (const QString& rel : files_)
                out << "upload-file = \"" << local_.filePath(QStringLiteral("uptree/") + rel) << "\"\nurl = \""
                    << Url(QStringLiteral("/uptree/") + rel) << "\"\n";
        }
        return path;
    }
    // The curl configuration that fetches the whole tree into target.
    QString CurlConfig(const QString& target) const
    {
        const QString path = local_.filePath(QStringLiteral("tree.curlrc"));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) {
            QTextStream out(&f);
            for (const QString& rel : files_)
                out << "url = \"" << Url(QStringLiteral("/tree/") + rel) << "\"\noutput = \"" << target << u'/'
                    << rel << "\"\n";
        }
        return path;
    }

private:
    Server()
        : root_(BenchDir() + QStringLiteral("/ftpxbench-XXXXXX")), local_(BenchDir() + QStringLiteral("/ftpxlocal-XXXXXX"))
    {
        ftpbench::WriteBig(root_.filePath(QStringLiteral("big.bin")));
        for (int d = 0; d < kFolders; ++d) {
            const QString folder = QStringLiteral("d%1").arg(d, 2, 10, QLatin1Char('0'));
            QDir().mkpath(root_.filePath(QStringLiteral("tree/") + folder));
            QDir().mkpath(local_.filePath(QStringLiteral("uptree/") + folder));
            for (int i = 0; i < kFilesPerFolder; ++i) {
                const QString rel = folder + QStringLiteral("/f%1.dat").arg(i, 3, 10, QLatin1Char('0'));
                const QByteArray data(512 + (i * 37) % 2048, char('a' + d));
                for (const QString& path : {root_.filePath(QStringLiteral("tree/") + rel),
                                            local_.filePath(QStringLiteral("uptree/") + rel)}) {
                    QFile f(path);
                    if (f.open(QIODevice::WriteOnly)) f.write(data);
                }
                files_ << rel;
            }
        }
        QDir().mkpath(root_.filePath(QStringLiteral("movesrc")));
        QDir().mkpath(root_.filePath(QStringLiteral("movedst")));
        for (int i = 0; i < kMoved; ++i) {
            QFile f(root_.filePath(QStringLiteral("movesrc/") + MovedName(i)));
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(100 + i % 300, 'm'));
        }
        QDir().mkpath(root_.filePath(QStringLiteral("selbig")));
        QDir().mkpath(root_.filePath(QStringLiteral("seldst")));
        for (int i = 0; i < kLargeFolder; ++i)
            WriteSmall(root_.filePath(QStringLiteral("selbig/") + ManyName(i)), QByteArray(1 + i % 100, 'l'));
        QDir().mkpath(root_.filePath(QStringLiteral("sized")));
        for (int i = 0; i < kSized; ++i)
            WriteSmall(root_.filePath(QStringLiteral("sized/") + ManyName(i)), QByteArray(i % 97, 'z'));
        process_ = std::make_unique<ftpbench::ServerProcess>(root_.path());
    }

    QTemporaryDir root_;
    QTemporaryDir local_;
    QStringList files_;
    std::unique_ptr<ftpbench::ServerProcess> process_;
    std::unique_ptr<ftpbench::ServerProcess> lingering_;
};

bool Download(const QString& source, const QString& target, bool passive = true, bool lingering = false)
{
    TFtpEx pane;
    ftpbench::Configure(pane, lingering ? Server::Get().LingeringPort() : Server::Get().Port(), passive);
    TFtpDownload worker(&pane, {source}, {target}, nullptr, nullptr, mr::YesToAll, OperationContext{});
    worker.StartNow();
    worker.WaitIfStarted();
    return worker.Succeeded;
}

bool Curl(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-S")} + args) == 0;
}

// Sockets in TIME_WAIT on this machine (IPv4 and IPv6).
int TimeWaitSockets()
{
    int count = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(QString::fromLatin1(table));
        if (!f.open(QIODevice::ReadOnly)) continue;
        f.readLine(); // header
        while (!f.atEnd()) {
            const QList<QByteArray> fields = f.readLine().simplified().split(' ');
            if (fields.size() > 3 && fields[3] == "06") ++count;
        }
    }
    return count;
}

// Waits, at most 75 s (a TIME_WAIT lasts 60 s), until few are left; other
// programs on the machine may keep some.
void WaitForTimeWaitToClear()
{
    for (int i = 0; i < 75 && TimeWaitSockets() > 500; ++i) QThread::sleep(1);
}

void Clear(benchmark::State& state, const QString& path)
{
    state.PauseTiming();
    QDir(path).removeRecursively();
    QFile::remove(path);
    state.ResumeTiming();
}

void TreeDownload(benchmark::State& state, bool passive, bool lingering = false)
{
    const QString target = Server::Get().Local() + QStringLiteral("/tree");
    WaitForTimeWaitToClear();
    for (auto _ : state) {
        Clear(state, target);
        if (!Download(QStringLiteral("/tree"), target, passive, lingering)) state.SkipWithError("download failed");
    }
    QDir(target).removeRecursively();
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

void BM_Tree2000_FtpDownload(benchmark::State& state) { TreeDownload(state, false); }
void BM_Tree2000_FtpDownloadPassive(benchmark::State& state) { TreeDownload(state, true); }
void BM_Tree2000_FtpDownloadLingering(benchmark::State& state) { TreeDownload(state, false, true); }

void BM_Tree2000_Curl(benchmark::State& state)
{
    const QString target = Server::Get().Local() + QStringLiteral("/tree");
    const QString config = Server::Get().CurlConfig(target);
    WaitForTimeWaitToClear();
    for (auto _ : state) {
        Clear(state, target);
        if (!Curl({QStringLiteral("--create-dirs"), QStringLiteral("-P"), QStringLiteral("127.0.0.1"), QStringLiteral("-K"), config}))
            state.SkipWithError("curl failed");
    }
    QDir(target).removeRecursively();
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

// The local tree stored at /uptree, made anew each time.
void BM_Tree2000_FtpUpload(benchmark::State& state)
{
    const QString remote = Server::Get().Root() + QStringLiteral("/uptree");
    WaitForTimeWaitToClear();
    for (auto _ : state) {
        Clear(state, remote);
        TFtpEx pane;
        ftpbench::Configure(pane, Server::Get().Port(), false);
        TFtpUpload worker(&pane, {Server::Get().Local() + QStringLiteral("/uptree")}, {QStringLiteral("/uptree")},
                          nullptr, nullptr, mr::YesToAll, OperationContext{});
        worker.StartNow();
        worker.WaitIfStarted();
        if (!worker.Succeeded) state.SkipWithError("upload failed");
    }
    QDir(remote).removeRecursively();
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

void BM_Tree2000_CurlUpload(benchmark::State& state)
{
    const QString remote = Server::Get().Root() + QStringLiteral("/uptree");
    const QString config = Server::Get().CurlUploadConfig();
    WaitForTimeWaitToClear();
    for (auto _ : state) {
        Clear(state, remote);
        if (!Curl({QStringLiteral("--ftp-create-dirs"), QStringLiteral("-P"), QStringLiteral("127.0.0.1"),
                   QStringLiteral("-K"), config}))
            state.SkipWithError("curl failed");
    }
    QDir(remote).removeRecursively();
    state.SetItemsProcessed(state.iterations() * kFolders * kFilesPerFolder);
}

// python3's ftplib in one session on the shared server: body is run with
// f, the logged-in session, and n.
bool Ftplib(const QString& body, int n)
{
    const QString script = QStringLiteral(
                               "import ftplib, sys\n"
                               "f = ftplib.FTP()\n"
                               "f.connect('127.0.0.1', int(sys.argv[1]))\n"
                               "f.login('user', 'secret')\n"
                               "n = int(sys.argv[2])\n")
                           + body + QStringLiteral("f.quit()\n");
    return QProcess::execute(QStringLiteral("/usr/bin/python3"),
                             {QStringLiteral("-c"), script, QString::number(Server::Get().Port()), QString::number(n)})
           == 0;
}

bool RunFtpWorker(TFtpThread& worker)
{
    worker.StartNow();
    worker.WaitIfStarted();
    return worker.Succeeded;
}

// The fixtures' writes (a gigabyte among them) reach the disk before a
// move is timed: renames wait behind their write-back, and would charge
// whichever side runs first.
void SettleDisk() { ::sync(); }

// The moved files back in /movesrc, on the server's disk, untimed.
void MoveBack(benchmark::State& state)
{
    state.PauseTiming();
    const QString root = Server::Get().Root();
    for (int i = 0; i < kMoved; ++i)
        QFile::rename(root + QStringLiteral("/movedst/") + MovedName(i), root + QStringLiteral("/movesrc/") + MovedName(i));
    state.ResumeTiming();
}

// The move within of sources to dests, timed; back puts them back, untimed.
void MoveWithin(benchmark::State& state, const QStringList& sources, const QStringList& dests,
                void (*back)(benchmark::State&))
{
    Server::Get();
    SettleDisk();
    for (auto _ : state) {
        TFtpEx pane;
        ftpbench::Configure(pane, Server::Get().Port());
        TFtpMove worker(&pane, sources, dests, nullptr, nullptr, mr::YesToAll, OperationContext{});
        if (!RunFtpWorker(worker)) state.SkipWithError("move failed");
        back(state);
    }
    state.SetItemsProcessed(state.iterations() * sources.size());
}

// ftplib's renames of the same, as body says.
void RenameWithFtplib(benchmark::State& state, const QString& body, void (*back)(benchmark::State&))
{
    Server::Get();
    SettleDisk();
    for (auto _ : state) {
        if (!Ftplib(body, kMoved)) state.SkipWithError("ftplib failed");
        back(state);
    }
    state.SetItemsProcessed(state.iterations() * kMoved);
}

void BM_Move1000_FtpMove(benchmark::State& state)
{
    QStringList sources, dests;
    for (int i = 0; i < kMoved; ++i) {
        sources << QStringLiteral("/movesrc/") + MovedName(i);
        dests << QStringLiteral("/movedst/") + MovedName(i);
    }
    MoveWithin(state, sources, dests, MoveBack);
}

void BM_Move1000_FtplibRename(benchmark::State& state)
{
    RenameWithFtplib(state,
                     QStringLiteral("for i in range(n):\n"
                                    "    f.rename('/movesrc/f%04d.dat' % i, '/movedst/f%04d.dat' % i)\n"),
                     MoveBack);
}

// The last kMoved files of /selbig, and where the move puts them.
QStringList LargeFolderSelection(const QString& folder)
{
    QStringList paths;
    for (int i = kLargeFolder - kMoved; i < kLargeFolder; ++i) paths << folder + ManyName(i);
    return paths;
}

void MoveBackToLargeFolder(benchmark::State& state)
{
    state.PauseTiming();
    const QString root = Server::Get().Root();
    for (int i = kLargeFolder - kMoved; i < kLargeFolder; ++i)
        QFile::rename(root + QStringLiteral("/seldst/") + ManyName(i), root + QStringLiteral("/selbig/") + ManyName(i));
    state.ResumeTiming();
}

void BM_Move1000Of50k_FtpMove(benchmark::State& state)
{
    MoveWithin(state, LargeFolderSelection(QStringLiteral("/selbig/")), LargeFolderSelection(QStringLiteral("/seldst/")),
               MoveBackToLargeFolder);
}

void BM_Move1000Of50k_FtplibRename(benchmark::State& state)
{
    RenameWithFtplib(state,
                     QStringLiteral("for i in range(") + QString::number(kLargeFolder - kMoved) + QStringLiteral(", ")
                         + QString::number(kLargeFolder)
                         + QStringLiteral("):\n    f.rename('/selbig/s%05d.dat' % i, '/seldst/s%05d.dat' % i)\n"),
                     MoveBackToLargeFolder);
}

// /del holds kDeleted files again, untimed.
void MakeDeleted(benchmark::State& state)
{
    state.PauseTiming();
    const QString folder = Server::Get().Root() + QStringLiteral("/del/");
    QDir().mkpath(folder);
    for (int i = 0; i < kDeleted; ++i) WriteSmall(folder + ManyName(i), "d");
    SettleDisk();
    state.ResumeTiming();
}

void BM_Delete10k_FtpDelete(benchmark::State& state)
{
    QStringList sources;
    for (int i = 0; i < kDeleted; ++i) sources << QStringLiteral("/del/") + ManyName(i);
    for (auto _ : state) {
        MakeDeleted(state);
        TFtpEx pane;
        ftpbench::Configure(pane, Server::Get().Port());
        TFtpDelete worker(&pane, sources, nullptr, nullptr, OperationContext{});
        if (!RunFtpWorker(worker)) state.SkipWithError("delete failed");
    }
    state.SetItemsProcessed(state.iterations() * kDeleted);
}

void BM_Delete10k_FtplibDelete(benchmark::State& state)
{
    for (auto _ : state) {
        MakeDeleted(state);
        if (!Ftplib(QStringLiteral("for i in range(n):\n    f.delete('/del/s%05d.dat' % i)\n"), kDeleted))
            state.SkipWithError("ftplib failed");
    }
    state.SetItemsProcessed(state.iterations() * kDeleted);
}

void FolderSize(benchmark::State& state, const QStringList& sources)
{
    Server::Get();
    for (auto _ : state) {
        TFtpEx pane;
        ftpbench::Configure(pane, Server::Get().Port());
        TFtpCalcDir worker(&pane, sources, OperationContext{});
        if (!RunFtpWorker(worker)) state.SkipWithError("size failed");
    }
    state.SetItemsProcessed(state.iterations() * kSized);
}

void BM_Size20kSelected_FtpCalcDir(benchmark::State& state)
{
    QStringList sources;
    for (int i = 0; i < kSized; ++i) sources << QStringLiteral("/sized/") + ManyName(i);
    FolderSize(state, sources);
}

void BM_Size20kFolder_FtpCalcDir(benchmark::State& state) { FolderSize(state, {QStringLiteral("/sized")}); }

void BM_Size20k_FtplibList(benchmark::State& state)
{
    Server::Get();
    for (auto _ : state) {
        if (!Ftplib(QStringLiteral("f.cwd('/sized')\n"
                                   "lines = []\n"
                                   "f.retrlines('LIST', lines.append)\n"
                                   "total = sum(int(line.split()[4]) for line in lines)\n"),
                    kSized))
            state.SkipWithError("ftplib failed");
    }
    state.SetItemsProcessed(state.iterations() * kSized);
}

void BM_Big1GiB_FtpDownload(benchmark::State& state)
{
    const QString target = Server::Get().Local() + QStringLiteral("/big.bin");
    for (auto _ : state) {
        Clear(state, target);
        if (!Download(QStringLiteral("/big.bin"), target)) state.SkipWithError("download failed");
    }
    QFile::remove(target);
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void BM_Big1GiB_Curl(benchmark::State& state)
{
    const QString target = Server::Get().Local() + QStringLiteral("/big.bin");
    for (auto _ : state) {
        Clear(state, target);
        if (!Curl({QStringLiteral("-o"), target, Server::Get().Url(QStringLiteral("/big.bin"))}))
            state.SkipWithError("curl failed");
    }
    QFile::remove(target);
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

} // namespace

// Each pair side by side, ours first; both sides include the log-in.
BENCHMARK(BM_Tree2000_FtpDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Tree2000_FtpDownloadPassive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Tree2000_FtpDownloadLingering)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Tree2000_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Tree2000_FtpUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Tree2000_CurlUpload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Move1000_FtpMove)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Move1000_FtplibRename)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Move1000Of50k_FtpMove)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Move1000Of50k_FtplibRename)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Delete10k_FtpDelete)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Delete10k_FtplibDelete)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Size20kSelected_FtpCalcDir)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Size20kFolder_FtpCalcDir)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Size20k_FtplibList)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Big1GiB_FtpDownload)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Big1GiB_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
