/*
 * Strokes a half-transparent ring with the caller's painter, whose pen and brush stay changed
 * afterwards.
 */
#include "widgets/focus_ring.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QWidget>

void paintFocusRing(QPainter &painter, const QWidget &widget, const QRectF &box, qreal radius) {
    if (!widget.hasFocus() || !widget.window()->testAttribute(Qt::WA_KeyboardFocusChange))
        return;
    QColor ring = QColor::fromRgba(AppTheme::primary);
    ring.setAlphaF(0.5f);
    painter.setPen(QPen(ring, 1.5));
    painter.setBrush(Qt::NoBrush);
    // Half of the 1.5 px pen, so the stroke stays inside the box.
    painter.drawRoundedRect(box.adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
}
