// The media host streams a 1 GiB body with its own memory bounded. A benchmark-sized run: it
// carries the bench label and stays out of the default test run.
#include "sanitizers.h"
#include "sim_process.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

// Peak resident memory of a process, in KiB (Linux).
qint64 peakMemoryKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

class TestSimStreamMemory : public QObject {
    Q_OBJECT
private slots:
    void streamsAHugeBodyInLittleMemory();
};

void TestSimStreamMemory::streamsAHugeBodyInLittleMemory() {
    VELDO_SKIP_UNDER_SANITIZERS();
    SimProcess sim;
    QVERIFY(sim.isRunning());
    const qint64 pid = sim.process().processId();
    const qint64 before = peakMemoryKiB(pid);
    QVERIFY(before > 0);

    constexpr qint64 kSize = 1024LL * 1024 * 1024;
    QNetworkAccessManager manager;
    QNetworkRequest request(
        QUrl(sim.origin() + QStringLiteral("/media/stream?size=%1").arg(kSize)));
    QNetworkReply *reply = manager.get(request);
    reply->setReadBufferSize(1024 * 1024);
    qint64 received = 0;
    connect(reply, &QNetworkReply::readyRead, this, [&] { received += reply->readAll().size(); });
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(240000));
    received += reply->readAll().size();
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(received, kSize);

    const qint64 growth = peakMemoryKiB(pid) - before;
    qInfo("service peak memory grew by %lld KiB while streaming 1 GiB", growth);
    QVERIFY2(growth < 16 * 1024, qPrintable(QString::number(growth)));
    reply->deleteLater();
}

QTEST_GUILESS_MAIN(TestSimStreamMemory)
#include "tst_sim_stream_memory.moc"
