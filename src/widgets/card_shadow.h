#pragma once

#include <QColor>
#include <QMarginsF>
#include <QPointF>
#include <QRectF>

class QPainter;

// A soft shadow under a rounded box, painted by the box itself (no graphics effect, which
// would render the box and all its children off-screen on every repaint). The shadow of one
// size is rendered once and kept in the pixmap cache.
struct CardShadow {
    QColor color = QColor(31, 33, 50, 18);
    qreal blur = 18;      // how far the shadow fades out around the box
    QPointF offset{0, 6}; // where the shadow sits relative to the box
    qreal radius = 16;    // the box's corner radius

    // The space the shadow needs below a box: what a widget that paints it keeps free.
    // The shadow stays within the box's width (it is cast by a box narrower by `blur`), so
    // a card that paints its own shadow lines up with its neighbours.
    QMarginsF margins() const;
    // Paints the shadow of the box `box` (painter coordinates).
    void paint(QPainter &painter, const QRectF &box) const;
};
