#pragma once

#include <QSslServer>
#include <QString>
#include <QTemporaryDir>

// An HTTPS endpoint on 127.0.0.1 with a throwaway self-signed certificate (made with the
// openssl command in a temporary directory; nothing is kept). A client that verifies
// certificates must refuse it.
class TlsEndpoint {
public:
    TlsEndpoint();
    bool isListening() const { return m_server.isListening(); }
    // "https://127.0.0.1:N"
    QString origin() const;

private:
    QTemporaryDir m_dir;
    QSslServer m_server;
};
