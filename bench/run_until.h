#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

namespace bench {

// Runs the event loop until `done()` holds, checking it every millisecond; false when
// `timeoutMs` passed first. Unlike QTest::qWaitFor, which sleeps 10 ms between its passes, it
// adds no time of its own to what it waits for.
template<typename Done>
bool runUntil(Done done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    if (done())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    check.start();
    loop.exec();
    return done();
}

} // namespace bench
