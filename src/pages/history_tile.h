#pragma once

#include "api/models/user.h"

#include <QWidget>

// The card of one parsed work in the history list: the cover (66 x 66, rounded), the title
// in at most two lines, the kind tag ("视频" or "图集") and the creation time. It paints its
// own card and shadow, so a long list scrolls without off-screen rendering. Tapping it does
// nothing.
class HistoryTile : public QWidget {
    Q_OBJECT
public:
    explicit HistoryTile(const HistoryItem &item, QWidget *parent = nullptr);

    // The space the painted shadow takes beside and below the card.
    static QMargins shadowMargins();

protected:
    void paintEvent(QPaintEvent *event) override;
};
