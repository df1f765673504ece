/*
 * Keeps a plain text field as tall as its wrapped text, within a minimum and a maximum line count.
 * Edits, resizes, font or style changes, polishing and showing lead to _fitHeight(), which counts
 * the visual lines, stores the clamped count for shownLines() and fixes the widget's height from
 * it.
 */
#include "widgets/text_area.h"

#include "widgets/field_border.h"

#include <QAbstractTextDocumentLayout>
#include <QEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

// A maximum below the minimum is raised to it (5 and 3 give 5 to 5), because std::clamp needs
// ordered bounds.
TextArea::TextArea(const QString &hint, int minLines, int maxLines, QWidget *parent)
    : QPlainTextEdit(parent)
    , m_minLines(minLines)
    , m_maxLines(std::max(minLines, maxLines)) {
    setPlaceholderText(hint);
    setAccessibleName(hint);
    setTabChangesFocus(true);
    drawFieldFocusBorder(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(document(), &QTextDocument::contentsChanged, this, &TextArea::_fitHeight);
    _fitHeight();
}

void TextArea::replaceText(const QString &text) {
    QTextCursor cursor(document());
    // Editing through a cursor keeps the undo history, which setPlainText() would clear.
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    setTextCursor(cursor);
}

int TextArea::shownLines() const {
    return m_shownLines;
}

void TextArea::_fitHeight() {
    // Visual lines of the text at the current width (wrapped lines count).
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    int lines = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        layout->blockBoundingRect(block); // lays the block out
        lines += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    }
    m_shownLines = std::clamp(lines, m_minLines, m_maxLines);
    // Frame, padding and margins around the text, as the style has set them.
    const QMargins frame = contentsMargins();
    const QMargins inner = viewportMargins();
    const int chrome = frame.top() + frame.bottom() + inner.top() + inner.bottom();
    const int margin = int(2 * document()->documentMargin());
    // With 3 lines of 20 px, a document margin of 4 and 2 px of chrome this is 60 + 8 + 2 = 70.
    const int wanted = m_shownLines * fontMetrics().lineSpacing() + margin + chrome;
    // Setting the height triggers resizeEvent(), which comes back here; the check ends that loop
    // once the height fits.
    if (wanted != height() || minimumHeight() != maximumHeight())
        setFixedHeight(wanted);
}

bool TextArea::event(QEvent *event) {
    const bool handled = QPlainTextEdit::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show)
        _fitHeight();
    return handled;
}

void TextArea::resizeEvent(QResizeEvent *event) {
    QPlainTextEdit::resizeEvent(event);
    _fitHeight();
}

void TextArea::changeEvent(QEvent *event) {
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        _fitHeight();
}
