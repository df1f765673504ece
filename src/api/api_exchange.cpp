#include "api/api_exchange.h"

#include "utils/reply_handle.h"
#include "utils/wakeup.h"
#include "utils/web_address.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

namespace {

bool declaresJson(const QNetworkReply &reply) {
    const QByteArray type = reply.header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QByteArray mime = type.split(';').constFirst().trimmed().toLower();
    return mime.endsWith("/json") || mime.endsWith("+json");
}

// Aborts a reply that makes no progress within the limit of its phase: connecting until
// the request goes out, sending while its body is written, receiving after that (each
// arrival of answer data starts the receive limit again).
class ReplyDeadline : public QObject {
public:
    ReplyDeadline(QNetworkReply *reply, const ApiLimits &limits)
        : m_reply(reply)
        , m_limits(limits) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_expired = true;
            if (m_reply)
                m_reply->abort();
        });
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0 && !m_receiving)
                m_timer.start(m_limits.send);
        });
        connect(reply, &QNetworkReply::requestSent, this, [this] { startReceiving(); });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] { startReceiving(); });
        connect(reply, &QNetworkReply::downloadProgress, this, [this] { startReceiving(); });
        connect(reply, &QNetworkReply::finished, &m_timer, &QTimer::stop);
        m_timer.start(m_limits.connect);
    }

    bool expired() const { return m_expired; }

private:
    void startReceiving() {
        m_receiving = true;
        m_timer.start(m_limits.receive);
    }

    QPointer<QNetworkReply> m_reply;
    ApiLimits m_limits;
    QTimer m_timer;
    bool m_receiving = false;
    bool m_expired = false;
};

// Reads an answer as it arrives, at most `limit` bytes: a longer one (declared or received) is
// cut off at once and read no further. Wakes the waiting exchange when the reply has
// finished, or was deleted with its client.
class AnswerReader : public QObject {
public:
    AnswerReader(QNetworkReply *reply, qint64 limit)
        : m_reply(reply)
        , m_limit(limit) {
        connect(reply, &QNetworkReply::metaDataChanged, this, &AnswerReader::checkDeclaredLength);
        connect(reply, &QNetworkReply::readyRead, this, &AnswerReader::read);
        connect(reply, &QNetworkReply::finished, &m_done, &Wakeup::wake);
        connect(reply, &QObject::destroyed, &m_done, &Wakeup::wake);
    }

    QCoro::Task<> waitUntilFinished() {
        while (m_reply && !m_reply->isFinished())
            co_await m_done.wait();
    }

    bool replyGone() const { return !m_reply; }
    bool tooLong() const { return m_tooLong; }
    QByteArray body() {
        read();
        return m_body;
    }

private:
    void checkDeclaredLength() {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > m_limit)
            cutOff();
    }

    void read() {
        if (!m_reply || m_tooLong)
            return;
        m_body += m_reply->read(m_limit + 1 - m_body.size());
        if (m_body.size() > m_limit)
            cutOff();
    }

    void cutOff() {
        m_tooLong = true;
        m_body.clear();
        if (!m_reply->isFinished())
            m_reply->abort();
    }

    QPointer<QNetworkReply> m_reply;
    qint64 m_limit;
    QByteArray m_body;
    bool m_tooLong = false;
    Wakeup m_done;
};

bool hasSuccessStatus(const QNetworkReply &reply) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    return status.isValid() && status.toInt() >= 200 && status.toInt() <= 299;
}

TransportFailure classify(const QNetworkReply &reply, bool expired) {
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
    if (failure.kind != Kind::Certificate && status.isValid() &&
        (failure.status < 200 || failure.status > 299))
        failure.kind = Kind::BadStatus;
    if (expired)
        failure.kind = Kind::Timeout;
    return failure;
}

bool failed(const QNetworkReply &reply, bool expired) {
    if (expired || reply.error() != QNetworkReply::NoError)
        return true;
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    return !status.isValid() || code < 200 || code > 299;
}

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The address a redirect within `origin` leads to; nothing for any other answer.
std::optional<QUrl> redirectWithinOrigin(const QNetworkReply &reply, const QUrl &origin) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = reply.rawHeader("Location").trimmed();
    if (!isRedirectStatus(status) || location.isEmpty())
        return std::nullopt;
    const QUrl target = reply.url().resolved(QUrl::fromEncoded(location));
    if (!sameOrigin(target, origin))
        return std::nullopt;
    return target;
}

TransportFailure cancelled() {
    TransportFailure failure;
    failure.kind = TransportFailure::Kind::Cancelled;
    return failure;
}

} // namespace

QCoro::Task<ExchangeOutcome> exchangeWithService(QNetworkAccessManager &http,
                                                 QNetworkRequest request, QByteArray verb,
                                                 std::optional<QByteArray> body, ApiLimits limits,
                                                 qint64 maxAnswerBytes, int maxRedirects) {
    const QUrl origin = request.url();
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    for (int redirects = 0;; ++redirects) {
        // Named values only: GCC 12 mishandles temporaries of a conditional in a coroutine.
        QNetworkReply *sent = nullptr;
        if (verb == "GET" && !body) {
            sent = http.get(request);
        } else {
            const QByteArray payload = body.value_or(QByteArray());
            sent = http.sendCustomRequest(request, verb, payload);
        }
        ReplyHandle reply(sent);
        ReplyDeadline deadline(reply.get(), limits);
        AnswerReader answer(reply.get(), maxAnswerBytes);
        co_await answer.waitUntilFinished();

        ExchangeOutcome outcome;
        if (answer.replyGone()) { // deleted with its manager
            (void)reply.release();
            outcome.failure = cancelled();
            co_return outcome;
        }
        const bool expired = deadline.expired();
        if (!expired && redirects < maxRedirects) {
            if (const auto target = redirectWithinOrigin(*reply, origin)) {
                const int status =
                    reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                if (status != 307 && status != 308 && (body || status == 303)) {
                    verb = "GET";
                    body.reset();
                }
                request.setUrl(*target);
                continue;
            }
        }
        if (answer.tooLong() && !expired && hasSuccessStatus(*reply)) {
            outcome.badFormat = true;
        } else if (failed(*reply, expired)) {
            outcome.failure = classify(*reply, expired);
        } else if (!declaresJson(*reply)) {
            outcome.badFormat = true;
        } else {
            outcome.body = answer.body();
        }
        co_return outcome;
    }
}
