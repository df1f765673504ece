#include "platform/line_probe.h"
#include "sim_fixture.h"
#include "sim_process.h"
#include "task_wait.h"
#include "tls_endpoint.h"

#include <QFile>
#include <QHostInfo>
#include <QTcpServer>
#include <QTest>

// The play-line check against the local service's media host: what counts as an answer,
// the headers it sends, redirects, time limits, and that it never reads a body.
class TestLineProbe : public QObject {
    Q_OBJECT
private slots:
    void statusOfTheFinalAnswer_data();
    void statusOfTheFinalAnswer();
    void asksForTwoBytesWithTheClientsIdentity();
    void noAnswerWithinTheReceiveLimit();
    void handshakeThatNeverEndsIsNoAnswer();
    void closedPortAndUnknownHost_data();
    void closedPortAndUnknownHost();
    void trustedHttpsNeverRedirectsToHttp();
    void stopsAtTheHeadersOfAHugeBody_data();
    void stopsAtTheHeadersOfAHugeBody();
};

namespace {

constexpr qint64 gibibyte = 1024LL * 1024 * 1024;
const QString gib = QString::number(gibibyte);

// Bytes the whole process has read through read() calls (sockets included); -1 where the
// kernel does not tell.
qint64 bytesReadByProcess() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : io.readAll().split('\n')) {
        if (line.startsWith("rchar:"))
            return line.mid(6).trimmed().toLongLong();
    }
    return -1;
}

} // namespace

void TestLineProbe::statusOfTheFinalAnswer_data() {
    QTest::addColumn<QString>("media"); // path under /media/
    QTest::addColumn<int>("status");    // -1: no answer
    QTest::newRow("range honoured") << "video/a.mp4" << 206;
    QTest::newRow("range ignored") << "norange/a.mp4" << 200;
    QTest::newRow("refused") << "fail/403" << 403;
    QTest::newRow("missing") << "fail/404" << 404;
    QTest::newRow("server error") << "fail/502" << 502;
    QTest::newRow("web page") << "fail/html" << 200;
    QTest::newRow("one redirect") << "redirect/1" << 206;
    QTest::newRow("five redirects") << "redirect/5" << 206;
    QTest::newRow("six redirects") << "redirect/6" << -1;
    QTest::newRow("unknown path") << "nothing/here" << 404;
}

void TestLineProbe::statusOfTheFinalAnswer() {
    QFETCH(QString, media);
    QFETCH(int, status);
    SimFixture sim;
    const std::optional<int> answer = waitTask(probeLine(sim.mediaUrl(media)));
    QCOMPARE(answer.value_or(-1), status);
}

