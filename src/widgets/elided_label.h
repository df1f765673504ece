#pragma once

#include "widgets/plain_label.h"

#include <array>
#include <optional>

// A plain-text label that wraps to at most `maxLines` lines and ends the last one with an
// ellipsis when the text does not fit. text() stays the whole text; screen readers read it.
class ElidedLabel : public PlainLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, int maxLines = 1, QWidget *parent = nullptr);

    int maxLines() const { return m_maxLines; }
    // Draws the text in `color` in every state. (The palette's colour does not last inside a
    // widget whose enabled state changes: the application's style sheet polishes it away.)
    void setTextColor(QRgb color);
    // The lines as drawn at the current width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;
    QStringList _breakLines(int width) const;

    int m_maxLines = 1;
    // The lines last broken at a few widths, for the text and font they were broken for: a
    // layout asks for the height of every label again whenever one item of it changes, at the
    // label's width and at the text's own (its size hint).
    struct Broken {
        int width = -1;
        QStringList lines;
    };
    mutable QString m_brokenText;
    mutable QFont m_brokenFont;
    mutable std::array<Broken, 3> m_broken;
    mutable size_t m_nextBroken = 0;
    std::optional<QColor> m_color;
};
