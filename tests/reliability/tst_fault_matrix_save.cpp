#include "platform/linux_adapter.h"
#include "save_outcome.h"
#include "secret_watch.h"
#include "sim_fixture.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The fault matrix, download rows: a save into a folder that already holds a file of the same
// name meets a fault of the media host, of the disk or of the process. Every row checks the
// message the user reads after "保存失败：", that the earlier file is intact and that nothing
// else is left in the folder, hidden files included.
class TestFaultMatrixSave : public QObject {
    Q_OBJECT
private slots:
    void mediaFaults_data();
    void mediaFaults();
    void fullDisk();
    void readOnlyFolder();
    void killedMidDownload();
};

Q_DECLARE_METATYPE(sim::Fault)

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

void TestFaultMatrixSave::mediaFaults_data() {
    QTest::addColumn<QString>("address");  // under the media host, or a whole address
    QTest::addColumn<sim::Fault>("fault"); // a cut of the media answer; none: the path as it is
    QTest::addColumn<QString>("message");
    const sim::Fault none;
    QTest::newRow("stalls after the first data")
        << "stall/s.mp4?size=300000" << none << QStringLiteral("下载超时：2 秒内没有收到数据");
    QTest::newRow("breaks mid-body, every time")
        << "video/cut.mp4?size=2000000" << sim::Fault::cut(100000)
        << QStringLiteral("连接中断，下载没有完成");
    QTest::newRow("stalls mid-body, every time")
        << "video/stalled.mp4?size=2000000" << sim::Fault::stalledAt(100000)
        << QStringLiteral("下载超时：2 秒内没有收到数据");
    QTest::newRow("web page") << "fail/html" << none
                              << QStringLiteral("下载被拒绝（返回的是网页），请换一条线路重试");
    QTest::newRow("nothing") << "fail/empty" << none << QStringLiteral("下载失败，文件内容为空");
    QTest::newRow("refused with 403")
        << "fail/403" << none << QStringLiteral("服务器返回错误（HTTP 403）");
    QTest::newRow("six redirects")
        << "redirect/6" << none << QStringLiteral("重定向次数过多（超过 5 次）");
    QTest::newRow("ftp scheme") << "ftp://127.0.0.1/a.mp4" << none
                                << QStringLiteral("只能下载 http 或 https 地址");
    QTest::newRow("file scheme") << "file:///etc/hostname" << none
                                 << QStringLiteral("只能下载 http 或 https 地址");
}

void TestFaultMatrixSave::mediaFaults() {
    QFETCH(QString, address);
    QFETCH(sim::Fault, fault);
    QFETCH(QString, message);
    SecretWatch watch;
    SimFixture sim;
    QTemporaryDir dir;
    QVERIFY(writeEarlier(dir.path()));
    const QString url = address.contains(QLatin1Char(':')) ? address : sim.mediaUrl(address);
    if (fault.cutAfter >= 0)
        sim.service().setFault(QUrl(url).path(), fault);

    LinuxAdapter adapter(shortLimits());
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(target, {}, dir.path(), url));
    verifyFailedSave(outcome, dir.path(), message);
    QCOMPARE(watch.leaked(SecretWatch::secretsSentTo(sim.service()), dir.path()), QStringList());
}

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
