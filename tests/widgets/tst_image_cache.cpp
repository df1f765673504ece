#include "image_server.h"
#include "task_wait.h"
#include "widgets/image_cache.h"

#include <QBuffer>
#include <QDir>
#include <QHttpServer>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// The cache's limit on a fetched body.
constexpr qint64 bodyCap = 20 * 1024 * 1024;

QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A server that answers every request with a valid image followed by far more bytes than the
// cap (up to `limit`), either chunked without end in sight or with a huge announced length,
// and counts what it handed to the connection until the client ended it.
class FloodServer : public QObject {
public:
    enum class Kind { Chunked, Announced };

    FloodServer(Kind kind, QByteArray image, qint64 limit)
        : m_kind(kind)
        , m_image(std::move(image))
        , m_limit(limit) {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 listen() {
        return m_server.listen(QHostAddress::LocalHost, 0) ? m_server.serverPort() : 0;
    }
    qint64 written() const { return m_written; }
    bool ended() const { return m_ended; }
    int requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            m_request += socket->readAll();
            if (m_answering || !m_request.contains("\r\n\r\n"))
                return;
            m_answering = true;
            ++m_requests;
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\n";
            head += m_kind == Kind::Chunked ? QByteArray("Transfer-Encoding: chunked\r\n")
                                            : QByteArray("Content-Length: 10737418240\r\n");
            socket->write(head + "\r\n");
            pump(socket);
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 bytes) {
            m_written += bytes;
            pump(socket);
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_ended = true;
            socket->deleteLater();
        });
    }

    void pump(QTcpSocket *socket) {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        while (socket->bytesToWrite() < 256 * 1024 && m_queued < m_limit) {
            const QByteArray piece = m_queued == 0 ? m_image : QByteArray(64 * 1024, '\0');
            socket->write(m_kind == Kind::Chunked
                              ? QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n"
                              : piece);
            m_queued += piece.size();
        }
        if (m_queued >= m_limit && !m_closing) {
            m_closing = true;
            if (m_kind == Kind::Chunked)
                socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
        }
    }

    QTcpServer m_server;
    Kind m_kind;
    QByteArray m_image;
    qint64 m_limit;
    QByteArray m_request;
    bool m_answering = false;
    bool m_closing = false;
    qint64 m_queued = 0;
    qint64 m_written = 0;
    bool m_ended = false;
    int m_requests = 0;
};

} // namespace

Q_DECLARE_METATYPE(FloodServer::Kind)

// The shared image cache against real servers on loopback: the size caps, and one fetch for
// overlapping loads of an address.
class TestImageCache : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void stopsAtTheBodyCap_data();
    void stopsAtTheBodyCap();
    void overlappingLoadsShareOneFetch_data();
    void overlappingLoadsShareOneFetch();
    void refusesOversizedImages_data();
    void refusesOversizedImages();
    void keepsScaledImagesApart();

private:
    ImageServer m_images;
};

void TestImageCache::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();
    m_images.http.route(QStringLiteral("/sized/<arg>/<arg>"), [this](int width, int height) {
        ++m_images.hits;
        return QHttpServerResponse("image/png", pngOf(QSize(width, height)));
    });
    QVERIFY(m_images.listen(pngOf(QSize(300, 100))));
}

void TestImageCache::init() {
    m_images.hits = 0;
    ImageCache::shared().clearMemory();
}

void TestImageCache::stopsAtTheBodyCap_data() {
    QTest::addColumn<FloodServer::Kind>("kind");
    // What the server may have handed over before the client ended the connection: the cap
    // and what the connection's buffers hold; an announced length ends it at the headers.
    QTest::addColumn<qint64>("maxWritten");
    QTest::newRow("endless chunked body") << FloodServer::Kind::Chunked << 2 * bodyCap;
    QTest::newRow("huge announced length") << FloodServer::Kind::Announced << bodyCap / 2;
}

