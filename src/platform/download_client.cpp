#include "platform/download_client.h"

#include "platform/byte_range.h"
#include "platform/media_identity.h"
#include "platform/redirect_follower.h"
#include "utils/save_failure.h"
#include "utils/wakeup.h"
#include "utils/web_address.h"

#include <optional>

#include <QFileDevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

// How much the network stack may hold for us before it stops reading the socket, and the
// largest chunk taken from it at once.
constexpr qint64 readBufferSize = 2 * 1024 * 1024;
constexpr qint64 chunkSize = 512 * 1024;

QString seconds(std::chrono::milliseconds limit) {
    return QString::number(double(limit.count()) / 1000.0);
}

QString brokenText() {
    return QStringLiteral("连接中断，下载没有完成");
}

// How one answer's body ended: whole, cut short by the connection, stalled, or failed in a
// way that asking again would not mend.
enum class BodyEnd { Complete, Broken, Stalled, Failed };

struct BodyOutcome {
    BodyEnd end = BodyEnd::Complete;
    QString description;
};

// The body comes compressed: the network stack hands it over decompressed, so its length and
// its byte positions are not those of the answer.
bool isEncoded(const QNetworkReply *reply) {
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    return !encoding.isEmpty() && encoding != "identity";
}

// The answer's own Content-Length; -1 when it states none or is compressed.
qint64 bodyLength(const QNetworkReply *reply) {
    if (isEncoded(reply))
        return -1;
    bool ok = false;
    const qint64 length = reply->rawHeader("Content-Length").trimmed().toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

int statusOf(const QNetworkReply *reply) {
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The description of an answer whose status refuses the download; nothing for 2xx, or while
// no status arrived (a reply that ended with a network error).
std::optional<QString> statusRefusal(const QNetworkReply *reply) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        return std::nullopt;
    const int code = status.toInt();
    if (code >= 200 && code <= 299)
        return std::nullopt;
    return QStringLiteral("服务器返回错误（HTTP %1）").arg(code);
}

// Writes one answer's body as it arrives, keeps the receive limit between data and records
// the first failure. Lives on the coroutine's frame while the reply runs.
class Transfer : public QObject {
public:
    // `offset`: bytes already in the file before this body; `total`: the whole file's length
    // for progress (0 or less: unknown). With a `refusal` the body is read and thrown away
    // and the transfer fails with it.
    Transfer(QNetworkReply *reply, QIODevice *file, qint64 offset, qint64 total,
             DownloadProgress onProgress, const DownloadLimits &limits,
             std::optional<QString> refusal)
        : m_reply(reply)
        , m_file(file)
        , m_offset(offset)
        , m_total(total)
        , m_onProgress(std::move(onProgress))
        , m_buffer(chunkSize, Qt::Uninitialized) {
        if (refusal)
            m_failure = BodyOutcome{BodyEnd::Failed, *refusal};
        m_receiveTimer.setSingleShot(true);
        m_receiveTimer.setInterval(limits.receiveTimeout);
        connect(&m_receiveTimer, &QTimer::timeout, this, [this, limit = limits.receiveTimeout] {
            fail(BodyEnd::Stalled,
                 QStringLiteral("下载超时：%1 秒内没有收到数据").arg(seconds(limit)));
        });
        connect(reply, &QNetworkReply::downloadProgress, this, &Transfer::restartReceiveTimer);
        connect(reply, &QNetworkReply::readyRead, this, [this] { drain(); });
        connect(reply, &QNetworkReply::finished, &m_ended, &Wakeup::wake);
        connect(reply, &QObject::destroyed, &m_ended, &Wakeup::wake);
        restartReceiveTimer();
        drain(); // what arrived with the headers
    }

    bool isFinished() const { return !m_reply || m_reply->isFinished(); }
    // Woken when the reply has finished (or was deleted).
    Wakeup &ended() { return m_ended; }
    // Bytes of this body written to the file.
    qint64 received() const { return m_received; }

    // Called once the reply has finished.
    BodyOutcome finish() {
        m_receiveTimer.stop();
        if (!m_reply)
            return {BodyEnd::Failed, QStringLiteral("下载已取消")};
        if (!m_failure)
            drain(true);
        if (!m_failure)
            m_failure = outcomeOfFinishedReply();
        return *m_failure;
    }

private:
    void restartReceiveTimer() {
        if (m_reply && !m_reply->isFinished())
            m_receiveTimer.start();
        else
            m_receiveTimer.stop();
    }

    // Ends the transfer at once.
    void fail(BodyEnd end, const QString &description) {
        if (!m_failure)
            m_failure = BodyOutcome{end, description};
        m_receiveTimer.stop();
        if (m_reply && !m_reply->isFinished())
            m_reply->abort();
    }

    // Writes what has arrived, one chunk per turn of the event loop, so that a fast body never
    // holds the window longer than one chunk's write; the rest waits for the next turn.
    // `everything`: writes all that is left at once (the reply has finished).
    void drain(bool everything = false) {
        if (!m_reply)
            return;
        restartReceiveTimer();
        if (m_failure) {
            // A refused answer's body (an error page) is read and thrown away; the network
            // stack reports the answer's end on its own.
            m_reply->skip(m_reply->bytesAvailable());
            return;
        }
        if (everything) {
            while (writeChunk()) {
            }
        } else if (writeChunk()) {
            drainLater();
        }
    }

    // Writes one chunk of what has arrived; false when nothing was left or the write failed.
    bool writeChunk() {
        const qint64 read = m_reply->read(m_buffer.data(), m_buffer.size());
        if (read <= 0)
            return false;
        if (m_file->write(m_buffer.constData(), read) != read) {
            fail(BodyEnd::Failed, QStringLiteral("写入文件失败：") + m_file->errorString());
            return false;
        }
        m_received += read;
        if (m_onProgress)
            m_onProgress(m_offset + m_received, m_total);
        return true;
    }

    // One drain in the next turn, when more has arrived than one chunk.
    void drainLater() {
        if (m_drainPending || !m_reply || m_reply->bytesAvailable() <= 0)
            return;
        m_drainPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_drainPending = false;
                drain();
            },
            Qt::QueuedConnection);
    }

    BodyOutcome outcomeOfFinishedReply() const {
        switch (m_reply->error()) {
        case QNetworkReply::NoError: {
            const qint64 length = bodyLength(m_reply);
            if (length >= 0 && m_received != length)
                return {BodyEnd::Broken, brokenText()};
            return {BodyEnd::Complete, {}};
        }
        case QNetworkReply::RemoteHostClosedError:
            return {BodyEnd::Broken, brokenText()};
        case QNetworkReply::ConnectionRefusedError:
            return {BodyEnd::Failed, QStringLiteral("无法连接到服务器")};
        case QNetworkReply::HostNotFoundError:
            return {BodyEnd::Failed, QStringLiteral("找不到服务器")};
        case QNetworkReply::TimeoutError:
            return {BodyEnd::Failed, QStringLiteral("连接超时")};
        default:
            return {BodyEnd::Failed, QStringLiteral("网络错误：") + m_reply->errorString()};
        }
    }

    QPointer<QNetworkReply> m_reply;
    QIODevice *m_file;
    qint64 m_offset;
    qint64 m_total;
    DownloadProgress m_onProgress;
    QByteArray m_buffer;
    QTimer m_receiveTimer;
    qint64 m_received = 0;
    std::optional<BodyOutcome> m_failure;
    bool m_drainPending = false;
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

