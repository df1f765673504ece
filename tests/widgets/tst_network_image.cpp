/*
 * Loads images into the view from a loopback server and checks its state, its pixels and how many
 * requests reached the server. initTestCase() empties the disk cache and starts the server, and
 * init() resets the hit count and the memory cache before each run. Disk copies survive between
 * tests, so those that expect a fetch use an address of their own. The last test takes its media
 * from a simulated service instead and counts requests there.
 */
#include "image_server.h"
#include "sim_fixture.h"
#include "widgets/image_cache.h"
#include "widgets/network_image.h"

#include <QBuffer>
#include <QDir>
#include <QHttpServer>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

// The image view against a real HTTP server on loopback: cover fit, rounded corners, the
// fallback, what is fetched at all, and the memory and disk caches.
class TestNetworkImage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void showsImageOrFallback_data();
    void showsImageOrFallback();
    void coverFitsAndRoundsCorners();
    void servesRepeatsFromMemoryThenDisk();
    void loadsMediaOfLocalService_data();
    void loadsMediaOfLocalService();

private:
    ImageServer m_images;
};

void TestNetworkImage::initTestCase() {
    // Must come before the removal below: test mode points the standard paths at separate test
    // locations, so the user's real cache directory is not the one deleted.
    QStandardPaths::setTestModeEnabled(true);
    QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)).removeRecursively();

    // 300 x 100: green, red and blue bands of 100 each.
    QImage image(300, 100, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 100, 100, Qt::green);
    painter.fillRect(100, 0, 100, 100, Qt::red);
    painter.fillRect(200, 0, 100, 100, Qt::blue);
    // Painting has to be finished before the image is saved, as the painter is still active on it
    // until then.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");

    m_images.http.route(QStringLiteral("/text"), [this] {
        // This handler raises the count itself, which is why the "not an image" row expects one
        // hit although the view fails.
        ++m_images.hits;
        return QHttpServerResponse("text/plain", QByteArray("not an image"));
    });
    QVERIFY(m_images.listen(png));
}

void TestNetworkImage::init() {
    m_images.hits = 0;
    ImageCache::shared().clearMemory();
}

// Qt Test runs data functions after initTestCase(), so the server is already listening when the
// addresses are built.
void TestNetworkImage::showsImageOrFallback_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<NetworkImage::State>("state");
    QTest::addColumn<int>("hits");
    QTest::newRow("png") << m_images.address(QStringLiteral("/cover/a.png"))
                         << NetworkImage::State::Loaded << 1;
    QTest::newRow("missing") << m_images.address(QStringLiteral("/nothing.png"))
                             << NetworkImage::State::Failed << 0;
    QTest::newRow("not an image") << m_images.address(QStringLiteral("/text"))
                                  << NetworkImage::State::Failed << 1;
    QTest::newRow("closed port") << QStringLiteral("http://127.0.0.1:1/x.png")
                                 << NetworkImage::State::Failed << 0;
    // The server could not notice a file being read, so the hit count says nothing here. The
    // Failed state and the null image are the proof.
    QTest::newRow("file address") << QStringLiteral("file:///etc/hostname")
                                  << NetworkImage::State::Failed << 0;
    QTest::newRow("ftp address") << QStringLiteral("ftp://127.0.0.1/x.png")
                                 << NetworkImage::State::Failed << 0;
    QTest::newRow("empty") << QString() << NetworkImage::State::Empty << 0;
}

void TestNetworkImage::showsImageOrFallback() {
    QFETCH(QString, url);
    QFETCH(NetworkImage::State, state);
    QFETCH(int, hits);
    NetworkImage view;
    view.resize(84, 84);
    auto *placeholder = new QWidget;
    auto *fallback = new QWidget;
    view.setPlaceholder(placeholder);
    view.setFallback(fallback);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    view.setUrl(url);
    // These addresses must be in the Loading state as soon as setUrl() returns, with the
    // placeholder alone on show. The file, ftp and empty rows skip this check and are judged by
    // their final state.
    if (url.startsWith(QLatin1String("http"))) {
        QCOMPARE(view.state(), NetworkImage::State::Loading);
        QVERIFY(placeholder->isVisible() && !fallback->isVisible());
    }
    QTRY_COMPARE(view.state(), state);
    QCOMPARE(m_images.hits, hits);
    // The fallback stands in for an empty address as well as for a failed load.
    QCOMPARE(fallback->isVisible(), state != NetworkImage::State::Loaded);
    QVERIFY(!placeholder->isVisible());
    QCOMPARE(view.image().isNull(), state != NetworkImage::State::Loaded);
}

