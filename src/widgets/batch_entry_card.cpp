/*
 * Turns one batch entry into a clickable row of cover, title over detail line, and a trailing
 * strip of status signs. The constructor builds the child widgets once and ends in setEntry, which
 * every later change goes through as well to rewrite the texts, colours, cover, mark and
 * clickability from the entry's status. Within setEntry the strip's children are shown or hidden
 * first and the strip is measured afterwards, because its width depends on which of them are
 * shown. The background is painted by the card itself from the hover flag and the button's pressed
 * state.
 */
#include "widgets/batch_entry_card.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "utils/share_link.h"
#include "widgets/elided_label.h"
#include "widgets/focus_ring.h"
#include "widgets/icon_box.h"
#include "widgets/network_image.h"
#include "widgets/progress_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr QRgb okGreen = 0xFF22C55E;
constexpr int markSize = 18;
constexpr int coverRadius = 8;
constexpr int rowSpacing = 12;

// Makes a new parentless box per call, so that the placeholder and the fallback of a cover are two
// separate widgets.
QWidget *coverPlaceholder() {
    auto *box = new IconBox(QStringLiteral("image"), 22);
    box->setObjectName(QStringLiteral("batchCoverPlaceholder"));
    return box;
}

// The second line: the author and the play lines of a parsed work, else the state.
QString detailText(const BatchEntry &entry) {
    switch (entry.status) {
    case BatchEntry::Status::Waiting:
        return QStringLiteral("等待解析");
    case BatchEntry::Status::Parsing:
        return QStringLiteral("正在解析…");
    case BatchEntry::Status::Skipped:
        return QStringLiteral("未解析");
    case BatchEntry::Status::Failed:
    case BatchEntry::Status::Refused:
        return entry.failure;
    case BatchEntry::Status::Parsed:
        break;
    }
    const DouyinDetail &detail = *entry.detail;
    // Any type but 1 reads "图集", whatever its play list holds. For type 1 the list decides: three
    // addresses give "3 条线路", none gives "无视频直链". With the nickname "A" the first becomes "A · 3
    // 条线路"; without a nickname the separator is dropped too.
    const QString lines = detail.type != 1 ? QStringLiteral("图集")
                          : detail.playUrlList.isEmpty()
                              ? QStringLiteral("无视频直链")
                              : QStringLiteral("%1 条线路").arg(detail.playUrlList.size());
    return detail.nickname.isEmpty() ? lines : detail.nickname + QStringLiteral(" · ") + lines;
}

} // namespace

// The status mark, painted in its own colour whether or not the card takes clicks (a disabled
// label would grey it).
class BatchEntryCard::Mark : public QWidget {
public:
    explicit Mark(QWidget *parent)
        : QWidget(parent) {
        setFixedSize(markSize, markSize);
    }
    void setIcon(const QString &icon, QRgb rgb) {
        m_icon = icon;
        m_rgb = rgb;
        // An empty icon hides the mark, which also takes it out of the strip's width, as Trailing
        // counts only children that are not hidden.
        setVisible(!icon.isEmpty());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        Icons::paint(painter, QRectF(rect()), m_icon, markSize, QColor::fromRgba(m_rgb));
    }

private:
    QString m_icon;
    QRgb m_rgb = 0;
};

// The spinner, the mark and the chevron at the end of the row, side by side as the row would
// place them (only the shown ones, `rowSpacing` apart, centred in height). They live in a strip
// without a layout of its own: a widget shown inside a layout makes every layout above it
// settle at once, the whole list with it, on every change of an entry's status; this way the
// row takes the strip's new width with the next layout pass.
class BatchEntryCard::Trailing : public QWidget {
public:
    explicit Trailing(QWidget *parent)
        : QWidget(parent) {}
    // Follows the children shown now: the strip's width and their places.
    void arrange() {
        // Adds up the widths with a gap before each child but the first: a mark of 18 and a
        // chevron of 20 give 18 + 12 + 20 = 50. Has to be called after any change of a child's
        // visibility, since nothing here watches for one.
        int width = 0;
        for (QWidget *child : shown())
            width += (width > 0 ? rowSpacing : 0) + sizeOf(child).width();
        // With nothing to show the strip is hidden instead of being made zero wide, so the row
        // also drops the spacing in front of it.
        if (width > 0)
            setFixedWidth(width);
        setVisible(width > 0);
        // Placed directly and not left to resizeEvent: swapping one child for another of the same
        // width changes no size, so no resize would follow.
        place();
    }

protected:
    // The row sets the strip's height, so the vertical centring is redone whenever that changes.
    void resizeEvent(QResizeEvent *event) override {
        place();
        QWidget::resizeEvent(event);
    }

private:
    // The size a layout gives a widget that is aligned in its cell.
    static QSize sizeOf(const QWidget *child) {
        // Mark gives no size hint of its own (Qt then reports -1 x -1), and it is the minimum set
        // by its fixed size that lifts it to 18 x 18.
        return child->sizeHint().expandedTo(child->minimumSize()).boundedTo(child->maximumSize());
    }
    QList<QWidget *> shown() const {
        QList<QWidget *> result;
        // Children come in the order they were created, which is what puts the spinner, the mark
        // and the chevron in their places from left to right.
        for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // isHidden reflects what setVisible last asked of the child itself. isVisible would be
            // false for all of them until the whole window is shown, and the first arrange runs in
            // the card's constructor.
            if (!child->isHidden())
                result.append(child);
        }
        return result;
    }
    void place() {
        int x = 0;
        for (QWidget *child : shown()) {
            const QSize size = sizeOf(child);
            // In a strip 80 high, a child of 18 lands at y = (80 - 18) / 2 = 31.
            child->setGeometry(x, (height() - size.height()) / 2, size.width(), size.height());
            x += size.width() + rowSpacing;
        }
    }
};

