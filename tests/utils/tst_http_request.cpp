/*
 * Sends requests through HttpCall to local servers that are told, path by path, to delay, stall or
 * redirect, then checks the outcome on both sides: what the call reports and which requests the
 * servers recorded. Most tests go through the coroutine run(), which awaits the answer, then the
 * body, and copies the results out before the call is destroyed. waitTask turns that coroutine
 * into a plain blocking call. Faults must be set before the request is sent.
 */
#include "sim_fixture.h"
#include "task_wait.h"
#include "tls_endpoint.h"
#include "utils/http_request.h"

#include <memory>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QTcpServer>
#include <QTest>

using namespace std::chrono_literals;

// Lets the enum be stored in a QVariant, as the test tables do with their columns.
Q_DECLARE_METATYPE(HttpFailure)

// The one request layer against local servers: the limit of each phase of a request, the
// redirect policy, and a request whose network access goes away.
class TestHttpRequest : public QObject {
    Q_OBJECT
private slots:
    void eachPhaseHasItsLimit_data();
    void eachPhaseHasItsLimit();
    void chainOfRedirects_data();
    void chainOfRedirects();
    void redirectStatuses_data();
    void redirectStatuses();
    void refusedRedirects_data();
    void refusedRedirects();
    void credentialsStayOnTheOrigin_data();
    void credentialsStayOnTheOrigin();
    void bodyAfterARedirect_data();
    void bodyAfterARedirect();
    void managerGoneEndsAsCancelled();
};

namespace {

// The outcome of one call: its failure, the final answer's status, the body read to its end
// (within a cap of 64 MiB), the redirects followed and the last address sent.
struct Outcome {
    HttpFailure failure = HttpFailure::None;
    int status = 0;
    QByteArray body;
    int redirects = 0;
    QUrl url;
};

// The request is taken by value so that it lives in the coroutine across its waits. The manager is
// only referred to; managerGoneEndsAsCancelled destroys it in the middle of a wait.
QCoro::Task<Outcome> run(QNetworkAccessManager &network, HttpRequest request,
                         HttpDeadlines deadlines) {
    HttpCall call(network, std::move(request), deadlines);
    co_await call.answer();
    Outcome outcome;
    // The body is read only after an answer without failure. Reading can fail in turn and then
    // gives no value, which is stored as an empty body.
    if (call.failure() == HttpFailure::None)
        outcome.body = (co_await call.readBody(64 * 1024 * 1024)).value_or(QByteArray());
    // Read after the body, not before: a body that stops half-way sets the failure only then,
    // while the status is already 200.
    outcome.failure = call.failure();
    outcome.status = call.status();
    outcome.redirects = call.redirects();
    outcome.url = call.url();
    co_return outcome;
}

// The manager can be a local because waitTask returns only once the call has its outcome.
Outcome get(const QString &url, HttpDeadlines deadlines = {}) {
    QNetworkAccessManager network;
    HttpRequest request;
    request.url = QUrl(url);
    return waitTask(run(network, request, deadlines));
}

// A set drops order and repeats, so a path requested twice looks the same as one requested once.
// The recorded path does not contain the query.
QSet<QString> pathsSeen(SimFixture &sim, const QString &prefix) {
    QSet<QString> paths;
    for (const auto &request : sim.service().requests()) {
        if (request.path.startsWith(prefix))
            paths.insert(request.path);
    }
    return paths;
}

} // namespace

void TestHttpRequest::eachPhaseHasItsLimit_data() {
    QTest::addColumn<QString>("server");
    QTest::addColumn<HttpFailure>("failure");
    // Each row gives one phase a short limit and leaves the others at their 20 s.
    QTest::newRow("connect: the TLS handshake never ends")
        << "silent tls" << HttpFailure::ConnectTimeout;
    QTest::newRow("headers: the answer never comes") << "late" << HttpFailure::HeadersTimeout;
    QTest::newRow("silence: the body stops") << "stall" << HttpFailure::SilenceTimeout;
    QTest::newRow("whole: every hop answers within its limit, all of them too late")
        << "slow hops" << HttpFailure::WholeTimeout;
}

