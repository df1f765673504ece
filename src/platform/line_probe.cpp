#include "platform/line_probe.h"

#include "platform/media_identity.h"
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

} // namespace

QCoro::Task<std::optional<int>> probeLine(QString url, HttpDeadlines deadlines) {
    const QUrl address(url, QUrl::StrictMode);
    if (!address.isValid() || !isWebAddress(address))
        co_return std::nullopt;

    HttpRequest request;
    request.url = address;
    request.headers = {{QByteArrayLiteral("Range"), QByteArrayLiteral("bytes=0-1")},
                       {QByteArrayLiteral("User-Agent"), mediaUserAgent()},
                       {QByteArrayLiteral("referer"), douyinReferer()}};
    request.readBufferSize = readBufferSize;

    // A client of its own for each probe; it goes through the event loop for deletion, after
    // the call has let go of its reply.
    const std::unique_ptr<QNetworkAccessManager, LaterDeleter> network(new QNetworkAccessManager);
    HttpCall call(*network, std::move(request), deadlines);
    co_await call.answer();
    if (call.failure() != HttpFailure::None || !call.reply())
        co_return std::nullopt;
    const QVariant status = call.reply()->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        co_return std::nullopt;
    co_return status.toInt();
}
