#include "platform/download_client.h"

#include "platform/byte_range.h"
#include "platform/media_identity.h"
#include "utils/http_request.h"
#include "utils/save_failure.h"
#include "utils/wakeup.h"
#include "utils/web_address.h"

#include <optional>

#include <QFileDevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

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

QString cancelledText() {
    return QStringLiteral("下载已取消");
}

// The description of a failure of the request itself.
QString describe(HttpFailure failure, const HttpDeadlines &deadlines) {
    switch (failure) {
    case HttpFailure::None:
        break;
    case HttpFailure::ConnectTimeout:
        return QStringLiteral("连接服务器超时（%1 秒）").arg(seconds(deadlines.connect));
    case HttpFailure::HeadersTimeout:
        return QStringLiteral("下载超时：%1 秒内没有收到数据").arg(seconds(deadlines.headers));
    case HttpFailure::SilenceTimeout:
        return QStringLiteral("下载超时：%1 秒内没有收到数据").arg(seconds(deadlines.silence));
    case HttpFailure::WholeTimeout:
        return QStringLiteral("下载超时：%1 秒内没有完成").arg(seconds(deadlines.whole));
    case HttpFailure::TooManyRedirects:
        return QStringLiteral("重定向次数过多（超过 %1 次）").arg(HttpCall::maxRedirects);
    case HttpFailure::InsecureRedirect:
        return QStringLiteral("拒绝从 https 重定向到 http 地址");
    case HttpFailure::UnsupportedRedirect:
    case HttpFailure::BodyRedirected:
        return QStringLiteral("服务器重定向到了不支持的地址");
    case HttpFailure::Cancelled:
        return cancelledText();
    }
    return {};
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

// Writes one answer's body as it arrives and records the first failure. Lives on the
// coroutine's frame while the reply runs; the request's limits are the call's.
class Transfer : public QObject {
public:
    // `offset`: bytes already in the file before this body; `total`: the whole file's length
    // for progress (0 or less: unknown). With a `refusal` the body is read and thrown away
    // and the transfer fails with it.
    Transfer(QNetworkReply *reply, QIODevice *file, qint64 offset, qint64 total,
             DownloadProgress onProgress, std::optional<QString> refusal)
        : m_reply(reply)
        , m_file(file)
        , m_offset(offset)
        , m_total(total)
        , m_onProgress(std::move(onProgress))
        , m_buffer(chunkSize, Qt::Uninitialized) {
        if (refusal)
            m_failure = BodyOutcome{BodyEnd::Failed, *refusal};
        connect(reply, &QNetworkReply::readyRead, this, [this] { drain(); });
        connect(reply, &QNetworkReply::finished, &m_ended, &Wakeup::wake);
        connect(reply, &QObject::destroyed, &m_ended, &Wakeup::wake);
        drain(); // what arrived with the headers
    }

    bool isFinished() const { return !m_reply || m_reply->isFinished(); }
    // Woken when the reply has finished (or was deleted).
    Wakeup &ended() { return m_ended; }
    // Bytes of this body written to the file.
    qint64 received() const { return m_received; }

    // Called once the reply has finished; `failure`: the request's own (a limit that ran out).
    BodyOutcome finish(HttpFailure failure, const HttpDeadlines &deadlines) {
        if (!m_reply)
            return {BodyEnd::Failed, cancelledText()};
        // A body fallen silent is asked for again; any other limit ends the download.
        if (!m_failure && failure != HttpFailure::None)
            m_failure = BodyOutcome{failure == HttpFailure::SilenceTimeout ? BodyEnd::Stalled
                                                                           : BodyEnd::Failed,
                                    describe(failure, deadlines)};
        if (!m_failure)
            drain(true);
        if (!m_failure)
            m_failure = outcomeOfFinishedReply();
        return *m_failure;
    }

private:
    // Ends the transfer at once.
    void fail(BodyEnd end, const QString &description) {
        if (!m_failure)
            m_failure = BodyOutcome{end, description};
        if (m_reply && !m_reply->isFinished())
            m_reply->abort();
    }

    // Writes what has arrived, one chunk per turn of the event loop, so that a fast body never
    // holds the window longer than one chunk's write; the rest waits for the next turn.
    // `everything`: writes all that is left at once (the reply has finished).
    void drain(bool everything = false) {
        if (!m_reply)
            return;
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
    qint64 m_received = 0;
    std::optional<BodyOutcome> m_failure;
    bool m_drainPending = false;
    Wakeup m_ended;
};

// The validator a range may be asked with (If-Range), and the ones a part must repeat.
struct Validators {
    QByteArray etag;
    QByteArray lastModified;
    QByteArray ifRange; // empty: none strong enough; the file cannot be continued

    static Validators of(const QNetworkReply *reply) {
        Validators validators;
        validators.etag = reply->rawHeader("ETag").trimmed();
        validators.lastModified = reply->rawHeader("Last-Modified").trimmed();
        validators.ifRange =
            ifRangeValue(validators.etag, validators.lastModified, reply->rawHeader("Date"));
        return validators;
    }

    // `part` is of the same version: it repeats the validator asked with, and any other one
    // both answers carry.
    bool matchedBy(const QNetworkReply *part) const {
        const Validators other = of(part);
        const bool byTag = ifRange == etag;
        if ((byTag ? other.etag : other.lastModified) != ifRange)
            return false;
        if (!etag.isEmpty() && !other.etag.isEmpty() && etag != other.etag)
            return false;
        return lastModified.isEmpty() || other.lastModified.isEmpty() ||
               lastModified == other.lastModified;
    }
};

// Where the file stands between answers.
struct FileState {
    qint64 written = 0;     // bytes in the file
    qint64 total = -1;      // the whole length as the answers state it; -1: unknown
    bool resumable = false; // the file may be continued with a range
    Validators validators;  // of the answer the file began with

    // The file begins (again) with the body of `reply`, a 200 or a 206 of the whole file.
    static FileState beganWith(const QNetworkReply *reply) {
        FileState state;
        const auto range = parseContentRange(reply->rawHeader("Content-Range"));
        state.total = statusOf(reply) == 206 && range ? range->complete : bodyLength(reply);
        state.validators = Validators::of(reply);
        state.resumable = !isEncoded(reply) && !state.validators.ifRange.isEmpty();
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

// A 206 to a request without a range is the whole file only when its range says so.
bool isWholeFile(const QNetworkReply *reply) {
    if (statusOf(reply) != 206)
        return true;
    const auto range = parseContentRange(reply->rawHeader("Content-Range"));
    return range && range->first == 0 && range->complete >= 0 && range->last == range->complete - 1;
}

bool rewind(QFileDevice *file) {
    return file->resize(0) && file->seek(0);
}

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

    FileState state;
    int retries = 0;
    QString lastBreak; // what ended the body that the current request resumes
    for (;;) {
        if (!network)
            throw SaveFailure(cancelledText());
        // A range only of a version that the answer can be checked against; else from zero.
        const bool resuming = state.written > 0 && state.resumable;
        HttpRequest request;
        request.url = url;
        request.headers = {{"User-Agent", mediaUserAgent()}, {"referer", douyinReferer()}};
        request.readBufferSize = readBufferSize;
        if (resuming) {
            request.headers.append({"Range", "bytes=" + QByteArray::number(state.written) + '-'});
            request.headers.append({"If-Range", state.validators.ifRange});
        }

        HttpCall call(*network, request, limits.deadlines);
        co_await call.answer();
        if (call.failure() != HttpFailure::None)
            throw SaveFailure(describe(call.failure(), limits.deadlines));
        QNetworkReply *reply = call.reply();
        const std::optional<QString> refusal = statusRefusal(reply);
        // Without a status the reply ended with a network error, which the transfer reports.
        const bool accepted = statusOf(reply) != 0 && !refusal;
        const int status = statusOf(reply);
        if (accepted && (!resuming || status == 200)) {
            // The whole file, from its first byte: the first answer, a file asked for again,
            // or a range that the server ignored or that no longer matched.
            if (!isWholeFile(reply))
                throw SaveFailure(QStringLiteral("服务器只返回了文件的一部分（HTTP 206）"));
            if (state.written > 0 && !rewind(file))
                throw SaveFailure(QStringLiteral("写入文件失败：") + file->errorString());
            state = FileState::beganWith(reply);
        } else if (accepted && (status != 206 || !state.continuedBy(reply))) {
            throw SaveFailure(lastBreak); // an answer the file cannot be continued with
        } else if (accepted && !state.validators.matchedBy(reply)) {
            // The rest of another version of the file: never joined to this one.
            if (retries >= limits.maxResumes)
                throw SaveFailure(lastBreak);
            ++retries;
            state.resumable = false;
            continue;
        }

        Transfer transfer(reply, file, state.written, state.total, onProgress, refusal);
        while (!transfer.isFinished())
            co_await transfer.ended().wait();
        BodyOutcome outcome = transfer.finish(call.failure(), limits.deadlines);
        state.written += transfer.received();
        // A range that ended before the file did.
        if (outcome.end == BodyEnd::Complete && state.total >= 0 && state.written < state.total)
            outcome = {BodyEnd::Broken, brokenText()};
        if (outcome.end == BodyEnd::Complete)
            co_return;

        const bool interrupted = outcome.end == BodyEnd::Broken || outcome.end == BodyEnd::Stalled;
        if (!interrupted || state.written == 0 || retries >= limits.maxResumes)
            throw SaveFailure(outcome.description);
        ++retries;
        lastBreak = outcome.description;
    }
}