void TestHttpRequest::eachPhaseHasItsLimit() {
    QFETCH(QString, server);
    QFETCH(HttpFailure, failure);
    SimFixture sim;
    // Takes connections (the system completes them) and never says a word.
    QTcpServer silent;
    // Port 0 lets the system choose a free port, which is read back when the address is built.
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    silent.pauseAccepting();

    HttpDeadlines deadlines;
    QString url;
    if (server == u"silent tls") {
        // The TCP connection itself succeeds, so this passes only if the connect limit also covers
        // the TLS handshake.
        deadlines.connect = 500ms;
        url = QStringLiteral("https://127.0.0.1:%1/a.mp4").arg(silent.serverPort());
    } else if (server == u"late") {
        deadlines.headers = 500ms;
        // The delay of 60 s is far beyond both the 500 ms under test and the other limits, so the
        // answer cannot arrive first.
        sim.service().setFault(QStringLiteral("/media/video/late.mp4"), sim::Fault::delayed(60000));
        url = sim.mediaUrl(QStringLiteral("video/late.mp4"));
    } else if (server == u"stall") {
        deadlines.silence = 500ms;
        url = sim.mediaUrl(QStringLiteral("stall/s.mp4?size=100000"));
    } else {
        // Five hops of 400 ms each, every one far within its own limits.
        deadlines.whole = 1s;
        // Each hop needs 400 ms, so the hops end at 400, 800 and 1200 ms: the limit of 1 s is
        // passed during the third. A limit that started again at each hop would never be reached.
        for (int hop = 1; hop <= 5; ++hop)
            sim.service().setFault(QStringLiteral("/media/redirect/%1").arg(hop),
                                   sim::Fault::delayed(400));
        url = sim.mediaUrl(QStringLiteral("redirect/5"));
    }
    const Outcome outcome = get(url, deadlines);
    // For the stalled body the status is checked too: 200 shows that the headers had arrived and
    // that the silence limit ended the call, not the headers limit.
    QCOMPARE(outcome.failure, failure);
    if (server == u"stall")
        QCOMPARE(outcome.status, 200);
}

void TestHttpRequest::chainOfRedirects_data() {
    QTest::addColumn<int>("hops");
    // Five is the largest number of redirects that is followed; refusedRedirects covers the sixth.
    for (int hops = 0; hops <= 5; ++hops)
        QTest::addRow("%d redirects", hops) << hops;
}

void TestHttpRequest::chainOfRedirects() {
    QFETCH(int, hops);
    SimFixture sim;
    QNetworkAccessManager network;
    HttpRequest request;
    request.url = QUrl(sim.mediaUrl(QStringLiteral("redirect/%1?size=4096&page=20000").arg(hops)));
    // The call is used directly instead of through run() because its reply is examined below, and
    // that needs the call alive. It is declared after the manager and so is destroyed before it.
    HttpCall call(network, request, {});
    waitTask(call.answer());

    QCOMPARE(call.failure(), HttpFailure::None);
    QVERIFY(call.reply());
    QCOMPARE(call.redirects(), hops);
    QCOMPARE(call.status(), 200);
    // The final answer's own headers: the redirects' pages and lengths are not among them.
    QCOMPARE(call.reply()->rawHeader("Content-Length"), QByteArray("4096"));
    QCOMPARE(call.reply()->rawHeader("Content-Type"), QByteArray("video/mp4"));
    QVERIFY(!call.reply()->hasRawHeader("Location"));
    // With no hops the first address answers with the media itself, so the call ends where it
    // started. Otherwise the chain ends at the video path.
    const QString last = hops > 0 ? QStringLiteral("/media/video/redirected.mp4")
                                  : QStringLiteral("/media/redirect/0");
    QCOMPARE(call.url().path(), last);
    QCOMPARE(call.reply()->url(), call.url());
    // The cap of 1 MiB is far above the 4096 bytes expected, so it plays no part here.
    const std::optional<QByteArray> body = waitTask(call.readBody(1 << 20));
    QVERIFY(body);
    QCOMPARE(body->size(), 4096);

    // The number in the path counts down: three hops request redirect/3, redirect/2 and
    // redirect/1, and the last of these leads to the video. redirect/0 is seen only when it is the
    // start.
    QSet<QString> chain;
    for (int hop = hops; hop >= 1; --hop)
        chain.insert(QStringLiteral("/media/redirect/%1").arg(hop));
    if (hops == 0)
        chain.insert(QStringLiteral("/media/redirect/0"));
    QCOMPARE(pathsSeen(sim, QStringLiteral("/media/redirect/")), chain);
}

