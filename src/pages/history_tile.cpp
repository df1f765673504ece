/*
 * Shows one history record as a card: the cover on the left, the title above the kind and time on
 * the right. A widget cannot paint outside itself, so the tile is larger than its card by the
 * shadow's margins; the constructor's layout and paintEvent() both take these from tileShadow(),
 * which keeps the contents on the painted card. The tile paints just shadow and background, and
 * child widgets do the rest.
 */
#include "pages/history_tile.h"

#include "pages/history_page.h"
#include "pages/page_labels.h"
#include "theme/app_theme.h"
#include "widgets/card_shadow.h"
#include "widgets/icon_box.h"
#include "widgets/network_image.h"
#include "widgets/plain_label.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

namespace {

constexpr int inset = 12;
constexpr int coverSize = 66;
constexpr qreal coverRadius = 10;

const CardShadow &tileShadow() {
    static const CardShadow shadow{QColor(31, 33, 50, 20), 6, QPointF(0, 3), AppTheme::cardRadius};
    return shadow;
}

// The light pink box that stands for a missing cover, with an image glyph when `icon`.
QWidget *makeCoverBox(bool icon, QWidget *parent) {
    auto *box = new IconBox(icon ? QStringLiteral("image") : QString(), 26, parent);
    box->setObjectName(icon ? QStringLiteral("historyNoCover") : QStringLiteral("historyCoverBox"));
    box->setFixedSize(coverSize, coverSize);
    box->setCornerRadius(coverRadius);
    box->setIconColor(QColor::fromRgba(AppTheme::secondary));
    return box;
}

// The title in at most two lines; what does not fit ends in an ellipsis.
class TitleLabel : public PlainLabel {
public:
    TitleLabel(const QString &title, QWidget *parent)
        : PlainLabel(parent)
        , m_full(title) {
        setObjectName(QStringLiteral("historyTitle"));
        setFont(AppTheme::font(14, QFont::Medium));
        setLabelColor(this, AppTheme::textDark);
        // Without this a long title would claim its full width on one line and push the row wide.
        // Ignored leaves the width to the layout, and the text is then cut to fit it.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        // The whole title stays available here after setText() has put a shortened one on the
        // label.
        setAccessibleName(title);
        setText(title);
    }

    QString fullText() const { return m_full; }

protected:
    void resizeEvent(QResizeEvent *event) override {
        PlainLabel::resizeEvent(event);
        // Worked out from the full title, not from the text shown, so a label that grows wider
        // gets back the words it had lost.
        const QString shown = elided(width());
        // A new text can cause another layout pass and resize; leaving an equal one alone lets
        // that come to rest.
        if (shown != text())
            setText(shown);
    }

private:
    // QTextLayout finds where the first line breaks; the second line is given everything after
    // that, and elidedText() shortens it if needed. At about 10 characters a line, a title of 25
    // shows some 10, then the start of the other 15 with an ellipsis.
    QString elided(int width) const {
        if (width <= 0)
            return m_full;
        QTextLayout layout(m_full, font());
        layout.beginLayout();
        QStringList lines;
        while (lines.size() < 2) {
            // Invalid once the title is used up, so one that fits on a single line ends the loop
            // here.
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(width);
            if (lines.size() == 1) {
                lines.append(
                    fontMetrics().elidedText(m_full.mid(line.textStart()), Qt::ElideRight, width));
                break;
            }
            // The line's length includes the space it broke at, which trimmed() removes.
            lines.append(m_full.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        return lines.join(QLatin1Char('\n'));
    }

    QString m_full;
};

// The kind of the work on a light pink box with rounded corners.
class KindTag : public PlainLabel {
public:
    KindTag(const QString &text, QWidget *parent)
        : PlainLabel(text, parent) {
        setObjectName(QStringLiteral("historyKind"));
        setFont(AppTheme::font(11, QFont::DemiBold));
        setLabelColor(this, AppTheme::primary);
        // The tint fills the whole widget; these margins hold the text 6 px off its sides and 2 px
        // off top and bottom.
        setContentsMargins(6, 2, 6, 2);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor tint = QColor::fromRgba(AppTheme::primary);
        tint.setAlphaF(0.10f);
        painter.setBrush(tint);
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
        // Ended before the base class paints the text over the tint, as a widget can have only one
        // active painter at a time.
        painter.end();
        PlainLabel::paintEvent(event);
    }
};

QWidget *makeCover(const HistoryItem &item, QWidget *parent) {
    if (item.coverUrl.isEmpty())
        return makeCoverBox(true, parent);
    auto *cover = new NetworkImage(parent);
    cover->setObjectName(QStringLiteral("historyCover"));
    cover->setFixedSize(coverSize, coverSize);
    cover->setRadius(coverRadius);
    // With an address the fallback is the plain box; the image glyph is kept for works that have
    // none.
    cover->setFallback(makeCoverBox(false, nullptr));
    cover->setUrl(item.coverUrl);
    return cover;
}

} // namespace

QMargins HistoryTile::shadowMargins() {
    return tileShadow().margins().toMargins();
}

HistoryTile::HistoryTile(const HistoryItem &item, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("historyTile"));
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    auto *row = new QHBoxLayout(this);
    // The shadow's margins lead to the card's edge, and 12 px more to its contents.
    row->setContentsMargins(shadowMargins() + QMargins(inset, inset, inset, inset));
    row->setSpacing(14);
    row->addWidget(makeCover(item, this), 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    // Shares the spare height equally with the stretch at the end, which centres the title and
    // tags beside the cover.
    column->addStretch(1);
    column->addWidget(
        new TitleLabel(item.title.isEmpty() ? QStringLiteral("未命名作品") : item.title, this));
    auto *tagRow = new QHBoxLayout;
    tagRow->setContentsMargins(0, 0, 0, 0);
    tagRow->setSpacing(8);
    // Type 1 is labelled "视频", every other value "图集".
    tagRow->addWidget(
        new KindTag(item.type == 1 ? QStringLiteral("视频") : QStringLiteral("图集"), this));
    const QString time = HistoryPage::_format(item.createTime);
    auto *timeLabel = makeLabel(time, 12, QFont::Normal, AppTheme::textGrey, this);
    timeLabel->setObjectName(QStringLiteral("historyTime"));
    // A work without a time gives an empty text; the hidden label then takes neither width nor
    // spacing in the row.
    timeLabel->setVisible(!time.isEmpty());
    tagRow->addWidget(timeLabel);
    tagRow->addStretch(1);
    column->addLayout(tagRow);
    column->addStretch(1);
    row->addLayout(column, 1);
}

void HistoryTile::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF card = QRectF(rect()).marginsRemoved(tileShadow().margins());
    // The shadow goes first, so that the card covers the part of it lying underneath.
    tileShadow().paint(painter, card);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(AppTheme::surface));
    painter.drawRoundedRect(card, AppTheme::cardRadius, AppTheme::cardRadius);
}
