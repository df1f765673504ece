#include "platform/line_probe.h"

#include "utils/web_address.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace {

// The identity every media request of the client carries (the download client sends the same).
const QByteArray userAgent = QByteArrayLiteral("veldo-client");
const QByteArray douyinHomePage = QByteArrayLiteral("https://www.douyin.com/");

// The network stack may buffer at most this much of a body before the probe stops it.
constexpr qint64 readBufferSize = 4 * 1024;

struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// ---- Redirects ----
// The network stack follows redirects itself (at most `maxRedirects`, never from https to
// http); this is the one place that decides which hops the probe accepts and which answers
// are hops rather than the final answer.

bool isFollowedRedirect(const QNetworkReply &reply) {
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool redirectStatus = status == 301 || status == 302 || status == 303 || status == 305 ||
                                status == 307 || status == 308;
    return redirectStatus && reply.hasRawHeader("Location");
}

bool isAcceptedHop(const QUrl &from, const QUrl &to) {
    if (!isWebAddress(to))
        return false;
    return !(from.scheme() == QLatin1String("https") && to.scheme() == QLatin1String("http"));
}

void configureRedirects(QNetworkRequest &request, int maxRedirects) {
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(maxRedirects);
}

// ---- One probe ----

// Watches one reply: keeps the receive limit, and aborts the reply as soon as the final
// answer's headers are in. Lives on the probing coroutine's frame while the reply runs.
class ProbeWatch : public QObject {
public:
    ProbeWatch(QNetworkReply *reply, std::chrono::milliseconds receiveTimeout)
        : m_reply(reply) {
        m_timer.setSingleShot(true);
        m_timer.setInterval(receiveTimeout);
        connect(&m_timer, &QTimer::timeout, this, [this] { stop(std::nullopt); });
        connect(reply, &QNetworkReply::requestSent, this, [this] { m_timer.start(); });
        connect(reply, &QNetworkReply::redirected, this, &ProbeWatch::onRedirected);
        connect(reply, &QNetworkReply::metaDataChanged, this, &ProbeWatch::onHeaders);
    }

    // The outcome, once the reply has finished.
    std::optional<int> status() const {
        if (m_decided)
            return m_status;
        switch (m_reply->error()) {
        case QNetworkReply::TooManyRedirectsError:
        case QNetworkReply::InsecureRedirectError:
        case QNetworkReply::OperationCanceledError:
            return std::nullopt;
        default:
            break;
        }
        const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return code.isValid() ? std::optional<int>(code.toInt()) : std::nullopt;
    }

private:
    void onRedirected(const QUrl &target) {
        if (!isAcceptedHop(m_reply->url(), target)) {
            stop(std::nullopt);
            return;
        }
        m_timer.stop();
    }

    void onHeaders() {
        if (m_decided || isFollowedRedirect(*m_reply))
            return;
        const QVariant code = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (code.isValid())
            stop(code.toInt());
    }

    // Settles the outcome and ends the reply. The abort goes through the event loop, so that
    // an answer whose end is already on its way (a short error page) finishes by itself first.
    void stop(std::optional<int> status) {
        if (m_decided)
            return;
        m_decided = true;
        m_status = status;
        m_timer.stop();
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_reply->isFinished())
                    m_reply->abort();
            },
            Qt::QueuedConnection);
    }

    QNetworkReply *m_reply;
    QTimer m_timer;
    bool m_decided = false;
    std::optional<int> m_status;
};

} // namespace

QCoro::Task<std::optional<int>> probeLine(QString url, LineProbeLimits limits) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || !isWebAddress(address))
        co_return std::nullopt;

    QNetworkRequest request(address);
    request.setRawHeader("Range", "bytes=0-1");
    request.setRawHeader("User-Agent", userAgent);
    request.setRawHeader("referer", douyinHomePage);
    configureRedirects(request, limits.maxRedirects);

    // A client of its own for each probe. The reply and its client go through the event loop
    // for deletion: the coroutine may end while the reply is still emitting.
    const std::unique_ptr<QNetworkAccessManager, LaterDeleter> network(new QNetworkAccessManager);
    const std::unique_ptr<QNetworkReply, LaterDeleter> reply(network->get(request));
    reply->setReadBufferSize(readBufferSize);
    ProbeWatch watch(reply.get(), limits.receiveTimeout);
    while (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    co_return watch.status();
}
