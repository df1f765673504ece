// The media host as a downloading client meets it over real HTTP.
#include "http_probe.h"
#include "sim_fixture.h"

#include <QImage>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace {

// Requests media paths from a simulated service and checks status, headers and bytes, from plain
// downloads and ranges to redirects, compression, stalls and broken transfers. Most tests go
// through HttpProbe, which returns a finished result. Where the framing itself matters, a plain
// TCP socket reads the raw bytes, because Qt's HTTP client hides chunks and gzip; the stall test
// drives its own reply, which would not end by itself. A full download without a range serves as
// the reference for slices, decoded chunks and unpacked gzip. This constant is the size expected
// of a media file when the address names none: 524288 bytes.
constexpr qint64 kDefault = 512 * 1024;

// Returns the body alone, without a look at status or error, so a caller that needs those must
// make its own request.
QByteArray whole(SimFixture &sim, const QString &rest) {
    HttpProbe probe;
    return probe.get(sim.mediaUrl(rest)).body;
}

} // namespace

class TestSimMedia : public QObject {
    Q_OBJECT
private slots:
    void answers_data();
    void answers();
    void rangesAreSlicesOfTheWhole_data();
    void rangesAreSlicesOfTheWhole();
    void imagesAreRealPngs_data();
    void imagesAreRealPngs();
    void redirectChains_data();
    void redirectChains();
    void framingOnTheWire_data();
    void framingOnTheWire();
    void gzipDecodesToTheVideo();
    void stallKeepsTheConnectionUntilTheClientGivesUp();
    void dropAbortsInTheMiddle();
};

