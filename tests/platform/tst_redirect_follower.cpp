/*
 * Runs followRedirects() against local servers and checks two sides of each run: the FollowedReply
 * that comes back and the requests the servers recorded. The tests build their own servers and
 * network manager, so faults and request logs do not carry over from one data row to the next.
 * Faults and canned answers have to be in place before the follow starts, because waitTask() hands
 * back the finished result. The manager is declared before the result in each test, so the reply
 * is released while the manager that made it still exists.
 */
#include "platform/redirect_follower.h"
#include "sim_fixture.h"
#include "task_wait.h"
#include "tls_endpoint.h"

#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTest>

using namespace std::chrono_literals;

// One GET followed hop by hop against local servers: what each hop is sent, where it stops,
// and the final answer handed over with its own status and headers.
class TestRedirectFollower : public QObject {
    Q_OBJECT
private slots:
    void chainOfRedirects_data();
    void chainOfRedirects();
    void redirectStatuses_data();
    void redirectStatuses();
    void refusedRedirects_data();
    void refusedRedirects();
    void originHeadersStayOnTheOrigin_data();
    void originHeadersStayOnTheOrigin();
    void finalBodyLeftToTheCaller();
    void finalBodyReadToTheEnd();
    void eachHopHasItsOwnReceiveLimit_data();
    void eachHopHasItsOwnReceiveLimit();
};

namespace {

FollowedReply follow(QNetworkAccessManager &network, const QString &url, FollowLimits limits = {}) {
    FollowRequest request;
    request.url = QUrl(url);
    return waitTask(followRedirects(network, request, limits));
}

// Gives 0 when there is no reply, so a test that expected an answer fails on the comparison
// instead of dereferencing null.
int statusOf(const FollowedReply &followed) {
    return followed.reply
               ? followed.reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()
               : 0;
}

// Reads the rest of a reply's body.
QByteArray readToEnd(QNetworkReply *reply) {
    // Whatever is already buffered has to be taken here, since readyRead is not emitted again for
    // it. Draining also makes room when the reply has a limited read buffer; a full buffer would
    // hold up the rest of the body.
    QByteArray body = reply->readAll();
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] { body += reply->readAll(); });
    // finished() is not repeated for a reply that has already ended, so waiting for it then would
    // use up the full 20 seconds.
    if (!reply->isFinished()) {
        QSignalSpy finished(reply, &QNetworkReply::finished);
        if (!finished.wait(20000))
            return {};
    }
    // Picks up bytes that are still in the reply once it has finished.
    return body + reply->readAll();
}

// Being a set, the result tells which paths were asked for, not how often or in which order.
QSet<QString> pathsSeen(SimFixture &sim, const QString &prefix) {
    QSet<QString> paths;
    for (const auto &request : sim.service().requests()) {
        if (request.path.startsWith(prefix))
            paths.insert(request.path);
    }
    return paths;
}

} // namespace

void TestRedirectFollower::chainOfRedirects_data() {
    QTest::addColumn<int>("hops");
    // 0 to 5 redirects are accepted; the "six redirects" row of refusedRedirects_data() is the
    // first count beyond that.
    for (int hops = 0; hops <= 5; ++hops)
        QTest::addRow("%d redirects", hops) << hops;
}

