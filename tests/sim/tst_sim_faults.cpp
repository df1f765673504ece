// Faults switched on per path, as a client meets them over real HTTP.
#include "sim_client.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace simtest;
using sim::Fault;

// Arms faults in a simulated service and checks what an HTTP client then receives: a replaced
// answer, a closed connection, a late or held answer, a redirect or a chunked body. A test builds
// its own SimFixture, registers the fault under a request path with setFault, and sends its
// request after that, because the fault has to be in place when the request arrives. Slots ending
// in _data fill the table whose rows Qt Test feeds one by one to the slot of the same name.
// Besides the reply, the tests read request counts, balances and history sizes from the service,
// which show whether the real work ran.
class TestSimFaults : public QObject {
    Q_OBJECT
private slots:
    void answersReplaceTheRealOne_data();
    void answersReplaceTheRealOne();
    void dropClosesWithoutAnswer_data();
    void dropClosesWithoutAnswer();
    void delayAnswersLate();
    void heldAnswersWaitForTheirRelease();
    void faultsAreUsedUpOrCleared_data();
    void faultsAreUsedUpOrCleared();
    void redirectAnswer();
    void chunkedAnswerWithHeaders();
};

void TestSimFaults::answersReplaceTheRealOne_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("expectedStatus");
    const QString parse = QStringLiteral("/mp.douyin/parse");
    // Taken from a default-constructed Fault, so these rows follow the default content type
    // instead of repeating it.
    const QByteArray jsonType = Fault().contentType;
    QTest::newRow("502 with envelope")
        << parse << 502 << QByteArray(R"({"code":0,"msg":"x"})") << jsonType << 502;
    QTest::newRow("500 without body") << parse << 500 << QByteArray() << jsonType << 500;
    // A fault status of 0 leaves the status at 200, so this row replaces just the body and the
    // content type.
    QTest::newRow("plain text") << parse << 0 << QByteArray("not json") << QByteArray("text/plain")
                                << 200;
    QTest::newRow("html page") << QStringLiteral("/mp.user/info") << 0
                               << QByteArray("<!DOCTYPE html><html><body>维护中</body></html>")
                               << QByteArray("text/html; charset=utf-8") << 200;
    QTest::newRow("json array") << parse << 0 << QByteArray("[1,2]") << jsonType << 200;
    QTest::newRow("code as text, msg null")
        << parse << 0 << QByteArray(R"({"code":"1","msg":null})") << jsonType << 200;
    QTest::newRow("code as real") << parse << 0 << QByteArray(R"({"code":1.9})") << jsonType << 200;
    // The explicit length is needed because the literal starts with a NUL byte; without it
    // QByteArray would stop there and be empty. The five bytes are 00, ff, 01, a space and a
    // brace.
    QTest::newRow("any bytes") << QStringLiteral("/mp.user/history") << 0
                               << QByteArray("\x00\xff\x01 {", 5) << jsonType << 200;
    QTest::newRow("empty 200") << QStringLiteral("/mp.user/points_config") << 0 << QByteArray()
                               << jsonType << 200;
    QTest::newRow("media path") << QStringLiteral("/media/video/a.mp4") << 404 << QByteArray("gone")
                                << QByteArray("text/plain") << 404;
}

void TestSimFaults::answersReplaceTheRealOne() {
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(int, expectedStatus);
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-f"));
    Fault fault;
    fault.status = status;
    // Skipped just for "500 without body", where the fault keeps its default body. "empty 200"
    // also has an empty body, but its status of 0 makes the condition true, so the empty body is
    // assigned explicitly.
    if (!body.isEmpty() || status == 0)
        fault.body = body;
    fault.contentType = contentType;
    sim.service().setFault(path, fault);

    HttpProbe probe;
    const QString url = addressOf(sim, path);
    // Paths ending in parse or login are posted with a form, the others are fetched with GET; both
    // carry the token in a header.
    const HttpResult result =
        path.endsWith(QLatin1String("parse")) || path.endsWith(QLatin1String("login"))
            ? probe.post(url, {{QStringLiteral("share_content"), kShare}}, {{"token", token}})
            : probe.get(url, {{"token", token}});
    QVERIFY(result.finished);
    QCOMPARE(result.status, expectedStatus);
    QCOMPARE(result.body, body);
    QCOMPARE(result.header("content-type"), contentType);
    // A request answered by a fault still counts as received.
    QCOMPARE(sim.service().requestCount(path), 1);
    QCOMPARE(sim.service().balance(QStringLiteral("dev-f")), 20); // the real work never ran
    QCOMPARE(sim.service().historySize(QStringLiteral("dev-f")), 0);
}