BatchEntryCard::BatchEntryCard(const BatchEntry &entry, QWidget *parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("batchEntry"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 12, 10);
    row->setSpacing(rowSpacing);

    m_cover = new NetworkImage(this);
    m_cover->setObjectName(QStringLiteral("batchEntryCover"));
    m_cover->setFixedSize(coverWidth, coverHeight);
    m_cover->setRadius(coverRadius);
    m_cover->setKeepsDrawnSizeOnly(true);
    m_cover->setPlaceholder(coverPlaceholder());
    m_cover->setFallback(coverPlaceholder());
    row->addWidget(m_cover, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // This stretch and the equal one after the detail line keep the two labels centred against the
    // cover, however many lines they take.
    column->addStretch(1);
    m_title = new ElidedLabel(QString(), 2, this);
    m_title->setObjectName(QStringLiteral("batchEntryTitle"));
    m_title->setFont(AppTheme::font(14, QFont::DemiBold));
    m_title->setTextColor(AppTheme::textDark);
    column->addWidget(m_title);
    m_detail = new ElidedLabel(QString(), 2, this);
    m_detail->setObjectName(QStringLiteral("batchEntryDetail"));
    m_detail->setFont(AppTheme::font(12, QFont::Normal));
    column->addWidget(m_detail);
    column->addStretch(1);
    row->addLayout(column, 1);

    // In the row's order: spinner, mark, chevron.
    m_trailing = new Trailing(this);
    // Added without an alignment, so the strip gets the row's full height and place() can centre
    // its children in it.
    row->addWidget(m_trailing);
    m_spinner = new ProgressSpinner(markSize, 2, m_trailing);
    m_spinner->setObjectName(QStringLiteral("batchEntrySpinner"));
    m_mark = new Mark(m_trailing);
    m_mark->setObjectName(QStringLiteral("batchEntryMark"));
    m_open = new QLabel(m_trailing);
    m_open->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 20,
                                    QColor::fromRgba(AppTheme::textGrey), devicePixelRatioF()));

    // The card takes every click itself.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Has to come last: it writes to the labels, the cover and the strip's children without
    // checking that they exist.
    setEntry(entry);
}

void BatchEntryCard::setEntry(const BatchEntry &entry) {
    // A work counts as parsed here only when its detail is present too; the title, the cover, the
    // chevron and the clickability all hang on this one flag.
    const bool parsed = entry.status == BatchEntry::Status::Parsed && entry.detail;
    const bool failed =
        entry.status == BatchEntry::Status::Failed || entry.status == BatchEntry::Status::Refused;
    QString title;
    if (parsed)
        title = entry.detail->title.isEmpty() ? QStringLiteral("未命名作品") : entry.detail->title;
    else
        title = firstDouyinShareLink(entry.shareText);
    m_title->setText(title);
    m_detail->setText(detailText(entry));
    m_detail->setTextColor(failed ? AppTheme::error : AppTheme::textGrey);
    m_cover->setUrl(parsed ? entry.detail->coverUrl : QString());
    // paintEvent never draws the button's text. It is set for assistive tools, which read it as
    // the button's name.
    setText(title);
    setProperty("status", int(entry.status));
    _showMark(entry.status);
    m_open->setVisible(parsed);
    m_trailing->arrange();
    // A disabled button emits no clicked signal, so only parsed cards can be opened. The focus
    // policy below follows the same flag and lets Tab pass over the others.
    setEnabled(parsed);
    setCursor(parsed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(parsed ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

// Shows at most one of spinner and mark: Parsing leaves the icon empty, which hides the mark while
// the spinner runs. Skipped shows neither, and as its chevron is hidden as well, the whole strip
// disappears.
void BatchEntryCard::_showMark(BatchEntry::Status status) {
    const bool parsing = status == BatchEntry::Status::Parsing;
    m_spinner->setVisible(parsing);
    QString icon;
    QRgb rgb = AppTheme::textGrey;
    QString mark = QStringLiteral("none");
    switch (status) {
    case BatchEntry::Status::Parsed:
        icon = QStringLiteral("check_circle");
        rgb = okGreen;
        mark = QStringLiteral("ok");
        break;
    case BatchEntry::Status::Failed:
    case BatchEntry::Status::Refused:
        icon = QStringLiteral("cancel");
        rgb = AppTheme::error;
        mark = QStringLiteral("failed");
        break;
    case BatchEntry::Status::Waiting:
        icon = QStringLiteral("hourglass_empty");
        mark = QStringLiteral("waiting");
        break;
    case BatchEntry::Status::Parsing:
        mark = QStringLiteral("parsing");
        break;
    case BatchEntry::Status::Skipped:
        mark = QStringLiteral("skipped");
        break;
    }
    m_mark->setProperty("mark", mark);
    m_mark->setIcon(icon, rgb);
}

void BatchEntryCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = QColor::fromRgba(AppTheme::fieldFill);
    // Pressed wins over hovered, with the darker of the two shades. The enabled check keeps the
    // plain fill on a card that can't be opened, even while the pointer is over it and m_hovered
    // is set.
    if (isEnabled() && (m_hovered || isDown()))
        fill = fill.darker(isDown() ? 106 : 103);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), AppTheme::controlRadius, AppTheme::controlRadius);
    paintFocusRing(painter, *this, QRectF(rect()), AppTheme::controlRadius);
}

// The flag is read only while painting, so each change of it here and in leaveEvent has to ask for
// a repaint.
void BatchEntryCard::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BatchEntryCard::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
