/*
 * Makes a certificate with openssl, then answers TLS connections on a free loopback port with a
 * stored reply. When the directory or the certificate cannot be made, the constructor returns
 * before listening, so isListening() stays false. Connections are served from the event loop,
 * which must run in the server's thread for a client to get an answer.
 */
#include "tls_endpoint.h"

#include <memory>

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>

namespace {

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TlsEndpoint::TlsEndpoint() {
    if (!m_dir.isValid())
        return;
    const QString keyPath = m_dir.filePath(QStringLiteral("key.pem"));
    const QString certPath = m_dir.filePath(QStringLiteral("cert.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   keyPath, QStringLiteral("-out"), certPath, QStringLiteral("-days"),
                   QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // waitForFinished() is also false when openssl could not be started.
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
        return;

    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    m_certificate = QSslCertificate(readFile(certPath), QSsl::Pem);
    config.setLocalCertificate(m_certificate);
    config.setPrivateKey(QSslKey(readFile(keyPath), QSsl::Rsa, QSsl::Pem));
    // The server asks its clients for no certificate; a client's own check of this server is
    // unaffected.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    m_server.setSslConfiguration(config);
    QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server, [this] {
        // Takes everything queued, as one signal may stand for several connections.
        while (m_server.hasPendingConnections())
            serve(qobject_cast<QSslSocket *>(m_server.nextPendingConnection()));
    });
    m_server.listen(QHostAddress::LocalHost, 0);
}

void TlsEndpoint::serve(QSslSocket *socket) {
    if (!socket)
        return;
    // A request may arrive over several reads, so the buffer is shared with the handler and freed
    // along with it.
    auto request = std::make_shared<QByteArray>();
    QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll());
        // The blank line ends the headers; a body is not waited for. The answer is read here, so
        // setAnswer() also affects connections already open.
        if (!request->contains("\r\n\r\n"))
            return;
        socket->write(m_answer);
        // Closes only after the pending answer has been written.
        socket->disconnectFromHost();
    });
    QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}

QString TlsEndpoint::origin() const {
    return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort());
}

TlsEndpoint::Trust::Trust(const QSslCertificate &certificate)
    : m_original(QSslConfiguration::defaultConfiguration()) {
    // Changes a copy, leaving m_original for the destructor to restore. Nested Trust objects must
    // therefore end in reverse order of creation.
    QSslConfiguration trusting = m_original;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
}
