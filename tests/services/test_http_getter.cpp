/*
 * Runs the HTTP getter against a local TLS server and checks what reaches the caller: a status
 * with a body, a timeout error or a request error. The setup makes a key and a self-signed
 * certificate with the openssl tool, starts the server with them and keeps the certificate, which
 * the requests then name as their CA. The path of a request selects the server's behaviour, and
 * the timeout and the trust are set on the request itself. The server lives in the same thread as
 * the tests, so it can answer only while waiting for a reply runs the event loop.
 */
#include "core/wait.h"
#include "services/http_getter.h"

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A small HTTPS server on 127.0.0.1: "/ok" answers 200, "/missing" 404, "/silent" never.
class LocalHttpsServer final : public QObject {
public:
    LocalHttpsServer(const QSslCertificate& certificate, const QSslKey& key)
    {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.setLocalCertificate(certificate);
        configuration.setPrivateKey(key);
        _server.setSslConfiguration(configuration);
        // One signal may stand for several queued connections, so the loop takes them until the
        // queue gives null.
        connect(&_server, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* socket = _server.nextPendingConnection())
                serve(socket);
        });
    }

    // No port is given, so the system picks a free one. url() reads it back and is therefore
    // useful only after this has succeeded.
    bool listen() { return _server.listen(QHostAddress::LocalHost); }
    QUrl url(const QString& path) const
    {
        return QUrl(u"https://127.0.0.1:"_s + QString::number(_server.serverPort()) + path);
    }

private:
    void serve(QTcpSocket* socket)
    {
        // The socket removes itself once the connection ends, so sockets don't pile up until the
        // server is destroyed.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            // A request may arrive in pieces. Peeking leaves the bytes in the buffer, so the next
            // signal sees them again together with the new ones, until the blank line that ends
            // the headers is there.
            const QByteArray request = socket->peek(socket->bytesAvailable());
            if (!request.contains("\r\n\r\n"))
                return;
            socket->readAll();
            // "GET /ok HTTP/1.1" split at blanks has "/ok" at index 1. With fewer parts, value()
            // gives an empty array, which is answered with 404.
            const QByteArray path = request.split(' ').value(1);
            // The connection stays open without a single byte sent, so it is the client's timeout
            // that has to end the request.
            if (path == "/silent")
                return;
            const bool found = path == "/ok";
            const QByteArray body = found ? "hello" : "nope";
            // The length is taken from the body, 5 for "hello" and 4 for "nope", and must match it
            // for the client to read the answer whole.
            socket->write(QByteArray(found ? "HTTP/1.1 200 OK\r\n" : "HTTP/1.1 404 Not Found\r\n") +
                          "Content-Length: " + QByteArray::number(body.size()) +
                          "\r\nConnection: close\r\n\r\n" + body);
            // Closes only after the bytes still waiting have been written, so the answer isn't cut
            // off.
            socket->disconnectFromHost();
        });
    }

    QSslServer _server;
};

} // namespace

// The network getter against a real TLS server whose certificate is made for this run and
// trusted only through the request's own CA list.
class TestHttpGetter : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    QSslCertificate _certificate;
    std::unique_ptr<LocalHttpsServer> _server;

    // The CA list is replaced, not extended, so a trusted request accepts this run's certificate
    // alone. An untrusted one keeps the default configuration, which doesn't know it.
    QNetworkRequest request(const QString& path, bool trusted = true, int timeoutMs = 10000) const
    {
        QNetworkRequest request(_server->url(path));
        if (trusted) {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setCaCertificates({_certificate});
            request.setSslConfiguration(configuration);
        }
        request.setTransferTimeout(timeoutMs);
        return request;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so a machine without TLS support or the
        // openssl tool reports no failures.
        if (!QSslSocket::supportsSsl())
            QSKIP("no TLS backend");
        const QString openssl = QStandardPaths::findExecutable(u"openssl"_s);
        if (openssl.isEmpty())
            QSKIP("openssl is not installed");
        QVERIFY(_dir.isValid());
        QProcess process;
        process.setWorkingDirectory(_dir.path());
        process.start(openssl,
                      {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s, u"2"_s,
                       u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s, u"subjectAltName=IP:127.0.0.1"_s,
                       u"-keyout"_s, u"key.pem"_s, u"-out"_s, u"cert.pem"_s});
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);

        QFile certFile(_dir.filePath(u"cert.pem"_s));
        QFile keyFile(_dir.filePath(u"key.pem"_s));
        QVERIFY(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
        _certificate = QSslCertificate(certFile.readAll(), QSsl::Pem);
        const QSslKey key(keyFile.readAll(), QSsl::Rsa, QSsl::Pem);
        // A file that can't be parsed gives a null object rather than an error, so this stops the
        // run before the server starts with an unusable identity.
        QVERIFY(!_certificate.isNull() && !key.isNull());
        _server = std::make_unique<LocalHttpsServer>(_certificate, key);
        QVERIFY(_server->listen());
    }

    void answersWithStatusAndBody_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addRow("200 with its body") << u"/ok"_s << 200 << QByteArray("hello");
        QTest::addRow("404 is an answer too") << u"/missing"_s << 404 << QByteArray("nope");
    }
    void answersWithStatusAndBody()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        corvane::NetworkHttpGetter getter;
        const corvane::HttpResponse response = corvane::test::waitFor(getter.get(request(path)));
        QCOMPARE(response.status, status);
        QCOMPARE(response.body, body);
    }

    void silentServerTimesOut()
    {
        corvane::NetworkHttpGetter getter;
        // 300 ms replaces the default of 10 seconds, as this test has to sit out the whole
        // timeout.
        QVERIFY_THROWS_EXCEPTION(corvane::HttpTimeoutError,
                                 corvane::test::waitFor(getter.get(request(u"/silent"_s, true, 300))));
    }

    // Certificate checks stay on: without the CA the handshake fails, and no status comes.
    void untrustedCertificateFails()
    {
        corvane::NetworkHttpGetter getter;
        // The timeout handler stands before the one for request errors, so a timeout can't pass as
        // the expected failure even if its type derives from the other.
        try {
            corvane::test::waitFor(getter.get(request(u"/ok"_s, false)));
            QFAIL("the request to an untrusted server succeeded");
        } catch (const corvane::HttpTimeoutError&) {
            QFAIL("an untrusted certificate was reported as a timeout");
        } catch (const corvane::HttpRequestError& error) {
            QVERIFY(!error.message().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestHttpGetter)
#include "test_http_getter.moc"
