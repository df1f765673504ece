#include "platform/download_client.h"

#include "utils/reply_handle.h"
#include "utils/save_failure.h"
#include "utils/web_address.h"

#include <optional>

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <qcoro/qcorosignal.h>

namespace {

const QByteArray userAgent = QByteArrayLiteral("veldo-client");
const QByteArray douyinHomePage = QByteArrayLiteral("https://www.douyin.com/");

// How much the network stack may hold for us before it stops reading the socket, and the
// largest chunk taken from it at once.
constexpr qint64 readBufferSize = 1024 * 1024;
constexpr qint64 chunkSize = 256 * 1024;

QString seconds(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000.0);
}

// One running transfer: writes the body as it arrives, keeps the time limits and records the
// first failure. Lives on the coroutine's frame for as long as the reply runs.
class Transfer : public QObject {
public:
    Transfer(QNetworkReply *reply, QIODevice *file, DownloadProgress onProgress,
             const DownloadLimits &limits)
        : m_reply(reply)
        , m_file(file)
        , m_onProgress(std::move(onProgress))
        , m_limits(limits)
        , m_buffer(chunkSize, Qt::Uninitialized) {
        m_connectTimer.setSingleShot(true);
        m_receiveTimer.setSingleShot(true);
        m_connectTimer.setInterval(limits.connectTimeout);
        m_receiveTimer.setInterval(limits.receiveTimeout);
        connect(&m_connectTimer, &QTimer::timeout, this, [this] {
            fail(QStringLiteral("连接服务器超时（%1 秒）").arg(seconds(m_limits.connectTimeout)));
        });
        connect(&m_receiveTimer, &QTimer::timeout, this, [this] {
            fail(QStringLiteral("下载超时：%1 秒内没有收到数据")
                     .arg(seconds(m_limits.receiveTimeout)));
        });
        // Connected once the request is out (or anything of the answer arrived); from then on
        // the receive limit applies between data.
        connect(reply, &QNetworkReply::requestSent, this, &Transfer::restartReceiveTimer);
        connect(reply, &QNetworkReply::redirected, this, &Transfer::onRedirected);
        connect(reply, &QNetworkReply::metaDataChanged, this, &Transfer::restartReceiveTimer);
        connect(reply, &QNetworkReply::downloadProgress, this, &Transfer::restartReceiveTimer);
        connect(reply, &QNetworkReply::readyRead, this, &Transfer::drain);
        m_connectTimer.start();
    }

    // Called once the reply has finished: throws when the transfer failed.
    void finish() {
        m_connectTimer.stop();
        m_receiveTimer.stop();
        if (!m_failure)
            drain();
        if (!m_failure)
            m_failure = failureOfFinishedReply();
        if (m_failure)
            throw SaveFailure(*m_failure);
    }

private:
    void restartReceiveTimer() {
        if (m_reply->isFinished())
            return;
        m_connectTimer.stop();
        m_receiveTimer.start();
    }

    // Ends the transfer at once.
    void fail(const QString &description) {
        if (!m_failure)
            m_failure = description;
        m_connectTimer.stop();
        m_receiveTimer.stop();
        if (!m_reply->isFinished())
            m_reply->abort();
    }

    void onRedirected(const QUrl &target) {
        const QUrl from = m_reply->url();
        if (!isWebAddress(target)) {
            fail(QStringLiteral("服务器重定向到了不支持的地址"));
            return;
        }
        if (from.scheme() == QLatin1String("https") && target.scheme() == QLatin1String("http")) {
            fail(QStringLiteral("拒绝从 https 重定向到 http 地址"));
            return;
        }
        m_receiveTimer.stop();
        m_connectTimer.start();
    }

    bool isRedirectAnswer() const {
        const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        return status >= 300 && status <= 399;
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

    // The last value of a header. After a redirect the network stack may hand over the
    // headers of the redirect answer merged with the final ones ("5, 4096"); the final
    // answer's value comes last.
    QByteArray lastHeaderValue(const QByteArray &name) const {
        const QByteArray value = m_reply->rawHeader(name);
        return value.mid(value.lastIndexOf(',') + 1).trimmed();
    }

    // The length to report as the total: none when the answer states none or is compressed
    // (the network stack hands us the body decompressed).
    qint64 declaredTotal() const {
        const QByteArray encoding = lastHeaderValue("Content-Encoding").toLower();
        if (!encoding.isEmpty() && encoding != "identity")
            return -1;
        bool ok = false;
        const qint64 length = lastHeaderValue("Content-Length").toLongLong(&ok);
        return ok ? length : -1;
    }

    void drain() {
        if (isRedirectAnswer())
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
        switch (m_reply->error()) {
        case QNetworkReply::TooManyRedirectsError:
            return QStringLiteral("重定向次数过多（超过 %1 次）").arg(m_limits.maxRedirects);
        case QNetworkReply::InsecureRedirectError:
            return QStringLiteral("拒绝从 https 重定向到 http 地址");
        default:
            break;
        }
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

    QNetworkReply *m_reply;
    QIODevice *m_file;
    DownloadProgress m_onProgress;
    DownloadLimits m_limits;
    QByteArray m_buffer;
    QTimer m_connectTimer;
    QTimer m_receiveTimer;
    qint64 m_received = 0;
    std::optional<QString> m_failure;
};

} // namespace

DownloadClient::DownloadClient(DownloadLimits limits)
    : m_limits(limits)
    , m_network(std::make_unique<QNetworkAccessManager>()) {}

DownloadClient::~DownloadClient() = default;

QCoro::Task<void> DownloadClient::download(QUrl url, QIODevice *file, DownloadProgress onProgress) {
    if (!isWebAddress(url))
        throw SaveFailure(QStringLiteral("只能下载 http 或 https 地址"));

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", userAgent);
    request.setRawHeader("referer", douyinHomePage);
    // The network stack never steps down from https to http; the transfer checks each hop's
    // scheme as well.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_limits.maxRedirects);

    const ReplyHandle reply(m_network->get(request));
    reply->setReadBufferSize(readBufferSize);
    Transfer transfer(reply.get(), file, std::move(onProgress), m_limits);
    while (!reply->isFinished())
        co_await qCoro(reply.get(), &QNetworkReply::finished);
    transfer.finish();
}
