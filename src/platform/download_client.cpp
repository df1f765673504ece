#include "platform/download_client.h"

#include "platform/media_identity.h"
#include "platform/redirect_follower.h"
#include "utils/save_failure.h"
#include "utils/wakeup.h"
#include "utils/web_address.h"

#include <optional>

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

// How much the network stack may hold for us before it stops reading the socket, and the
// largest chunk taken from it at once.
constexpr qint64 readBufferSize = 1024 * 1024;
constexpr qint64 chunkSize = 256 * 1024;

QString seconds(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000.0);
}

// Writes the final answer's body as it arrives, keeps the receive limit between data and
// records the first failure. Lives on the coroutine's frame while the reply runs.
class Transfer : public QObject {
public:
    Transfer(QNetworkReply *reply, QIODevice *file, DownloadProgress onProgress,
             const DownloadLimits &limits)
        : m_reply(reply)
        , m_file(file)
        , m_onProgress(std::move(onProgress))
        , m_limits(limits)
        , m_buffer(chunkSize, Qt::Uninitialized) {
        m_receiveTimer.setSingleShot(true);
        m_receiveTimer.setInterval(limits.receiveTimeout);
        connect(&m_receiveTimer, &QTimer::timeout, this, [this] {
            fail(QStringLiteral("下载超时：%1 秒内没有收到数据")
                     .arg(seconds(m_limits.receiveTimeout)));
        });
        connect(reply, &QNetworkReply::downloadProgress, this, &Transfer::restartReceiveTimer);
        connect(reply, &QNetworkReply::readyRead, this, &Transfer::drain);
        connect(reply, &QNetworkReply::finished, &m_ended, &Wakeup::wake);
        connect(reply, &QObject::destroyed, &m_ended, &Wakeup::wake);
        restartReceiveTimer();
        drain(); // what arrived with the headers
    }

    bool isFinished() const { return !m_reply || m_reply->isFinished(); }
    // Woken when the reply has finished (or was deleted).
    Wakeup &ended() { return m_ended; }

    // Called once the reply has finished: throws when the transfer failed.
    void finish() {
        m_receiveTimer.stop();
        if (!m_reply)
            throw SaveFailure(QStringLiteral("下载已取消"));
        if (!m_failure)
            drain();
        if (!m_failure)
            m_failure = failureOfFinishedReply();
        if (m_failure)
            throw SaveFailure(*m_failure);
    }

private:
    void restartReceiveTimer() {
        if (m_reply && !m_reply->isFinished())
            m_receiveTimer.start();
        else
            m_receiveTimer.stop();
    }

    // Ends the transfer at once.
    void fail(const QString &description) {
        if (!m_failure)
            m_failure = description;
        m_receiveTimer.stop();
        if (m_reply && !m_reply->isFinished())
            m_reply->abort();
    }

    std::optional<QString> statusFailure() const {
        const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return std::nullopt;
        const int code = status.toInt();
        if (code >= 200 && code <= 299)
            return std::nullopt;
        return QStringLiteral("服务器返回错误（HTTP %1）").arg(code);
    }

    // The length to report as the total: none when the answer states none or is compressed
    // (the network stack hands us the body decompressed).
    qint64 declaredTotal() const {
        const QByteArray encoding = m_reply->rawHeader("Content-Encoding").trimmed().toLower();
        if (!encoding.isEmpty() && encoding != "identity")
            return -1;
        bool ok = false;
        const qint64 length = m_reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
        return ok && length >= 0 ? length : -1;
    }

