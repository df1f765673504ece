/*
 * Takes each HTTP request from arrival to answer. The request is recorded, logged and announced by
 * a signal, and then the fault table is asked about its path. Without a fault the router answers
 * at once; with one, the exchange may first wait for releaseHeld, then for a delay, and ends in
 * serve. Waiting exchanges are kept alive by the shared pointer in the held list or in the timer.
 */
#include "sim_server.h"

#include "accounts.h"
#include "fault_table.h"
#include "request_log.h"
#include "sim_service.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QTimer>

namespace sim {

SimServer::SimServer(SimService &service, QObject *parent)
    : QAbstractHttpServer(parent)
    , m_service(service) {}

RecordedRequest SimServer::record(const QHttpServerRequest &request) {
    RecordedRequest recorded;
    const auto methods = QMetaEnum::fromType<QHttpServerRequest::Method>();
    recorded.method = QByteArray(methods.valueToKey(static_cast<int>(request.method()))).toUpper();
    recorded.path = request.url().path();
    // The query is taken still encoded, so an encoded "&" inside a value is not mistaken for a
    // separator.
    recorded.query = decodeForm(request.url().query(QUrl::FullyEncoded).toLatin1());
    // Names are stored in lower case because the handlers look them up that way, as in "if-range".
    for (const auto &header : request.headers())
        recorded.headers.append({header.first.toLower(), header.second});
    recorded.body = request.body();
    // A POST without a content type counts as a form, and the prefix test also accepts a type
    // followed by a charset.
    const QByteArray type = recorded.header("content-type").toLower();
    if (recorded.method == "POST" &&
        (type.isEmpty() || type.startsWith("application/x-www-form-urlencoded")))
        recorded.form = decodeForm(recorded.body);
    return recorded;
}

bool SimServer::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) {
    RecordedRequest recorded = record(request);
    // The session and then the id are filled in before the exchange and the signal get their
    // copies, so all of them describe the same logged request.
    recorded.session = m_service.accounts().describeSession(recorded.header("token").trimmed());
    recorded.id = m_service.log().record(recorded);
    auto exchange = std::make_shared<Exchange>(socket, recorded);
    // An exchange can outlive the service; the guarded pointer then turns the byte count into a
    // no-op.
    QPointer<SimService> service(&m_service);
    exchange->setBodyCounter([service, id = recorded.id](qint64 bytes) {
        if (service)
            service->log().addBodyBytes(id, bytes);
    });
    // A test may set the fault for this very request from here.
    emit m_service.requestReceived(recorded);
    // Faults and held answers share this short form: "/api/user" becomes "/user", while media
    // paths stay whole.
    QString key = recorded.path;
    if (key.startsWith(QLatin1String("/api/")))
        key = key.mid(4);
    const std::optional<Fault> fault = m_service.faults().take(key);
    if (!fault) {
        m_router.dispatch(exchange);
        return true;
    }
    Fault now = *fault;
    if (now.held) {
        now.held = false; // what follows the release: the delay, then the answer
        m_held.append({key, exchange, now});
    } else if (now.delayMs > 0) {
        // With `this` as context the timer is dropped if the server is destroyed first.
        QTimer::singleShot(now.delayMs, this, [this, exchange, now] { serve(exchange, now); });
    } else {
        serve(exchange, now);
    }
    return true;
}

bool SimServer::releaseHeld(const QString &key) {
    for (qsizetype i = 0; i < m_held.size(); ++i) {
        if (m_held.at(i).key != key)
            continue;
        // The entry leaves the list before it is served, so a second release cannot find it again.
        const HeldAnswer held = m_held.takeAt(i);
        if (held.fault.delayMs > 0) {
            QTimer::singleShot(held.fault.delayMs, this,
                               [this, held] { serve(held.exchange, held.fault); });
        } else {
            serve(held.exchange, held.fault);
        }
        return true;
    }
    return false;
}

void SimServer::serve(const ExchangePtr &exchange, const Fault &fault) {
    // The client may have gone away while the answer was held or delayed.
    if (!exchange->isOpen()) {
        exchange->abandon();
        return;
    }
    if (fault.drop) {
        exchange->drop();
    } else if (fault.status != 0 || fault.body) {
        // A fault with only a body answers 200, and one with only a status has an empty body.
        const int status = fault.status != 0 ? fault.status : 200;
        const QByteArray body = fault.body.value_or(QByteArray());
        if (!fault.chunked) {
            exchange->respond(status, fault.contentType, body, fault.headers);
            return;
        }
        HeaderList headers = fault.headers;
        if (!fault.contentType.isEmpty())
            headers.prepend({"Content-Type", fault.contentType});
        exchange->stream(
            status, headers, 0, body.size(),
            [body](qint64 offset, qint64 length) { return body.mid(offset, length); },
            BodyEnd::Chunked);
    } else {
        // The cut has to be set before dispatch, since the handler starts the answer there. 0 is a
        // valid cut point; a negative value means none.
        if (fault.cutAfter >= 0)
            exchange->cutBodyAfter(fault.cutAfter, fault.cutStalls);
        m_router.dispatch(exchange);
    }
}

void SimServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) {
    auto responder = makeResponder(request, socket);
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace sim