void TestRedirectFollower::chainOfRedirects() {
    QFETCH(int, hops);
    SimFixture sim;
    QNetworkAccessManager network;
    const FollowedReply followed =
        follow(network, sim.mediaUrl(QStringLiteral("redirect/%1?size=4096&page=20000").arg(hops)));

    QCOMPARE(followed.failure, FollowFailure::None);
    QVERIFY(followed.reply);
    QCOMPARE(followed.redirects, hops);
    QCOMPARE(statusOf(followed), 200);
    // The final answer's own headers: the redirects' pages and lengths are not among them.
    QCOMPARE(followed.reply->rawHeader("Content-Length"), QByteArray("4096"));
    QCOMPARE(followed.reply->rawHeader("Content-Type"), QByteArray("video/mp4"));
    QVERIFY(!followed.reply->hasRawHeader("Location"));
    // With 0 hops the start address answers by itself, so its own path is the final one.
    const QString last = hops > 0 ? QStringLiteral("/media/video/redirected.mp4")
                                  : QStringLiteral("/media/redirect/0");
    QCOMPARE(followed.url.path(), last);
    QCOMPARE(followed.reply->url(), followed.url);

    // The number in the path counts down: for hops = 3 the server sees /media/redirect/3, /2 and
    // /1, and the last of these leads to redirected.mp4, which is outside the prefix. Comparing
    // whole sets catches an extra hop as well as a missing one.
    QSet<QString> chain;
    for (int hop = hops; hop >= 1; --hop)
        chain.insert(QStringLiteral("/media/redirect/%1").arg(hop));
    if (hops == 0)
        chain.insert(QStringLiteral("/media/redirect/0"));
    QCOMPARE(pathsSeen(sim, QStringLiteral("/media/redirect/")), chain);
}

void TestRedirectFollower::redirectStatuses_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("followed");
    for (int status : {301, 302, 303, 307, 308})
        QTest::addRow("%d", status) << status << true;
    // These two are also 3xx and are set up with the same target, but they must come back as the
    // final answer with their own status.
    QTest::newRow("300 is an answer") << 300 << false;
    QTest::newRow("304 is an answer") << 304 << false;
}

void TestRedirectFollower::redirectStatuses() {
    QFETCH(int, status);
    QFETCH(bool, followed);
    SimFixture sim;
    const QString target = sim.mediaUrl(QStringLiteral("video/t.mp4?size=100"));
    sim.service().setFault(QStringLiteral("/media/video/s.mp4"),
                           sim::Fault::redirect(target, status));
    QNetworkAccessManager network;
    const FollowedReply result = follow(network, sim.mediaUrl(QStringLiteral("video/s.mp4")));

    QCOMPARE(result.failure, FollowFailure::None);
    QCOMPARE(statusOf(result), followed ? 200 : status);
    QCOMPARE(result.redirects, followed ? 1 : 0);
    // The status alone would not show a request that was sent to the target and then dropped; the
    // server's count does.
    QCOMPARE(sim.service().requestCount(QStringLiteral("/media/video/t.mp4")), followed ? 1 : 0);
}

void TestRedirectFollower::refusedRedirects_data() {
    // The rows carry a keyword instead of an address, because the servers' ports are known only
    // once the test function has started them.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<FollowFailure>("failure");
    QTest::newRow("six redirects") << "six" << FollowFailure::TooManyRedirects;
    QTest::newRow("https to http") << "https" << FollowFailure::InsecureRedirect;
    QTest::newRow("to ftp") << "ftp" << FollowFailure::UnsupportedRedirect;
    QTest::newRow("to a file") << "file" << FollowFailure::UnsupportedRedirect;
}

