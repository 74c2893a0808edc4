// FTP against curl on the same local pyftpdlib server in the same run:
// downloading and uploading one 1 GiB file, and listing a folder of 20,000
// entries (the connection's LIST with its parse beside curl fetching the
// same LIST). The fixtures live in $VESK2_BENCH_DIR (default: the temporary
// folder), are made once per run and removed at exit.
#include "ftp/FtpEx.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::int64_t kBigSize = std::int64_t(1) << 30;
constexpr int kEntries = 20000;

class Server {
public:
    static Server& Get()
    {
        static Server s;
        return s;
    }
    int Port() const { return port_; }
    QString Root() const { return root_.path(); }
    QString Local() const { return local_.path(); }
    QString Url(const QString& path) const
    {
        return QStringLiteral("ftp://user:secret@127.0.0.1:%1%2").arg(port_).arg(path);
    }

private:
    Server()
        : root_(QDir(qEnvironmentVariable("VESK2_BENCH_DIR", QDir::tempPath())).filePath(QStringLiteral("ftpbench-XXXXXX"))),
          local_(QDir(qEnvironmentVariable("VESK2_BENCH_DIR", QDir::tempPath())).filePath(QStringLiteral("ftplocal-XXXXXX")))
    {
        WriteBig(root_.filePath(QStringLiteral("big.bin")));
        WriteBig(local_.filePath(QStringLiteral("up.bin")));
        QDir().mkpath(root_.filePath(QStringLiteral("many")));
        for (int i = 0; i < kEntries; ++i) {
            QFile f(root_.filePath(QStringLiteral("many/entry-%1.dat").arg(i, 5, 10, QLatin1Char('0'))));
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(i % 97, 'e'));
        }
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments({QStringLiteral(VESK2_FTP_TEST_SERVER), QStringLiteral("--root"), root_.path()});
        // The server logs every command to its standard error. Nothing reads
        // it while the benchmark runs, so a pipe there would fill after a few
        // hundred commands and stop the server in the middle of a transfer.
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start();
        process_.waitForStarted(20000);
        for (int i = 0; i < 600 && !process_.canReadLine(); ++i) process_.waitForReadyRead(100);
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT ")) port_ = line.mid(5).toInt();
    }
    ~Server()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }
    static void WriteBig(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return;
        QByteArray block(1 << 20, '\0');
        for (int i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 % 251);
        for (std::int64_t done = 0; done < kBigSize; done += block.size()) f.write(block);
    }

    QTemporaryDir root_;
    QTemporaryDir local_;
    QProcess process_;
    int port_ = 0;
};

void Configure(TFtpEx& c)
{
    c.Host = QStringLiteral("127.0.0.1");
    c.Port = Server::Get().Port();
    c.Username = QStringLiteral("user");
    c.Password = QStringLiteral("secret");
    c.Passive = true;
    c.ReadTimeout = 60000;
}

bool Curl(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-S")} + args) == 0;
}

void BM_Download_TFtpEx(benchmark::State& state)
{
    TFtpEx c;
    Configure(c);
    c.Connect();
    const QString target = Server::Get().Local() + QStringLiteral("/down.bin");
    for (auto _ : state) {
        c.GetEx(QStringLiteral("/big.bin"), target, true, false);
    }
    QFile::remove(target);
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void BM_Download_Curl(benchmark::State& state)
{
    const QString target = Server::Get().Local() + QStringLiteral("/down.bin");
    for (auto _ : state)
        if (!Curl({QStringLiteral("-o"), target, Server::Get().Url(QStringLiteral("/big.bin"))}))
            state.SkipWithError("curl failed");
    QFile::remove(target);
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void BM_Upload_TFtpEx(benchmark::State& state)
{
    TFtpEx c;
    Configure(c);
    c.Connect();
    for (auto _ : state) c.PutEx(Server::Get().Local() + QStringLiteral("/up.bin"), QStringLiteral("/up.bin"), false);
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void BM_Upload_Curl(benchmark::State& state)
{
    for (auto _ : state)
        if (!Curl({QStringLiteral("-T"), Server::Get().Local() + QStringLiteral("/up.bin"),
                   Server::Get().Url(QStringLiteral("/up.bin"))}))
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void BM_List20k_TFtpEx(benchmark::State& state)
{
    TFtpEx c;
    Configure(c);
    c.Connect();
    c.ChangeDirEx(QStringLiteral("/many"));
    for (auto _ : state) {
        c.ListDir(true);
        if (c.DirectoryListing.size() != kEntries) state.SkipWithError("short listing");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_List20k_Curl(benchmark::State& state)
{
    for (auto _ : state)
        if (!Curl({QStringLiteral("-o"), QStringLiteral("/dev/null"), Server::Get().Url(QStringLiteral("/many/"))}))
            state.SkipWithError("curl failed");
    state.SetItemsProcessed(state.iterations() * kEntries);
}

} // namespace

// Each pair side by side, ours first; curl's time includes its start-up and
// log-in, ours keeps one connection (as a pane does).
BENCHMARK(BM_Download_TFtpEx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Download_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Upload_TFtpEx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Upload_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_List20k_TFtpEx)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_List20k_Curl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

BENCHMARK_MAIN();
