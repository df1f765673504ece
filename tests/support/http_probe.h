#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPair>
#include <QString>
#include <QUrl>
#include <nlohmann/json.hpp>

// What one HTTP exchange gave.
struct HttpResult {
    bool finished = false; // false: no answer within the guard time
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0; // 0 when no status line arrived
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;
    QUrl url; // the final address after redirects

    QByteArray header(const QByteArray &name) const; // case-insensitive; empty when absent
    bool hasHeader(const QByteArray &name) const;
    // The body as JSON; a discarded value when it is not JSON.
    nlohmann::json json() const;
};

// A small blocking HTTP helper for tests that talk to the local service directly. Each call
// runs the event loop until the answer is complete (or `guardMs` passes, which only keeps a
// broken test from hanging).
class HttpProbe {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;
    using Form = QList<QPair<QString, QString>>;

    HttpResult get(const QString &url, const Headers &headers = {});
    HttpResult post(const QString &url, const Form &form, const Headers &headers = {});
    // Any prepared request; `body` is sent for POST.
    HttpResult send(const QNetworkRequest &request, const QByteArray &verb = "GET",
                    const QByteArray &body = {});

    static QByteArray encodeForm(const Form &form);
    QNetworkAccessManager &manager() { return m_manager; }

    int guardMs = 20000;

private:
    QNetworkAccessManager m_manager;
};
