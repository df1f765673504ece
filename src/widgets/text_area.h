#pragma once

#include <QPlainTextEdit>

// A multi-line text field that shows between `minLines` and `maxLines` lines: it grows with
// its text and scrolls inside once the text is longer. Enter inserts a line break; Tab moves
// the focus on. Its hint is also its accessible name.
class TextArea : public QPlainTextEdit {
    Q_OBJECT
public:
    TextArea(const QString &hint, int minLines, int maxLines, QWidget *parent = nullptr);

    // Replaces the whole text (undo keeps the earlier one).
    void replaceText(const QString &text);
    // Lines shown without scrolling at the current width.
    int shownLines() const;

protected:
    bool event(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _fitHeight();

    int m_minLines;
    int m_maxLines;
    int m_shownLines = 0;
};
