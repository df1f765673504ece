#include "widgets/icon_box.h"

#include "theme/app_theme.h"
#include "theme/icons.h"

#include <QPainter>

IconBox::IconBox(const QString &icon, int iconSize, QWidget *parent)
    : QWidget(parent)
    , m_icon(icon)
    , m_iconSize(iconSize) {
    setObjectName(QStringLiteral("iconBox"));
}

void IconBox::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(AppTheme::fieldFill));
    painter.drawRoundedRect(QRectF(rect()), AppTheme::controlRadius, AppTheme::controlRadius);
    if (!m_icon.isEmpty())
        Icons::paint(painter, QRectF(rect()), m_icon, m_iconSize,
                     QColor::fromRgba(AppTheme::primary));
}