// Some values switch a check off or turn it round. A length of -1 leaves the body size open, as
// for web pages. A contentLength of "-" demands that the header is absent, while an empty one
// skips the check. An empty contentRange is still compared, so the header must then be missing or
// empty.
void TestSimMedia::answers_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("length"); // of the body received
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("contentLength"); // header; "-" when absent
    QTest::addColumn<QByteArray>("contentRange");  // header; empty when absent
    QTest::addColumn<QByteArray>("start");         // the body starts with it

    // The literal is split because "f" is a hex digit: written in one piece, \x18f would be read
    // as a single escape. The length of 8 is given because the text starts with NUL bytes, where
    // QByteArray would otherwise stop.
    const QByteArray ftyp("\x00\x00\x00\x18"
                          "ftyp",
                          8);
    const QByteArray kb512 = QByteArray::number(kDefault);
    QTest::newRow("video") << "/media/video/a.mp4" << QByteArray() << 200 << kDefault
                           << QByteArray("video/mp4") << kb512 << QByteArray() << ftyp;
    QTest::newRow("video sized") << "/media/video/a.mp4?size=1000" << QByteArray() << 200
                                 << qint64(1000) << QByteArray("video/mp4") << QByteArray("1000")
                                 << QByteArray() << ftyp;
    // Both ends of a range are inclusive, so 0-1 is two bytes. They are the first two of ftyp,
    // both zero, and the total after the slash stays 524288.
    QTest::newRow("probe of two bytes") << "/media/video/a.mp4" << QByteArray("bytes=0-1") << 206
                                        << qint64(2) << QByteArray("video/mp4") << QByteArray("2")
                                        << ("bytes 0-1/" + kb512) << QByteArray(2, '\0');
    // With no end given the range runs to the last byte: 990 to 999 of 1000, ten bytes.
    QTest::newRow("open range") << "/media/video/a.mp4?size=1000" << QByteArray("bytes=990-") << 206
                                << qint64(10) << QByteArray("video/mp4") << QByteArray("10")
                                << QByteArray("bytes 990-999/1000") << QByteArray();
    // A range without a start counts from the end: the last 4 of 1000 bytes are 996 to 999.
    QTest::newRow("last bytes") << "/media/video/a.mp4?size=1000" << QByteArray("bytes=-4") << 206
                                << qint64(4) << QByteArray("video/mp4") << QByteArray("4")
                                << QByteArray("bytes 996-999/1000") << QByteArray();
    // The last valid position is 999, so a start at 1000 lies just outside. The answer has no body
    // and gives the real size after the asterisk.
    QTest::newRow("range past the end")
        << "/media/video/a.mp4?size=1000" << QByteArray("bytes=1000-") << 416 << qint64(0)
        << QByteArray() << QByteArray("0") << QByteArray("bytes */1000") << QByteArray();
    QTest::newRow("audio") << "/media/audio/b.mp3" << QByteArray() << 200 << kDefault
                           << QByteArray("audio/mpeg") << kb512 << QByteArray()
                           << QByteArray("ID3");
    QTest::newRow("audio range") << "/media/audio/b.mp3" << QByteArray("bytes=0-2") << 206
                                 << qint64(3) << QByteArray("audio/mpeg") << QByteArray("3")
                                 << ("bytes 0-2/" + kb512) << QByteArray("ID3");
    // The range is ignored, not refused: status 200, the full body and no Content-Range.
    QTest::newRow("no range support")
        << "/media/norange/a.mp4" << QByteArray("bytes=0-1") << 200 << kDefault
        << QByteArray("video/mp4") << kb512 << QByteArray() << ftyp;
    QTest::newRow("no length") << "/media/nolength/a.mp4" << QByteArray() << 200 << kDefault
                               << QByteArray("video/mp4") << QByteArray("-") << QByteArray()
                               << ftyp;
    // Ignores the range as well, and declares no length because the body goes out in chunks.
    QTest::newRow("chunked") << "/media/chunked/a.mp4?size=300000" << QByteArray("bytes=0-1") << 200
                             << qint64(300000) << QByteArray("video/mp4") << QByteArray("-")
                             << QByteArray() << ftyp;
    QTest::newRow("403") << "/media/fail/403" << QByteArray("bytes=0-1") << 403 << qint64(-1)
                         << QByteArray("text/html; charset=utf-8") << QByteArray() << QByteArray()
                         << QByteArray("<!DOCTYPE html>");
    QTest::newRow("web page") << "/media/fail/html" << QByteArray("bytes=0-1") << 200 << qint64(-1)
                              << QByteArray("text/html; charset=utf-8") << QByteArray()
                              << QByteArray() << QByteArray("<!DOCTYPE html>");
    // A success status with a video type and nothing behind it; the empty start value matches an
    // empty body.
    QTest::newRow("empty") << "/media/fail/empty" << QByteArray() << 200 << qint64(0)
                           << QByteArray("video/mp4") << QByteArray("0") << QByteArray()
                           << QByteArray();
    QTest::newRow("stream sized") << "/media/stream?size=3000000" << QByteArray() << 200
                                  << qint64(3000000) << QByteArray("application/octet-stream")
                                  << QByteArray("3000000") << QByteArray() << ftyp;
    QTest::newRow("site page") << "/" << QByteArray() << 200 << qint64(-1)
                               << QByteArray("text/html; charset=utf-8") << QByteArray()
                               << QByteArray() << QByteArray("<!DOCTYPE html>");
    QTest::newRow("unknown") << "/media/nothing/here" << QByteArray() << 404 << qint64(-1)
                             << QByteArray("text/plain; charset=utf-8") << QByteArray()
                             << QByteArray() << QByteArray();
}

void TestSimMedia::answers() {
    QFETCH(QString, path);
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(qint64, length);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, contentLength);
    QFETCH(QByteArray, contentRange);
    QFETCH(QByteArray, start);
    SimFixture sim;
    HttpProbe probe;
    HttpProbe::Headers headers;
    // Rows with an empty range send no Range header at all.
    if (!range.isEmpty())
        headers.append({"Range", range});

    const HttpResult result = probe.get(sim.origin() + path, headers);
    QVERIFY(result.finished);
    QCOMPARE(result.status, status);
    if (length >= 0)
        QCOMPARE(result.body.size(), length);
    QCOMPARE(result.header("content-type"), contentType);
    if (contentLength == "-")
        QVERIFY(!result.hasHeader("content-length"));
    else if (!contentLength.isEmpty())
        QCOMPARE(result.header("content-length"), contentLength);
    QCOMPARE(result.header("content-range"), contentRange);
    QVERIFY(result.body.startsWith(start));
    // Whatever claims to be video or audio must not contain a web page.
    if (contentType.startsWith("video") || contentType.startsWith("audio"))
        QVERIFY(!result.body.contains("<html"));
}

