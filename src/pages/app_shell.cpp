/*
 * Builds the side bar and the page stack and keeps the two in step through one index. Tile i,
 * stack position i and createShellPage(i) belong together, so pages are appended strictly in
 * order, and a jump to a late page first builds those before it. A click on a tile and showPage()
 * both end in _select(), which moves the highlight, builds what is missing, switches the stack and
 * then tells the listeners. The tiles hold only their look; which page is current is the shell's
 * to decide.
 */
#include "pages/app_shell.h"

#include "pages/shell_pages.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/brand_mark.h"
#include "widgets/first_paint.h"
#include "widgets/focus_ring.h"

#include <algorithm>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// A tile's measures in pixels: the insets lie outside the rounded tile, the paddings inside it.
// sizeHint() and paintEvent() add up the same values, so a new one has to go into both.
constexpr int insetX = 12;
constexpr int insetY = 3;
constexpr int paddingX = 12;
constexpr int paddingY = 11;
constexpr int tileIconSize = 20;
constexpr int gap = 12;
constexpr int fadeMs = 200;

QColor selectedTint() {
    QColor tint = QColor::fromRgba(AppTheme::primary);
    tint.setAlphaF(0.10f);
    return tint;
}

// The primary colour at zero alpha, not Qt::transparent, which is a transparent black: a fade from
// that would pass through darkened shades, as the animation blends red, green and blue too.
QColor clearTint() {
    QColor tint = QColor::fromRgba(AppTheme::primary);
    tint.setAlpha(0);
    return tint;
}

constexpr int sideBarWidth = 220;

// A side bar entry: its label and the icon glyphs when not selected and when selected.
struct NavItem {
    QString label;
    QString icon;
    QString activeIcon;
};

// The entries in page order; position i selects page i of the stack.
const QList<NavItem> &navItems() {
    static const QList<NavItem> items = {
        {QStringLiteral("首页解析"), QStringLiteral("outlined:auto_awesome"),
         QStringLiteral("round:auto_awesome")},
        {QStringLiteral("音频提取"), QStringLiteral("outlined:audiotrack"),
         QStringLiteral("round:audiotrack")},
        {QStringLiteral("文案提取"), QStringLiteral("outlined:text_fields"),
         QStringLiteral("round:text_fields")},
        {QStringLiteral("积分中心"), QStringLiteral("outlined:workspace_premium"),
         QStringLiteral("round:workspace_premium")},
        {QStringLiteral("解析记录"), QStringLiteral("outlined:history"),
         QStringLiteral("round:history")},
        {QStringLiteral("我的"), QStringLiteral("outlined:person"), QStringLiteral("round:person")},
    };
    return items;
}

// One entry of the side bar: icon and label in a rounded tile, a push button named by its
// label. The selected tile (pink tint, `activeIcon`, semi-bold label); the tint
// fades in and out over 200 ms. Its accessible name is its label.
class NavTile : public QAbstractButton {
public:
    NavTile(const QString &label, const QString &icon, const QString &activeIcon,
            QWidget *parent = nullptr);

    QSize sizeHint() const override;

    // Set by the shell; a tap only reports the tile.
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    QString m_activeIcon;
    // The tint as painted now; in the middle of a fade it is the step reached so far.
    QColor m_background;
    bool m_selected = false;
    bool m_hovered = false;
    QVariantAnimation *m_fade = nullptr;
};

NavTile::NavTile(const QString &label, const QString &icon, const QString &activeIcon,
                 QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_activeIcon(activeIcon)
    , m_background(clearTint()) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(fadeMs);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_background = value.value<QColor>();
        update();
    });
}

// Fades from the colour now on the screen, not from the other end colour, so a tile deselected
// halfway through its fade-in turns back without a jump: from an alpha of 0.05, say, down to 0,
// again over the full 200 ms.
void NavTile::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    setProperty("selected", selected);
    const QColor target = selected ? selectedTint() : clearTint();
    m_fade->stop();
    // A hidden tile takes its colour at once. The start page's tile goes this way, as it is
    // selected while the shell is still being constructed.
    if (!isVisible()) {
        m_background = target;
        update();
        return;
    }
    m_fade->setStartValue(m_background);
    m_fade->setEndValue(target);
    m_fade->start();
}

// Measured in semi-bold, the weight of a selected label, whatever the state, so that selecting a
// tile does not change the size it asks for. The width is 24 + 24 + 20 + 12 = 80 plus the label;
// the height is 6 + 22 plus the taller of icon and text, so 48 for a text up to 20 high.
QSize NavTile::sizeHint() const {
    QFont bold = font();
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics metrics(bold);
    const int content = std::max(tileIconSize, metrics.height());
    return {2 * insetX + 2 * paddingX + tileIconSize + gap + metrics.horizontalAdvance(text()),
            2 * insetY + 2 * paddingY + content};
}

