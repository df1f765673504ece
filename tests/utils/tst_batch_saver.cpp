#include "http_probe.h"
#include "platform/linux_adapter.h"
#include "sim_fixture.h"
#include "task_wait.h"
#include "utils/batch_saver.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Saving the works of a batch into one folder against the local service's media host: a
// failing line falls through to the next line of the same work, names already in the folder
// are numbered, nothing there is replaced, and cancelling stops after the file at hand.
class TestBatchSaver : public QObject {
    Q_OBJECT
private slots:
    void linesFallThroughAndNamesNeverCollide();
    void cancelStopsAfterTheFileAtHand();
};

namespace {

DouyinDetail work(const QString &title, const QStringList &lines, qint64 type = 1) {
    DouyinDetail detail;
    detail.title = title;
    detail.type = type;
    detail.playUrlList = lines;
    return detail;
}

QByteArray fileBytes(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList entries(const QTemporaryDir &dir) {
    return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

void TestBatchSaver::linesFallThroughAndNamesNeverCollide() {
    SimFixture sim;
    QTemporaryDir dir;
    LinuxAdapter adapter;
    const QString title = QStringLiteral("同名作品");
    // Already in the folder before the batch: it must survive it.
    {
        QFile earlier(dir.filePath(title + QStringLiteral(".mp4")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier file");
    }
    const QList<DouyinDetail> works{
        // A web page behind a line that answers the probe: the file check refuses it.
        work(title, {sim.mediaUrl("fail/html"), sim.mediaUrl("video/first.mp4")}),
        // Refused at the probe.
        work(title, {sim.mediaUrl("fail/403"), sim.mediaUrl("video/second.mp4")}),
        work(QStringLiteral("坏作品"), {sim.mediaUrl("fail/403"), sim.mediaUrl("fail/empty")}),
        // An image set has no line to save.
        work(QStringLiteral("图集"), {sim.mediaUrl("video/never.mp4")}, 2),
    };
    BatchSaver saver(adapter, dir.path(), works);
    QSignalSpy started(&saver, &BatchSaver::workStarted);
    waitTask(saver.run());

    const QStringList saved{dir.filePath(title + QStringLiteral(" (2).mp4")),
                            dir.filePath(title + QStringLiteral(" (3).mp4"))};
    QCOMPARE(saver.savedPaths(), saved);
    QCOMPARE(saver.failedCount(), 2);
    QVERIFY(!saver.isCancelled());
    QCOMPARE(entries(dir),
             (QStringList{title + QStringLiteral(" (2).mp4"), title + QStringLiteral(" (3).mp4"),
                          title + QStringLiteral(".mp4")}));
    QCOMPARE(fileBytes(dir.filePath(title + QStringLiteral(".mp4"))), QByteArray("earlier file"));
    HttpProbe http;
    QCOMPARE(fileBytes(saved[0]), http.get(sim.mediaUrl("video/first.mp4")).body);
    QCOMPARE(fileBytes(saved[1]), http.get(sim.mediaUrl("video/second.mp4")).body);
    // The web page answered the probe, so it was downloaded, and refused by the file check.
    QCOMPARE(sim.service().requestCount(QStringLiteral("/media/fail/html")), 2);
    QCOMPARE(sim.service().requestCount(QStringLiteral("/media/video/never.mp4")), 0);

    QCOMPARE(started.size(), 4);
    for (int i = 0; i < started.size(); ++i) {
        QCOMPARE(started[i][0].toInt(), i + 1);
        QCOMPARE(started[i][1].toInt(), 4);
        QCOMPARE(started[i][2].toString(), works[i].title);
    }
}

void TestBatchSaver::cancelStopsAfterTheFileAtHand() {
    SimFixture sim;
    QTemporaryDir dir;
    LinuxAdapter adapter;
    const QString big = QStringLiteral("?size=%1").arg(8 * 1024 * 1024);
    const QList<DouyinDetail> works{
        work(QStringLiteral("一"), {sim.mediaUrl("video/one.mp4") + big}),
        work(QStringLiteral("二"), {sim.mediaUrl("video/two.mp4")}),
        work(QStringLiteral("三"), {sim.mediaUrl("video/three.mp4")}),
    };
    BatchSaver saver(adapter, dir.path(), works);
    // Cancelled while the first file is on its way.
    connect(&saver, &BatchSaver::progress, &saver, &BatchSaver::cancel);
    waitTask(saver.run());

    QVERIFY(saver.isCancelled());
    QCOMPARE(saver.savedPaths(), QStringList{dir.filePath(QStringLiteral("一.mp4"))});
    QCOMPARE(QFileInfo(saver.savedPaths()[0]).size(), 8 * 1024 * 1024);
    QCOMPARE(saver.failedCount(), 0);
    QCOMPARE(entries(dir), QStringList{QStringLiteral("一.mp4")});
    QCOMPARE(sim.service().requestCount(QStringLiteral("/media/video/two.mp4")), 0);
    QCOMPARE(sim.service().requestCount(QStringLiteral("/media/video/three.mp4")), 0);
}

QTEST_GUILESS_MAIN(TestBatchSaver)
#include "tst_batch_saver.moc"