    void drain() {
        if (!m_reply)
            return;
        if (!m_failure)
            m_failure = statusFailure();
        restartReceiveTimer();
        if (m_failure) {
            // A refused answer's body (an error page) is read and thrown away; the network
            // stack reports the answer's end on its own.
            m_reply->skip(m_reply->bytesAvailable());
            return;
        }
        const qint64 total = declaredTotal();
        for (;;) {
            const qint64 read = m_reply->read(m_buffer.data(), m_buffer.size());
            if (read <= 0)
                return;
            if (m_file->write(m_buffer.constData(), read) != read) {
                fail(QStringLiteral("写入文件失败：") + m_file->errorString());
                return;
            }
            m_received += read;
            if (m_onProgress)
                m_onProgress(m_received, total);
        }
    }

    std::optional<QString> failureOfFinishedReply() const {
        if (auto failure = statusFailure())
            return *failure;
        switch (m_reply->error()) {
        case QNetworkReply::NoError: {
            const qint64 total = declaredTotal();
            if (total > 0 && m_received != total)
                return QStringLiteral("连接中断，下载没有完成");
            return std::nullopt;
        }
        case QNetworkReply::RemoteHostClosedError:
            return QStringLiteral("连接中断，下载没有完成");
        case QNetworkReply::ConnectionRefusedError:
            return QStringLiteral("无法连接到服务器");
        case QNetworkReply::HostNotFoundError:
            return QStringLiteral("找不到服务器");
        case QNetworkReply::TimeoutError:
            return QStringLiteral("连接超时");
        default:
            return QStringLiteral("网络错误：") + m_reply->errorString();
        }
    }

    QPointer<QNetworkReply> m_reply;
    QIODevice *m_file;
    DownloadProgress m_onProgress;
    DownloadLimits m_limits;
    QByteArray m_buffer;
    QTimer m_receiveTimer;
    qint64 m_received = 0;
    std::optional<QString> m_failure;
    Wakeup m_ended;
};

// The description of a failure while following the redirects.
QString describe(FollowFailure failure, const DownloadLimits &limits) {
    switch (failure) {
    case FollowFailure::None:
        break;
    case FollowFailure::ConnectTimeout:
        return QStringLiteral("连接服务器超时（%1 秒）").arg(seconds(limits.connectTimeout));
    case FollowFailure::ReceiveTimeout:
        return QStringLiteral("下载超时：%1 秒内没有收到数据").arg(seconds(limits.receiveTimeout));
    case FollowFailure::TooManyRedirects:
        return QStringLiteral("重定向次数过多（超过 %1 次）").arg(limits.maxRedirects);
    case FollowFailure::InsecureRedirect:
        return QStringLiteral("拒绝从 https 重定向到 http 地址");
    case FollowFailure::UnsupportedRedirect:
        return QStringLiteral("服务器重定向到了不支持的地址");
    case FollowFailure::Cancelled:
        return QStringLiteral("下载已取消");
    }
    return {};
}

} // namespace

DownloadClient::DownloadClient(DownloadLimits limits)
    : m_limits(limits)
    , m_network(std::make_unique<QNetworkAccessManager>()) {}

DownloadClient::~DownloadClient() = default;

QCoro::Task<void> DownloadClient::download(QUrl url, QIODevice *file, DownloadProgress onProgress) {
    if (!isWebAddress(url))
        throw SaveFailure(QStringLiteral("只能下载 http 或 https 地址"));

    FollowRequest request;
    request.url = url;
    request.headers = {{"User-Agent", mediaUserAgent()}, {"referer", douyinReferer()}};
    FollowLimits limits;
    limits.connectTimeout = m_limits.connectTimeout;
    limits.receiveTimeout = m_limits.receiveTimeout;
    limits.maxRedirects = m_limits.maxRedirects;
    limits.readBufferSize = readBufferSize;
    limits.end = FollowEnd::Headers;

    const FollowedReply followed = co_await followRedirects(*m_network, request, limits);
    if (followed.failure != FollowFailure::None)
        throw SaveFailure(describe(followed.failure, m_limits));
    Transfer transfer(followed.reply.get(), file, std::move(onProgress), m_limits);
    while (!transfer.isFinished())
        co_await transfer.ended().wait();
    transfer.finish();
}
