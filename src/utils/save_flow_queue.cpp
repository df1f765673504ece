#include "utils/save_flow_queue.h"

#include "utils/wakeup.h"

#include <QScopeGuard>

SaveFlowQueue &SaveFlowQueue::instance() {
    static SaveFlowQueue *const queue = new SaveFlowQueue; // kept for the whole run
    return *queue;
}

QCoro::Task<> SaveFlowQueue::enter() {
    if (!m_busy) {
        m_busy = true;
        co_return;
    }
    Wakeup turn;
    m_waiting.append(&turn);
    const auto forget = qScopeGuard([this, &turn] { m_waiting.removeOne(&turn); });
    co_await turn.wait(); // leave() handed the turn over; the queue stays busy
}

void SaveFlowQueue::leave() {
    if (m_waiting.isEmpty())
        m_busy = false;
    else
        m_waiting.takeFirst()->wake();
}