// The last two rows sit at the end of the file: "tail" asks for bytes 524283 to 524287, the final
// five, and "end beyond size" asks for 104 bytes where three are left.
void TestSimMedia::rangesAreSlicesOfTheWhole_data() {
    QTest::addColumn<QString>("rest");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::newRow("head") << "video/x.mp4" << qint64(0) << qint64(99);
    QTest::newRow("across the header") << "video/x.mp4" << qint64(20) << qint64(70000);
    QTest::newRow("tail") << "video/x.mp4" << qint64(kDefault - 5) << qint64(kDefault - 1);
    QTest::newRow("end beyond size")
        << "audio/x.mp3" << qint64(kDefault - 3) << qint64(kDefault + 100);
}

void TestSimMedia::rangesAreSlicesOfTheWhole() {
    QFETCH(QString, rest);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    SimFixture sim;
    const QByteArray all = whole(sim, rest);
    QCOMPARE(all, whole(sim, rest)); // the same name gives the same bytes
    // The names in the table contain a single x, so this changes just the file name, for example
    // video/x.mp4 to video/y.mp4. A row with another x in its path would ask for a different path
    // altogether. The copy is needed because replace works in place.
    QVERIFY(all != whole(sim, QString(rest).replace(u'x', u'y')));

    HttpProbe probe;
    const QByteArray range = "bytes=" + QByteArray::number(first) + '-' + QByteArray::number(last);
    const HttpResult part = probe.get(sim.mediaUrl(rest), {{"Range", range}});
    QCOMPARE(part.status, 206);
    // The +1 is there because both ends are inclusive: 20 to 70000 is 69981 bytes. For an end
    // beyond the size, mid stops at the end of the data, as the service must.
    QCOMPARE(part.body, all.mid(first, last - first + 1));
}

void TestSimMedia::imagesAreRealPngs_data() {
    QTest::addColumn<QString>("rest");
    QTest::addColumn<QSize>("size");
    QTest::newRow("cover") << "cover/7000000000000000001.png" << QSize(360, 480);
    QTest::newRow("avatar") << "avatar/guest-10001.png" << QSize(128, 128);
}

void TestSimMedia::imagesAreRealPngs() {
    QFETCH(QString, rest);
    QFETCH(QSize, size);
    SimFixture sim;
    HttpProbe probe;
    const HttpResult result = probe.get(sim.mediaUrl(rest));
    QCOMPARE(result.status, 200);
    QCOMPARE(result.header("content-type"), QByteArray("image/png"));
    // Data that does not decode as PNG gives a null image of size 0x0, so the size comparison also
    // proves that the image is readable.
    const QImage image = QImage::fromData(result.body, "PNG");
    QCOMPARE(image.size(), size);
    QCOMPARE(result.body, probe.get(sim.mediaUrl(rest)).body);
}

void TestSimMedia::redirectChains_data() {
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("arrives");
    // The bound of 5 must match the redirect limit set in redirectChains; 6 hops is the first case
    // over it.
    for (int hops = 0; hops <= 6; ++hops)
        QTest::addRow("%d hops", hops) << hops << (hops <= 5);
}

void TestSimMedia::redirectChains() {
    QFETCH(int, hops);
    QFETCH(bool, arrives);
    SimFixture sim;
    HttpProbe probe;
    QNetworkRequest request(QUrl(sim.mediaUrl(QStringLiteral("redirect/%1?size=4096").arg(hops))));
    // With 6 hops the client follows five redirects, from 6 down to 1, and fails on the one that
    // hop 1 answers with. So hop 1 is still requested, and the expected chain is the full one
    // whether or not the client arrives.
    request.setMaximumRedirectsAllowed(5);
    const HttpResult result = probe.send(request);

    // Distinct addresses: Qt 6.4's QNetworkAccessManager at times sends a redirected request a
    // second time on the same connection, against any server.
    QSet<QString> visited;
    for (const auto &seen : sim.service().requests()) {
        if (seen.path.startsWith(QLatin1String("/media/redirect/")))
            visited.insert(seen.path);
    }
    // Built without the query, since the recorded paths are compared without it. For 3 hops the
    // set is 3, 2 and 1; for 0 hops it holds just the first address.
    QSet<QString> chain{QStringLiteral("/media/redirect/%1").arg(hops)};
    for (int hop = hops - 1; hop >= 1; --hop)
        chain.insert(QStringLiteral("/media/redirect/%1").arg(hop));
    QCOMPARE(visited, chain);
    if (arrives) {
        QCOMPARE(result.error, QNetworkReply::NoError);
        QCOMPARE(result.status, 200);
        QCOMPARE(result.body.size(), 4096);
        QCOMPARE(result.body.mid(4, 4), QByteArray("ftyp"));
        // With 0 hops there is no redirect to follow, so the final address is not checked.
        if (hops > 0)
            QCOMPARE(result.url.path(), QStringLiteral("/media/video/redirected.mp4"));
    } else {
        QCOMPARE(result.error, QNetworkReply::TooManyRedirectsError);
    }
}

