// Linked into the start-up benchmarks beside a program's own main: ends the process as soon
// as the first frame of a window has been painted and handed to the window system, so that
// the process's run time is the time from its start to its first frame. With
// BENCH_AFTER_FRAME=memory it stays 2 s longer and prints its resident size in KiB (from
// /proc/self/status) before it ends. With BENCH_AFTER_FRAME=grab:<file> it saves the window
// as the window system holds it right after the first frame (read back from the display) as
// a PNG and ends.
//
// The frame is painted while the window's first expose event is handled: every dirty widget
// gets its paint event, then the backing store is flushed to the window. The probe delivers
// that expose event itself and ends right after it, once a widget has painted during it.
// Work that was queued before the frame but runs after it (started network calls, a
// credential read) does not delay the frame and is not counted.

#include "process_status.h"

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QEvent>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QTimer>

namespace {

// Ends the process without tearing down: the teardown is not part of the start-up.
[[noreturn]] void endNow() {
    std::fflush(stdout);
    std::_Exit(0);
}

class FirstFrame : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType())
            m_painted = true;
        if (event->type() != QEvent::Expose || !watched->isWindowType() || m_delivering || m_framed)
            return false;
        // Paints (and flushes) the frame now, inside this call.
        m_delivering = true;
        QCoreApplication::sendEvent(watched, event);
        m_delivering = false;
        if (m_painted) {
            m_framed = true;
            const QString after = qEnvironmentVariable("BENCH_AFTER_FRAME");
            if (after.startsWith(u"grab:"))
                grab(static_cast<QWindow *>(watched), after.mid(5));
            if (after != u"memory")
                endNow();
            QTimer::singleShot(2000, this, [] {
                std::printf("%lld\n", statusBytes("VmRSS") / 1024);
                endNow();
            });
        }
        return true;
    }

private:
    static void grab(QWindow *window, const QString &file) {
        if (QScreen *screen = window->screen())
            screen->grabWindow(window->winId()).save(file, "PNG");
    }

    bool m_painted = false;
    bool m_delivering = false;
    bool m_framed = false;
};

void installFirstFrame() {
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new FirstFrame(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstFrame)
