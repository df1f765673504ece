/*
 * Performs one HTTP exchange as a coroutine, following redirects itself so that each hop can be
 * vetted. answer() sends a hop and sleeps until the watch reports headers, an end, an expired
 * limit or a lost reply. It finishes with the final reply still in flight, or with a failure
 * recorded; readBody() then drains that reply under a size cap, so it has to come after answer().
 * Watch turns the reply's signals and two timers into state plus a wakeup, and the coroutines test
 * that state again after each wait.
 */
#include "utils/http_request.h"

#include "utils/wakeup.h"
#include "utils/web_address.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool isHttps(const QUrl &url) {
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

bool isPlainHttp(const QUrl &url) {
    return url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0;
}

} // namespace

// Keeps the time limits of the reply in flight and wakes the waiting call when something it
// waits for happened. A phase's limit starts when the phase begins and starts again with each
// sign of progress within it: the connect phase until the request has gone out, the headers
// phase until the status and headers are in, the body phase from then on. The whole limit
// runs from the call's start to the end of the final answer.
class HttpCall::Watch : public QObject {
public:
    explicit Watch(const HttpDeadlines &deadlines)
        : m_deadlines(deadlines) {
        m_phaseTimer.setSingleShot(true);
        m_wholeTimer.setSingleShot(true);
        connect(&m_phaseTimer, &QTimer::timeout, this, [this] { expire(phaseFailure()); });
        connect(&m_wholeTimer, &QTimer::timeout, this,
                [this] { expire(HttpFailure::WholeTimeout); });
        // A limit of zero or less means no limit; enter() treats the phase limits the same way.
        if (m_deadlines.whole.count() > 0)
            m_wholeTimer.start(m_deadlines.whole);
    }

    // Watches `reply`, a new hop: its connect phase begins.
    void attach(QNetworkReply *reply) {
        m_reply = reply;
        m_headersIn = false;
        // Advances from Connect alone, so a late signal cannot pull the phase back once the body
        // has begun.
        connect(reply, &QNetworkReply::requestSent, this, [this] {
            if (m_phase == Phase::Connect)
                enter(Phase::Headers);
        });
        // Bytes going out restart the current phase's limit, so a slow upload is not cut off while
        // it still moves.
        connect(reply, &QNetworkReply::uploadProgress, this, [this](qint64 sent, qint64) {
            if (sent > 0 && (m_phase == Phase::Connect || m_phase == Phase::Headers))
                enter(m_phase);
        });
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (!m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                return;
            m_headersIn = true;
            enter(Phase::Body);
            m_wakeup.wake();
        });
        connect(reply, &QNetworkReply::readyRead, this, &Watch::bodyArrived);
        connect(reply, &QNetworkReply::downloadProgress, this, &Watch::bodyArrived);
        // The end of a redirect hop leaves the whole limit running, so one budget covers the
        // entire chain.
        connect(reply, &QNetworkReply::finished, this, [this] {
            enter(Phase::Ended);
            if (m_final)
                m_wholeTimer.stop();
            m_wakeup.wake();
        });
        // QPointer is already null when destroyed is emitted, so the woken call finds no reply and
        // can tell this from a normal end.
        connect(reply, &QObject::destroyed, this, [this] {
            m_phaseTimer.stop();
            m_wholeTimer.stop();
            m_wakeup.wake();
        });
        enter(Phase::Connect);
    }

    // The reply in flight is the final answer: the whole limit ends with it.
    void markFinal() {
        // If the reply finished earlier, its handler ran while m_final was still false and left
        // the timer running, so it is stopped here.
        m_final = true;
        if (ended())
            m_wholeTimer.stop();
    }

    // Stops watching the reply in flight; the whole limit keeps running.
    QNetworkReply *detach() {
        // Disconnecting comes first, so an abort by letGo() afterwards is not taken for an event
        // of the current hop.
        QNetworkReply *reply = m_reply;
        if (reply)
            disconnect(reply, nullptr, this, nullptr);
        m_reply.clear();
        m_phaseTimer.stop();
        return reply;
    }

    QNetworkReply *reply() const { return m_reply; }
    bool headersIn() const { return m_headersIn; }
    bool ended() const { return !m_reply || m_reply->isFinished(); }
    HttpFailure expired() const { return m_expired; }
    Wakeup &wakeup() { return m_wakeup; }

