#pragma once

#include "store/batch_parse.h"

#include <QAbstractButton>

class ElidedLabel;
class NetworkImage;
class ProgressSpinner;
class QLabel;

// One entry of a batch, compact: the cover, the title (the link until the work is parsed),
// the author and the number of play lines, or what went wrong, and a mark of its status. A
// parsed entry is a button that opens the work's result card; its accessible name is the
// title.
class BatchEntryCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int coverWidth = 60;
    static constexpr int coverHeight = 80;

    explicit BatchEntryCard(const BatchEntry &entry, QWidget *parent = nullptr);

    // Shows `entry` as it is now.
    void setEntry(const BatchEntry &entry);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    class Mark;
    class Trailing;
    void _showMark(BatchEntry::Status status);

    NetworkImage *m_cover = nullptr;
    ElidedLabel *m_title = nullptr;
    ElidedLabel *m_detail = nullptr;
    Trailing *m_trailing = nullptr;
    Mark *m_mark = nullptr;
    ProgressSpinner *m_spinner = nullptr;
    QLabel *m_open = nullptr;
    bool m_hovered = false;
};
