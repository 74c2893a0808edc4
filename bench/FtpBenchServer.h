#pragma once
// The local pyftpdlib servers of the FTP benchmarks. `Server` is the shared
// one: a root with a folder of 20,000 entries ("/many") and, made when a
// transfer benchmark first asks, 1 GiB files to download and upload; beside
// it, on the same root, one that ends its data connections with a lingering
// close. Lives in $VESK2_BENCH_DIR (default: the temporary folder) and is
// removed at exit.
#include "ftp/FtpEx.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>
#include <unistd.h>

namespace ftpbench {

constexpr std::int64_t kBigSize = std::int64_t(1) << 30;
constexpr int kEntries = 20000;

inline QString BenchDir() { return QDir(qEnvironmentVariable("VESK2_BENCH_DIR", QDir::tempPath())).path(); }

// A 1 GiB file of a repeating pattern that is not all zeros, on the disk
// before the first benchmark runs: its write-back would slow that one.
inline void WriteBig(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return;
    QByteArray block(1 << 20, '\0');
    for (int i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 % 251);
    for (std::int64_t done = 0; done < kBigSize; done += block.size()) f.write(block);
    f.flush();
    ::fsync(f.handle());
}

// The test server serving root for as long as this object lives, with the
// server's options given in extra.
class ServerProcess {
public:
    explicit ServerProcess(const QString& root, const QStringList& extra = {})
    {
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(QStringList{QStringLiteral(VESK2_FTP_TEST_SERVER), QStringLiteral("--root"), root} + extra);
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
    ~ServerProcess()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) process_.kill();
        process_.waitForFinished(5000);
    }
    int Port() const { return port_; }
    QString Url(const QString& path) const
    {
        return QStringLiteral("ftp://user:secret@127.0.0.1:%1%2").arg(port_).arg(path);
    }

private:
    QProcess process_;
    int port_ = 0;
};

// A connection to a server at port as a pane makes it (generous waits).
inline void Configure(TFtpEx& c, int port, bool passive = true)
{
    c.Host = QStringLiteral("127.0.0.1");
    c.Port = port;
    c.Username = QStringLiteral("user");
    c.Password = QStringLiteral("secret");
    c.Passive = passive;
    c.ReadTimeout = 60000;
}

class Server {
public:
    static Server& Get()
    {
        static Server s;
        return s;
    }
    int Port() const { return process_->Port(); }
    QString Root() const { return root_.path(); }
    QString Local() const { return local_.path(); }
    // The 1 GiB files, made when a transfer benchmark first asks, so that
    // running only the listing ones stays quick.
    void NeedBigFiles()
    {
        if (bigDone_) return;
        WriteBig(root_.filePath(QStringLiteral("big.bin")));
        WriteBig(local_.filePath(QStringLiteral("up.bin")));
        bigDone_ = true;
    }
    QString Url(const QString& path) const { return process_->Url(path); }
    // A second server over the same root whose listings and downloads end
    // with a lingering close, as ProFTPD's do: after the last byte it waits
    // (10 s at most) for the client to close the data connection before it
    // answers. Started when first asked for.
    int LingeringPort()
    {
        if (!lingering_) lingering_ = std::make_unique<ServerProcess>(root_.path(), LingeringClose());
        return lingering_->Port();
    }
    static QStringList LingeringClose() { return {QStringLiteral("--lingering-close"), QStringLiteral("10")}; }

private:
    Server() : root_(BenchDir() + QStringLiteral("/ftpbench-XXXXXX")), local_(BenchDir() + QStringLiteral("/ftplocal-XXXXXX"))
    {
        QDir().mkpath(root_.filePath(QStringLiteral("many")));
        for (int i = 0; i < kEntries; ++i) {
            QFile f(root_.filePath(QStringLiteral("many/entry-%1.dat").arg(i, 5, 10, QLatin1Char('0'))));
            if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(i % 97, 'e'));
        }
        process_ = std::make_unique<ServerProcess>(root_.path());
    }

    QTemporaryDir root_;
    QTemporaryDir local_;
    std::unique_ptr<ServerProcess> process_;
    std::unique_ptr<ServerProcess> lingering_;
    bool bigDone_ = false;
};

// A passive connection to the shared server.
inline void Configure(TFtpEx& c) { Configure(c, Server::Get().Port()); }

} // namespace ftpbench
