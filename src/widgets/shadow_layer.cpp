#include "widgets/shadow_layer.h"

#include <cmath>

#include <QEvent>
#include <QGraphicsBlurEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace {

// The blur effect spreads wider than the drop-shadow effect at the same radius; at this share
// of the radius it draws the drop shadow's falloff to within one grey level (measured for the
// cards' and the button's shadows).
constexpr qreal blurShareOfRadius = 0.388;

// The shadow of a box of `box` logical pixels with `margin` around it, made as the drop-shadow
// effect makes it: the box's opaque shape blurred, then tinted with the shadow's colour.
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
    pixmap = QPixmap::fromImage(image);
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
    const int margin = _margin();
    const QPixmap shadow = shadowPixmap(box->size(), margin, m_shape, devicePixelRatioF());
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
    painter.drawPixmap(0, 0, shadow);
}
