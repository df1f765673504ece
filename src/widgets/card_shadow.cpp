/*
 * Builds a soft shadow from stacked translucent boxes and caches the result under a key of its
 * size, radius, blur, colour and pixel ratio, so that later paints with the same values only copy
 * a pixmap.
 */
#include "widgets/card_shadow.h"

#include <cmath>

#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>

namespace {

constexpr int layers = 8;

} // namespace

QMarginsF CardShadow::margins() const {
    // The defaults give 18 + 6 = 24 below the box. The clamp covers an offset that lifts the
    // shadow by more than its blur.
    return {0, 0, 0, std::max<qreal>(0, blur + offset.y())};
}

void CardShadow::paint(QPainter &painter, const QRectF &box) const {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // A box no wider than twice the blur, 36 by default, leaves nothing to cast a shadow and gets
    // none.
    const QRectF caster = box.adjusted(blur, 0, -blur, 0);
    if (caster.width() <= 0 || caster.height() <= 0)
        return;
    const QSizeF size = caster.size() + QSizeF(2 * blur, 2 * blur);
    // The offset is left out of the key because it only moves the finished pixmap when it is
    // drawn.
    const QString key = QStringLiteral("cardShadow:%1x%2:%3:%4:%5:%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(radius)
                            .arg(blur)
                            .arg(color.rgba())
                            .arg(ratio);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = QPixmap((size * ratio).toSize());
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter shadow(&pixmap);
        shadow.setRenderHint(QPainter::Antialiasing);
        shadow.setPen(Qt::NoPen);
        // Nested rounded boxes, each adding a little colour: dense in the middle, fading
        // out over `blur` towards the edge.
        QColor layer = color;
        layer.setAlphaF(color.alphaF() / layers);
        shadow.setBrush(layer);
        for (int i = 0; i < layers; ++i) {
            // With a blur of 18 the insets run from 18 * 0.5 / 8 = 1.125 to 18 * 7.5 / 8 = 16.875.
            const qreal inset = blur * (i + 0.5) / layers;
            const QRectF rect = QRectF(QPointF(), size).adjusted(inset, inset, -inset, -inset);
            const qreal r = radius + blur / 2 - inset / 2;
            shadow.drawRoundedRect(rect, std::max<qreal>(0, r), std::max<qreal>(0, r));
        }
        shadow.end();
        QPixmapCache::insert(key, pixmap);
    }
    painter.drawPixmap(caster.topLeft() + offset - QPointF(blur, blur), pixmap);
}
