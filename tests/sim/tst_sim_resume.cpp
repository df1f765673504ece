// What a client that resumes downloads meets at the media host: bodies cut part-way and served
// whole afterwards, the bytes each answer sent, validators and If-Range, files that change.
#include "http_probe.h"
#include "sim_fixture.h"

#include <QTcpSocket>
#include <QTest>

namespace {

// Takes the reference body with a plain GET. It has to run before a fault is set on the path, or
// it would use up one of the faulty answers.
QByteArray whole(SimFixture &sim, const QString &rest) {
    HttpProbe probe;
    return probe.get(sim.mediaUrl(rest)).body;
}

} // namespace

class TestSimResume : public QObject {
    Q_OBJECT
private slots:
    void cutBodiesThenWholeOnes_data();
    void cutBodiesThenWholeOnes();
    void validatorsAndIfRange_data();
    void validatorsAndIfRange();
    void faultSetAsTheRequestArrives();
};

void TestSimResume::cutBodiesThenWholeOnes_data() {
    QTest::addColumn<QByteArray>("range"); // sent with every request; empty: none
    QTest::addColumn<qint64>("first");     // the first byte of the answers' bodies
    QTest::addColumn<int>("status");
    QTest::newRow("whole body") << QByteArray() << qint64(0) << 200;
    QTest::newRow("the rest from a range") << QByteArray("bytes=5000-") << qint64(5000) << 206;
}

// Sends the same request three times under a fault meant for two answers, and compares each body
// with the matching slice of a reference taken beforehand.
void TestSimResume::cutBodiesThenWholeOnes() {
    QFETCH(QByteArray, range);
    QFETCH(qint64, first);
    QFETCH(int, status);
    constexpr qint64 size = 300000;
    constexpr qint64 cut = 70000;
    SimFixture sim;
    const QString path = QStringLiteral("/media/video/cut.mp4");
    const QByteArray all = whole(sim, QStringLiteral("video/cut.mp4?size=%1").arg(size));
    // The reference download is in the log as well; clearing it leaves just the three requests
    // counted at the end.
    sim.service().clearRequests();
    sim.service().setFault(path, sim::Fault::cut(cut, 2));
    const QByteArray target = path.toLatin1() + "?size=" + QByteArray::number(size);

    // Twice the stated length, `cut` bytes of it, and the connection closed; then whole.
    QList<QByteArray> bodies;
    for (int i = 0; i < 3; ++i) {
        // A raw socket shows the header and the exact bytes that arrived, where an HTTP client may
        // report a body shorter than its Content-Length as an error.
        QTcpSocket socket;
        QByteArray raw;
        connect(&socket, &QTcpSocket::readyRead, this, [&] { raw += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, sim.service().port());
        QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
        // With "Connection: close" the whole third answer also ends in a disconnect, so one wait
        // serves cut and uncut answers alike.
        socket.write("GET " + target + " HTTP/1.1\r\nHost: x\r\n" +
                     (range.isEmpty() ? QByteArray() : "Range: " + range + "\r\n") +
                     "Connection: close\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 20000);
        // Picks up bytes still buffered when the connection closed, which the readyRead handler
        // may not have taken.
        raw += socket.readAll();
        const qsizetype split = raw.indexOf("\r\n\r\n");
        QVERIFY(raw.startsWith(QByteArray("HTTP/1.1 " + QByteArray::number(status))));
        // The header promises the full length even when the body is cut: 300000 for the whole
        // file, 295000 for the range from 5000.
        QVERIFY(raw.left(split).contains(
            QByteArray("Content-Length: " + QByteArray::number(size - first))));
        bodies.append(raw.mid(split + 4));
    }
    // The cut counts body bytes, not file offsets: with the range from 5000, the 70000 bytes sent
    // are file bytes 5000 to 74999.
    QCOMPARE(bodies[0], all.mid(first, cut));
    QCOMPARE(bodies[1], all.mid(first, cut));
    QCOMPARE(bodies[2], all.mid(first));

    // The log counts the body bytes each answer sent.
    const auto requests = sim.service().requests(path);
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].bodyBytesSent, cut);
    QCOMPARE(requests[1].bodyBytesSent, cut);
    QCOMPARE(requests[2].bodyBytesSent, size - first);
    QVERIFY(requests[0].id < requests[1].id && requests[1].id < requests[2].id);
}

void TestSimResume::validatorsAndIfRange_data() {
    QTest::addColumn<QString>("validators"); // the query's value; empty: both
    QTest::addColumn<bool>("etag");
    QTest::addColumn<bool>("date");
    QTest::newRow("both") << "" << true << true;
    QTest::newRow("tag only") << "etag" << true << false;
    QTest::newRow("date only") << "modified" << false << true;
    QTest::newRow("neither") << "none" << false << false;
}

