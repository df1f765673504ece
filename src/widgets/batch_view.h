#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QWidget>

class AppCard;
class BatchEntryCard;
class BatchParse;
class GradientButton;
class QLabel;
class QVBoxLayout;
class ResultCard;

// The result area of a batch: a card with the batch's progress, "全部保存" and one compact
// entry per share text, which follow the batch as it runs. A parsed entry opens its work's
// ResultCard in place of the list, with "返回列表" above it; the list keeps its place.
class BatchView : public QWidget {
    Q_OBJECT
public:
    // `onSaveAll` runs on "全部保存", which is offered once the batch has ended with a work.
    BatchView(BatchParse &batch, std::function<void()> onSaveAll, QWidget *parent = nullptr);

    // "全部保存" shows its spinner and takes no taps while a save of the batch runs.
    void setSaving(bool saving);
    // Shows the result card of entry `index` when it was parsed.
    void openEntry(int index);
    void showList();
    // The result card shown, or null while the list is shown.
    ResultCard *openedCard() const { return m_card; }

private:
    void _update(int index);
    void _updateHeader();
    // The place of the scroll area that holds the view (0 when none does), and a move there.
    int _scrollValue() const;
    void _scrollTo(int value);

    QPointer<BatchParse> m_batch;
    std::function<void()> m_onSaveAll;
    AppCard *m_list = nullptr;
    QLabel *m_summary = nullptr;
    GradientButton *m_saveAll = nullptr;
    QList<BatchEntryCard *> m_entries;
    QWidget *m_detail = nullptr;
    QVBoxLayout *m_detailColumn = nullptr;
    QPointer<ResultCard> m_card;
    int m_listScroll = 0;
    bool m_saving = false;
};