void TestNetworkImage::coverFitsAndRoundsCorners() {
    NetworkImage view;
    // To cover 100x100, the 300x100 image needs the scale max(100/300, 100/100) = 1. That leaves
    // 200 pixels of extra width, 100 cut from each side, so x 100 to 199 remains, the red band.
    view.resize(100, 100);
    view.setRadius(20);
    view.show();
    view.setUrl(m_images.address(QStringLiteral("/cover/b.png")));
    QTRY_COMPARE(view.state(), NetworkImage::State::Loaded);

    const QImage shot = view.grab().toImage();
    // The grab is in device pixels, so points are scaled before reading: at ratio 2, (50,50) is
    // read at (100,100).
    const qreal ratio = shot.devicePixelRatio();
    // Cover fit keeps the middle band only; a stretched image would show all three.
    for (const QPoint point : {QPoint(3, 50), QPoint(50, 50), QPoint(96, 50), QPoint(50, 3)})
        QCOMPARE(shot.pixelColor(point * ratio), QColor(Qt::red));
    // With radius 20 the corner arc is centred on (20,20). The point (1,1) lies about 27 away,
    // outside the arc, so the image must not show there.
    QVERIFY(shot.pixelColor(QPoint(1, 1) * ratio) != QColor(Qt::red));
    QVERIFY(shot.pixelColor(QPoint(98, 98) * ratio) != QColor(Qt::red));
}

void TestNetworkImage::servesRepeatsFromMemoryThenDisk() {
    const QString url = m_images.address(QStringLiteral("/cover/c.png"));
    {
        // Destroyed at the end of this block, so the later views must get the image from the cache
        // and not from a living view.
        NetworkImage first;
        first.setUrl(url);
        QTRY_COMPARE(first.state(), NetworkImage::State::Loaded);
    }
    QCOMPARE(m_images.hits, 1);
    QVERIFY(QFile::exists(ImageCache::shared().diskPath(QUrl(url))));

    NetworkImage fromMemory;
    fromMemory.setUrl(url);
    QCOMPARE(fromMemory.state(), NetworkImage::State::Loaded); // no wait, nothing fetched

    // Drops the memory copy and leaves the file. A hit count still at 1 below then shows that the
    // image came from disk.
    ImageCache::shared().clearMemory();
    NetworkImage fromDisk;
    fromDisk.setUrl(url);
    QTRY_COMPARE(fromDisk.state(), NetworkImage::State::Loaded);
    QCOMPARE(m_images.hits, 1);
    QCOMPARE(fromDisk.image().size(), QSize(300, 100));
}

void TestNetworkImage::loadsMediaOfLocalService_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<NetworkImage::State>("state");
    QTest::newRow("cover") << QStringLiteral("cover/7251.png") << NetworkImage::State::Loaded;
    QTest::newRow("avatar") << QStringLiteral("avatar/guest-1.png") << NetworkImage::State::Loaded;
    QTest::newRow("forbidden") << QStringLiteral("fail/403") << NetworkImage::State::Failed;
    QTest::newRow("web page") << QStringLiteral("fail/html") << NetworkImage::State::Failed;
    QTest::newRow("empty body") << QStringLiteral("fail/empty") << NetworkImage::State::Failed;
}

void TestNetworkImage::loadsMediaOfLocalService() {
    QFETCH(QString, path);
    QFETCH(NetworkImage::State, state);
    // A new service for each row, so its request count starts fresh. Declared before the view, it
    // also outlives it.
    SimFixture sim;
    NetworkImage view;
    view.resize(84, 84);
    view.setUrl(sim.mediaUrl(path));
    QTRY_COMPARE(view.state(), state);
    // Failing rows expect one request too, so a refused or unreadable answer must not have been
    // fetched again by the time the state settles.
    QCOMPARE(sim.service().requestCount(QStringLiteral("/media/") + path), 1);
}

QTEST_MAIN(TestNetworkImage)
#include "tst_network_image.moc"
