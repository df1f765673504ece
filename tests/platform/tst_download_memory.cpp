#include "platform/linux_adapter.h"
#include "process_status.h"
#include "sanitizers.h"
#include "save_outcome.h"
#include "sim_process.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

// A 1 GiB body streams to disk with the client's memory bounded. The service runs as a child
// process, so only the client's own memory is measured.
class TestDownloadMemory : public QObject {
    Q_OBJECT
private slots:
    void oneGibibyteWithBoundedMemory();
};

namespace {

constexpr qint64 gibibyte = 1024LL * 1024 * 1024;
constexpr qint64 allowedGrowth = 32LL * 1024 * 1024;

} // namespace

void TestDownloadMemory::oneGibibyteWithBoundedMemory() {
    VELDO_SKIP_UNDER_SANITIZERS();
    SimProcess sim;
    QVERIFY(sim.isRunning());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    LinuxAdapter adapter;

    // A first small download sets up the network stack and its thread.
    const SaveOutcome warmUp = saveOutcome(adapter.saveFile(
        QStringLiteral("warm.bin"), {}, dir.path(), sim.origin() + "/media/stream?size=65536"));
    QCOMPARE(warmUp.failure, QString());

    const bool peakReset = resetPeak();
    const qint64 before = statusBytes("VmRSS");
    QVERIFY(before > 0);
    qint64 lastReceived = 0;
    qint64 lastTotal = 0;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        QStringLiteral("big.bin"),
        [&](qint64 received, qint64 total) {
            lastReceived = received;
            lastTotal = total;
        },
        dir.path(), sim.origin() + "/media/stream?size=" + QString::number(gibibyte)));
    const qint64 peak = statusBytes("VmHWM");

    QCOMPARE(outcome.failure, QString());
    QCOMPARE(QFileInfo(outcome.path).size(), gibibyte);
    QCOMPARE(lastReceived, gibibyte);
    QCOMPARE(lastTotal, gibibyte);

    // Without a peak reset the peak may come from before the download: then the growth
    // measured is larger than the real one, never smaller.
    const qint64 growth = peak - before;
    qInfo("resident before %.1f MiB, peak %.1f MiB, growth %.1f MiB (peak %s)",
          double(before) / 1048576.0, double(peak) / 1048576.0, double(growth) / 1048576.0,
          peakReset ? "reset before the download" : "over the whole run");
    QVERIFY2(growth < allowedGrowth, qPrintable(QString::number(growth)));
}

QTEST_GUILESS_MAIN(TestDownloadMemory)
#include "tst_download_memory.moc"
