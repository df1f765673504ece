/*
 * Runs one HTTP exchange and sorts its result into a failure, a bad format or a JSON body.
 * exchangeWithService() waits for the answer, then for its body, and checks the call's own failure
 * before it looks at the reply. One classify() overload translates failures of the call, such as
 * timeouts and refused redirects; the other translates network errors and bad statuses of the
 * reply. The envelope inside the body is not parsed here.
 */
#include "api/api_exchange.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

bool declaresJson(const QNetworkReply &reply) {
    const QByteArray type = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    // Parameters and case are dropped before the test: "Application/JSON; charset=utf-8" passes,
    // as does "application/problem+json". Without the header the type is empty and fails.
    const QByteArray mime = type.split(';').constFirst().trimmed().toLower();
    return mime.endsWith("/json") || mime.endsWith("+json");
}

bool hasSuccessStatus(const QNetworkReply &reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A reply without any HTTP status, as after a failed connection, does not count as a success.
    return status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
}

TransportFailure failureOf(TransportFailure::Kind kind, int status = 0) {
    TransportFailure failure;
    failure.kind = kind;
    failure.status = status;
    return failure;
}

// A failure of the request itself: a limit that ran out, a refused redirect (the status it
// came with), or a client that went away.
TransportFailure classify(const HttpCall &call) {
    using Kind = TransportFailure::Kind;
    switch (call.failure()) {
    case HttpFailure::ConnectTimeout:
    case HttpFailure::HeadersTimeout:
    case HttpFailure::SilenceTimeout:
    case HttpFailure::WholeTimeout:
        return failureOf(Kind::Timeout);
    // The status is kept for the message, so a refused 302 is reported with its number.
    case HttpFailure::TooManyRedirects:
    case HttpFailure::InsecureRedirect:
    case HttpFailure::UnsupportedRedirect:
    case HttpFailure::BodyRedirected:
        return failureOf(Kind::BadStatus, call.status());
    // None is listed to complete the switch; the caller classifies a call only once it has failed.
    case HttpFailure::None:
    case HttpFailure::Cancelled:
        break;
    }
    return failureOf(Kind::Cancelled);
}

// A failure of the answer: an error of the network, or a status outside 200-299.
TransportFailure classify(const QNetworkReply &reply) {
    TransportFailure failure;
    failure.detail = reply.errorString();
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    failure.status = status.isValid() ? status.toInt() : 0;
    using Kind = TransportFailure::Kind;
    switch (reply.error()) {
    case QNetworkReply::TimeoutError:
        failure.kind = Kind::Timeout;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        failure.kind = Kind::Certificate;
        break;
    case QNetworkReply::OperationCanceledError:
        failure.kind = Kind::Cancelled;
        break;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        failure.kind = Kind::Connection;
        break;
    default:
        failure.kind = Kind::Other;
        break;
    }
    // A status outside 200-299 outranks the network error, so a 404 is a bad status and not Other.
    // A connection lost in the middle of a 200 answer keeps its Connection kind, and a certificate
    // failure is never replaced.
    if (failure.kind != Kind::Certificate && status.isValid() &&
        (failure.status < 200 || failure.status > 299))
        failure.kind = Kind::BadStatus;
    return failure;
}

bool failed(const QNetworkReply &reply) {
    // Both tests are needed: an error can follow a 200 when the body breaks off, and a redirect
    // status can arrive without an error.
    return reply.error() != QNetworkReply::NoError || !hasSuccessStatus(reply);
}

} // namespace

QCoro::Task<ExchangeOutcome> exchangeWithService(QNetworkAccessManager &http, HttpRequest request,
                                                 ApiLimits limits, qint64 maxAnswerBytes) {
    HttpCall call(http, std::move(request), limits);
    co_await call.answer();
    ExchangeOutcome outcome;
    std::optional<QByteArray> body;
    if (call.failure() == HttpFailure::None)
        body = co_await call.readBody(maxAnswerBytes);
    // Tested again because reading the body can itself fail, for example by running into the
    // silence limit.
    if (call.failure() != HttpFailure::None) {
        outcome.failure = classify(call);
        co_return outcome;
    }
    const QNetworkReply &reply = *call.reply();
    // An over-long answer leaves `body` empty. With a 200 it is a bad format; with a 500 it goes
    // on to failed() and stays a bad status. The last branch can therefore count on `body` holding
    // a value.
    if (!body && hasSuccessStatus(reply))
        outcome.badFormat = true; // too long to be an envelope
    else if (failed(reply))
        outcome.failure = classify(reply);
    else if (!declaresJson(reply))
        outcome.badFormat = true;
    else
        outcome.body = *body;
    co_return outcome;
}
