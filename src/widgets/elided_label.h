#pragma once

#include "widgets/plain_label.h"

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
    // The lines last broken, for the text, font and width they were broken for: a layout
    // asks for the height of every label again whenever one item of it changes.
    struct Broken {
        QString text;
        QFont font;
        int width = -1;
        QStringList lines;
    };
    mutable Broken m_broken;
    std::optional<QColor> m_color;
};
