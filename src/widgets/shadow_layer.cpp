#include "widgets/shadow_layer.h"

#include <cmath>

#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <qdrawutil.h>

namespace {

// The blur effect spreads wider than the drop-shadow effect at the same radius; at this share
// of the radius it draws the drop shadow's falloff to within one grey level (measured for the
// cards' and the button's shadows).
constexpr qreal blurShareOfRadius = 0.388;

// The shadow of a box of `box` logical pixels with `margin` around it, made as the drop-shadow
// effect makes it: the box's opaque shape blurred, then tinted with the shadow's colour.
QImage blurredShadow(const QSize &box, int margin, const ShadowLayer::Shape &shape, qreal ratio) {
    const QSize size = box + QSize(2 * margin, 2 * margin);
    QGraphicsScene scene(QRectF(QPointF(), size));
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(margin, margin), box), shape.radius, shape.radius);
    QGraphicsPathItem *item = scene.addPath(path, Qt::NoPen, QColor(Qt::black));
    auto *blur = new QGraphicsBlurEffect;
    blur->setBlurRadius(shape.blur * blurShareOfRadius);
    item->setGraphicsEffect(blur);
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    scene.render(&painter, QRectF(QPointF(), size), scene.sceneRect());
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(), size), shape.color);
    painter.end();
    return image;
}

// The same shadow for a large box, cut from the shadow of a small one: away from the
// corners a blurred box is the same along each side, so the small shadow's corners are
// kept and its middle rows and columns are stretched. The small box is as much larger than
// the corners as the blur reaches, and its size has the large one's parity in device
// pixels, so that the blur's half-size pass samples both alike.
QImage slicedShadow(const QSize &box, int margin, const ShadowLayer::Shape &shape, int ratio) {
    // From the outer edge: the margin, then the corner's curve and the blur's reach into the
    // box; beyond this a row (or column) no longer changes along the side.
    const int corner = 3 * margin + int(std::ceil(shape.radius)) + 1;
    const int smallest = 2 * corner - 2 * margin + 1;
    if (box.width() <= smallest + 1 || box.height() <= smallest + 1)
        return blurredShadow(box, margin, shape, ratio);
    const QSize small(smallest + (box.width() - smallest) % 2,
                      smallest + (box.height() - smallest) % 2);
    const QString key = QStringLiteral("shadowLayerCorners:%1x%2:%3:%4:%5:%6:%7")
                            .arg(small.width())
                            .arg(small.height())
                            .arg(margin)
                            .arg(shape.radius)
                            .arg(shape.blur)
                            .arg(shape.color.rgba())
                            .arg(ratio);
    QPixmap corners;
    if (!QPixmapCache::find(key, &corners)) {
        QImage image = blurredShadow(small, margin, shape, ratio);
        image.setDevicePixelRatio(1); // cut in device pixels
        corners = QPixmap::fromImage(image);
        QPixmapCache::insert(key, corners);
    }

    const QSize size = (box + QSize(2 * margin, 2 * margin)) * ratio;
    const QMargins kept(corner * ratio, corner * ratio, corner * ratio, corner * ratio);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    qDrawBorderPixmap(&painter, image.rect(), kept, corners, corners.rect(), kept);
    painter.end();
    image.setDevicePixelRatio(ratio);
    return image;
}

QPixmap shadowPixmap(const QSize &box, int margin, const ShadowLayer::Shape &shape, qreal ratio) {
    const QString key = QStringLiteral("shadowLayer:%1x%2:%3:%4:%5:%6")
                            .arg(box.width())
                            .arg(box.height())
                            .arg(shape.radius)
                            .arg(shape.blur)
                            .arg(shape.color.rgba())
                            .arg(ratio);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    const bool wholeRatio = qFuzzyCompare(ratio, std::round(ratio)) && ratio >= 1;
    pixmap =
        QPixmap::fromImage(wholeRatio ? slicedShadow(box, margin, shape, int(std::round(ratio)))
                                      : blurredShadow(box, margin, shape, ratio));
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

} // namespace

ShadowLayer::ShadowLayer(QWidget *box, Shape shape)
    : QWidget(box->parentWidget())
    , m_box(box)
    , m_shape(shape) {
    setObjectName(QStringLiteral("shadowLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    box->installEventFilter(this);
    connect(box, &QObject::destroyed, this, [this] {
        hide();
        deleteLater();
    });
    _follow();
}

void ShadowLayer::setBoxLook(qreal opacity, qreal scale) {
    if (qFuzzyCompare(opacity, m_opacity) && qFuzzyCompare(scale, m_scale))
        return;
    m_opacity = opacity;
    m_scale = scale;
    update();
}

int ShadowLayer::_margin() const {
    // The blur reaches twice its radius, as the effect's bounds do.
    return int(std::ceil(2 * m_shape.blur));
}

void ShadowLayer::_follow() {
    QWidget *box = m_box;
    if (!box)
        return;
    if (parentWidget() != box->parentWidget())
        setParent(box->parentWidget());
    const int margin = _margin();
    const QPoint offset(qRound(m_shape.offset.x()), qRound(m_shape.offset.y()));
    setGeometry(box->geometry().translated(offset).adjusted(-margin, -margin, margin, margin));
    if (!parentWidget())
        return;
    setVisible(!box->isHidden());
    stackUnder(box);
}

bool ShadowLayer::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_box) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            _follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ShadowLayer::paintEvent(QPaintEvent *) {
    QWidget *box = m_box;
    if (!box || m_opacity <= 0)
        return;
    // The pixmap covers the box and the margin around it.
    const int margin = _margin();
    const QSize covered = box->size() + QSize(2 * margin, 2 * margin);
    const qreal ratio = devicePixelRatioF();
    if (m_shadow.isNull() || m_shadow.deviceIndependentSize().toSize() != covered ||
        !qFuzzyCompare(m_shadow.devicePixelRatio(), ratio))
        m_shadow = shadowPixmap(box->size(), margin, m_shape, ratio);
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    if (!qFuzzyCompare(m_scale, 1.0)) {
        // The shadow shrinks about its own centre, as the box does about its.
        const QPointF centre = QRectF(rect()).center();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.translate(centre);
        painter.scale(m_scale, m_scale);
        painter.translate(-centre);
    }
    painter.drawPixmap(0, 0, m_shadow);
}
