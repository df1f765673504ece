/*
 * Paints a rounded fill and then an icon over it, from values that the setters replace, each
 * asking for a repaint. The icon and its size are fixed at construction. The box sets no size of
 * its own, so its user or the layout has to.
 */
#include "widgets/icon_box.h"

#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QPainter>

IconBox::IconBox(const QString &icon, int iconSize, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_iconSize(iconSize)
    , m_fill(QColor::fromRgba(AppTheme::fieldFill))
    , m_iconColor(QColor::fromRgba(AppTheme::primary))
    , m_radius(AppTheme::controlRadius) {
    setObjectName(QStringLiteral("iconBox"));
}

void IconBox::setFill(const QColor &fill) {
    m_fill = fill;
    update();
}

void IconBox::setIconColor(const QColor &color) {
    m_iconColor = color;
    update();
}

void IconBox::setCornerRadius(qreal radius) {
    m_radius = radius;
    update();
}

void IconBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A fully transparent fill is skipped; a partly transparent one is still drawn.
    if (m_fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    }
    if (!m_icon.isEmpty())
        Icons::paint(painter, QRectF(rect()), m_icon, m_iconSize, m_iconColor);
}