private:
    enum class Phase { Connect, Headers, Body, Ended };

    // Entering the phase already in force restarts its timer. With a silence limit of 10 s, data
    // arriving at 4 s moves the deadline to 14 s. Ended has a limit of 0, which stops the timer.
    void enter(Phase phase) {
        m_phase = phase;
        const std::chrono::milliseconds limit = phase == Phase::Connect   ? m_deadlines.connect
                                                : phase == Phase::Headers ? m_deadlines.headers
                                                : phase == Phase::Body
                                                    ? m_deadlines.silence
                                                    : std::chrono::milliseconds(0);
        if (limit.count() > 0)
            m_phaseTimer.start(limit);
        else
            m_phaseTimer.stop();
    }

    // Data signalled before the headers phase is over wakes the call but does not extend any
    // limit.
    void bodyArrived() {
        if (m_phase == Phase::Body)
            enter(Phase::Body);
        m_wakeup.wake();
    }

    HttpFailure phaseFailure() const {
        switch (m_phase) {
        case Phase::Connect:
            return HttpFailure::ConnectTimeout;
        case Phase::Headers:
            return HttpFailure::HeadersTimeout;
        case Phase::Body:
        case Phase::Ended:
            break;
        }
        return HttpFailure::SilenceTimeout;
    }

    // A limit ran out: the reply ends at once.
    void expire(HttpFailure failure) {
        // The first limit to run out is the one reported. It is recorded before abort(), whose
        // finished signal wakes the call, so the reason is in place by then.
        if (m_expired == HttpFailure::None)
            m_expired = failure;
        m_phaseTimer.stop();
        m_wholeTimer.stop();
        if (m_reply && !m_reply->isFinished())
            m_reply->abort();
        m_wakeup.wake();
    }

    HttpDeadlines m_deadlines;
    QPointer<QNetworkReply> m_reply;
    Phase m_phase = Phase::Connect;
    bool m_headersIn = false;
    bool m_final = false;
    HttpFailure m_expired = HttpFailure::None;
    QTimer m_phaseTimer;
    QTimer m_wholeTimer;
    Wakeup m_wakeup;
};

HttpCall::HttpCall(QNetworkAccessManager &network, HttpRequest request, HttpDeadlines deadlines)
    : m_network(&network)
    , m_request(std::move(request))
    , m_watch(std::make_unique<Watch>(deadlines))
    , m_url(m_request.url) {}

HttpCall::~HttpCall() {
    letGo(false);
}

// A limit that expires while the body is being read is known to the watch alone, so it is looked
// up there when no failure was recorded here.
HttpFailure HttpCall::failure() const {
    if (m_failure == HttpFailure::None && m_watch->expired() != HttpFailure::None)
        return m_watch->expired();
    return m_failure;
}

QNetworkReply *HttpCall::reply() const {
    return m_watch->reply();
}

void HttpCall::send(const QUrl &url, const QByteArray &verb,
                    const std::optional<QByteArray> &body) {
    QNetworkRequest hop(url);
    // Makes redirect answers arrive as ordinary replies; if Qt followed them, the checks in
    // answer() would be bypassed.
    hop.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                     QNetworkRequest::ManualRedirectPolicy);
    for (const auto &[name, value] : m_request.headers)
        hop.setRawHeader(name, value);
    // Compared with the original address, not the previous hop: credentials are left out on a
    // foreign origin and sent again if the chain returns.
    if (sameOrigin(url, m_request.url)) {
        for (const auto &[name, value] : m_request.credentials)
            hop.setRawHeader(name, value);
    }
    QNetworkReply *reply = nullptr;
    if (verb == "GET" && !body)
        reply = m_network->get(hop);
    else
        reply = m_network->sendCustomRequest(hop, verb, body.value_or(QByteArray()));
    if (m_request.readBufferSize > 0)
        reply->setReadBufferSize(m_request.readBufferSize);
    m_url = url;
    m_watch->attach(reply);
}

