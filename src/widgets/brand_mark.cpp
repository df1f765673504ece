/*
 * Draws a square mark of fixed size entirely in paintEvent, the gradient box first and the glyph
 * over it, from measures that are set once in the constructor and never change.
 */
#include "widgets/brand_mark.h"

#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QPainter>

BrandMark::BrandMark(int side, qreal radius, int glyphSize, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_glyphSize(glyphSize) {
    setFixedSize(side, side);
}

void BrandMark::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box(rect());
    painter.setBrush(AppTheme::brandGradient(box));
    painter.drawRoundedRect(box, m_radius, m_radius);
    Icons::paint(painter, box, QStringLiteral("auto_awesome"), m_glyphSize, Qt::white);
}