// Where the file stands between answers.
struct FileState {
    qint64 written = 0;     // bytes in the file
    qint64 total = -1;      // the whole length as the answers state it; -1: unknown
    bool resumable = false; // the answer the file began with may be continued with a range
    QByteArray validator;   // that answer's If-Range value; empty: ask without one

    // The file begins (again) with the body of `reply`.
    static FileState beganWith(const QNetworkReply *reply) {
        FileState state;
        state.total = bodyLength(reply);
        state.resumable = statusOf(reply) == 200 && !isEncoded(reply);
        state.validator = ifRangeValue(reply->rawHeader("ETag"), reply->rawHeader("Last-Modified"));
        return state;
    }

    // A 206 `reply` continues the file: its range starts where the file ends and belongs to a
    // file of the same length.
    bool continuedBy(const QNetworkReply *reply) {
        if (isEncoded(reply))
            return false;
        const auto range = parseContentRange(reply->rawHeader("Content-Range"));
        if (!range || range->first != written)
            return false;
        if (total >= 0 && range->complete >= 0 && range->complete != total)
            return false;
        if (total < 0)
            total = range->complete;
        return true;
    }
};

} // namespace

DownloadClient::DownloadClient(DownloadLimits limits)
    : m_limits(limits)
    , m_network(std::make_unique<QNetworkAccessManager>()) {}

