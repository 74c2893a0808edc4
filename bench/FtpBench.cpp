// FTP against curl on the same local pyftpdlib server in the same run:
// downloading and uploading one 1 GiB file, and listing a folder of 20,000
// entries (the connection's LIST with its parse beside curl fetching the
// same LIST). The listing and the download run again against a server
// whose data connections end with a lingering close: they take as long.
// And the masking of the password in a hostile server's replies.
// The fixtures live in $VESK2_BENCH_DIR (default: the temporary folder),
// are made once per run and removed at exit.
#include "ftp/FtpEx.h"
#include "ftp/FtpPaneListing.h"
#include "ftp/FtpReplyText.h"
#include "ftp/FtpSocket.h"

#include "FtpBenchServer.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>
#include <benchmark/benchmark.h>

namespace {

using ftpbench::kBigSize;
using ftpbench::kEntries;
using ftpbench::Server;

using ftpbench::Configure;

bool Curl(const QStringList& args)
{
    return QProcess::execute(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-S")} + args) == 0;
}

// The listing and download as a pane does them, against the plain server
// or the one with a lingering close.
void Download(benchmark::State& state, bool lingering)
{
    Server::Get().NeedBigFiles();
    TFtpEx c;
    ftpbench::Configure(c, lingering ? Server::Get().LingeringPort() : Server::Get().Port());
    c.Connect();
    const QString target = Server::Get().Local() + QStringLiteral("/down.bin");
    for (auto _ : state) {
        c.GetEx(QStringLiteral("/big.bin"), target, true, false);
    }
    QFile::remove(target);
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void BM_Download_TFtpEx(benchmark::State& state) { Download(state, false); }
void BM_Download_TFtpExLingering(benchmark::State& state) { Download(state, true); }

void BM_Download_Curl(benchmark::State& state)
{
    Server::Get().NeedBigFiles();
    const QString target = Server::Get().Local() + QStringLiteral("/down.bin");
    for (auto _ : state)
        if (!Curl({QStringLiteral("-o"), target, Server::Get().Url(QStringLiteral("/big.bin"))}))
            state.SkipWithError("curl failed");
    QFile::remove(target);
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void BM_Upload_TFtpEx(benchmark::State& state)
{
    Server::Get().NeedBigFiles();
    TFtpEx c;
    Configure(c);
    c.Connect();
    for (auto _ : state) c.PutEx(Server::Get().Local() + QStringLiteral("/up.bin"), QStringLiteral("/up.bin"), false);
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void BM_Upload_Curl(benchmark::State& state)
{
    Server::Get().NeedBigFiles();
    for (auto _ : state)
        if (!Curl({QStringLiteral("-T"), Server::Get().Local() + QStringLiteral("/up.bin"),
                   Server::Get().Url(QStringLiteral("/up.bin"))}))
            state.SkipWithError("curl failed");
    state.SetBytesProcessed(state.iterations() * kBigSize);
}

void List20k(benchmark::State& state, bool lingering)
{
    TFtpEx c;
    ftpbench::Configure(c, lingering ? Server::Get().LingeringPort() : Server::Get().Port());
    c.Connect();
    c.ChangeDirEx(QStringLiteral("/many"));
    // The server's first listing of the folder warms its caches; curl, which
    // runs after, meets them warm.
    c.ListDir(true);
    for (auto _ : state) {
        c.ListDir(true);
        if (c.DirectoryListing.size() != kEntries) state.SkipWithError("short listing");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

void BM_List20k_TFtpEx(benchmark::State& state) { List20k(state, false); }
void BM_List20k_TFtpExLingering(benchmark::State& state) { List20k(state, true); }

void BM_List20k_Curl(benchmark::State& state)
{
    for (auto _ : state)
        if (!Curl({QStringLiteral("-o"), QStringLiteral("/dev/null"), Server::Get().Url(QStringLiteral("/many/"))}))
            state.SkipWithError("curl failed");
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// The server's share of the listing: the same LIST on one connection, its
// bytes read and dropped (no parse, no records). No client lists faster;
// beside curl it shows the lowest ratio the listing can reach.
void BM_List20k_ServerOnly(benchmark::State& state)
{
    constexpr int kWait = 60000;
    FtpSocket control;
    control.ConnectHost(QStringLiteral("127.0.0.1"), Server::Get().Port(), kWait);
    const auto command = [&](const QByteArray& line) {
        control.WriteAll(line + "\r\n", kWait);
        return control.ReadReply(kWait);
    };
    control.ReadReply(kWait);
    command("USER user");
    command("PASS secret");
    command("CWD /many");
    command("TYPE A");
    static const QRegularExpression re(QStringLiteral("(\\d+),(\\d+)\\)"));
    std::vector<char> buffer(65536);
    for (auto _ : state) {
        const QRegularExpressionMatch m = re.match(command("PASV").Text.join(u' '));
        FtpSocket data;
        data.ConnectHost(QStringLiteral("127.0.0.1"), m.captured(1).toInt() * 256 + m.captured(2).toInt(), kWait);
        if (command("LIST").NumericCode / 100 != 1) state.SkipWithError("LIST refused");
        std::size_t total = 0;
        while (const std::size_t n = data.ReadSome(buffer.data(), buffer.size(), kWait)) total += n;
        data.Close();
        if (control.ReadReply(kWait).NumericCode != 226 || total == 0) state.SkipWithError("short listing");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// The same 20,000 entries as the server lists them, parsed and turned into
// the view's entries with no network: the part of the listing that is ours.
void BM_Parse20k(benchmark::State& state)
{
    QByteArray raw;
    for (int i = 0; i < kEntries; ++i)
        raw += QStringLiteral("-rw-r--r--   1 user     user     %1 Dec 13 21:09 entry-%2.dat\r\n")
                   .arg(i % 97, 8)
                   .arg(i, 5, 10, QLatin1Char('0'))
                   .toLatin1();
    const QDate today(2026, 12, 13);
    kelnor::FileData entry;
    for (auto _ : state) {
        const FtpListItems items = ftplisting::ParseListing(raw, false, today);
        for (const FtpListItem& item : items) MakeFtpEntry(item, 0, entry);
        if (items.size() != kEntries) state.SkipWithError("short listing");
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
}

// The password masked in a hostile server's reply of n lines as long as a
// reply's may be (1 MiB in all for 16): each line the password "a" as every
// other word (where each mask used to move the rest of the line), or words
// that hold pieces of a longer one. As every reply is shown (FtpShownLines),
// and as the log-in's replies are read (MaskSecrets, the command's echo
// too). The time per byte stays flat as n grows, where the allocator keeps
// the megabytes in its heap (GLIBC_TUNABLES=glibc.malloc.mmap_threshold=
// 67108864); with its default it maps them afresh each time past 128 KiB,
// and the first touch of each page is what costs.
QStringList HostileReplyLines(int n, const QString& unit)
{
    QString line;
    while (line.size() < 60000) line += unit;
    return QStringList(n, line);
}

const QString kEveryOtherWord = QStringLiteral("a ");
const QString kPieces = QStringLiteral("hunter2 Hunter22 hun ter2 HUNTER2, /home/hunter2/x ");

void MaskShown(benchmark::State& state, const QString& unit, const QString& secret)
{
    const TIdReplyRFC reply{550, HostileReplyLines(int(state.range(0)), unit), {secret}};
    for (auto _ : state) benchmark::DoNotOptimize(FtpShownLines(reply));
    state.SetBytesProcessed(state.iterations() * state.range(0) * reply.Text.value(0).size());
}

void MaskLogIn(benchmark::State& state, const QString& unit, const QString& secret)
{
    const QStringList lines = HostileReplyLines(int(state.range(0)), unit);
    for (auto _ : state) benchmark::DoNotOptimize(MaskSecrets(lines, {secret}, SecretEcho::Command));
    state.SetBytesProcessed(state.iterations() * state.range(0) * lines.value(0).size());
}

void BM_MaskHostileReply(benchmark::State& state) { MaskShown(state, kEveryOtherWord, QStringLiteral("a")); }
void BM_MaskHostileLogInReply(benchmark::State& state) { MaskLogIn(state, kEveryOtherWord, QStringLiteral("a")); }
void BM_MaskReplyOfPieces(benchmark::State& state) { MaskShown(state, kPieces, QStringLiteral("Hunter2")); }
void BM_MaskLogInReplyOfPieces(benchmark::State& state) { MaskLogIn(state, kPieces, QStringLiteral("Hunter2")); }

} // namespace

// Each pair side by side, ours first; curl's time includes its start-up and
// log-in, ours keeps one connection (as a pane does).
BENCHMARK(BM_Download_TFtpEx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Download_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Download_TFtpExLingering)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Upload_TFtpEx)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_Upload_Curl)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_List20k_TFtpEx)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_List20k_Curl)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_List20k_TFtpExLingering)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_List20k_ServerOnly)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_Parse20k)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MaskHostileReply)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskHostileLogInReply)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskReplyOfPieces)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskLogInReplyOfPieces)->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
