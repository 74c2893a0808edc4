#pragma once
// The tests' own FTP servers on 127.0.0.1 (free port): pyftpdlib over a
// temporary folder and a scripted hostile one; and the helpers the FTP tests
// share (GoogleTest and QtTest alike).
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "ftp/FtpEx.h"
#include "ftp/FtpPaneListing.h"
#include "platform/PathParts.h"
#include "tests/foundation/LogTestUtil.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <ostream>

// A server script of the tests on 127.0.0.1 and a free port: it prints
// "PORT n" once it listens and ends when its standard input closes.
class ScriptServer {
public:
    ~ScriptServer() { Stop(); }
    int Port() const { return port_; }
    // A connection configured for this server, not yet connected.
    void Configure(TFtpEx& c, bool passive = true) const
    {
        c.Host = QStringLiteral("127.0.0.1");
        c.Port = port_;
        c.Username = QStringLiteral("user");
        c.Password = QStringLiteral("secret");
        c.Passive = passive;
        c.ReadTimeout = 20000;
    }

protected:
    void Start(const QStringList& arguments)
    {
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        // The server logs every command; nobody reads it, and a full pipe would stop the server.
        process_.setStandardErrorFile(QProcess::nullDevice());
        process_.start();
        if (!process_.waitForStarted(20000)) return;
        // One line, "PORT n"; a slow machine gets 60 s.
        for (int i = 0; i < 600 && !process_.canReadLine(); ++i) process_.waitForReadyRead(100);
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("PORT ")) port_ = line.mid(5).toInt();
    }
    void Stop()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

private:
    QProcess process_;
    int port_ = 0;
};

// A pyftpdlib server of the test's own over a temporary folder.
class FtpServer : public ScriptServer {
public:
    explicit FtpServer(const QStringList& extra = {})
    {
        Start(QStringList{QStringLiteral(VESK2_FTP_TEST_SERVER), QStringLiteral("--root"), Root()} + extra);
    }
    ~FtpServer() { Stop(); } // before the folder goes

    QString Root() const { return dir_.path(); }
    QString Local(const QString& rel) const { return dir_.path() + u'/' + rel; }

    void MakeFile(const QString& rel, const QByteArray& data) const
    {
        const QString path = Local(rel);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write(data);
    }
    void MakeDir(const QString& rel) const { QDir().mkpath(Local(rel)); }
    QByteArray Read(const QString& rel) const
    {
        QFile f(Local(rel));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    QTemporaryDir dir_;
};

// A pane's connect box as a test answers it: the address's host, port, user
// and folder, the test password, passive mode; then what the case changes.
inline TFtpPaneListing::AskConnect AnswerConnect(std::function<void(FtpConnectSettings&)> change = {})
{
    return [change = std::move(change)](const QString& host, int port, const QString& user, const QString& path, int,
                                        FtpConnectSettings& s) {
        s.Host = host;
        s.Port = port;
        s.User = user;
        s.Password = QStringLiteral("secret");
        s.Dir = path;
        s.Passive = true;
        if (change) change(s);
        return true;
    };
}

// The command lines a server of the tests took (its --command-log file).
inline QStringList CommandsTaken(const QString& logPath)
{
    QFile f(logPath);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// How long a plain client of server takes to rename each of sources, in
// milliseconds: the files renamed into /aside (which must be there) and
// back in one session, half of the whole. A cost test's figure beside
// which the program's own is bounded, from the same run.
inline qint64 PlainRenameMs(const FtpServer& server, const QStringList& sources)
{
    TFtpEx plain;
    server.Configure(plain);
    plain.Connect();
    QElapsedTimer t;
    t.start();
    for (const QString& source : sources) plain.RenameEx(source, QStringLiteral("/aside/") + platform::LastPart(source));
    for (const QString& source : sources) plain.RenameEx(QStringLiteral("/aside/") + platform::LastPart(source), source);
    const qint64 ms = t.elapsed() / 2;
    plain.Disconnect();
    return ms;
}

// The scripted server of ftp_hostile_server.py: listings that name entries
// outside their folder, endless greetings and replies, strangers on the
// data port.
class HostileServer : public ScriptServer {
public:
    explicit HostileServer(const QStringList& extra = {})
    {
        Start(QStringList{QStringLiteral(VESK2_FTP_HOSTILE_SERVER)} + extra);
    }
};