void TestHttpRequest::redirectStatuses_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("followed");
    for (int status : {301, 302, 303, 307, 308})
        QTest::addRow("%d", status) << status << true;
    // A status in the 300s is not enough to be followed: these two are handed back as final
    // answers, with no failure and no second request.
    QTest::newRow("300 is an answer") << 300 << false;
    QTest::newRow("304 is an answer") << 304 << false;
}

void TestHttpRequest::redirectStatuses() {
    QFETCH(int, status);
    QFETCH(bool, followed);
    SimFixture sim;
    const QString target = sim.mediaUrl(QStringLiteral("video/t.mp4?size=100"));
    sim.service().setFault(QStringLiteral("/media/video/s.mp4"),
                           sim::Fault::redirect(target, status));
    const Outcome outcome = get(sim.mediaUrl(QStringLiteral("video/s.mp4")));

    QCOMPARE(outcome.failure, HttpFailure::None);
    // A followed redirect reports the target's status, not its own. The request count below proves
    // that the target was really asked, or left alone.
    QCOMPARE(outcome.status, followed ? 200 : status);
    QCOMPARE(outcome.redirects, followed ? 1 : 0);
    QCOMPARE(sim.service().requestCount(QStringLiteral("/media/video/t.mp4")), followed ? 1 : 0);
}

void TestHttpRequest::refusedRedirects_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<HttpFailure>("failure");
    QTest::newRow("six redirects") << "six" << HttpFailure::TooManyRedirects;
    QTest::newRow("https to http") << "https" << HttpFailure::InsecureRedirect;
    QTest::newRow("to ftp") << "ftp" << HttpFailure::UnsupportedRedirect;
    QTest::newRow("to a file") << "file" << HttpFailure::UnsupportedRedirect;
}

