#include "platform/linux_adapter.h"
#include "save_outcome.h"
#include "sim_fixture.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The fault matrix, download rows: a save into a folder that already holds a file of the same
// name meets a fault of the disk or of the process. Every row checks the message the user reads
// after "保存失败：", that the earlier file is intact and that nothing else is left in the
// folder, hidden files included. The media host's faults meet the same save in
// tst_file_download (savesOrLeavesEarlierFile) and, in the middle of a body, in
// tst_download_resume (threeResumesAtMost).
class TestFaultMatrixSave : public QObject {
    Q_OBJECT
private slots:
    void fullDisk();
    void readOnlyFolder();
    void killedMidDownload();
};

namespace {

const QString target = QStringLiteral("作品.mp4");
const QByteArray earlier = "the earlier file, which no failed save may touch";

DownloadLimits shortLimits() {
    DownloadLimits limits;
    limits.deadlines = {std::chrono::seconds(5), std::chrono::seconds(2), std::chrono::seconds(2),
                        std::chrono::seconds(0)};
    return limits;
}

QStringList entriesOf(const QString &dir) {
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool writeEarlier(const QString &dir) {
    QFile file(QDir(dir).filePath(target));
    return file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size();
}

QByteArray contentOf(const QString &dir) {
    QFile file(QDir(dir).filePath(target));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A small tmpfs mounted over a fresh folder for the lifetime of the object (root only).
class SmallDisk {
public:
    explicit SmallDisk(const QString &size) {
        if (geteuid() == 0 && m_dir.isValid())
            m_mounted =
                run(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=") + size, QStringLiteral("veldo-test"), m_dir.path()});
    }
    ~SmallDisk() {
        if (m_mounted)
            run(QStringLiteral("umount"), {QStringLiteral("-l"), m_dir.path()});
    }
    bool mounted() const { return m_mounted; }
    QString path() const { return m_dir.path(); }
    bool makeReadOnly() {
        return run(QStringLiteral("mount"),
                   {QStringLiteral("-o"), QStringLiteral("remount,ro"), m_dir.path()});
    }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Checks the row's outcome: the failure's message, the earlier file intact, nothing else left.
void verifyFailedSave(const SaveOutcome &outcome, const QString &dir, const QString &message) {
    QCOMPARE(outcome.path, QString());
    QVERIFY2(outcome.failure.startsWith(message), qPrintable(outcome.failure));
    QCOMPARE(entriesOf(dir), QStringList{target});
    QCOMPARE(contentOf(dir), earlier);
}

} // namespace

void TestFaultMatrixSave::fullDisk() {
    SmallDisk disk(QStringLiteral("256k"));
    if (!disk.mounted())
        QSKIP("mounting a small tmpfs is not allowed here (needs root)");
    SimFixture sim;
    QVERIFY(writeEarlier(disk.path()));
    LinuxAdapter adapter(shortLimits());
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        target, {}, disk.path(), sim.mediaUrl(QStringLiteral("video/big.mp4?size=2000000"))));
    verifyFailedSave(outcome, disk.path(), QStringLiteral("写入文件失败："));
    // Room again: the same save goes through and replaces the earlier file whole.
    const SaveOutcome small = saveOutcome(adapter.saveFile(
        target, {}, disk.path(), sim.mediaUrl(QStringLiteral("video/small.mp4?size=60000"))));
    QCOMPARE(small.failure, QString());
    QCOMPARE(entriesOf(disk.path()), QStringList{target});
    QCOMPARE(QFileInfo(small.path).size(), 60000);
}

void TestFaultMatrixSave::readOnlyFolder() {
    SmallDisk disk(QStringLiteral("1m"));
    if (!disk.mounted())
        QSKIP("mounting a read-only tmpfs is not allowed here (needs root; as another user a "
              "folder's permissions do it, but root ignores them)");
    SimFixture sim;
    QVERIFY(writeEarlier(disk.path()));
    QVERIFY(disk.makeReadOnly());
    LinuxAdapter adapter(shortLimits());
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        target, {}, disk.path(), sim.mediaUrl(QStringLiteral("video/ro.mp4?size=60000"))));
    verifyFailedSave(outcome, disk.path(), QStringLiteral("无法创建文件："));
}

void TestFaultMatrixSave::killedMidDownload() {
    SimFixture sim;
    QTemporaryDir dir;
    QVERIFY(writeEarlier(dir.path()));
    // Another client process saving the same name; killed once its download has written data.
    QProcess other;
    other.start(QStringLiteral(SAVE_HELPER),
                {dir.path(), target, sim.mediaUrl(QStringLiteral("stall/k.mp4?size=300000"))});
    QByteArray output;
    QVERIFY(QTest::qWaitFor(
        [&] {
            output += other.readAllStandardOutput();
            return output.contains("receiving");
        },
        60000));
    other.kill();
    QVERIFY(other.waitForFinished(60000));
    QCOMPARE(contentOf(dir.path()), earlier);
    QVERIFY(entriesOf(dir.path()).size() > 1); // its temporary file is still there

    // The next save of that name clears it away and replaces the earlier file whole.
    LinuxAdapter adapter(shortLimits());
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        target, {}, dir.path(), sim.mediaUrl(QStringLiteral("video/next.mp4?size=60000"))));
    QCOMPARE(outcome.failure, QString());
    QCOMPARE(entriesOf(dir.path()), QStringList{target});
    QCOMPARE(QFileInfo(outcome.path).size(), 60000);
}

QTEST_MAIN(TestFaultMatrixSave)
#include "tst_fault_matrix_save.moc"
