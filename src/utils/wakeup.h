#pragma once

#include <QObject>
#include <qcoro/qcorotask.h>

// Wakes one waiting coroutine. QCoro resumes an awaited signal through a queued call, so a
// signal emitted twice before that call runs would resume the coroutine twice (the second
// time after it may have ended). A Wakeup emits at most once per wait, however often wake()
// is called. It must outlive the wait: keep it on the waiting coroutine's frame.
class Wakeup : public QObject {
    Q_OBJECT
public:
    // Completes at the next wake().
    QCoro::Task<> wait();
    void wake();

signals:
    void woken();

private:
    bool m_waiting = false;
};
