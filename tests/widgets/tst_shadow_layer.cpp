#include "widgets/app_card.h"
#include "widgets/gradient_button.h"
#include "widgets/shadow_layer.h"

#include <cmath>
#include <memory>

#include <QGraphicsBlurEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

// The shadow under cards and the primary button: painted by a layer right below the box,
// reaching outside it as a drop shadow does, following the box and letting clicks through.
class TestShadowLayer : public QObject {
    Q_OBJECT
private slots:
    void boxesDrawNoEffect();
    void layerFollowsTheBox();
    void shadowIsPaintedBelowTheBoxOnly();
    void shadowIsTheBlurredBox_data();
    void shadowIsTheBlurredBox();
    void clicksGoThroughTheShadow();
    void layerGoesWithTheBox();
};

namespace {

// A grey page with a card of 200x100 at (60, 40).
struct Page {
    Page() {
        page.resize(400, 300);
        page.setAutoFillBackground(true);
        QPalette palette = page.palette();
        palette.setColor(QPalette::Window, QColor(0xF7, 0xF8, 0xFA));
        page.setPalette(palette);
        card = new AppCard(nullptr, QMargins(), &page);
        card->setGeometry(60, 40, 200, 100);
        page.show();
    }
    ShadowLayer *layer() const { return page.findChild<ShadowLayer *>(); }

    QWidget page;
    AppCard *card = nullptr;
};

// The shadow as a blur effect draws it: the box's rounded shape blurred, in `shape`'s colour.
QImage blurEffectShadow(const QSize &box, int margin, const ShadowLayer::Shape &shape) {
    const QSize size = box + QSize(2 * margin, 2 * margin);
    QGraphicsScene scene(QRectF(QPointF(), size));
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(margin, margin), box), shape.radius, shape.radius);
    QGraphicsPathItem *item = scene.addPath(path, Qt::NoPen, QColor(Qt::black));
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(shape.blur * 0.388);
    item->setGraphicsEffect(blur);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(), size), scene.sceneRect());
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(), size), shape.color);
    return image;
}

} // namespace

void TestShadowLayer::boxesDrawNoEffect() {
    Page p;
    auto *button = new GradientButton(QStringLiteral("解析"), QStringLiteral("link"), &p.page);
    QVERIFY(!p.card->graphicsEffect());
    QVERIFY(!button->graphicsEffect());
    QCOMPARE(p.page.findChildren<ShadowLayer *>().size(), 2);
}

void TestShadowLayer::layerFollowsTheBox() {
    Page p;
    ShadowLayer *layer = p.layer();
    QVERIFY(layer);
    QVERIFY(layer->isVisible());
    // Right below the card in the stacking order.
    const QObjectList siblings = p.page.children();
    QCOMPARE(siblings.indexOf(layer) + 1, siblings.indexOf(p.card));
    QVERIFY(layer->geometry().contains(p.card->geometry().translated(0, 6)));

    p.card->setGeometry(10, 120, 300, 80);
    QVERIFY(layer->geometry().contains(p.card->geometry().translated(0, 6)));
    QVERIFY(layer->geometry().intersects(p.card->geometry()));
    auto *other = new QWidget(&p.page);
    other->show();
    p.card->raise(); // over the newer sibling: the layer comes along, right below the card
    QCOMPARE(p.page.children().indexOf(layer) + 1, p.page.children().indexOf(p.card));
    QVERIFY(p.page.children().indexOf(other) < p.page.children().indexOf(layer));
    p.card->hide();
    QVERIFY(!layer->isVisible());
    p.card->show();
    QVERIFY(layer->isVisible());

    QWidget elsewhere;
    p.card->setParent(&elsewhere);
    QCOMPARE(layer->parentWidget(), &elsewhere);
}

void TestShadowLayer::shadowIsPaintedBelowTheBoxOnly() {
    Page p;
    const QImage shot = p.page.grab().toImage();
    const QColor background(0xF7, 0xF8, 0xFA);
    // Just below the card's bottom edge the page is darkened; the card itself stays white,
    // and far from the card the page keeps its colour.
    const QColor below = shot.pixelColor(160, 40 + 100 + 3);
    QVERIFY2(below.lightness() < background.lightness(), qPrintable(below.name()));
    QCOMPARE(shot.pixelColor(160, 90), QColor(Qt::white));
    QCOMPARE(shot.pixelColor(160, 280), background);
    QCOMPARE(shot.pixelColor(5, 5), background);
}

void TestShadowLayer::shadowIsTheBlurredBox_data() {
    QTest::addColumn<QSize>("box");
    QTest::addColumn<qreal>("blur");
    QTest::addColumn<qreal>("radius");
    // Small boxes, and large ones of even and odd sizes, whose shadow is cut from a smaller
    // box's.
    QTest::newRow("small button") << QSize(90, 44) << 14.0 << 10.0;
    QTest::newRow("wide button") << QSize(421, 48) << 14.0 << 10.0;
    QTest::newRow("card") << QSize(420, 300) << 18.0 << 16.0;
    QTest::newRow("odd card") << QSize(637, 391) << 18.0 << 16.0;
    QTest::newRow("tall card") << QSize(301, 812) << 18.0 << 16.0;
}

void TestShadowLayer::shadowIsTheBlurredBox() {
    QFETCH(QSize, box);
    QFETCH(qreal, blur);
    QFETCH(qreal, radius);
    const ShadowLayer::Shape shape{QColor(31, 33, 50, 60), blur, QPointF(0, 6), radius};
    QWidget page;
    page.resize(box + QSize(200, 200));
    auto *target = new QWidget(&page);
    target->setGeometry(QRect(QPoint(100, 100), box));
    auto *layer = new ShadowLayer(target, shape);
    page.show();
    const QImage shot =
        layer->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage want = blurEffectShadow(box, int(std::ceil(2 * blur)), shape);
    QCOMPARE(shot.size(), want.size());
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const int got = qAlpha(shot.pixel(x, y));
            const int expected = qAlpha(want.pixel(x, y));
            if (qAbs(got - expected) > 1)
                QFAIL(qPrintable(QStringLiteral("alpha %1 at (%2, %3), expected %4")
                                     .arg(got)
                                     .arg(x)
                                     .arg(y)
                                     .arg(expected)));
        }
    }
}

void TestShadowLayer::clicksGoThroughTheShadow() {
    Page p;
    auto *under = new QPushButton(QStringLiteral("下面"), &p.page);
    under->setGeometry(60, 142, 200, 20); // inside the card's shadow
    under->show();
    under->lower();
    p.card->raise();
    QCOMPARE(p.page.childAt(160, 150), under);
    QVERIFY(QTest::qWaitForWindowExposed(&p.page));
    QSignalSpy clicked(under, &QPushButton::clicked);
    QTest::mouseClick(p.page.windowHandle(), Qt::LeftButton, {}, QPoint(160, 150));
    QTRY_COMPARE(clicked.size(), 1);
}

void TestShadowLayer::layerGoesWithTheBox() {
    Page p;
    QPointer<ShadowLayer> layer = p.layer();
    delete p.card;
    QTRY_VERIFY(!layer);
}

QTEST_MAIN(TestShadowLayer)
#include "tst_shadow_layer.moc"
