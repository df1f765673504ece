/*
 * Builds the header and text buttons of the login form and paints its two kinds of switch. A tab
 * or chip paints from its own selected flag, and nothing here changes that flag on a click or
 * links one switch to its neighbour. Whoever handles the click must therefore call setSelected()
 * on both switches of a pair. The constructors set text and font first, because the size hints and
 * the painting measure with them.
 */
#include "pages/login_widgets.h"

#include "pages/page_labels.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/brand_mark.h"
#include "widgets/card_shadow.h"
#include "widgets/focus_ring.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Both greys are drawn through QColor(QRgb), which ignores the alpha byte, so changing the leading
// FF has no effect. A translucent grey would need QColor::fromRgba().
constexpr QRgb stripGrey = 0xFFF1F2F6;
constexpr QRgb chipGrey = 0xFFF5F6FA;
constexpr int stripPadding = 4;
constexpr int tabHeight = 38;
constexpr int chipHeight = 40;
constexpr int chipIcon = 18;

// Disabled switches (while the page is busy) are drawn faded.
void fadeWhenDisabled(QPainter &painter, const QWidget &widget) {
    // Opacity affects what is painted afterwards, so this must run before the first drawing call.
    // A widget also counts as disabled when its parent is, so disabling a container fades the
    // switches inside it.
    if (!widget.isEnabled())
        painter.setOpacity(0.6);
}

} // namespace

LoginHeader::LoginHeader(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("loginHeader"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    column->addWidget(new BrandMark(56, 16, 30, this), 0, Qt::AlignHCenter);
    column->addSpacing(14);
    auto *title =
        makeLabel(QStringLiteral("柚米米工具"), 22, QFont::Bold, AppTheme::textDark, this);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    column->addSpacing(6);
    auto *subtitle = makeLabel(QStringLiteral("登录后解析记录与积分余额跨端同步"), 13,
                               QFont::Normal, AppTheme::textGrey, this);
    subtitle->setAlignment(Qt::AlignCenter);
    column->addWidget(subtitle);
}

QPushButton *makeLoginTextButton(const QString &label, const QString &name, int pixelSize) {
    auto *button = new QPushButton(label);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("text"));
    button->setCursor(Qt::PointingHandCursor);
    // A widget's own style sheet wins over inherited ones where both set the same property, so the
    // size and the disabled colour hold under any surrounding sheet. The button has no parent yet;
    // the caller has to place or own it.
    button->setStyleSheet(
        QStringLiteral("QPushButton { font-size: %1px; }"
                       " QPushButton:disabled { background: transparent; color: %2; }")
            .arg(pixelSize)
            .arg(QColor::fromRgba(AppTheme::textGrey).name()));
    return button;
}

ModeTab::ModeTab(const QString &label, QWidget *parent)
    : QAbstractButton(parent) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(AppTheme::font(15, QFont::DemiBold));
}

// Painting reads m_selected; the dynamic property mirrors it for lookups by name. Without update()
// the old look would stay until something else caused a repaint.
void ModeTab::setSelected(bool selected) {
    m_selected = selected;
    setProperty("selected", selected);
    update();
}

QSize ModeTab::sizeHint() const {
    // The 32 leaves 16 pixels on either side of the label, so a text 30 wide asks for 62 x 38. The
    // width may grow with the layout, the height is fixed.
    return {fontMetrics().horizontalAdvance(text()) + 32, tabHeight};
}

void ModeTab::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fadeWhenDisabled(painter, *this);
    // The bottom 2 pixels are left for the shadow, which falls 2 downwards and would be cut off at
    // the widget's edge. A tab 38 high thus has a box 36 high.
    const QRectF box = QRectF(rect()).adjusted(0, 0, 0, -2);
    constexpr qreal radius = 8;
    if (m_selected) {
        CardShadow{QColor(31, 33, 50, 28), 4, QPointF(0, 2), radius}.paint(painter, box);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppTheme::surface));
        painter.drawRoundedRect(box, radius, radius);
    }
    paintFocusRing(painter, *this, box, radius);
    painter.setPen(QColor::fromRgba(m_selected ? AppTheme::primary : AppTheme::textGrey));
    painter.setFont(font());
    painter.drawText(box, Qt::AlignCenter, text());
}

ModeTabStrip::ModeTabStrip(ModeTab *login, ModeTab *registration, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("modeTabs"));
    auto *row = new QHBoxLayout(this);
    // The bottom margin is 2 smaller because the tabs already leave 2 pixels free under their box:
    // 2 + 2 matches the 4 at the top.
    row->setContentsMargins(stripPadding, stripPadding, stripPadding, stripPadding - 2);
    row->setSpacing(stripPadding);
    row->addWidget(login, 1);
    row->addWidget(registration, 1);
}

void ModeTabStrip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(stripGrey));
    painter.drawRoundedRect(QRectF(rect()), AppTheme::controlRadius, AppTheme::controlRadius);
}

LoginTypeChip::LoginTypeChip(const QString &icon, const QString &label, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(AppTheme::font(14, QFont::Medium));
}

void LoginTypeChip::setSelected(bool selected) {
    m_selected = selected;
    setProperty("selected", selected);
    update();
}

QSize LoginTypeChip::sizeHint() const {
    // Uses the same icon, gap and text widths as paintEvent(), so the two must change together. A
    // text 70 wide gives 18 + 6 + 70 + 32 = 126.
    return {chipIcon + 6 + fontMetrics().horizontalAdvance(text()) + 32, chipHeight};
}

void LoginTypeChip::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    fadeWhenDisabled(painter, *this);
    // The half-pixel inset puts the centre of the 1-pixel border on pixel centres, which keeps it
    // sharp and inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = AppTheme::controlRadius;
    const QColor accent = QColor::fromRgba(AppTheme::primary);
    if (m_selected) {
        QColor faint = accent;
        faint.setAlphaF(0.08f);
        painter.setBrush(faint);
        painter.setPen(QPen(accent, 1));
    } else {
        painter.setBrush(QColor(chipGrey));
        painter.setPen(Qt::NoPen);
    }
    painter.drawRoundedRect(box, radius, radius);
    paintFocusRing(painter, *this, box, radius);

    const QColor colour = m_selected ? accent : QColor::fromRgba(AppTheme::textGrey);
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Icon, gap and text are centred as one group. In a chip 160 wide with a text of 70 the group
    // is 94 wide, so the icon starts at 80 - 47 = 33 and the text at 57, leaving 33 free on both
    // sides.
    const qreal left = box.center().x() - (chipIcon + 6 + textWidth) / 2.0;
    Icons::paint(painter, QRectF(left, box.center().y() - chipIcon / 2.0, chipIcon, chipIcon),
                 m_icon, chipIcon, colour);
    painter.setPen(colour);
    painter.setFont(font());
    // The 2 extra pixels absorb the rounding of horizontalAdvance() to whole pixels, since
    // drawText() clips to its rectangle. With left alignment they don't shift the text.
    painter.drawText(QRectF(left + chipIcon + 6, box.top(), textWidth + 2, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}
