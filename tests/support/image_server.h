#pragma once

#include <utility>

#include <QByteArray>
#include <QHostAddress>
#include <QHttpServer>
#include <QString>

// A loopback HTTP server for the image tests: "/cover/<name>" answers the cover given to
// listen(); tests add their own routes on `http`. `hits` counts the requests answered
// (routes added by a test count themselves).
struct ImageServer {
    QHttpServer http;
    QByteArray cover;
    quint16 port = 0;
    int hits = 0;

    // Starts serving `png` as every cover; false when no port could be taken.
    bool listen(QByteArray png) {
        cover = std::move(png);
        http.route(QStringLiteral("/cover/<arg>"), [this](const QString &) {
            ++hits;
            return QHttpServerResponse("image/png", cover);
        });
        port = http.listen(QHostAddress::LocalHost, 0);
        return port != 0;
    }

    // "http://127.0.0.1:<port>" + `path`
    QString address(const QString &path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }
};
