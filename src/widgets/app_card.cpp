/*
 * Paints a rounded surface behind a single child widget that its layout keeps inside the inset.
 * The constructor sets up the layout before it calls setChild(), which relies on it.
 */
#include "widgets/app_card.h"

#include "theme/app_theme.h"
#include "widgets/shadow_layer.h"

#include <QPainter>
#include <QVBoxLayout>

AppCard::AppCard(QWidget *child, QMargins inset, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("appCard"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset);
    layout->setSpacing(0);
    new ShadowLayer(this, {QColor(31, 33, 50, 18), 18, QPointF(0, 6), AppTheme::cardRadius});
    setChild(child);
}

void AppCard::setChild(QWidget *child) {
    // Setting the current child again must stop here, or it would be deleted and then added back
    // as a dangling pointer.
    if (m_child == child)
        return;
    if (m_child) {
        layout()->removeWidget(m_child);
        delete m_child;
    }
    m_child = child;
    // A null child leaves the card empty.
    if (m_child)
        layout()->addWidget(m_child);
}

void AppCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(AppTheme::surface));
    painter.drawRoundedRect(QRectF(rect()), AppTheme::cardRadius, AppTheme::cardRadius);
}