void TestSimFaults::dropClosesWithoutAnswer_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("delayMs");
    QTest::newRow("api at once") << QStringLiteral("/mp.user/info") << 0;
    QTest::newRow("api after a delay") << QStringLiteral("/mp.douyin/parse") << 200;
    QTest::newRow("media") << QStringLiteral("/media/video/a.mp4") << 0;
}

// The token is made up and parse is fetched with GET here; neither matters, since the connection
// closes before an answer is sent.
void TestSimFaults::dropClosesWithoutAnswer() {
    QFETCH(QString, path);
    QFETCH(int, delayMs);
    SimFixture sim;
    sim.service().setFault(path, Fault::dropped(delayMs));

    HttpProbe probe;
    const QString url = addressOf(sim, path);
    const HttpResult result = probe.get(url, {{"token", "t"}});
    QVERIFY(result.finished);
    // Status 0 means that no status line arrived, which tells a dropped connection from an error
    // answer such as a 500.
    QCOMPARE(result.status, 0);
    QVERIFY(result.body.isEmpty());
    QCOMPARE(result.error, QNetworkReply::RemoteHostClosedError);
}

void TestSimFaults::delayAnswersLate() {
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-d"));
    Fault fault;
    // The checks made before the answer must fit into this delay, so a much shorter one could let
    // the reply finish before they run.
    fault.delayMs = 1500;
    sim.service().setFault(QStringLiteral("/mp.douyin/parse"), fault);

    // Uses the network manager directly, since the reply has to be inspected while it is still
    // open.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(sim.apiBase() + QStringLiteral("/mp.douyin/parse")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    request.setRawHeader("token", token);
    QNetworkReply *reply =
        manager.post(request, HttpProbe::encodeForm({{QStringLiteral("share_content"), kShare}}));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Polls while running the event loop, which also gets the request sent. Once the count is 1
    // the service has the request, so an unfinished reply then means a delayed answer and not an
    // unsent request.
    QTRY_COMPARE(sim.service().requestCount(QStringLiteral("/mp.douyin/parse")), 1);
    QVERIFY(!reply->isFinished()); // received, and held back
    // Still 20: the charge is made when the delay ends, not on arrival. It drops to 19 with the
    // late answer.
    QCOMPARE(sim.service().balance(QStringLiteral("dev-d")), 20);

    QVERIFY(finished.wait(20000));
    // The last argument turns exceptions off, so a malformed body yields a discarded value and
    // fails the comparison below instead of throwing.
    const json answer = json::parse(reply->readAll().toStdString(), nullptr, false);
    QCOMPARE(codeOf(answer), 1); // the real answer, late
    QCOMPARE(sim.service().balance(QStringLiteral("dev-d")), 19);
    reply->deleteLater();
}

void TestSimFaults::heldAnswersWaitForTheirRelease() {
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-h"));
    const QString parse = QStringLiteral("/mp.douyin/parse");
    // Holds back two requests; a later one passes through.
    sim.service().setFault(parse, Fault::heldBack(2));

    QNetworkAccessManager manager;
    QList<QNetworkReply *> replies;
    for (int i = 0; i < 2; ++i) {
        QNetworkRequest request(QUrl(sim.apiBase() + parse));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        request.setRawHeader("token", token);
        replies.append(manager.post(
            request, HttpProbe::encodeForm({{QStringLiteral("share_content"), kShare}})));
        // Waiting for the count before sending the next request fixes the order of arrival.
        // Otherwise the two posts could overtake each other on separate connections, and
        // replies[0] might not be the oldest one held.
        QTRY_COMPARE(sim.service().requestCount(parse), i + 1);
    }
    // The third one is not held: once it is answered, the first two are still waiting.
    QCOMPARE(codeOf(client.tool(QStringLiteral("parse"), token)), 1);
    // One charge from 20, for the third request; the two held ones have cost nothing so far.
    QCOMPARE(sim.service().balance(QStringLiteral("dev-h")), 19);
    QVERIFY(!replies[0]->isFinished() && !replies[1]->isFinished());

    QVERIFY(sim.service().releaseHeld(parse)); // the oldest
    QTRY_VERIFY(replies[0]->isFinished());
    QCOMPARE(codeOf(json::parse(replies[0]->readAll().toStdString(), nullptr, false)), 1);
    QCOMPARE(sim.service().balance(QStringLiteral("dev-h")), 18); // served on release
    QVERIFY(!replies[1]->isFinished());
    QVERIFY(sim.service().releaseHeld(parse));
    QTRY_VERIFY(replies[1]->isFinished());
    QVERIFY(!sim.service().releaseHeld(parse)); // none waits any more
    qDeleteAll(replies);
}

