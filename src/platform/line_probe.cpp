#include "platform/line_probe.h"

#include "platform/media_identity.h"
#include "platform/redirect_follower.h"
#include "utils/web_address.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// The network stack may buffer at most this much of a body before the probe stops it.
constexpr qint64 readBufferSize = 4 * 1024;

struct LaterDeleter {
    void operator()(QObject *object) const { object->deleteLater(); }
};

// Ends a reply whose status is all the probe wanted. The abort goes through the event loop,
// so that an answer whose end is already on its way (a short error page) finishes by itself.
void stopLater(ReplyHandle reply) {
    QNetworkReply *raw = reply.get();
    QMetaObject::invokeMethod(
        raw,
        [raw] {
            if (!raw->isFinished())
                raw->abort();
        },
        Qt::QueuedConnection);
    // The handle hands the reply to the event loop for deletion after the abort.
}

} // namespace

QCoro::Task<std::optional<int>> probeLine(QString url, LineProbeLimits limits) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || !isWebAddress(address))
        co_return std::nullopt;

    FollowRequest request;
    request.url = address;
    request.headers = {{QByteArrayLiteral("Range"), QByteArrayLiteral("bytes=0-1")},
                       {QByteArrayLiteral("User-Agent"), mediaUserAgent()},
                       {QByteArrayLiteral("referer"), douyinReferer()}};
    FollowLimits followLimits;
    followLimits.connectTimeout = std::chrono::milliseconds::zero(); // no limit on connecting
    followLimits.receiveTimeout = limits.receiveTimeout;
    followLimits.maxRedirects = limits.maxRedirects;
    followLimits.readBufferSize = readBufferSize;
    followLimits.end = FollowEnd::Headers;

    // A client of its own for each probe; it goes through the event loop for deletion, after
    // the reply it owns has been stopped.
    const std::unique_ptr<QNetworkAccessManager, LaterDeleter> network(new QNetworkAccessManager);
    FollowedReply followed = co_await followRedirects(*network, std::move(request), followLimits);
    if (followed.failure != FollowFailure::None || !followed.reply)
        co_return std::nullopt;
    const QVariant status = followed.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    stopLater(std::move(followed.reply));
    if (!status.isValid())
        co_return std::nullopt;
    co_return status.toInt();
}
