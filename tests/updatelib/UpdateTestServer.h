#pragma once
// The update tests' own HTTP(S) server (update_test_server.py) on a free
// loopback port, and a throw-away certificate authority made with openssl.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>


#include <memory>

namespace updatetest {

// A CA and a server certificate for 127.0.0.1, 127.0.0.2 and localhost.
class TestCertificates {
public:
    TestCertificates()
    {
        const QString d = dir_.path();
        caFile = d + "/ca.pem";
        certFile = d + "/server.pem";
        keyFile = d + "/server.key";
        const QString ext = d + "/ext.cnf";
        QFile f(ext);
        if (f.open(QIODevice::WriteOnly))
            f.write("subjectAltName=IP:127.0.0.1,IP:127.0.0.2,DNS:localhost\n");
        f.close();
        ok = Run({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
                  d + "/ca.key", "-out", caFile, "-days", "2", "-subj", "/CN=vesk2 test CA"})
             && Run({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", keyFile,
                     "-out", d + "/server.csr", "-subj", "/CN=127.0.0.1"})
             && Run({"x509", "-req", "-in", d + "/server.csr", "-CA", caFile, "-CAkey", d + "/ca.key",
                     "-CAcreateserial", "-out", certFile, "-days", "2", "-extfile", ext});
    }

    bool ok = false;
    QString caFile, certFile, keyFile;

private:
    static bool Run(const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start("/usr/bin/openssl", args);
        if (!p.waitForFinished(60000)) return false;
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    QTemporaryDir dir_;
};

class TestServer {
public:
    // Serves root on bindAddress; with certificates over HTTPS.
    TestServer(const QString& root, const TestCertificates* tls = nullptr,
               const QString& bindAddress = "127.0.0.1")
        : root_(root), host_(bindAddress), tls_(tls != nullptr)
    {
        QStringList args{UPDATE_TEST_SERVER, "--root", root, "--bind", bindAddress, "--lifetime", "600"};
        if (tls) args << "--cert" << tls->certFile << "--key" << tls->keyFile;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start("/usr/bin/python3", args);
        if (!process_.waitForStarted(30000)) return;
        QByteArray line;
        while (!line.contains('\n') && process_.waitForReadyRead(30000)) line += process_.readLine();
        if (line.startsWith("PORT ")) port_ = line.mid(5).trimmed().toInt();
    }
    ~TestServer()
    {
        process_.kill(); // our own child, by its id
        process_.waitForFinished(10000);
    }
    bool Ok() const { return port_ > 0; }
    int Port() const { return port_; }
    QString Url(const QString& path) const
    {
        return QString("%1://%2:%3%4").arg(tls_ ? "https" : "http", host_).arg(port_).arg(path);
    }
    QString ProxyAddress() const { return QString("%1:%2").arg(host_).arg(port_); }
    // Lines the server logged to name ("requests.log", "proxy.log").
    QStringList Log(const QString& name) const
    {
        QFile f(root_ + "/" + name);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QString root_, host_;
    bool tls_;
    int port_ = 0;
    QProcess process_;
};

} // namespace updatetest
