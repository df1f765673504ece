#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslServer>
#include <QString>
#include <QTemporaryDir>

// An HTTPS endpoint on 127.0.0.1 with a throwaway self-signed certificate (made with the
// openssl command in a temporary directory; nothing is kept). A client that verifies
// certificates must refuse it unless it was told to trust certificate(). Every request gets
// the same raw HTTP answer.
class TlsEndpoint {
public:
    TlsEndpoint();
    bool isListening() const { return m_server.isListening(); }
    // "https://127.0.0.1:N"
    QString origin() const;
    QSslCertificate certificate() const { return m_certificate; }
    // While the returned object lives, every new connection in this process trusts
    // certificate(); verification stays on. The default TLS set-up is restored afterwards.
    class Trust {
    public:
        explicit Trust(const QSslCertificate &certificate);
        ~Trust() { QSslConfiguration::setDefaultConfiguration(m_original); }
        Trust(const Trust &) = delete;
        Trust &operator=(const Trust &) = delete;

    private:
        QSslConfiguration m_original;
    };
    [[nodiscard]] Trust trust() const { return Trust(m_certificate); }
    // The raw answer (status line, headers, body) to every request.
    void setAnswer(const QByteArray &answer) { m_answer = answer; }

private:
    void serve(QSslSocket *socket);

    QTemporaryDir m_dir;
    QSslServer m_server;
    QSslCertificate m_certificate;
    QByteArray m_answer = "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n";
};