void NavTile::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void NavTile::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void NavTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The widget fills the bar's width and the tile is drawn inside it: 220 by 48 gives a tile of
    // 196 by 42 at (12, 3). The rim around it still takes clicks, since the button reacts on its
    // whole rectangle.
    const QRectF tile = QRectF(rect()).adjusted(insetX, insetY, -insetX, -insetY);
    const qreal radius = AppTheme::controlRadius;

    painter.setPen(Qt::NoPen);
    painter.setBrush(m_background);
    painter.drawRoundedRect(tile, radius, radius);
    // Only one highlight is drawn: a press under the pointer replaces the hover's alpha of 8 by 20
    // instead of adding to it.
    if (isDown() || m_hovered) {
        // Pressed and hover highlights over the tint.
        painter.setBrush(QColor(31, 33, 50, isDown() ? 20 : 8));
        painter.drawRoundedRect(tile, radius, radius);
    }
    paintFocusRing(painter, *this, tile, radius);

    const bool selected = m_selected;
    const QColor colour = QColor::fromRgba(selected ? AppTheme::primary : AppTheme::textGrey);
    const QRectF content = tile.adjusted(paddingX, paddingY, -paddingX, -paddingY);
    const QRectF iconRect(content.left(), content.center().y() - tileIconSize / 2.0, tileIconSize,
                          tileIconSize);
    Icons::paint(painter, iconRect, selected ? m_activeIcon : m_icon, tileIconSize, colour);

    QFont labelFont = AppTheme::font(14, selected ? QFont::DemiBold : QFont::Normal);
    painter.setFont(labelFont);
    painter.setPen(colour);
    // The text begins 20 + 12 = 32 px right of the content's edge, clear of the icon.
    painter.drawText(content.adjusted(tileIconSize + gap, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

// The navigation bar: white, 220 wide; the product header, then one tile per page.
// Its tiles are appended to `tiles` in page order.
QWidget *buildSideBar(QList<QWidget *> &tiles, QWidget *parent) {
    auto *bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("sideBar"));
    bar->setFixedWidth(sideBarWidth);
    // A plain child widget lets its parent show through; without this flag the Window colour set
    // below would not be painted.
    bar->setAutoFillBackground(true);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::surface));
    bar->setPalette(palette);

    auto *column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 18, 0, 0);
    column->setSpacing(0);

    auto *header = new QHBoxLayout;
    header->setContentsMargins(18, 0, 18, 0);
    header->setSpacing(10);
    header->addWidget(new BrandMark(34, AppTheme::controlRadius, 19, bar));
    auto *title = new QLabel(QStringLiteral("柚米米工具"), bar);
    title->setObjectName(QStringLiteral("productTitle"));
    title->setFont(AppTheme::font(17, QFont::Bold));
    QPalette titlePalette = title->palette();
    titlePalette.setColor(QPalette::WindowText, QColor::fromRgba(AppTheme::textDark));
    title->setPalette(titlePalette);
    header->addWidget(title, 1);
    column->addLayout(header);
    column->addSpacing(22);

    const QList<NavItem> &items = navItems();
    for (int i = 0; i < items.size(); ++i) {
        auto *tile = new NavTile(items[i].label, items[i].icon, items[i].activeIcon, bar);
        tile->setObjectName(QStringLiteral("navTile%1").arg(i));
        tiles.append(tile);
        column->addWidget(tile);
    }
    // Takes the height left over, so the tiles stay together at the top.
    column->addStretch(1);
    return bar;
}

} // namespace

AppShell::AppShell(ProviderScope &scope, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope) {
    setObjectName(QStringLiteral("appShell"));
    _buildDesktop();
}

int AppShell::pageCount() {
    return static_cast<int>(navItems().size());
}

// An index outside the pages gives null: one too high builds all pages, a negative one builds
// none, and the stack has no widget at either.
QWidget *AppShell::page(int index) {
    _buildPages(index);
    return m_pages->widget(index);
}

QWidget *AppShell::currentPage() const {
    return m_pages->currentWidget();
}

void AppShell::_buildDesktop() {
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    row->addWidget(buildSideBar(m_tiles, this));

    auto *divider = new QWidget(this);
    divider->setObjectName(QStringLiteral("sideBarDivider"));
    divider->setFixedWidth(1);
    divider->setAutoFillBackground(true);
    QPalette dividerPalette = divider->palette();
    dividerPalette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::divider));
    divider->setPalette(dividerPalette);
    row->addWidget(divider);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pageStack"));
    // Page 0 has to be in the stack before the next statement, which waits for that page's first
    // paint.
    m_pages->addWidget(createShellPage(0, m_scope));
    // The other pages follow once the first one is on the screen.
    afterFirstPaint(m_pages->widget(0), [this] { _buildPages(pageCount() - 1); });
    row->addWidget(m_pages, 1);

    // The start tile is marked directly, because _select() returns at once for the index that is
    // already current. The casts from QWidget hold since buildSideBar() puts nothing but NavTiles
    // into the list.
    static_cast<NavTile *>(m_tiles[_index])->setSelected(true);
    m_pages->setCurrentIndex(_index);
    for (int i = 0; i < m_tiles.size(); ++i)
        connect(static_cast<NavTile *>(m_tiles[i]), &QAbstractButton::clicked, this,
                [this, i] { _select(i); });
}

// The stack's count is also the next index to build, so overlapping calls create no page twice.
// With page 0 present, a request for page 3 adds 1, 2 and 3; the call after the first paint then
// adds just 4 and 5.
void AppShell::_buildPages(int last) {
    last = std::min(last, pageCount() - 1);
    for (int index = m_pages->count(); index <= last; ++index)
        m_pages->addWidget(createShellPage(index, m_scope));
}

// Checks the range for _select(), which uses its index unchecked.
void AppShell::showPage(int index) {
    if (index >= 0 && index < m_tiles.size())
        _select(index);
}

void AppShell::_select(int index) {
    // Choosing the current page again emits nothing.
    if (index == _index)
        return;
    // Must come before _index changes, as it is the old index that finds the tile to clear.
    static_cast<NavTile *>(m_tiles[_index])->setSelected(false);
    _index = index;
    static_cast<NavTile *>(m_tiles[index])->setSelected(true);
    // The page must exist by the next line: the stack ignores an index it has no widget for.
    _buildPages(index);
    m_pages->setCurrentIndex(index);
    // Emitted last, so that listeners find the tile, currentIndex() and the visible page in
    // agreement.
    emit currentIndexChanged(index);
}