// The times value runs from -1 (until cleared) over 0 (no fault) to a number of uses. With 2, the
// four requests see 503, 503, 200, 200.
void TestSimFaults::faultsAreUsedUpOrCleared_data() {
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("clearAfterTwo");
    QTest::addColumn<QList<int>>("statuses"); // of four requests in a row
    QTest::newRow("once") << 1 << false << QList<int>{503, 200, 200, 200};
    QTest::newRow("twice") << 2 << false << QList<int>{503, 503, 200, 200};
    QTest::newRow("until cleared") << -1 << false << QList<int>{503, 503, 503, 503};
    QTest::newRow("cleared") << -1 << true << QList<int>{503, 503, 200, 200};
    QTest::newRow("zero removes") << 0 << false << QList<int>{200, 200, 200, 200};
}

void TestSimFaults::faultsAreUsedUpOrCleared() {
    QFETCH(int, times);
    QFETCH(bool, clearAfterTwo);
    QFETCH(QList<int>, statuses);
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-n"));
    Fault fault;
    fault.status = 503;
    // Armed without a limit first, so that the second call has something to replace. If the two
    // added up, "once" would go on giving 503 after its first request, and "zero removes" would
    // not give 200 at all.
    fault.times = -1;
    sim.service().setFault(QStringLiteral("/mp.user/info"), fault);
    fault.times = times; // replaces the one above
    sim.service().setFault(QStringLiteral("/mp.user/info"), fault);
    sim.service().setFault(QStringLiteral("/mp.user/history"), Fault::answer(500));

    HttpProbe probe;
    QList<int> seen;
    for (int i = 0; i < statuses.size(); ++i) {
        // Runs before the third request, so the first two still meet the fault. Clearing covers
        // all paths, which is why the history request after the loop then expects 200 instead of
        // 500.
        if (clearAfterTwo && i == 2)
            sim.service().clearFaults();
        seen.append(
            probe.get(sim.apiBase() + QStringLiteral("/mp.user/info"), {{"token", token}}).status);
    }
    QCOMPARE(seen, statuses);
    const int historyStatus =
        probe.get(sim.apiBase() + QStringLiteral("/mp.user/history"), {{"token", token}}).status;
    QCOMPARE(historyStatus, clearAfterTwo ? 200 : 500); // faults are per path
}

void TestSimFaults::redirectAnswer() {
    SimFixture sim;
    const QString elsewhere = QStringLiteral("http://localhost:1/api/mp.user/info");
    sim.service().setFault(QStringLiteral("/mp.user/info"), Fault::redirect(elsewhere, 307, 1));

    HttpProbe probe;
    QNetworkRequest request(QUrl(sim.apiBase() + QStringLiteral("/mp.user/info")));
    // Qt 6 follows redirects by default and would try to reach the target; the manual policy hands
    // back the 307 itself so its headers and page can be checked.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    const HttpResult redirected = probe.send(request);
    QCOMPARE(redirected.status, 307);
    QCOMPARE(redirected.header("location"), elsewhere.toUtf8());
    QVERIFY(redirected.body.startsWith("<!DOCTYPE html>"));
    QVERIFY(redirected.body.contains(elsewhere.toUtf8()));
    QCOMPARE(redirected.header("content-length"), QByteArray::number(redirected.body.size()));

    // Used up: the real answer (a missing token) follows.
    QCOMPARE(codeOf(probe.send(request).json()), -1);
}

void TestSimFaults::chunkedAnswerWithHeaders() {
    SimFixture sim;
    // Large enough that the client has to put the body together from a long chunked transfer; the
    // comparison below covers its full 200000 bytes.
    const QByteArray body(200000, 'x');
    Fault fault = Fault::rawBody(body, "text/plain");
    fault.chunked = true;
    fault.headers = {{"X-Extra", "1"}};
    sim.service().setFault(QStringLiteral("/mp.user/info"), fault);

    HttpProbe probe;
    const HttpResult result = probe.get(sim.apiBase() + QStringLiteral("/mp.user/info"));
    QCOMPARE(result.status, 200);
    QCOMPARE(result.error, QNetworkReply::NoError);
    QCOMPARE(result.body, body);
    QCOMPARE(result.header("content-type"), QByteArray("text/plain"));
    QCOMPARE(result.header("x-extra"), QByteArray("1"));
    // A chunked body marks its own end, so no length may be declared beside it.
    QVERIFY(!result.hasHeader("content-length"));
}

// Supplies a main with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSimFaults)
#include "tst_sim_faults.moc"
