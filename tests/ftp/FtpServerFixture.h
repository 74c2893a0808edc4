#pragma once
// A pyftpdlib server of the test's own on 127.0.0.1 (free port), over a
// temporary folder, and the helpers the FTP tests share (GoogleTest and
// QtTest alike).
#include "foundation/AppLogs.h"
#include "foundation/Log.h"
#include "tests/foundation/LogTestUtil.h"
#include "ftp/FtpEx.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

class FtpServer {
public:
    explicit FtpServer(const QStringList& extra = {})
    {
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(QStringList{QStringLiteral(VESK2_FTP_TEST_SERVER), QStringLiteral("--root"), Root()} + extra);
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
    ~FtpServer()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    int Port() const { return port_; }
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

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

