#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

// The soft shadow of a rounded box, painted by a sibling widget stacked right below the box:
// it reaches outside the box as a drop-shadow effect's does, without the effect's cost (an
// effect renders its widget and all children off-screen on every repaint). It follows the
// box's place, size, visibility, stacking and parent, and lets clicks through. The shadow is
// blurred as the drop-shadow effect blurs, once per box shape, and kept in the pixmap cache.
class ShadowLayer : public QWidget {
    Q_OBJECT
public:
    struct Shape {
        QColor color;
        qreal blur = 0;   // the effect's blur radius
        QPointF offset;   // where the shadow sits relative to the box
        qreal radius = 0; // the box's corner radius
    };

    // Owned by the box's parent (or by nothing while the box has none); goes with the box.
    ShadowLayer(QWidget *box, Shape shape);

    // How the box is drawn: its opacity, and its scale about its centre.
    void setBoxLook(qreal opacity, qreal scale);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _follow();
    int _margin() const;

    QPointer<QWidget> m_box;
    Shape m_shape;
    qreal m_opacity = 1;
    qreal m_scale = 1;
    // The shadow last painted.
    QPixmap m_shadow;
};
