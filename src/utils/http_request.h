#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QUrl>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;
class QNetworkReply;

// The one way the client sends an HTTP request: the service's API, downloads, play-line checks
// and images all go through HttpCall, with a time limit for each phase of a request and one
// redirect policy.

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

// The time limits of one request, one for each phase; a zero limit is none.
struct HttpDeadlines {
    // Connecting, the TLS handshake and sending the request, on each hop.
    std::chrono::milliseconds connect{20000};
    // From the request sent to the answer's status and headers, on each hop.
    std::chrono::milliseconds headers{20000};
    // The longest silence while the final answer's body arrives.
    std::chrono::milliseconds silence{20000};
    // The whole request from its start: every hop and the final body.
    std::chrono::milliseconds whole{0};
};

struct HttpRequest {
    QUrl url; // http or https
    QByteArray verb = QByteArrayLiteral("GET");
    std::optional<QByteArray> body;
    // Sent on every hop, whatever its origin.
    RawHeaders headers;
    // Sent only on hops to the origin (scheme, host, port) of `url`: what no other server may
    // see, such as a session token.
    RawHeaders credentials;
    // How much of a body the network stack may hold unread; zero: no limit.
    qint64 readBufferSize = 0;
};

enum class HttpFailure {
    None,
    ConnectTimeout,      // a hop was not connected and sent within its limit
    HeadersTimeout,      // a hop's status and headers came too late
    SilenceTimeout,      // the final body fell silent for too long
    WholeTimeout,        // the whole request took too long
    TooManyRedirects,    // more than HttpCall::maxRedirects
    InsecureRedirect,    // from https to http
    UnsupportedRedirect, // to an address that is not http or https
    BodyRedirected,      // a 307 or 308 that would send the body to another origin
    Cancelled,           // the network access manager went away meanwhile
};

// One request and its redirects. Redirects (301, 302, 303, 307 and 308 with a Location) are
// followed by hand, each hop a request of its own with its own limits and its body never
// read: at most maxRedirects, never from https to http, never to another scheme, and the
// request's credentials and body never reach another origin. A 301, 302 or 303 turns a
// request with a body into a GET without one.
//
// The call owns every reply it makes and lets go of them when it ends; a reply that its
// network access manager deleted first ends the call as cancelled and is never touched again.
// Keep the call on the frame of the coroutine that awaits it.
class HttpCall {
public:
    static constexpr int maxRedirects = 5;

    HttpCall(QNetworkAccessManager &network, HttpRequest request, HttpDeadlines deadlines);
    ~HttpCall();
    HttpCall(const HttpCall &) = delete;
    HttpCall &operator=(const HttpCall &) = delete;

    // Sends the request and follows its redirects until the final answer's status and headers
    // have arrived, or the request failed. Call once.
    QCoro::Task<void> answer();
    // Reads the final answer's body as it arrives, to its end; nothing when its stated length
    // or what arrived passes `cap` bytes, which stops the request at once. A failure while
    // reading shows in failure().
    QCoro::Task<std::optional<QByteArray>> readBody(qint64 cap);

    HttpFailure failure() const;
    // The final answer after answer(): its status and headers, the body to read as it arrives
    // (a limit that runs out aborts it), or the network error it ended with. Null after a
    // failure of answer(), or once its manager deleted it.
    QNetworkReply *reply() const;
    // The HTTP status of the last answer that had one, a refused redirect's included; 0 when
    // none did.
    int status() const { return m_status; }
    // The address of the last hop sent.
    QUrl url() const { return m_url; }
    int redirects() const { return m_redirects; }

private:
    class Watch;

    void send(const QUrl &url, const QByteArray &verb, const std::optional<QByteArray> &body);
    void letGo(bool abort);
    void fail(HttpFailure failure);

    QPointer<QNetworkAccessManager> m_network;
    HttpRequest m_request;
    std::unique_ptr<Watch> m_watch;
    HttpFailure m_failure = HttpFailure::None;
    int m_status = 0;
    QUrl m_url;
    int m_redirects = 0;
};