void TestHttpRequest::refusedRedirects() {
    QFETCH(QString, kind);
    QFETCH(HttpFailure, failure);
    SimFixture sim;
    TlsEndpoint tls;
    QVERIFY(tls.isListening());
    const TlsEndpoint::Trust trusted = tls.trust();

    QString start;
    const QString video = QStringLiteral("/media/video/v.mp4");
    if (kind == u"six") {
        start = sim.mediaUrl(QStringLiteral("redirect/6"));
    } else if (kind == u"https") {
        // Written out by hand so that the encrypted side can point to plain http. The target is a
        // working video on the local service, so following it would show up in the request count.
        tls.setAnswer("HTTP/1.1 302 Found\r\nLocation: " + (sim.origin() + video).toUtf8() +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        start = tls.origin() + QStringLiteral("/a.mp4");
    } else {
        const QString target = kind == u"ftp" ? QStringLiteral("ftp://127.0.0.1/v.mp4")
                                              : QStringLiteral("file:///etc/hostname");
        // The first request is ordinary http; only the scheme of the target differs, so the
        // refusal must come from checking that.
        sim.service().setFault(QStringLiteral("/media/video/s.mp4"), sim::Fault::redirect(target));
        start = sim.mediaUrl(QStringLiteral("video/s.mp4"));
    }
    const Outcome outcome = get(start);

    QCOMPARE(outcome.failure, failure);
    QCOMPARE(outcome.status, 302); // the refused redirect's own
    // The chain of six never names this video, so its own end point is checked separately below.
    QCOMPARE(sim.service().requestCount(video), 0);
    if (kind == u"six") {
        // Counts the redirects followed. The sixth answer was received, hence its 302, but not
        // acted on.
        QCOMPARE(outcome.redirects, 5);
        QCOMPARE(sim.service().requestCount(QStringLiteral("/media/video/redirected.mp4")), 0);
    }
}

void TestHttpRequest::credentialsStayOnTheOrigin_data() {
    QTest::addColumn<QString>("lastHop"); // where the second redirect leads
    QTest::addColumn<bool>("sameOrigin");
    QTest::newRow("same origin") << "same" << true;
    QTest::newRow("another port") << "port" << false;
    QTest::newRow("another host name") << "host" << false;
}

void TestHttpRequest::credentialsStayOnTheOrigin() {
    QFETCH(QString, lastHop);
    QFETCH(bool, sameOrigin);
    SimFixture sim;
    SimFixture other;
    const QString end = QStringLiteral("/media/video/end.mp4");
    // An origin is scheme, host and port together. "localhost" reaches the same service on the
    // same port under another name, and that alone must make it another origin.
    const QString origin = lastHop == u"port" ? other.origin()
                           : lastHop == u"host"
                               ? QStringLiteral("http://localhost:%1").arg(sim.service().port())
                               : sim.origin();
    // The first redirect stays on the origin in all rows and only the second may leave it.
    // Credentials must therefore survive the first hop and be judged again at the next.
    sim.service().setFault(QStringLiteral("/media/video/a.mp4"),
                           sim::Fault::redirect(sim.mediaUrl(QStringLiteral("video/b.mp4"))));
    sim.service().setFault(QStringLiteral("/media/video/b.mp4"),
                           sim::Fault::redirect(origin + end + QStringLiteral("?size=64")));

    HttpRequest request;
    request.url = QUrl(sim.mediaUrl(QStringLiteral("video/a.mp4")));
    // Ordinary headers and credentials are separate lists: the first go along on each hop, the
    // second only within the origin.
    request.headers = {{"User-Agent", "veldo-client"}, {"Range", "bytes=0-1"}};
    request.credentials = {{"token", "secret-token"}, {"Authorization", "Bearer secret"}};
    QNetworkAccessManager network;
    const Outcome outcome = waitTask(run(network, request, {}));
    QCOMPARE(outcome.failure, HttpFailure::None);
    // Partial content: the Range header reached the last server, after two redirects.
    QCOMPARE(outcome.status, 206);
    QCOMPARE(outcome.redirects, 2);

    // Only the other port belongs to the second service; the other host name still ends up in the
    // log of the first.
    SimFixture &last = lastHop == u"port" ? other : sim;
    const auto firstHops = sim.service().requests(QStringLiteral("/media/video/a.mp4")) +
                           sim.service().requests(QStringLiteral("/media/video/b.mp4"));
    const auto lastHops = last.service().requests(end);
    // The sizes are checked before first() is called below, which must not be used on an empty
    // list.
    QCOMPARE(firstHops.size(), 2);
    QCOMPARE(lastHops.size(), 1);
    for (const auto &hop : firstHops + lastHops) {
        QCOMPARE(hop.header("user-agent"), QByteArray("veldo-client"));
        QCOMPARE(hop.header("range"), QByteArray("bytes=0-1"));
    }
    for (const auto &hop : firstHops) {
        QCOMPARE(hop.header("token"), QByteArray("secret-token"));
        QCOMPARE(hop.header("authorization"), QByteArray("Bearer secret"));
    }
    // Presence is compared with the expectation in both directions: credentials must be missing on
    // another origin and must not be lost on the same one.
    QCOMPARE(lastHops.first().hasHeader("token"), sameOrigin);
    QCOMPARE(lastHops.first().hasHeader("authorization"), sameOrigin);
    // The Host header has to name the new address; one carried over from the first request would
    // still name the old host.
    if (lastHop == u"host")
        QCOMPARE(lastHops.first().header("host"),
                 QStringLiteral("localhost:%1").arg(sim.service().port()).toUtf8());
}

void TestHttpRequest::bodyAfterARedirect_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("sameOrigin");
    QTest::addColumn<QByteArray>("method"); // of the redirected request; empty: not sent
    // These two lead to another origin and are still followed, since a GET without a body hands
    // nothing over. The 307 and 308 rows keep method and body, so there the origin decides.
    QTest::newRow("302: a GET without the body") << 302 << false << QByteArray("GET");
    QTest::newRow("303: a GET without the body") << 303 << false << QByteArray("GET");
    QTest::newRow("307 within the origin: the body again") << 307 << true << QByteArray("POST");
    QTest::newRow("308 within the origin: the body again") << 308 << true << QByteArray("POST");
    QTest::newRow("307 to another origin: refused") << 307 << false << QByteArray();
    QTest::newRow("308 to another origin: refused") << 308 << false << QByteArray();
}

