/*
 * Guards the signal with a flag that wait() sets and wake() clears, so a wake() with no wait
 * pending is lost, not remembered.
 */
#include "utils/wakeup.h"

#include <qcoro/qcorosignal.h>

QCoro::Task<> Wakeup::wait() {
    m_waiting = true;
    co_await qCoro(this, &Wakeup::woken);
}

void Wakeup::wake() {
    if (!m_waiting)
        return;
    m_waiting = false;
    emit woken();
}