// What one request puts on the wire: status line and headers, and the body decoded from its
// framing (a declared length, or chunks).
struct WireAnswer {
    QByteArray head; // lower-cased
    QByteArray body;
    // Stays false for an answer that is not chunked, and for a chunked one that breaks off before
    // its closing chunk.
    bool lastChunkSeen = false;
};

// Sends one GET by hand and reads until the service closes the connection. If connecting or
// closing takes longer than 20 seconds the result is empty, which the caller's check of the status
// line then catches. The head is lower-cased, so whatever is compared with it must be lower case
// too.
WireAnswer fetchRaw(SimFixture &sim, const QByteArray &target) {
    QTcpSocket socket;
    QByteArray raw;
    // Runs while qWaitFor processes events, so the answer is collected piece by piece during the
    // waits below.
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { raw += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, sim.service().port());
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::ConnectedState; }, 20000))
        return {};
    // "Connection: close" matters here: the wait below takes the disconnect as the end of the
    // answer, and a connection kept open would run into the timeout.
    socket.write("GET " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    if (!QTest::qWaitFor([&] { return socket.state() == QAbstractSocket::UnconnectedState; },
                         20000))
        return {};
    raw += socket.readAll();
    const qsizetype split = raw.indexOf("\r\n\r\n");
    WireAnswer answer{raw.left(split).toLower(), raw.mid(split + 4)};
    if (!answer.head.contains("transfer-encoding: chunked"))
        return answer;
    // Decode the chunks: "<hex length>\r\n<bytes>\r\n" ... "0\r\n\r\n".
    QByteArray chunked = answer.body;
    answer.body.clear();
    for (;;) {
        const qsizetype eol = chunked.indexOf("\r\n");
        bool ok = false;
        // The size line is hexadecimal, so "a" means ten bytes. A missing line end or a size that
        // is no number ends the loop with lastChunkSeen still false.
        const qint64 length = chunked.left(eol).toLongLong(&ok, 16);
        if (eol < 0 || !ok)
            break;
        if (length == 0) {
            // The line end of the size line and the closing blank line must be exactly what is
            // left; extra bytes after them count as a bad ending.
            answer.lastChunkSeen = chunked.mid(eol) == "\r\n\r\n";
            break;
        }
        answer.body += chunked.mid(eol + 2, length);
        // Skips the size line, the data and the line end behind the data. In
        // "5\r\nhello\r\n0\r\n\r\n" eol is 1, the data starts at 3 and the next chunk at 1 + 2 + 5
        // + 2 = 10.
        chunked = chunked.mid(eol + 2 + length + 2);
    }
    return answer;
}

void TestSimMedia::framingOnTheWire_data() {
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("statusLine");
    QTest::addColumn<QByteArray>("location"); // path of the Location header; empty: none
    QTest::addColumn<bool>("chunked");
    QTest::addColumn<QString>("sameAs"); // a video whose bytes the body holds; empty: a web page

    QTest::newRow("chunked video")
        << QByteArray("/media/chunked/c.mp4?size=200000") << QByteArray("http/1.1 200 ok")
        << QByteArray() << true << "video/c.mp4?size=200000";
    // A hop lowers the number in the path by one and carries the query along, so the size survives
    // to the end of the chain.
    QTest::newRow("redirect hop with a page")
        << QByteArray("/media/redirect/2?size=10") << QByteArray("http/1.1 302 found")
        << QByteArray("/media/redirect/1?size=10") << false << "";
    // Hop 1 leads to the file itself, and end=chunked selects the chunked path instead of the
    // plain video one.
    QTest::newRow("last hop to the chunked end")
        << QByteArray("/media/redirect/1?size=10&end=chunked") << QByteArray("http/1.1 302 found")
        << QByteArray("/media/chunked/redirected.mp4?size=10&end=chunked") << false << "";
}