void TestRedirectFollower::refusedRedirects() {
    QFETCH(QString, kind);
    QFETCH(FollowFailure, failure);
    SimFixture sim;
    TlsEndpoint tls;
    QVERIFY(tls.isListening());
    // The default TLS configuration is shared by the whole process and is used by requests that
    // set none of their own. The guard puts it back even when a failing check returns early, so
    // later tests do not inherit the extra certificate.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = original;
    // Without this the handshake with the test endpoint would fail, and the https row would end
    // before any redirect was read.
    trusting.addCaCertificate(tls.certificate());
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto restore = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(original); });

    QString start;
    const QString video = QStringLiteral("/media/video/v.mp4");
    if (kind == u"six") {
        start = sim.mediaUrl(QStringLiteral("redirect/6"));
    } else if (kind == u"https") {
        // The Location is a plain http address on the simulated service, so a client that accepted
        // the downgrade would show up in that service's request count.
        tls.setAnswer("HTTP/1.1 302 Found\r\nLocation: " + (sim.origin() + video).toUtf8() +
                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        start = tls.origin() + QStringLiteral("/a.mp4");
    } else {
        const QString target = kind == u"ftp" ? QStringLiteral("ftp://127.0.0.1/v.mp4")
                                              : QStringLiteral("file:///etc/hostname");
        sim.service().setFault(QStringLiteral("/media/video/s.mp4"), sim::Fault::redirect(target));
        start = sim.mediaUrl(QStringLiteral("video/s.mp4"));
    }
    QNetworkAccessManager network;
    const FollowedReply result = follow(network, start);

    QCOMPARE(result.failure, failure);
    QVERIFY(!result.reply);
    // This counts most in the https row, whose redirect points at this very path.
    QCOMPARE(sim.service().requestCount(video), 0);
    if (kind == u"six") {
        // Five redirects were followed and the sixth was refused, so the count stays at 5 and the
        // file behind the chain is not requested.
        QCOMPARE(result.redirects, 5);
        QCOMPARE(sim.service().requestCount(QStringLiteral("/media/video/redirected.mp4")), 0);
    }
}

void TestRedirectFollower::originHeadersStayOnTheOrigin_data() {
    QTest::addColumn<QString>("lastHop"); // where the second redirect leads
    QTest::addColumn<bool>("sameOrigin");
    QTest::newRow("same origin") << "same" << true;
    QTest::newRow("another port") << "port" << false;
    QTest::newRow("another host name") << "host" << false;
}

void TestRedirectFollower::originHeadersStayOnTheOrigin() {
    QFETCH(QString, lastHop);
    QFETCH(bool, sameOrigin);
    SimFixture sim;
    SimFixture other;
    const QString end = QStringLiteral("/media/video/end.mp4");
    // An origin is scheme, host and port together. The "port" row changes the server and its port;
    // the "host" row reaches the same server under another name, so a comparison of ports alone
    // would miss it.
    const QString origin = lastHop == u"port" ? other.origin()
                           : lastHop == u"host"
                               ? QStringLiteral("http://localhost:%1").arg(sim.service().port())
                               : sim.origin();
    // The first redirect stays on the origin in each row, so the origin headers have to survive
    // one hop before the second redirect decides their fate.
    sim.service().setFault(QStringLiteral("/media/video/a.mp4"),
                           sim::Fault::redirect(sim.mediaUrl(QStringLiteral("video/b.mp4"))));
    sim.service().setFault(QStringLiteral("/media/video/b.mp4"),
                           sim::Fault::redirect(origin + end + QStringLiteral("?size=64")));

    FollowRequest request;
    request.url = QUrl(sim.mediaUrl(QStringLiteral("video/a.mp4")));
    request.headers = {{"User-Agent", "veldo-client"}, {"Range", "bytes=0-1"}};
    request.originHeaders = {{"token", "secret-token"}, {"Authorization", "Bearer secret"}};
    QNetworkAccessManager network;
    const FollowedReply result = waitTask(followRedirects(network, request));
    QCOMPARE(result.failure, FollowFailure::None);
    // 206 shows that the Range header still had its effect on the last hop; a server that had not
    // received it would answer 200.
    QCOMPARE(statusOf(result), 206);
    QCOMPARE(result.redirects, 2);

    // The "host" row still ends at sim, since localhost with its port is the same server.
    SimFixture &last = lastHop == u"port" ? other : sim;
    const auto firstHops = sim.service().requests(QStringLiteral("/media/video/a.mp4")) +
                           sim.service().requests(QStringLiteral("/media/video/b.mp4"));
    const auto lastHops = last.service().requests(end);
    // The sizes are checked before the loops, which would pass on empty lists, and before first(),
    // which needs an element.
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
    QCOMPARE(lastHops.first().hasHeader("token"), sameOrigin);
    QCOMPARE(lastHops.first().hasHeader("authorization"), sameOrigin);
    // Makes sure the last request really used the other name; otherwise this row would prove
    // nothing about host names.
    if (lastHop == u"host")
        QCOMPARE(lastHops.first().header("host"),
                 QStringLiteral("localhost:%1").arg(sim.service().port()).toUtf8());
}

