/*
 * Fetches an address and follows its redirects by hand, one GET per hop, so that each target is
 * checked before it is requested. followRedirects runs the loop; a HopWatch turns the signals of
 * one reply and a single timer into flags and a wakeup, and waitFor suspends the loop until those
 * flags settle its question. The result carries either the last reply, handed over to the caller,
 * or a failure with the address of the hop where it happened.
 */
#include "platform/redirect_follower.h"

#include "utils/wakeup.h"
#include "utils/web_address.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace {

// Other 3xx codes, such as 304, count as final answers.
bool isRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Watches one hop's reply: keeps its time limits and wakes the follower when something it
// waits for happened. Lives on the coroutine's frame; a reply deleted by its manager is
// noticed, never touched again.
class HopWatch : public QObject {
public:
    HopWatch(QNetworkReply *reply, const FollowLimits &limits)
        : m_reply(reply)
        , m_limits(limits) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &HopWatch::expire);
        // Once the request is out, the connect limit gives way to the receive limit.
        connect(reply, &QNetworkReply::requestSent, this, &HopWatch::startReceiving);
        connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
            if (m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
                m_headers = true;
            startReceiving();
        });
        connect(reply, &QNetworkReply::readyRead, this, [this] {
            if (m_discardBody)
                m_reply->skip(m_reply->bytesAvailable());
            startReceiving();
        });
        connect(reply, &QNetworkReply::finished, this, [this] {
            m_timer.stop();
            m_wakeup.wake();
        });
        // Qt clears QPointers before it emits destroyed, so the woken waiter already finds gone()
        // true.
        connect(reply, &QObject::destroyed, this, [this] {
            m_timer.stop();
            m_wakeup.wake();
        });
        if (m_limits.connectTimeout.count() > 0)
            m_timer.start(m_limits.connectTimeout);
    }

    bool gone() const { return !m_reply; }
    bool finished() const { return !m_reply || m_reply->isFinished(); }
    bool hasHeaders() const { return m_headers; }
    FollowFailure expired() const { return m_expired; }
    Wakeup &wakeup() { return m_wakeup; }

    // Reads and throws away the body from now on.
    void discardBody() {
        // Set before the skip below, which drops what has already arrived; readyRead may not come
        // again for those bytes.
        m_discardBody = true;
        if (m_reply)
            m_reply->skip(m_reply->bytesAvailable());
    }

private:
    void startReceiving() {
        m_receiving = true;
        // Each sign of progress restarts the limit, so it bounds silence and not the whole
        // transfer: with 20 s, data every 15 s keeps the hop alive. A finished reply must not
        // start the timer again, or it would later be reported as timed out.
        if (m_reply && !m_reply->isFinished())
            m_timer.start(m_limits.receiveTimeout);
        m_wakeup.wake();
    }

    void expire() {
        // Recorded before abort(), which makes the reply emit finished: whoever that wakes must
        // see a timeout, not an ordinary end.
        m_expired = m_receiving ? FollowFailure::ReceiveTimeout : FollowFailure::ConnectTimeout;
        if (m_reply)
            m_reply->abort();
        m_wakeup.wake();
    }

    QPointer<QNetworkReply> m_reply;
    FollowLimits m_limits;
    QTimer m_timer;
    bool m_receiving = false;
    bool m_headers = false;
    bool m_discardBody = false;
    FollowFailure m_expired = FollowFailure::None;
    Wakeup m_wakeup;
};

// Waits until `done` holds for the hop (or its reply went away).
template<typename Done>
QCoro::Task<void> waitFor(HopWatch &watch, Done done) {
    // A wakeup only says that something changed, so the conditions are tested again each time, and
    // once before the first wait. Loss of the reply or a timeout ends the wait without `done`;
    // callers check both before they touch the reply.
    while (!watch.gone() && watch.expired() == FollowFailure::None && !done())
        co_await watch.wakeup().wait();
}

FollowedReply failed(FollowFailure failure, const QUrl &url, int redirects) {
    FollowedReply result;
    result.failure = failure;
    result.url = url;
    result.redirects = redirects;
    return result;
}

} // namespace

QCoro::Task<FollowedReply> followRedirects(QNetworkAccessManager &network, FollowRequest request,
                                           FollowLimits limits) {
    QUrl url = request.url;
    int redirects = 0;
    for (;;) {
        QNetworkRequest hop(url);
        // Qt must hand back the redirect answer itself; if it followed on its own, the checks
        // below would be bypassed.
        hop.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
        for (const auto &[name, value] : request.headers)
            hop.setRawHeader(name, value);
        // Compared with the first address, not the previous hop: a hop to another origin goes
        // without these headers, and a later hop back gets them again.
        if (sameOrigin(url, request.url)) {
            for (const auto &[name, value] : request.originHeaders)
                hop.setRawHeader(name, value);
        }

        ReplyHandle reply(network.get(hop));
        if (limits.readBufferSize > 0)
            reply->setReadBufferSize(limits.readBufferSize);
        // Connected before the coroutine first suspends, so no signal of the reply is missed.
        // Declared after `reply`, it is also destroyed first.
        HopWatch watch(reply.get(), limits);
        co_await waitFor(watch, [&watch] { return watch.hasHeaders() || watch.finished(); });
        if (watch.gone()) {
            (void)reply.release(); // already deleted by its manager
            co_return failed(FollowFailure::Cancelled, url, redirects);
        }
        if (watch.expired() != FollowFailure::None)
            co_return failed(watch.expired(), url, redirects);

        // A reply that ended without headers, say on a refused connection, gives status 0. That is
        // no redirect, so the reply goes to the caller with its own error.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray location = reply->rawHeader("Location").trimmed();
        if (isRedirectStatus(status) && !location.isEmpty()) {
            // The redirect's own body is never read: the hop ends here.
            reply->abort();
            // With a limit of 5 the fifth redirect is still followed; the sixth makes the count 6
            // and fails, reporting the 5 that were followed.
            if (++redirects > limits.maxRedirects)
                co_return failed(FollowFailure::TooManyRedirects, url, redirects - 1);
            // Location may be relative: "/v/2" keeps the scheme and host of the current hop.
            const QUrl target = url.resolved(QUrl::fromEncoded(location));
            if (!isWebAddress(target))
                co_return failed(FollowFailure::UnsupportedRedirect, url, redirects - 1);
            // Only the step down from https to http is refused; http to http and http to https go
            // on.
            if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
                target.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
                co_return failed(FollowFailure::InsecureRedirect, url, redirects - 1);
            url = target;
            continue;
        }

        // Otherwise the reply is returned as soon as its headers are in, with the body possibly
        // still arriving.
        if (limits.end == FollowEnd::Body) {
            watch.discardBody();
            co_await waitFor(watch, [&watch] { return watch.finished(); });
            if (watch.gone()) {
                (void)reply.release();
                co_return failed(FollowFailure::Cancelled, url, redirects);
            }
            if (watch.expired() != FollowFailure::None)
                co_return failed(watch.expired(), url, redirects);
        }
        FollowedReply result;
        // The watch and its timer end with this scope, so from here on the hop's limits no longer
        // apply to the reply.
        result.reply = std::move(reply);
        result.url = url;
        result.redirects = redirects;
        co_return result;
    }
}