void TestLineProbe::asksForTwoBytesWithTheClientsIdentity() {
    SimFixture sim;
    QCOMPARE(waitTask(probeLine(sim.mediaUrl("video/a.mp4?size=4096&t=1"))), 206);
    const auto requests = sim.service().requests(QStringLiteral("/media/video/a.mp4"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, QByteArray("GET"));
    QCOMPARE(requests[0].header("range"), QByteArray("bytes=0-1"));
    QCOMPARE(requests[0].header("user-agent"), QByteArray("veldo-client"));
    QCOMPARE(requests[0].header("referer"), QByteArray("https://www.douyin.com/"));
    QCOMPARE(requests[0].queryValue(QStringLiteral("t")), QStringLiteral("1"));
    QVERIFY(!requests[0].hasHeader("token"));
}

void TestLineProbe::noAnswerWithinTheReceiveLimit() {
    SimFixture sim;
    sim.service().setFault(QStringLiteral("/media/video/late.mp4"), sim::Fault::delayed(4000));
    HttpDeadlines limits = lineProbeDeadlines;
    limits.headers = std::chrono::milliseconds(500);
    QCOMPARE(waitTask(probeLine(sim.mediaUrl("video/late.mp4"), limits)), std::nullopt);
    // The same answer within the limit is an answer.
    QCOMPARE(waitTask(probeLine(sim.mediaUrl("video/late.mp4"))), 206);
}

void TestLineProbe::handshakeThatNeverEndsIsNoAnswer() {
    // A server that takes the connection (the system completes it) and never answers the TLS
    // handshake: the check ends with the limit of its connecting phase, as the row's spinner
    // must. A second of it here; the check's own is 20 s (lineProbeDeadlines), and the network
    // layer's test shows each phase keeps its limit.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    silent.pauseAccepting();
    HttpDeadlines limits = lineProbeDeadlines;
    limits.connect = std::chrono::seconds(1);
    std::optional<std::optional<int>> status;
    [](QString url, HttpDeadlines deadlines,
       std::optional<std::optional<int>> *into) -> QCoro::Task<> {
        *into = co_await probeLine(url, deadlines);
    }(QStringLiteral("https://127.0.0.1:%1/a.mp4").arg(silent.serverPort()), limits, &status);
    // Well before any other of the check's limits could end it.
    QTRY_VERIFY_WITH_TIMEOUT(status.has_value(), 15000);
    QCOMPARE(*status, std::nullopt);
}

void TestLineProbe::closedPortAndUnknownHost_data() {
    QTest::addColumn<QString>("url");
    QTest::newRow("unknown host") << "http://no-such-host.invalid/a.mp4";
    QTest::newRow("closed port") << "closed";
    QTest::newRow("not an address") << "线路";
    QTest::newRow("other scheme") << "ftp://127.0.0.1/a.mp4";
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("empty") << "";
}

void TestLineProbe::closedPortAndUnknownHost() {
    QFETCH(QString, url);
    if (url.contains(u".invalid") && !QHostInfo::fromName(QUrl(url).host()).addresses().isEmpty())
        QSKIP("this machine's resolver answers for names under .invalid, which never exist");
    if (url == u"closed") {
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        url = QStringLiteral("http://127.0.0.1:%1/a.mp4").arg(server.serverPort());
    } // the port is closed again here
    QCOMPARE(waitTask(probeLine(url)), std::nullopt);
}

void TestLineProbe::trustedHttpsNeverRedirectsToHttp() {
    SimFixture sim;
    TlsEndpoint tls;
    QVERIFY(tls.isListening());
    const TlsEndpoint::Trust trusted = tls.trust(); // for this test only

    tls.setAnswer("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-1/2\r\n"
                  "Content-Length: 2\r\nConnection: close\r\n\r\nab");
    QCOMPARE(waitTask(probeLine(tls.origin() + QStringLiteral("/a.mp4"))), 206);

    tls.setAnswer("HTTP/1.1 302 Found\r\nLocation: " + sim.mediaUrl("video/a.mp4").toUtf8() +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    QCOMPARE(waitTask(probeLine(tls.origin() + QStringLiteral("/a.mp4"))), std::nullopt);
    QCOMPARE(sim.service().requestCount(QStringLiteral("/media/video/a.mp4")), 0);
}

void TestLineProbe::stopsAtTheHeadersOfAHugeBody_data() {
    QTest::addColumn<QString>("media");
    QTest::addColumn<int>("status");
    // Ignores the range and sends 1 GiB.
    QTest::newRow("range ignored") << "norange/big.mp4?size=" + gib << 200;
    // Sends its first kilobyte and then nothing: a probe that waited for the body would
    // never end.
    QTest::newRow("stalled body") << "stall/big.mp4?size=" + gib << 200;
    QTest::newRow("after a redirect") << "redirect/2?size=" + gib << 206;
}

void TestLineProbe::stopsAtTheHeadersOfAHugeBody() {
    QFETCH(QString, media);
    QFETCH(int, status);
    // The service in a process of its own sends as fast as the connection takes it; only the
    // client's reading is counted.
    SimProcess sim;
    QVERIFY(sim.isRunning());
    const QString mediaBase = sim.origin() + QStringLiteral("/media/");
    // A first probe sets up the network stack.
    QCOMPARE(waitTask(probeLine(mediaBase + "video/warm.mp4")), 206);

    const qint64 before = bytesReadByProcess();
    QCOMPARE(waitTask(probeLine(mediaBase + media)), status);
    if (before < 0)
        QSKIP("the kernel does not tell what the process read (/proc/self/io): the status was "
              "checked, not how much of the body was read");
    const qint64 read = bytesReadByProcess() - before;
    qInfo("bytes read by the process during the probe: %lld", read);
    QVERIFY2(read < 64 * 1024, qPrintable(QString::number(read)));
}

QTEST_GUILESS_MAIN(TestLineProbe)
#include "tst_line_probe.moc"
