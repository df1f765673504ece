/*
 * Paints a list row by hand on top of QAbstractButton, which supplies the click, press and
 * keyboard behaviour, and builds the round person avatar. The row keeps its icon name and a hover
 * flag, while the text lives in the base class. Changing the icon or the hover flag asks for a
 * repaint, and paintEvent then draws the whole row from the current state, back to front: surface,
 * tint, focus ring, icons, text.
 */
#include "pages/mine_entry.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/focus_ring.h"
#include "widgets/icon_box.h"

#include <QPainter>

namespace {

constexpr int paddingX = 16;
constexpr int entryHeight = 52;
constexpr int entryIcon = 20;
constexpr int gap = 14;

} // namespace

MineEntry::MineEntry(const QString &icon, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon) {
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);
}

void MineEntry::setIconName(const QString &icon) {
    m_icon = icon;
    update();
}

// The width adds up to 100 plus the text: 32 of padding, two icons of 20 and two gaps of 14.
QSize MineEntry::sizeHint() const {
    const QFontMetrics metrics(AppTheme::font(14));
    return {2 * paddingX + entryIcon + gap + metrics.horizontalAdvance(text()) + gap + entryIcon,
            entryHeight};
}

void MineEntry::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MineEntry::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void MineEntry::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(6, 0, -6, 0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(AppTheme::surface));
    painter.drawRoundedRect(box, AppTheme::controlRadius, AppTheme::controlRadius);
    // One tint at most is laid over the surface, and a press (alpha 20) wins over hover (alpha 8).
    if (isDown() || m_hovered) {
        painter.setBrush(QColor(31, 33, 50, isDown() ? 20 : 8));
        painter.drawRoundedRect(box, AppTheme::controlRadius, AppTheme::controlRadius);
    }
    paintFocusRing(painter, *this, box, AppTheme::controlRadius);
    const QColor grey = QColor::fromRgba(AppTheme::textGrey);
    // The box is already inset by 6, so another 10 puts the content 16 from the widget's edge, as
    // sizeHint counts it.
    const QRectF content = box.adjusted(paddingX - 6, 0, -(paddingX - 6), 0);
    Icons::paint(
        painter,
        QRectF(content.left(), content.center().y() - entryIcon / 2.0, entryIcon, entryIcon),
        m_icon, entryIcon, grey);
    Icons::paint(painter,
                 QRectF(content.right() - entryIcon, content.center().y() - entryIcon / 2.0,
                        entryIcon, entryIcon),
                 QStringLiteral("chevron_right"), entryIcon, grey);
    painter.setFont(AppTheme::font(14));
    painter.setPen(QColor::fromRgba(AppTheme::textDark));
    painter.drawText(content.adjusted(entryIcon + gap, 0, -(entryIcon + gap), 0),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

QWidget *makeDefaultAvatar(QWidget *parent) {
    auto *avatar = new IconBox(QStringLiteral("person"), 30, parent);
    avatar->setObjectName(QStringLiteral("defaultAvatar"));
    avatar->setFixedSize(56, 56);
    // Half of 56, which turns the square into a circle.
    avatar->setCornerRadius(28);
    avatar->setIconColor(QColor::fromRgba(AppTheme::secondary));
    return avatar;
}
