#include "platform/download_client.h"
#include "platform/file_download.h"
#include "save_outcome.h"
#include "sim_fixture.h"

#include <atomic>
#include <dlfcn.h>
#include <stdio.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// What a save asks of the disk, in order, while it replaces an earlier file: the calls that
// make data durable and the rename, seen by standing between the process and the C library
// (each call is recorded and then made as usual).
class TestSaveDurability : public QObject {
    Q_OBJECT
private slots:
    void flushedBeforeItReplacesTheEarlierFile();
    void eventLoopRunsWhileTheDiskCatchesUp();
};

namespace {

struct DiskCall {
    enum Kind { Sync, Rename } kind;
    QString path;   // the file or folder synced; the renamed file
    QString target; // where a rename put it
};

// The calls seen while a test records; nullptr otherwise.
QList<DiskCall> *recorded = nullptr;

// A slow disk: each sync waits this long first (0: none). While it waits, `ticksDuringSync`
// gathers how often the test's timer on the main thread fired meanwhile.
std::atomic<int> syncDelayMs = 0;
std::atomic<int> ticks = 0;
std::atomic<int> ticksDuringSync = 0;

void waitLikeASlowDisk() {
    if (const int delay = syncDelayMs.load(); delay > 0) {
        const int before = ticks.load();
        ::usleep(useconds_t(delay) * 1000);
        ticksDuringSync += ticks.load() - before;
    }
}

QString pathOfDescriptor(int fd) {
    return QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
}

template<typename Function>
Function next(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int fsync(int fd) {
    static const auto real = next<int (*)(int)>("fsync");
    waitLikeASlowDisk();
    if (recorded)
        recorded->append({DiskCall::Sync, pathOfDescriptor(fd), {}});
    return real(fd);
}

int fdatasync(int fd) {
    static const auto real = next<int (*)(int)>("fdatasync");
    waitLikeASlowDisk();
    if (recorded)
        recorded->append({DiskCall::Sync, pathOfDescriptor(fd), {}});
    return real(fd);
}

int rename(const char *from, const char *to) __THROW {
    static const auto real = next<int (*)(const char *, const char *)>("rename");
    if (recorded)
        recorded->append({DiskCall::Rename, QFile::decodeName(from), QFile::decodeName(to)});
    return real(from, to);
}

} // extern "C"

void TestSaveDurability::flushedBeforeItReplacesTheEarlierFile() {
    SimFixture sim;
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    const QString target = folder + QStringLiteral("/作品.mp4");
    {
        QFile earlier(target);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("the file the user already had");
    }
    DownloadClient client;
    QList<DiskCall> calls;
    recorded = &calls;
    const SaveOutcome outcome =
        saveOutcome(downloadToFile(client, sim.mediaUrl("video/d.mp4?size=300000"), target, {}));
    recorded = nullptr;
    QCOMPARE(outcome.failure, QString());
    QCOMPARE(QFileInfo(target).size(), 300000);

    // The temporary file goes over the earlier one in one rename...
    qsizetype renamed = -1;
    for (qsizetype i = 0; i < calls.size(); ++i) {
        if (calls[i].kind == DiskCall::Rename && calls[i].target == target)
            renamed = i;
    }
    QVERIFY(renamed >= 0);
    const QString part = calls[renamed].path;
    QCOMPARE(QFileInfo(part).absolutePath(), folder);
    QVERIFY(QFileInfo(part).fileName().startsWith(QLatin1Char('.')));
    // ...only once its data is on the disk, and the folder that records the rename is flushed
    // after it: at no moment can a power loss leave the name without a complete file.
    bool partSynced = false;
    for (qsizetype i = 0; i < renamed; ++i)
        partSynced = partSynced || (calls[i].kind == DiskCall::Sync && calls[i].path == part);
    QVERIFY(partSynced);
    bool folderSynced = false;
    for (qsizetype i = renamed + 1; i < calls.size(); ++i)
        folderSynced = folderSynced || (calls[i].kind == DiskCall::Sync && calls[i].path == folder);
    QVERIFY(folderSynced);
}

// A disk that takes its time to confirm the data (a USB stick, a busy disk): the program
// keeps answering while it waits, instead of freezing for as long as the disk takes.
void TestSaveDurability::eventLoopRunsWhileTheDiskCatchesUp() {
    SimFixture sim;
    QTemporaryDir dir;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [] { ++ticks; });
    timer.start();
    DownloadClient client;
    syncDelayMs = 400;
    ticksDuringSync = 0;
    const SaveOutcome outcome =
        saveOutcome(downloadToFile(client, sim.mediaUrl("video/d.mp4?size=300000"),
                                   dir.filePath(QStringLiteral("a.mp4")), {}));
    syncDelayMs = 0;
    QCOMPARE(outcome.failure, QString());
    QVERIFY2(ticksDuringSync > 0, "the event loop stood still while the data went to the disk");
}

QTEST_GUILESS_MAIN(TestSaveDurability)
#include "tst_save_durability.moc"
