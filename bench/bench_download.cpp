// One measurement of the save path or of the line probe per run; prints one line of
// `name=value` pairs. scripts/bench runs it alternately with its baselines.
//
//   bench-download save <url> <directory> <warm-up url>
//       the real save path (no dialog): mbps (10^6 bytes/s), growth_mib (peak resident growth)
//   bench-download lag <url> <directory> <warm-up url>
//       the save behind its progress dialog, with a 1 ms timer on the UI thread: p99_ms, max_ms
//   bench-download idle <seconds>
//       the same window and timer without a download: p99_ms, max_ms
//   bench-download probe <url> <warm-up url>
//       the line probe: ms until it yields, and the status it yielded

#include "bench_stats.h"
#include "platform/directory_chooser.h"
#include "platform/line_probe.h"
#include "platform/platform_factory.h"
#include "process_status.h"
#include "theme/app_theme.h"
#include "utils/file_saver.h"
#include "utils/save_failure.h"

#include <cstdio>
#include <optional>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <qcoro/qcorotask.h>

namespace {

// Runs `task` to its end in a nested event loop; a failure ends the program.
template<typename T>
T finish(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    auto run = [&]() -> QCoro::Task<> {
        try {
            result = co_await task;
        } catch (const SaveFailure &failure) {
            std::fprintf(stderr, "bench-download: %s\n", qPrintable(failure.message()));
            std::exit(1);
        }
        loop.quit();
    };
    run();
    if (!result)
        loop.exec();
    return std::move(*result);
}

// How late a 1 ms repeating timer on the UI thread fires, in ms, for as long as it runs.
class LagMeter {
public:
    LagMeter() {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double elapsed = double(m_clock.nsecsElapsed()) / 1e6;
            m_lags.push_back(std::max(0.0, elapsed - 1.0));
            m_clock.restart();
        });
    }
    void start() {
        m_clock.start();
        m_timer.start();
    }
    void stop() { m_timer.stop(); }
    void print() const {
        std::printf("p99_ms=%.3f max_ms=%.3f samples=%zu\n", bench::percentile(m_lags, 0.99),
                    bench::maximum(m_lags), m_lags.size());
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    std::vector<double> m_lags;
};

// A window like the client's, shown, for the save's dialog to open over: the client's theme
// and a painted Chinese text, so that the dialog meets fonts and styles as loaded as they are
// in the client when a save starts.
std::unique_ptr<QWidget> shownWindow() {
    if (auto *app = qobject_cast<QApplication *>(QCoreApplication::instance()))
        AppTheme::light().apply(*app);
    auto window = std::make_unique<QWidget>();
    window->resize(1200, 820);
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(QStringLiteral("柚米米工具：下载中 0%"), window.get()));
    window->show();
    QEventLoop loop;
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
    return window;
}

QString save(const QString &url, const QString &directory, const QString &name,
             DownloadProgress progress = {}) {
    return finish(platform().saveFile(name, std::move(progress), directory, url));
}

int runSave(const QString &url, const QString &directory, const QString &warmUrl) {
    save(warmUrl, directory, QStringLiteral("warm.bin")); // the network stack's first use
    resetPeak();
    const qint64 before = statusBytes("VmRSS");
    QElapsedTimer clock;
    clock.start();
    const QString path = save(url, directory, QStringLiteral("big.bin"));
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const qint64 growth = statusBytes("VmHWM") - before;
    const qint64 size = QFileInfo(path).size();
    QFile::remove(path);
    std::printf("mbps=%.1f growth_mib=%.1f bytes=%lld\n", double(size) / seconds / 1e6,
                double(growth) / 1048576.0, size);
    return 0;
}

int runLag(const QString &url, const QString &directory, const QString &warmUrl) {
    save(warmUrl, directory, QStringLiteral("warm.bin"));
    setDirectoryChooserHook([directory](QWidget *) { return directory; });
    const auto window = shownWindow();
    LagMeter meter;
    meter.start();
    const std::optional<QString> saved =
        finish(saveFileWithDialog(window.get(), QStringLiteral("big.bin"), url));
    meter.stop();
    if (saved)
        QFile::remove(*saved);
    meter.print();
    return saved ? 0 : 1;
}

int runIdle(double seconds) {
    const auto window = shownWindow();
    LagMeter meter;
    meter.start();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    meter.stop();
    meter.print();
    return 0;
}

int runProbe(const QString &url, const QString &warmUrl) {
    (void)finish(probeLine(warmUrl)); // the network stack's first use
    QElapsedTimer clock;
    clock.start();
    const std::optional<int> status = finish(probeLine(url));
    std::printf("ms=%.2f status=%d\n", double(clock.nsecsElapsed()) / 1e6, status.value_or(0));
    return status ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == u"save" && args.size() == 4)
        return runSave(args[1], args[2], args[3]);
    if (mode == u"lag" && args.size() == 4)
        return runLag(args[1], args[2], args[3]);
    if (mode == u"idle" && args.size() == 2)
        return runIdle(args[1].toDouble());
    if (mode == u"probe" && args.size() == 3)
        return runProbe(args[1], args[2]);
    std::fprintf(stderr, "usage: bench-download save|lag <url> <dir> <warm-up url> | idle <s> | "
                         "probe <url> <warm-up url>\n");
    return 2;
}
