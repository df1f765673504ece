/*
 * Shows a batch as two faces that take turns in the same place, the list card and a holder for one
 * opened result, with one hidden while the other is shown. The batch's signals drive the list: a
 * changed entry rewrites its own card and the header, and the end of the batch the header alone.
 * Cards are made once, in entry order, so a position in m_entries is also the index of the entry
 * in the batch. Opening an entry notes the scroll offset and builds a result card; going back
 * destroys that card and returns to the offset.
 */
#include "widgets/batch_view.h"

#include "store/batch_parse.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/app_card.h"
#include "widgets/batch_entry_card.h"
#include "widgets/gradient_button.h"
#include "widgets/plain_label.h"
#include "widgets/result_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

QLabel *label(const QString &text, int pixelSize, QFont::Weight weight, QRgb rgb, QWidget *parent) {
    auto *result = new PlainLabel(text, parent);
    result->setFont(AppTheme::font(pixelSize, weight));
    result->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(rgb).name(QColor::HexRgb)));
    return result;
}

// "正在解析 k / N" while the batch runs; then what became of its entries.
QString summaryOf(const BatchParse &batch) {
    using Status = BatchEntry::Status;
    const int total = int(batch.entries().size());
    if (!batch.isFinished()) {
        // Counts the entry being worked on as well: of 5 entries with 3 waiting and 1 parsing, 1
        // is done and the text reads 2 / 5. The cap matters once all 5 are done but the batch has
        // not yet finished, when done + 1 would show 6 / 5.
        const int done = total - batch.count(Status::Waiting) - batch.count(Status::Parsing);
        return QStringLiteral("正在解析 %1 / %2").arg(std::min(done + 1, total)).arg(total);
    }
    return batch.summary();
}

} // namespace

BatchView::BatchView(BatchParse &batch, std::function<void()> onSaveAll, QWidget *parent)
    : QWidget(parent)
    , m_batch(&batch)
    , m_onSaveAll(std::move(onSaveAll)) {
    setObjectName(QStringLiteral("batchView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Created without a parent, filled here, and then handed to the AppCard below.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(12);
    header->addWidget(
        label(QStringLiteral("批量解析"), 16, QFont::DemiBold, AppTheme::textDark, content), 1);
    m_summary = label(QString(), 13, QFont::Normal, AppTheme::textGrey, content);
    m_summary->setObjectName(QStringLiteral("batchSummary"));
    header->addWidget(m_summary, 0, Qt::AlignVCenter);
    column->addLayout(header);
    column->addSpacing(14);

    m_saveAll = new GradientButton(QStringLiteral("全部保存"), QStringLiteral("download"), content);
    m_saveAll->setObjectName(QStringLiteral("batchSaveAll"));
    m_saveAll->setButtonHeight(50);
    column->addWidget(m_saveAll);
    column->addSpacing(16);

    const QList<BatchEntry> &entries = batch.entries();
    for (int i = 0; i < entries.size(); ++i) {
        auto *card = new BatchEntryCard(entries[i], content);
        // Captures the index and not the entry, so a click looks up the entry as it is then, not
        // as it was when the card was made.
        connect(card, &QAbstractButton::clicked, this, [this, i] { openEntry(i); });
        m_entries.append(card);
        // The gap goes before each card but the first, so the list ends without a trailing one.
        if (i > 0)
            column->addSpacing(8);
        column->addWidget(card);
    }
    m_list = new AppCard(content, QMargins(18, 18, 18, 18), this);
    m_list->setObjectName(QStringLiteral("batchList"));
    outer->addWidget(m_list);

    m_detail = new QWidget(this);
    m_detail->setObjectName(QStringLiteral("batchDetail"));
    m_detailColumn = new QVBoxLayout(m_detail);
    m_detailColumn->setContentsMargins(0, 0, 0, 0);
    m_detailColumn->setSpacing(8);
    auto *back = new QPushButton(QStringLiteral("返回列表"), m_detail);
    back->setObjectName(QStringLiteral("batchBack"));
    back->setProperty("variant", QStringLiteral("text"));
    back->setIcon(
        Icons::icon(QStringLiteral("arrow_back"), 18, QColor::fromRgba(AppTheme::primary)));
    back->setIconSize(QSize(18, 18));
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QPushButton::clicked, this, &BatchView::showList);
    m_detailColumn->addWidget(back, 0, Qt::AlignLeft);
    m_detail->hide();
    outer->addWidget(m_detail);

    connect(&batch, &BatchParse::entryChanged, this, &BatchView::_update);
    connect(&batch, &BatchParse::finished, this, &BatchView::_updateHeader);
    // The signals report only later changes; this call sets the header for the state the batch is
    // already in.
    _updateHeader();
}

void BatchView::setSaving(bool saving) {
    m_saving = saving;
    _updateHeader();
}

void BatchView::_update(int index) {
    // An index without a card is ignored, but the header is still recounted. The pointer check
    // covers a batch destroyed before its view.
    if (m_batch && index >= 0 && index < m_entries.size())
        m_entries[index]->setEntry(m_batch->entries().at(index));
    _updateHeader();
}

void BatchView::_updateHeader() {
    if (!m_batch)
        return;
    m_summary->setText(summaryOf(*m_batch));
    const bool offered = m_batch->isFinished() && m_batch->count(BatchEntry::Status::Parsed) > 0;
    m_saveAll->setLoading(m_saving);
    // Until the batch has finished with at least one parsed entry, the button is given an empty
    // function in place of the save action. This is set anew on each update, apart from the
    // loading state above.
    m_saveAll->setOnPressed(offered ? m_onSaveAll : std::function<void()>());
}

void BatchView::openEntry(int index) {
    if (!m_batch || index < 0 || index >= m_batch->entries().size())
        return;
    const BatchEntry &entry = m_batch->entries().at(index);
    if (entry.status != BatchEntry::Status::Parsed || !entry.detail)
        return;
    // Noted only when coming from the list. Opening another entry while a result is showing would
    // otherwise replace the list's offset with that of the result.
    if (!m_detail->isVisible())
        m_listScroll = _scrollValue();
    // Deleting a widget also takes it out of its layout, so the column never holds more than one
    // result card under the back button. On the first opening the pointer is null and this does
    // nothing.
    delete m_card;
    m_card = new ResultCard(*entry.detail, m_detail);
    m_detailColumn->addWidget(m_card);
    m_list->hide();
    m_detail->show();
    _scrollTo(0);
}

void BatchView::showList() {
    // The result card is not kept for later: opening the same entry again builds a new one.
    // Deleting it also clears the guarded pointer, so openedCard() returns null from here on.
    delete m_card;
    m_detail->hide();
    m_list->show();
    _scrollTo(m_listScroll);
}

int BatchView::_scrollValue() const {
    // Climbs the parents on each call and stops at the nearest scroll area, so the view needs no
    // pointer to whatever contains it.
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up))
            return scroll->verticalScrollBar()->value();
    }
    return 0;
}

void BatchView::_scrollTo(int value) {
    for (QWidget *up = parentWidget(); up; up = up->parentWidget()) {
        if (auto *scroll = qobject_cast<QScrollArea *>(up)) {
            // After the layout has taken the new content's height.
            const QPointer<QScrollArea> guard(scroll);
            // A scroll bar clamps to its current range: asked for 900 while the range still ends
            // at 300, it would stop at 300. Queueing the call lets the range grow first.
            QMetaObject::invokeMethod(
                scroll,
                [guard, value] {
                    if (guard)
                        guard->verticalScrollBar()->setValue(value);
                },
                Qt::QueuedConnection);
            return;
        }
    }
}