DownloadClient::~DownloadClient() = default;

QCoro::Task<void> DownloadClient::download(QUrl url, QFileDevice *file,
                                           DownloadProgress onProgress) {
    if (!isWebAddress(url))
        throw SaveFailure(QStringLiteral("只能下载 http 或 https 地址"));

    const DownloadLimits limits = m_limits;
    // The manager goes with this client; a download it outlives ends as cancelled.
    const QPointer<QNetworkAccessManager> network = m_network.get();
    FollowLimits followLimits;
    followLimits.connectTimeout = limits.connectTimeout;
    followLimits.receiveTimeout = limits.receiveTimeout;
    followLimits.maxRedirects = limits.maxRedirects;
    followLimits.readBufferSize = readBufferSize;
    followLimits.end = FollowEnd::Headers;

    FileState state;
    int resumes = 0;
    QString lastBreak; // what ended the body that the current request resumes
    for (;;) {
        if (!network)
            throw SaveFailure(QStringLiteral("下载已取消"));
        const bool resuming = state.written > 0;
        FollowRequest request;
        request.url = url;
        request.headers = {{"User-Agent", mediaUserAgent()}, {"referer", douyinReferer()}};
        if (resuming) {
            request.headers.append({"Range", "bytes=" + QByteArray::number(state.written) + '-'});
            if (!state.validator.isEmpty())
                request.headers.append({"If-Range", state.validator});
        }

        const FollowedReply followed = co_await followRedirects(*network, request, followLimits);
        if (followed.failure != FollowFailure::None)
            throw SaveFailure(describe(followed.failure, limits));
        QNetworkReply *reply = followed.reply.get();
        const std::optional<QString> refusal = statusRefusal(reply);
        // Without a status the reply ended with a network error, which the transfer reports.
        const bool accepted = statusOf(reply) != 0 && !refusal;
        if (accepted && !resuming) {
            state = FileState::beganWith(reply);
        } else if (accepted && statusOf(reply) == 200) {
            // The whole file again (the server ignores ranges, or the file changed).
            if (!file->resize(0) || !file->seek(0))
                throw SaveFailure(QStringLiteral("写入文件失败：") + file->errorString());
            state = FileState::beganWith(reply);
        } else if (accepted && (statusOf(reply) != 206 || !state.continuedBy(reply))) {
            throw SaveFailure(lastBreak); // an answer the file cannot be continued with
        }

        Transfer transfer(reply, file, state.written, state.total, onProgress, limits, refusal);
        while (!transfer.isFinished())
            co_await transfer.ended().wait();
        BodyOutcome outcome = transfer.finish();
        state.written += transfer.received();
        // A range that ended before the file did.
        if (outcome.end == BodyEnd::Complete && state.total >= 0 && state.written < state.total)
            outcome = {BodyEnd::Broken, brokenText()};
        if (outcome.end == BodyEnd::Complete)
            co_return;

        const bool interrupted = outcome.end == BodyEnd::Broken || outcome.end == BodyEnd::Stalled;
        if (!interrupted || !state.resumable || state.written == 0 || resumes >= limits.maxResumes)
            throw SaveFailure(outcome.description);
        ++resumes;
        lastBreak = outcome.description;
    }
}