void TestSimMedia::framingOnTheWire() {
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, statusLine);
    QFETCH(QByteArray, location);
    QFETCH(bool, chunked);
    QFETCH(QString, sameAs);
    SimFixture sim;

    const WireAnswer answer = fetchRaw(sim, target);
    QVERIFY(answer.head.startsWith(statusLine));
    QCOMPARE(answer.head.contains("transfer-encoding: chunked"), chunked);
    // One framing or the other: a declared length must be present exactly when the body is not
    // chunked.
    QCOMPARE(answer.head.contains("content-length:"), !chunked);
    if (chunked)
        QVERIFY(answer.lastChunkSeen);
    else
        QVERIFY(answer.head.contains(
            QByteArray("content-length: " + QByteArray::number(answer.body.size()))));
    if (!location.isEmpty())
        QVERIFY(
            answer.head.contains(QByteArray("location: " + sim.origin().toLatin1() + location)));
    if (sameAs.isEmpty())
        QVERIFY(answer.body.startsWith("<!DOCTYPE html>"));
    else
        QCOMPARE(answer.body, whole(sim, sameAs));
}

void TestSimMedia::gzipDecodesToTheVideo() {
    SimFixture sim;
    QTcpSocket socket; // raw, to see the bytes as sent
    QByteArray raw;
    connect(&socket, &QTcpSocket::readyRead, this, [&] { raw += socket.readAll(); });
    socket.connectToHost(QHostAddress::LocalHost, sim.service().port());
    QTRY_COMPARE(socket.state(), QAbstractSocket::ConnectedState);
    socket.write("GET /media/gzip/g.mp4?size=200000 HTTP/1.1\r\nHost: x\r\n"
                 "Connection: close\r\n\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 20000);
    raw += socket.readAll();
    const qsizetype split = raw.indexOf("\r\n\r\n");
    const QByteArray head = raw.left(split).toLower();
    const QByteArray body = raw.mid(split + 4);
    QVERIFY(head.contains("content-encoding: gzip"));
    // The declared length counts the compressed bytes on the wire, not the 200000 bytes they
    // unpack to.
    QVERIFY(head.contains(QByteArray("content-length: " + QByteArray::number(body.size()))));
    // These two bytes open a gzip stream, so the body really is compressed and not merely labelled
    // so.
    QVERIFY(body.startsWith("\x1f\x8b"));

    HttpProbe probe; // decodes gzip by itself
    const HttpResult decoded = probe.get(sim.mediaUrl(QStringLiteral("gzip/g.mp4?size=200000")));
    QCOMPARE(decoded.body, whole(sim, QStringLiteral("video/g.mp4?size=200000")));
}

void TestSimMedia::stallKeepsTheConnectionUntilTheClientGivesUp() {
    SimFixture sim;
    QNetworkAccessManager manager;
    QNetworkReply *reply =
        manager.get(QNetworkRequest(QUrl(sim.mediaUrl(QStringLiteral("stall/s.mp4")))));
    QByteArray received;
    // Collecting as data arrives lets the test see the first bytes while the reply is still open.
    connect(reply, &QNetworkReply::readyRead, this, [&] { received += reply->readAll(); });
    // The service sends 1024 bytes and then goes quiet, although the header promises 524288. The
    // checks that follow have to come before abort, while the reply is still waiting for the rest.
    QTRY_COMPARE_WITH_TIMEOUT(received.size(), 1024, 20000);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), kDefault);
    QVERIFY(!reply->isFinished());
    reply->abort(); // the client gives up
    QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
    QCOMPARE(received.size(), 1024);
    reply->deleteLater();
}

void TestSimMedia::dropAbortsInTheMiddle() {
    SimFixture sim;
    HttpProbe probe;
    const HttpResult result = probe.get(sim.mediaUrl(QStringLiteral("drop/d.mp4")));
    QVERIFY(result.finished);
    // The status line goes out before the connection breaks, so the status alone does not reveal
    // the failed download.
    QCOMPARE(result.status, 200);
    // Qt 6.4 ends such a reply with an error or, now and then, without one; what the service
    // guarantees is that the body stops short of its declared length.
    QVERIFY(result.body.size() > 0);
    QVERIFY(result.body.size() < kDefault);
}

// Expands to a main of its own, so this test must be built as a separate program from other tests
// that do the same.
QTEST_GUILESS_MAIN(TestSimMedia)
#include "tst_sim_media.moc"