// Gets a file, resumes it with its current validator, then changes its revision and repeats the
// resume with the validator that has become stale.
void TestSimResume::validatorsAndIfRange() {
    QFETCH(QString, validators);
    QFETCH(bool, etag);
    QFETCH(bool, date);
    SimFixture sim;
    HttpProbe probe;
    QString url = sim.mediaUrl(QStringLiteral("video/v.mp4?size=1000"));
    if (!validators.isEmpty())
        url += QStringLiteral("&validators=") + validators;

    const HttpResult first = probe.get(url);
    QCOMPARE(first.status, 200);
    QCOMPARE(first.hasHeader("etag"), etag);
    QCOMPARE(first.hasHeader("last-modified"), date);
    const QByteArray tag = first.header("etag");
    // The tag must begin with its quote, which rules out the weak W/ form; a size above 2 rules
    // out an empty pair of quotes.
    if (etag)
        QVERIFY(tag.startsWith('"') && tag.endsWith('"') && tag.size() > 2);
    if (date)
        QVERIFY(first.header("last-modified").endsWith(" GMT"));
    // The same validators name the same file; any of them gets a range of it.
    const QByteArray current = etag ? tag : first.header("last-modified");
    if (!current.isEmpty()) {
        QCOMPARE(probe.get(url).header(etag ? "etag" : "last-modified"), current);
        const HttpResult part = probe.get(url, {{"Range", "bytes=10-"}, {"If-Range", current}});
        QCOMPARE(part.status, 206);
        QCOMPARE(part.body, first.body.mid(10));
    }

    // Another revision: other bytes and validators; a stale If-Range gets the whole new file.
    sim.service().setMediaRevision(QStringLiteral("/media/video/v.mp4"), 2);
    QCOMPARE(sim.service().mediaRevision(QStringLiteral("/media/video/v.mp4")), 2);
    // With no validator to go stale, a made-up tag that matches nothing takes its place, so the
    // whole file is still the expected answer.
    const QByteArray staleValue = current.isEmpty() ? QByteArray("\"x\"") : current;
    const HttpResult stale = probe.get(url, {{"Range", "bytes=10-"}, {"If-Range", staleValue}});
    QCOMPARE(stale.status, 200);
    QCOMPARE(stale.body.size(), 1000);
    QVERIFY(stale.body != first.body);
    // In an MP4 file the type of the first box follows its 4-byte size, so changed bytes must
    // still start like a video.
    QCOMPARE(stale.body.mid(4, 4), QByteArray("ftyp"));
    if (etag)
        QVERIFY(stale.header("etag") != tag);
    // HTTP dates count whole seconds, so two revisions need times at least one second apart to
    // differ here.
    if (date)
        QVERIFY(stale.header("last-modified") != first.header("last-modified"));
    // Without If-Range a range is a range of the current file.
    const HttpResult plain = probe.get(url, {{"Range", "bytes=10-"}});
    QCOMPARE(plain.status, 206);
    QCOMPARE(plain.body, stale.body.mid(10));

    // Going back to revision 0 brings back the first bytes, so content follows the revision number
    // and not the number of changes.
    sim.service().setMediaRevision(QStringLiteral("/media/video/v.mp4"), 0);
    QCOMPARE(probe.get(url).body, first.body);
}

void TestSimResume::faultSetAsTheRequestArrives() {
    SimFixture sim;
    const QString path = QStringLiteral("/media/video/second.mp4");
    int seen = 0;
    // The fault is set while the second request is being announced and must already apply to it,
    // so the service has to emit requestReceived before it chooses the answer.
    connect(&sim.service(), &sim::SimService::requestReceived, this,
            [&](const sim::RecordedRequest &request) {
                // The path is tested first, so requests for other paths do not advance the count.
                // The fault lasts one answer, which leaves the third request with 200.
                if (request.path == path && ++seen == 2)
                    sim.service().setFault(path, sim::Fault::answer(410, QByteArray(), 1));
            });
    HttpProbe probe;
    const QString url = sim.mediaUrl(QStringLiteral("video/second.mp4?size=100"));
    QCOMPARE(probe.get(url).status, 200);
    QCOMPARE(probe.get(url).status, 410);
    QCOMPARE(probe.get(url).status, 200);
    // Exactly three arrivals also show that the client did not repeat the request answered with
    // 410.
    QCOMPARE(seen, 3);
}

QTEST_GUILESS_MAIN(TestSimResume)
#include "tst_sim_resume.moc"
