/*
 * Sends a request through a QNetworkAccessManager and blocks in a nested event loop until the
 * reply finishes or the guard time runs out, then copies the outcome into a plain HttpResult. The
 * get and post helpers only prepare the request, and send() does the waiting for both. The nested
 * loop also lets a server living in the same thread answer meanwhile.
 */
#include "http_probe.h"

#include <QEventLoop>
#include <QTimer>

QByteArray HttpResult::header(const QByteArray &name) const {
    for (const auto &pair : headers) {
        // The first match wins, so a header that was sent twice gives its first value.
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return pair.second;
    }
    return {};
}

// Tells an absent header from one sent with an empty value, which header() cannot.
bool HttpResult::hasHeader(const QByteArray &name) const {
    for (const auto &pair : headers) {
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

nlohmann::json HttpResult::json() const {
    // The last argument turns exceptions off, so a malformed body gives a discarded value instead
    // of throwing.
    return nlohmann::json::parse(body.constBegin(), body.constEnd(), nullptr, false);
}

QByteArray HttpProbe::encodeForm(const Form &form) {
    QByteArray encoded;
    for (const auto &[key, value] : form) {
        // Every pair adds at least '=', so the text is empty only before the first one. The pairs
        // ("a b", "1&2") and ("c", "") give "a%20b=1%262&c=".
        if (!encoded.isEmpty())
            encoded += '&';
        encoded += key.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    return encoded;
}

HttpResult HttpProbe::get(const QString &url, const Headers &headers) {
    QNetworkRequest request{QUrl(url)};
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return send(request);
}

HttpResult HttpProbe::post(const QString &url, const Form &form, const Headers &headers) {
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Set after the form type, so a Content-Type given by the caller replaces it.
    for (const auto &[name, value] : headers)
        request.setRawHeader(name, value);
    return send(request, "POST", encodeForm(form));
}

HttpResult HttpProbe::send(const QNetworkRequest &request, const QByteArray &verb,
                           const QByteArray &body) {
    // get() and post() rather than sendCustomRequest(): a custom request carries an upload
    // body, and QNetworkAccessManager sends such a request a second time when it is redirected.
    QNetworkReply *reply = verb == "GET"    ? m_manager.get(request)
                           : verb == "POST" ? m_manager.post(request, body)
                                            : m_manager.sendCustomRequest(request, verb, body);
    QEventLoop loop;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    guard.start(guardMs);
    // A reply that is already finished will not signal again, and the loop would then run until
    // the guard fires.
    if (!reply->isFinished())
        loop.exec();

    HttpResult result;
    // Read before abort(), which itself finishes the reply and would hide the timeout.
    result.finished = reply->isFinished();
    if (!result.finished)
        reply->abort();
    result.error = reply->error();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    result.headers = reply->rawHeaderPairs();
    result.url = reply->url();
    reply->deleteLater();
    return result;
}
