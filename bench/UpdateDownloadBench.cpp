// A 256 MiB download from the tests' local HTTPS server through the update
// library, beside `curl` on the same URL in the same run.
#include "tests/updatelib/UpdateTestServer.h"
#include "updatelib/UpdateInstance.h"
#include "updatelib/UpdateLib.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Members are built before the constructor body runs, so the certificates and folders exist when
// it writes the 256 MiB file, points the update library's CA variable at the test CA and starts
// the server.
struct Fixture {
    Fixture()
    {
        QFile f(root.filePath("big.bin"));
        if (f.open(QIODevice::WriteOnly)) {
            QByteArray block(1 << 20, '\0');
            // Bytes derive from their index; the 1 MiB block is written 256 times.
            for (int i = 0; i < block.size(); ++i) block[i] = char(i * 7 + (i >> 8));
            for (int i = 0; i < 256; ++i) f.write(block);
        }
        f.close();
        ::setenv(updatelib::kCaFileVariable, certs.caFile.toUtf8().constData(), 1);
        server = std::make_unique<updatetest::TestServer>(root.path(), &certs);
        url = server->Url("/files/big.bin");
    }
    updatetest::TestCertificates certs;
    QTemporaryDir root, out;
    std::unique_ptr<updatetest::TestServer> server;
    QString url;
};

Fixture& Data()
{
    // Built on first use and shared by both benchmarks, so the file and server are made once per
    // run.
    static Fixture* f = new Fixture;
    return *f;
}

void BM_UpdateGetFile_256MiB(benchmark::State& state)
{
    Fixture& f = Data();
    const QString target = f.out.filePath("lib.bin");
    // One instance serves all iterations and is released after the loop.
    UpdateInstance* in = updateCreateInstance(u"vesk2 bench", nullptr, 0);
    for (auto _ : state) {
        int status = 0;
        // Any result other than 1 counts as failure.
        if (updateGetFile(in, reinterpret_cast<const char16_t*>(f.url.utf16()),
                          reinterpret_cast<const char16_t*>(target.utf16()), &status) != 1)
            state.SkipWithError("download failed");
    }
    updateReleaseInstance(in);
    // 256 MiB per iteration, so the report shows throughput.
    state.SetBytesProcessed(state.iterations() * (256LL << 20));
}

void BM_curl_256MiB(benchmark::State& state)
{
    Fixture& f = Data();
    const QString target = f.out.filePath("curl.bin");
    for (auto _ : state) {
        QProcess p;
        p.start("curl", {"-sS", "--fail", "--cacert", f.certs.caFile, "-o", target, f.url});
        // Allows at most ten minutes per download.
        if (!p.waitForFinished(600000) || p.exitCode() != 0) state.SkipWithError("curl failed");
    }
    state.SetBytesProcessed(state.iterations() * (256LL << 20));
}

} // namespace

BENCHMARK(BM_UpdateGetFile_256MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// curl runs as a child process, whose time only the wall clock sees.
BENCHMARK(BM_curl_256MiB)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