void TestImageCache::stopsAtTheBodyCap() {
    QFETCH(FloodServer::Kind, kind);
    QFETCH(qint64, maxWritten);
    // A cache that read on until the server gave up would take in four times the cap.
    FloodServer flood(kind, m_images.cover, 4 * bodyCap);
    const quint16 port = flood.listen();
    QVERIFY(port != 0);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/flood/%2.png").arg(port).arg(int(kind)));

    const QImage image = waitTask(ImageCache::shared().load(url));
    QVERIFY(image.isNull());
    QTRY_VERIFY_WITH_TIMEOUT(flood.ended(), 30000);
    QCOMPARE(flood.requests(), 1);
    QVERIFY2(flood.written() < maxWritten, QByteArray::number(flood.written()));
    QVERIFY(!ImageCache::shared().isInMemory(url));

    // No disk copy, nor a half-written one beside it.
    const QFileInfo copy(ImageCache::shared().diskPath(url));
    QVERIFY(!copy.exists());
    const QStringList entries =
        copy.dir().entryList({copy.fileName() + QLatin1Char('*')},
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    QVERIFY2(entries.isEmpty(), qPrintable(entries.join(QLatin1Char(' '))));
}

void TestImageCache::overlappingLoadsShareOneFetch_data() {
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<int>("hits");
    QTest::newRow("one address twice") << QStringList{"/cover/a.png", "/cover/a.png"} << 1;
    QTest::newRow("one address three times")
        << QStringList{"/cover/b.png", "/cover/b.png", "/cover/b.png"} << 1;
    QTest::newRow("two addresses") << QStringList{"/cover/c.png", "/cover/d.png"} << 2;
}

void TestImageCache::overlappingLoadsShareOneFetch() {
    QFETCH(QStringList, paths);
    QFETCH(int, hits);
    std::vector<QCoro::Task<QImage>> loads;
    for (const QString &path : paths)
        loads.push_back(ImageCache::shared().load(QUrl(m_images.address(path))));
    for (QCoro::Task<QImage> &load : loads) {
        const QImage image = waitTask(std::move(load));
        QCOMPARE(image.size(), QSize(300, 100));
    }
    QCOMPARE(m_images.hits, hits);
    for (const QString &path : paths)
        QVERIFY(QFile::exists(ImageCache::shared().diskPath(QUrl(m_images.address(path)))));

    // Once landed, the next load is served from memory.
    const QImage again = waitTask(ImageCache::shared().load(QUrl(m_images.address(paths.first()))));
    QCOMPARE(again.size(), QSize(300, 100));
    QCOMPARE(m_images.hits, hits);
}

void TestImageCache::refusesOversizedImages_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("loads");
    QTest::newRow("4096 wide") << QSize(4096, 8) << true;
    QTest::newRow("4096 high") << QSize(8, 4096) << true;
    QTest::newRow("4097 wide") << QSize(4097, 8) << false;
    QTest::newRow("4097 high") << QSize(8, 4097) << false;
}

void TestImageCache::refusesOversizedImages() {
    QFETCH(QSize, size);
    QFETCH(bool, loads);
    const QUrl url(
        m_images.address(QStringLiteral("/sized/%1/%2").arg(size.width()).arg(size.height())));
    const QImage image = waitTask(ImageCache::shared().load(url));
    QCOMPARE(m_images.hits, 1);
    QCOMPARE(image.isNull(), !loads);
    if (loads)
        QCOMPARE(image.size(), size);
    QCOMPARE(QFile::exists(ImageCache::shared().diskPath(url)), loads);
}

void TestImageCache::keepsScaledImagesApart() {
    // 300x100 scaled to cover 60x80 keeps its aspect: 240x80.
    const QUrl url(m_images.address(QStringLiteral("/cover/scaled.png")));
    const QImage small = waitTask(ImageCache::shared().load(url, QSize(60, 80)));
    QCOMPARE(small.size(), QSize(240, 80));
    QCOMPARE(m_images.hits, 1);
    // Memory holds the scaled image only; the whole one comes from the disk copy.
    QVERIFY(!ImageCache::shared().isInMemory(url));
    QCOMPARE(waitTask(ImageCache::shared().load(url)).size(), QSize(300, 100));
    QCOMPARE(m_images.hits, 1);
    // With the whole image in memory, another size is scaled from it.
    QCOMPARE(waitTask(ImageCache::shared().load(url, QSize(30, 30))).size(), QSize(90, 30));
    QCOMPARE(waitTask(ImageCache::shared().load(url, QSize(60, 80))).size(), QSize(240, 80));
    QCOMPARE(m_images.hits, 1);
}

QTEST_MAIN(TestImageCache)
#include "tst_image_cache.moc"
