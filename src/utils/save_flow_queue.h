#pragma once

#include <QList>
#include <qcoro/qcorotask.h>

class Wakeup;

// One save flow at a time: a flow asked for while another runs waits until it has ended, in
// the order they were asked for. Two flows never write the same target at once, and never
// show two choosers or two progress dialogs.
class SaveFlowQueue {
public:
    static SaveFlowQueue &instance();

    // Completes when it is this flow's turn; leave() ends the turn.
    QCoro::Task<> enter();
    void leave();

private:
    bool m_busy = false;
    QList<Wakeup *> m_waiting;
};
