// Linked into the start-up benchmarks beside a program's own main: watches for the first
// painted frame of any window and then ends the process, so that the process's run time is
// the time from its start to its first frame. With BENCH_AFTER_FRAME=memory it stays 2 s
// longer and prints its resident size in KiB (from /proc/self/status) before it ends.

#include <cstdio>
#include <cstdlib>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>

namespace {

qint64 residentKib() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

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
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !m_seen) {
            m_seen = true;
            // Runs once the current paint pass (every dirty widget, then the flush to the
            // window) has ended.
            const bool memory = qEnvironmentVariable("BENCH_AFTER_FRAME") == u"memory";
            QTimer::singleShot(0, this, [this, memory] {
                if (!memory)
                    endNow();
                QTimer::singleShot(2000, this, [] {
                    std::printf("%lld\n", residentKib());
                    endNow();
                });
            });
        }
        return false;
    }

private:
    bool m_seen = false;
};

void installFirstFrame() {
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new FirstFrame(app));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFirstFrame)
