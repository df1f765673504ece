#pragma once

#include <QWidget>

class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

// Places the parts of a tool page by the width it is given. From `wideFrom` px: one row,
// aligned at the top, of a `leftWidth` px column (the input card, then the notice 16 px below
// it) and, 20 px on, the result area, which scrolls on its own when its content is taller.
// Below that width: one scrolling list of the notice (16 px above the card), the input card,
// 16 px of space and the result area.
class ToolLayout : public QWidget {
    Q_OBJECT
public:
    static constexpr int wideFrom = 900;
    static constexpr int leftWidth = 420;

    explicit ToolLayout(QWidget *inputCard, QWidget *parent = nullptr);

    bool isWide() const { return m_wide; }
    // The notice (the guest notice); nullptr removes it. The previous one is deleted.
    void setNotice(QWidget *notice);
    QWidget *notice() const { return m_notice; }
    // The content of the result area; the previous one is deleted. `fill`: it takes the
    // area's whole height (an empty view); otherwise it sits at the top.
    void setResult(QWidget *result, bool fill);
    QWidget *result() const { return m_result; }
    // The scroll area that scrolls the result: the result area's own one in the wide layout,
    // the page's list in the narrow one.
    QScrollArea *resultScroller() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void _arrange(bool wide);

    bool m_wide = false;
    QWidget *m_inputCard;
    QWidget *m_noticeSlot;
    QWidget *m_notice = nullptr;
    QWidget *m_resultArea;
    QWidget *m_result = nullptr;
    QStackedLayout *m_modes;
    QVBoxLayout *m_leftColumn;
    QScrollArea *m_resultScroll;
    QScrollArea *m_pageScroll;
    QVBoxLayout *m_list;
};
