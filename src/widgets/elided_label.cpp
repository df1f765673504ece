/*
 * Breaks the label's text into lines for a given width and draws those lines itself. Painting and
 * height requests both go through linesFor(), which answers from a small cache and calls
 * _breakLines() on a miss, so the height a layout is told and the lines later drawn come from the
 * same breaking. The cache is mutable state filled from const methods and is valid for one text
 * and font at a time.
 */
#include "widgets/elided_label.h"

#include <QPainter>
#include <QTextLayout>

// A count below 1 becomes 1, because _breakLines() compares with m_maxLines - 1: a count of 0
// would give -1, which no line number equals, and the text would never be elided.
ElidedLabel::ElidedLabel(const QString &text, int maxLines, QWidget *parent)
    : PlainLabel(text, parent)
    , m_maxLines(std::max(1, maxLines)) {
    // Ignored lets the layout set the width without regard to the text's length; the height then
    // follows from that width.
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList ElidedLabel::linesFor(int width) const {
    // Text and font are compared on each call, so no setter has to clear the cache.
    if (m_brokenText != text() || m_brokenFont != font()) {
        m_brokenText = text();
        m_brokenFont = font();
        m_broken.fill(Broken());
    }
    for (const Broken &broken : m_broken) {
        if (broken.width == width)
            return broken.lines;
    }
    // Slots are replaced in turn: widths 200, 500 and 120 fill slots 0, 1 and 2, and a fourth
    // width overwrites slot 0.
    Broken &slot = m_broken[m_nextBroken];
    m_nextBroken = (m_nextBroken + 1) % m_broken.size();
    slot = {width, _breakLines(width)};
    return slot.lines;
}

QStringList ElidedLabel::_breakLines(int width) const {
    QStringList lines;
    const QString content = text();
    if (content.isEmpty() || width <= 0)
        return lines;
    const QFontMetrics metrics(font());
    QTextLayout layout(content, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // With maxLines 3 this holds once two lines are stored; with 1 it holds at once and the
        // whole text goes to elidedText(), which adds no ellipsis when the text fits.
        if (lines.size() == m_maxLines - 1) {
            // The last allowed line takes the rest of the text, elided.
            QString rest = content.mid(line.textStart());
            rest.replace(QLatin1Char('\n'), QLatin1Char(' '));
            lines.append(metrics.elidedText(rest, Qt::ElideRight, width));
            break;
        }
        // The space at which a line wrapped would shift centred or right-aligned text, so it is
        // cut off.
        lines.append(content.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines;
}

QStringList ElidedLabel::shownLines() const {
    return linesFor(contentsRect().width());
}

int ElidedLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    // An empty text has no lines but still takes the height of one.
    const int lines =
        std::max<qsizetype>(1, linesFor(width - margins.left() - margins.right()).size());
    return lines * QFontMetrics(font()).lineSpacing() + margins.top() + margins.bottom();
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics metrics(font());
    const int width = metrics.horizontalAdvance(text()) + 2;
    return {width, heightForWidth(width)};
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(QStringLiteral("…")), metrics.lineSpacing()};
}

void ElidedLabel::setTextColor(QRgb color) {
    m_color = QColor::fromRgba(color);
    update();
}

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(m_color.value_or(palette().color(foregroundRole())));
    const QRect area = contentsRect();
    const QStringList lines = shownLines();
    const int lineHeight = QFontMetrics(font()).lineSpacing();
    const int textHeight = int(lines.size()) * lineHeight;
    int y = area.top();
    // Two lines of 20 px in an area 60 px high start 10 px down. Text taller than the area starts
    // at its top, so the first lines stay visible.
    if (alignment() & Qt::AlignVCenter)
        y += std::max(0, (area.height() - textHeight) / 2);
    else if (alignment() & Qt::AlignBottom)
        y += std::max(0, area.height() - textHeight);
    for (const QString &line : lines) {
        painter.drawText(QRect(area.left(), y, area.width(), lineHeight),
                         int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter, line);
        y += lineHeight;
    }
}
