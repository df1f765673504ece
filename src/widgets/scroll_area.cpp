#include "widgets/scroll_area.h"

#include <QScrollArea>

QScrollArea *makeVerticalScrollArea(QWidget *parent) {
    auto *scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A frame, not a keyboard stop (a screen reader would announce nothing there): Tab goes
    // to the controls inside, and the area scrolls to the one that has the focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    return scroll;
}