void TestRedirectFollower::finalBodyLeftToTheCaller() {
    SimFixture sim;
    QNetworkAccessManager network;
    FollowLimits limits;
    // 65536 bytes of buffer against a body of 300000: the whole body cannot be waiting when the
    // follow returns, so the rest has to arrive while readToEnd() drains the reply.
    limits.readBufferSize = 64 * 1024;
    const FollowedReply followed =
        follow(network, sim.mediaUrl(QStringLiteral("redirect/2?size=300000&end=chunked")), limits);
    QCOMPARE(followed.failure, FollowFailure::None);
    QCOMPARE(statusOf(followed), 200);
    QVERIFY(!followed.reply->hasRawHeader("Content-Length"));

    const QByteArray body = readToEnd(followed.reply.get());
    QCOMPARE(followed.reply->error(), QNetworkReply::NoError);
    QCOMPARE(body.size(), 300000);
    // Bytes 4 to 7 of an MP4 file name its first box. Finding "ftyp" there shows that no leading
    // bytes were lost or consumed before the caller read them.
    QCOMPARE(body.mid(4, 4), QByteArray("ftyp"));
}

void TestRedirectFollower::finalBodyReadToTheEnd() {
    SimFixture sim;
    QNetworkAccessManager network;
    FollowLimits limits;
    limits.end = FollowEnd::Body;
    // A server that ignores the range sends the whole file: read and thrown away.
    FollowRequest request;
    request.url = QUrl(sim.mediaUrl(QStringLiteral("norange/n.mp4?size=3000000")));
    request.headers = {{"Range", "bytes=0-1"}};
    const FollowedReply followed = waitTask(followRedirects(network, request, limits));

    QCOMPARE(followed.failure, FollowFailure::None);
    QVERIFY(followed.reply->isFinished());
    QCOMPARE(followed.reply->error(), QNetworkReply::NoError);
    QCOMPARE(statusOf(followed), 200);
    // Nothing left to read in a finished reply of 3000000 bytes means that the body was discarded
    // on the way, not kept in memory.
    QCOMPARE(followed.reply->bytesAvailable(), 0);
}

void TestRedirectFollower::eachHopHasItsOwnReceiveLimit_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<FollowEnd>("end");
    QTest::addColumn<QString>("lastPath"); // the hop that ran out of time
    QTest::newRow("second hop answers late")
        << "redirect/2" << FollowEnd::Headers << "/media/redirect/1";
    QTest::newRow("final body stalls") << "stall/s.mp4" << FollowEnd::Body << "/media/stall/s.mp4";
}

void TestRedirectFollower::eachHopHasItsOwnReceiveLimit() {
    QFETCH(QString, path);
    QFETCH(FollowEnd, end);
    QFETCH(QString, lastPath);
    SimFixture sim;
    // Set for both rows, but it matters in the first one alone: redirect/2 answers, then
    // redirect/1 stays silent for 60 s against a limit of 500 ms. The stall row does not request
    // this path.
    sim.service().setFault(QStringLiteral("/media/redirect/1"), sim::Fault::delayed(60000));
    QNetworkAccessManager network;
    FollowLimits limits;
    limits.receiveTimeout = 500ms;
    limits.end = end;
    const FollowedReply result = follow(network, sim.mediaUrl(path), limits);

    QCOMPARE(result.failure, FollowFailure::ReceiveTimeout);
    QVERIFY(!result.reply);
    // The reported address is that of the hop that timed out: in the first row redirect/1, not the
    // redirect/2 the follow began with.
    QCOMPARE(result.url.path(), lastPath);
}

QTEST_GUILESS_MAIN(TestRedirectFollower)
#include "tst_redirect_follower.moc"