// Hands the reply in flight to the event loop for deletion (a redirect's is aborted first, so
// that its body is never read). Deleting a reply that has not finished ends it.
void HttpCall::letGo(bool abort) {
    QNetworkReply *reply = m_watch->detach();
    if (!reply)
        return;
    if (abort && !reply->isFinished())
        reply->abort();
    reply->deleteLater();
}

void HttpCall::fail(HttpFailure failure) {
    m_failure = failure;
    letGo(true);
}

QCoro::Task<void> HttpCall::answer() {
    QUrl url = m_request.url;
    QByteArray verb = m_request.verb;
    std::optional<QByteArray> body = m_request.body;
    for (;;) {
        if (!m_network) {
            m_failure = HttpFailure::Cancelled;
            co_return;
        }
        send(url, verb, body);
        // A wakeup says just that something happened, so every condition is tested again before
        // moving on.
        while (m_watch->reply() && !m_watch->headersIn() && !m_watch->ended() &&
               m_watch->expired() == HttpFailure::None)
            co_await m_watch->wakeup().wait();
        if (!m_watch->reply()) { // deleted with its manager
            m_failure = HttpFailure::Cancelled;
            co_return;
        }
        // Tested before the status, so a hop that ran out of time fails even if its headers came
        // in.
        if (m_watch->expired() != HttpFailure::None) {
            fail(m_watch->expired());
            co_return;
        }
        QNetworkReply *reply = m_watch->reply();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid())
            m_status = status.toInt();
        const QByteArray location = reply->rawHeader("Location").trimmed();
        // A redirect status without a Location leads nowhere and is handed over as the final
        // answer.
        if (!status.isValid() || !isRedirectStatus(m_status) || location.isEmpty()) {
            m_watch->markFinal(); // the final answer, or the network error it ended with
            co_return;
        }

        // Released before the checks below, so a refused redirect leaves reply() null.
        letGo(true);
        // Tested before counting: with a maximum of 5, five redirects are followed and the sixth
        // fails.
        if (m_redirects == maxRedirects) {
            m_failure = HttpFailure::TooManyRedirects;
            co_return;
        }
        ++m_redirects;
        // A relative Location is resolved against the current hop, not the first address.
        const QUrl target = url.resolved(QUrl::fromEncoded(location));
        if (!isWebAddress(target)) {
            m_failure = HttpFailure::UnsupportedRedirect;
            co_return;
        }
        if (isHttps(url) && isPlainHttp(target)) {
            m_failure = HttpFailure::InsecureRedirect;
            co_return;
        }
        // 303 turns any verb into a GET, while 301 and 302 do so just for a request with a body; a
        // HEAD without one stays a HEAD. 307 and 308 keep verb and body.
        if (m_status == 303 || ((m_status == 301 || m_status == 302) && body)) {
            verb = QByteArrayLiteral("GET");
            body.reset();
        }
        // A body that survived the step above may go to the original origin alone.
        if (body && !sameOrigin(target, m_request.url)) {
            m_failure = HttpFailure::BodyRedirected;
            co_return;
        }
        url = target;
    }
}

// An empty optional means the body exceeds `cap`. If a limit expires midway, the bytes read so far
// are returned, so check failure() before treating them as complete.
QCoro::Task<std::optional<QByteArray>> HttpCall::readBody(qint64 cap) {
    QByteArray body;
    QNetworkReply *reply = m_watch->reply();
    if (!reply)
        co_return body;
    // A declared length over the cap is refused before any of the body is read.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid() && length.toLongLong() > cap) {
        if (!reply->isFinished())
            reply->abort();
        co_return std::nullopt;
    }
    for (;;) {
        reply = m_watch->reply();
        if (!reply) {
            if (m_failure == HttpFailure::None)
                m_failure = HttpFailure::Cancelled;
            co_return body;
        }
        // Asks for one byte beyond the cap: with a cap of 100 and 100 bytes held, it reads at most
        // 1 more. A body of exactly 100 passes, and 101 shows the excess without buffering the
        // rest.
        if (reply->isOpen())
            body += reply->read(cap + 1 - body.size());
        if (body.size() > cap) {
            if (!reply->isFinished())
                reply->abort();
            co_return std::nullopt;
        }
        // Tested after the read, so bytes that arrived together with the end are included.
        if (reply->isFinished())
            co_return body;
        co_await m_watch->wakeup().wait();
    }
}
