/*
 * Arranges an input card, a notice and a result for two widths: two columns side by side, or one
 * scrolling list. The same widgets serve both forms; _arrange moves them between the layouts and
 * switches the stack when a resize crosses wideFrom. The notice and the result sit in holder
 * widgets that are never replaced, so setNotice and setResult work the same in either form.
 */
#include "pages/tool_layout.h"

#include "widgets/scroll_area.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

constexpr int noticeGap = 16;
constexpr int columnGap = 20;
constexpr int listGap = 16;
// Room below the last card for its shadow.
constexpr int shadowRoom = 24;

QScrollArea *makeScrollArea(const QString &name, QWidget *parent) {
    QScrollArea *scroll = makeVerticalScrollArea(parent);
    scroll->setObjectName(name);
    return scroll;
}

} // namespace

ToolLayout::ToolLayout(QWidget *inputCard, QWidget *parent)
    : QWidget(parent)
    , m_inputCard(inputCard) {
    setObjectName(QStringLiteral("toolLayout"));
    m_modes = new QStackedLayout(this);
    m_modes->setContentsMargins(0, 0, 0, 0);

    // Wide: the left column beside the result area's own scroll area.
    auto *wide = new QWidget(this);
    wide->setObjectName(QStringLiteral("wideLayout"));
    auto *row = new QHBoxLayout(wide);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(columnGap);
    auto *left = new QWidget(wide);
    left->setObjectName(QStringLiteral("leftColumn"));
    left->setFixedWidth(leftWidth);
    m_leftColumn = new QVBoxLayout(left);
    m_leftColumn->setContentsMargins(0, 0, 0, shadowRoom);
    m_leftColumn->setSpacing(0);
    // The card and the notice slot are later inserted before this stretch, which keeps them at the
    // top.
    m_leftColumn->addStretch(1);
    row->addWidget(left, 0, Qt::AlignTop);
    m_resultScroll = makeScrollArea(QStringLiteral("resultScroll"), wide);
    row->addWidget(m_resultScroll, 1);
    m_modes->addWidget(wide);

    // Narrow: one list that scrolls as a whole.
    m_pageScroll = makeScrollArea(QStringLiteral("pageScroll"), this);
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("narrowList"));
    m_list = new QVBoxLayout(list);
    m_list->setContentsMargins(0, 0, 0, shadowRoom);
    m_list->setSpacing(0);
    m_pageScroll->setWidget(list);
    // Becomes index 1 of the stack, after the wide form at 0; _arrange selects by these numbers.
    m_modes->addWidget(m_pageScroll);

    m_noticeSlot = new QWidget(this);
    m_noticeSlot->setObjectName(QStringLiteral("noticeSlot"));
    auto *noticeLayout = new QVBoxLayout(m_noticeSlot);
    noticeLayout->setSpacing(0);
    m_noticeSlot->hide();

    // Has no parent until the _arrange call at the end of the constructor puts it in the narrow
    // list.
    m_resultArea = new QWidget;
    m_resultArea->setObjectName(QStringLiteral("resultArea"));
    auto *resultLayout = new QVBoxLayout(m_resultArea);
    resultLayout->setContentsMargins(0, 0, 0, 0);
    resultLayout->setSpacing(0);

    // _arrange returns early when the mode does not change, so starting from false would leave the
    // widgets unplaced.
    m_wide = true; // so that the first arrangement builds the narrow one
    _arrange(false);
}

// The answer changes with the mode, so ask again after a resize rather than keep the pointer.
QScrollArea *ToolLayout::resultScroller() const {
    return m_wide ? m_resultScroll : m_pageScroll;
}

void ToolLayout::setNotice(QWidget *notice) {
    // Without this test, passing the current notice again would delete it and then add it.
    if (notice == m_notice)
        return;
    delete m_notice;
    m_notice = notice;
    if (m_notice)
        m_noticeSlot->layout()->addWidget(m_notice);
    m_noticeSlot->setVisible(m_notice != nullptr);
}

// Takes over `result` and deletes the one before it. Passing the same widget keeps it and only
// applies `fill` anew; null leaves the area empty.
void ToolLayout::setResult(QWidget *result, bool fill) {
    auto *layout = static_cast<QVBoxLayout *>(m_resultArea->layout());
    if (result != m_result) {
        // Deleted at once, so that nothing of the old content (a running check of a play line)
        // outlives its replacement.
        delete m_result;
        m_result = result;
    }
    // Deletes layout items, not widgets: it clears the old entry and any stretch, so that
    // stretches do not pile up.
    while (QLayoutItem *item = layout->takeAt(0))
        delete item;
    if (!m_result)
        return;
    // With `fill` the result takes the full height; otherwise the stretch below it takes the spare
    // room and the result stays at the top.
    layout->addWidget(m_result, fill ? 1 : 0);
    if (!fill)
        layout->addStretch(1);
}

void ToolLayout::resizeEvent(QResizeEvent *event) {
    // A width of exactly wideFrom already counts as wide.
    _arrange(event->size().width() >= wideFrom);
    QWidget::resizeEvent(event);
}

void ToolLayout::_arrange(bool wide) {
    if (wide == m_wide)
        return;
    m_wide = wide;
    // Moving a widget to another parent hides it and takes its focus, so the focus is noted first,
    // and only if it lies inside this layout.
    QWidget *focused = QApplication::focusWidget();
    const bool hadFocus = focused && isAncestorOf(focused);

    auto *noticeLayout = static_cast<QVBoxLayout *>(m_noticeSlot->layout());
    if (wide) {
        m_list->removeWidget(m_noticeSlot);
        m_list->removeWidget(m_inputCard);
        m_list->removeWidget(m_resultArea);
        // What is left is the listGap spacing. If it stayed, each return to the narrow form would
        // add another 16.
        while (QLayoutItem *item = m_list->takeAt(0))
            delete item;
        // The slot carries the gap itself, so the gap vanishes with a hidden notice. It lies above
        // the notice here, under the input card, and below it in the narrow form, where the notice
        // comes first.
        noticeLayout->setContentsMargins(0, noticeGap, 0, 0);
        m_leftColumn->insertWidget(0, m_inputCard);
        m_leftColumn->insertWidget(1, m_noticeSlot);
        // This area scrolls alone here and needs its own shadow room; in the narrow form the
        // list's margin provides it.
        m_resultArea->layout()->setContentsMargins(0, 0, 0, shadowRoom);
        m_resultScroll->setWidget(m_resultArea);
        m_modes->setCurrentIndex(0);
    } else {
        // takeWidget releases the area without deleting it. On the first arrangement the scroll
        // area is still empty and this is skipped.
        if (m_resultScroll->widget() == m_resultArea)
            m_resultScroll->takeWidget();
        m_leftColumn->removeWidget(m_inputCard);
        m_leftColumn->removeWidget(m_noticeSlot);
        noticeLayout->setContentsMargins(0, 0, 0, noticeGap);
        m_list->addWidget(m_noticeSlot);
        m_list->addWidget(m_inputCard);
        m_list->addSpacing(listGap);
        m_resultArea->layout()->setContentsMargins(0, 0, 0, 0);
        m_list->addWidget(m_resultArea, 1);
        m_modes->setCurrentIndex(1);
    }
    // The new parents left these widgets hidden, so they are shown again, the slot only when it
    // holds a notice.
    m_noticeSlot->setVisible(m_notice != nullptr);
    m_resultArea->show();
    m_inputCard->show();
    // Comes last, because a widget must be visible again before it can really take the focus.
    if (hadFocus && focused)
        focused->setFocus(Qt::OtherFocusReason);
}
