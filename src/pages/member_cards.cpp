/*
 * Draws the gradient balance card and builds icon-and-text rows. The card's labels are ordinary
 * children laid over a background painted in paintEvent(). One shared shadow object supplies both
 * the layout margins and the painted rectangle, which keeps the text inside the card when the
 * shadow changes.
 */
#include "pages/member_cards.h"

#include "pages/page_labels.h"
#include "theme/app_theme.h"
#include "widgets/card_shadow.h"
#include "widgets/icon_box.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Created on first use and then shared, so the space reserved for the shadow and the shadow
// painted can't drift apart.
const CardShadow &balanceShadow() {
    static const CardShadow shadow{QColor(255, 77, 126, 70), 12, QPointF(0, 6),
                                   AppTheme::cardRadius};
    return shadow;
}

// An icon drawn on a fixed square of side `box`, on a rounded background of `fill`.
QWidget *makeIcon(const QString &icon, int box, int iconSize, QColor color, QColor fill,
                  QWidget *parent) {
    auto *widget = new IconBox(icon, iconSize, parent);
    widget->setFixedSize(box, box);
    widget->setCornerRadius(8);
    widget->setIconColor(color);
    widget->setFill(fill);
    return widget;
}

} // namespace

BalanceCard::BalanceCard(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("balanceCard"));
    auto *column = new QVBoxLayout(this);
    // The shadow's room comes first, then the padding inside the card: if the shadow needs 12 on
    // the left, the content starts at 12 + 22 = 34.
    column->setContentsMargins(balanceShadow().margins().toMargins() + QMargins(22, 20, 22, 20));
    column->setSpacing(10);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addWidget(
        makeIcon(QStringLiteral("military_tech"), 26, 24, Qt::white, Qt::transparent, this));
    auto *title = makeLabel(QStringLiteral("积分余额"), 18, QFont::Bold, 0xFFFFFFFF, this);
    title->setObjectName(QStringLiteral("balanceTitle"));
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    // Stays empty until setBalanceText() is called, so the owner must set a first text.
    m_balance = makeLabel(QString(), 13, QFont::Normal, 0xFFFFFFFF, this);
    m_balance->setObjectName(QStringLiteral("balanceText"));
    column->addWidget(m_balance);
}

void BalanceCard::setBalanceText(const QString &text) {
    m_balance->setText(text);
}

QString BalanceCard::balanceText() const {
    return m_balance->text();
}

void BalanceCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Takes off the same margins the layout reserved. The shadow is painted first so that the card
    // covers its inner part.
    const QRectF card = QRectF(rect()).marginsRemoved(balanceShadow().margins());
    balanceShadow().paint(painter, card);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::brandGradient(card));
    painter.drawRoundedRect(card, AppTheme::cardRadius, AppTheme::cardRadius);
}

QWidget *makeBenefitRow(const QString &icon, const QString &text, QWidget *parent) {
    auto *row = new QWidget(parent);
    row->setObjectName(QStringLiteral("benefitRow"));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    QColor pale = QColor::fromRgba(AppTheme::primary);
    pale.setAlphaF(0.10f);
    layout->addWidget(makeIcon(icon, 30, 18, QColor::fromRgba(AppTheme::primary), pale, row));
    auto *label = makeLabel(text, 14, QFont::Normal, AppTheme::textDark, row);
    label->setObjectName(QStringLiteral("benefitText"));
    label->setWordWrap(true);
    // The stretch hands the label all the width the icon leaves, and the wrapped text uses that
    // width to choose its line breaks.
    layout->addWidget(label, 1);
    return row;
}