void TestHttpRequest::bodyAfterARedirect() {
    QFETCH(int, status);
    QFETCH(bool, sameOrigin);
    QFETCH(QByteArray, method);
    SimFixture sim;
    SimFixture other;
    const QString moved = QStringLiteral("/api/mp.account/moved");
    const QString target = (sameOrigin ? sim.origin() : other.origin()) + moved;
    // Faults for the service's interface are keyed without the "/api" that the recorded paths
    // carry.
    sim.service().setFault(QStringLiteral("/mp.account/login"),
                           sim::Fault::redirect(target, status, 1));
    // Both services get the same answer, so the body cannot tell which one replied; the request
    // log of the expected one does.
    for (SimFixture *server : {&sim, &other})
        server->service().setFault(QStringLiteral("/mp.account/moved"),
                                   sim::Fault::rawBody(R"({"code":1,"msg":"moved"})"));

    HttpRequest request;
    request.url = QUrl(sim.apiBase() + QStringLiteral("/mp.account/login"));
    request.verb = "POST";
    request.body = QByteArray("account=alice&password=secret");
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    QNetworkAccessManager network;
    const Outcome outcome = waitTask(run(network, request, {}));

    SimFixture &reached = sameOrigin ? sim : other;
    const auto redirected = reached.service().requests(moved);
    // No method in the row means the redirect must be refused: the call keeps the redirect's own
    // status, and the other service has seen no request at all. The checks for a followed redirect
    // do not apply, so the row ends here.
    if (method.isEmpty()) {
        QCOMPARE(outcome.failure, HttpFailure::BodyRedirected);
        QCOMPARE(outcome.status, status);
        QCOMPARE(other.service().requests().size(), 0);
        return;
    }
    QCOMPARE(outcome.failure, HttpFailure::None);
    QCOMPARE(outcome.body, QByteArray(R"({"code":1,"msg":"moved"})"));
    QVERIFY(!redirected.isEmpty());
    QCOMPARE(redirected.first().method, method);
    // Works both ways: a GET must arrive without the form data, and a POST must bring it again.
    QCOMPARE(redirected.first().body.isEmpty(), method == "GET");
}

void TestHttpRequest::managerGoneEndsAsCancelled() {
    SimFixture sim;
    sim.service().setFault(QStringLiteral("/media/video/late.mp4"), sim::Fault::delayed(60000));
    auto network = std::make_unique<QNetworkAccessManager>();
    HttpRequest request;
    request.url = QUrl(sim.mediaUrl(QStringLiteral("video/late.mp4")));
    // Stays empty until the coroutine ends, which is how the test can tell "still waiting" from
    // "finished". It must outlive the coroutine, which writes through a pointer to it.
    std::optional<Outcome> outcome;
    // The lambda is gone as soon as it has been called, so it captures nothing: its parameters
    // live in the coroutine, captures would not. The returned task is dropped, as QCoro starts a
    // coroutine at once and lets it run on without it.
    [](QNetworkAccessManager &manager, HttpRequest sent,
       std::optional<Outcome> *into) -> QCoro::Task<> {
        *into = co_await run(manager, std::move(sent), {});
    }(*network, request, &outcome);
    // The manager may go only once the server has the request; any earlier and no reply would be
    // waiting for its answer.
    QTRY_COMPARE(sim.service().requestCount(QStringLiteral("/media/video/late.mp4")), 1);

    network.reset(); // deletes the reply in flight
    // The wait is shorter than both the 60 s delay and the 20 s limits, so only the loss of the
    // manager can end the call in time.
    QTRY_VERIFY(outcome.has_value());
    QCOMPARE(outcome->failure, HttpFailure::Cancelled);
}

// No window system is needed, but network access and the waits do need the event loop of the
// application object created here.
QTEST_GUILESS_MAIN(TestHttpRequest)
#include "tst_http_request.moc"
