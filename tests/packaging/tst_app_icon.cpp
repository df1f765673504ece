#include "app/veldo_app.h"
#include "client_fixture.h"
#include "store/auth_provider.h"
#include "store/provider_scope.h"

#include <QDialog>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTest>

// The application icon: the brand gradient square with white sparkles, as the window's icon
// and as the SVG and PNG files the package installs. The window signs in to an in-process
// local service with empty stores (ClientFixture), never to whatever listens on the build's
// address.
class TestAppIcon : public QObject {
    Q_OBJECT
private slots:
    void windowIconOffersTheDesktopSizes();
    void windowIconIsTheBrandMark();
    void svgDrawsWhatThePngShows();
};

namespace {

constexpr QRgb gradientStart = 0xFFFF7BA8;
constexpr QRgb gradientEnd = 0xFFFF2D63;

bool near(QRgb a, QRgb b, int tolerance) {
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance && qAbs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

QString describe(QRgb colour) {
    return QString::number(colour, 16);
}

// Checks the mark at `size` px: transparent outside the rounded corners, the gradient's
// ends near the top-left and bottom-right corners, and white sparkles inside.
void verifyMark(const QImage &image) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int size = argb.width();
    QCOMPARE(qAlpha(argb.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(argb.pixel(size - 1, size - 1)), 0);
    const int inset = size / 6;
    const QRgb topLeft = argb.pixel(inset, inset);
    const QRgb bottomRight = argb.pixel(size - 1 - inset, size - 1 - inset);
    QVERIFY2(near(topLeft, gradientStart, 40), qPrintable(describe(topLeft)));
    QVERIFY2(near(bottomRight, gradientEnd, 40), qPrintable(describe(bottomRight)));
    int white = 0;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x)
            white += near(argb.pixel(x, y), 0xFFFFFFFF, 8) ? 1 : 0;
    }
    // The sparkles cover a good part of the square, and never all of it.
    QVERIFY2(white > size * size / 40 && white < size * size / 2,
             qPrintable(QString::number(white)));
}

QString iconFile(const QString &folder) {
    return QStringLiteral(VELDO_ICON_DIR "/%1/apps/" VELDO_ICON_NAME).arg(folder);
}

// Shows the window and waits for its icon, which it takes once its first frame is painted.
void showWindow(VeldoApp &window) {
    window.prepareWindow();
    window.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!window.windowIcon().isNull());
}

// Lets the start-up sign-in end against this test's service before the window goes.
void awaitSignIn(VeldoApp &window) {
    QTRY_VERIFY_WITH_TIMEOUT(!window.scope().auth().state().isLoading(), 20000);
}

} // namespace

void TestAppIcon::windowIconOffersTheDesktopSizes() {
    ClientFixture f;
    VeldoApp window;
    showWindow(window);
    awaitSignIn(window);
    const QList<QSize> sizes = window.windowIcon().availableSizes();
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
}

void TestAppIcon::windowIconIsTheBrandMark() {
    ClientFixture f;
    VeldoApp window;
    showWindow(window);
    awaitSignIn(window);
    verifyMark(window.windowIcon().pixmap(QSize(64, 64), 1.0).toImage());
    if (QTest::currentTestFailed())
        return;
    // Other windows of the program, such as dialogs, show it too.
    QDialog dialog(&window);
    verifyMark(dialog.windowIcon().pixmap(QSize(64, 64), 1.0).toImage());
}

void TestAppIcon::svgDrawsWhatThePngShows() {
    QSvgRenderer svg(iconFile(QStringLiteral("scalable")) + QStringLiteral(".svg"));
    QVERIFY(svg.isValid());
    QImage drawn(128, 128, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter painter(&drawn);
        svg.render(&painter);
    }
    const QImage png(iconFile(QStringLiteral("128x128")) + QStringLiteral(".png"));
    QCOMPARE(png.size(), QSize(128, 128));
    verifyMark(drawn);
    if (QTest::currentTestFailed())
        return;
    verifyMark(png);
    if (QTest::currentTestFailed())
        return;

    // The two agree pixel by pixel, but for the anti-aliasing of the rounded corners.
    const QImage a = drawn.convertToFormat(QImage::Format_ARGB32);
    const QImage b = png.convertToFormat(QImage::Format_ARGB32);
    int differing = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x)
            differing += near(a.pixel(x, y), b.pixel(x, y), 64) ? 0 : 1;
    }
    QVERIFY2(differing < 128 * 128 / 100, qPrintable(QString::number(differing)));
}

QTEST_MAIN(TestAppIcon)
#include "tst_app_icon.moc"
