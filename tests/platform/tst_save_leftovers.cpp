#include "platform/linux_adapter.h"
#include "save_outcome.h"
#include "sim_fixture.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

// Temporary files of saves: what a save that was cut short (a crash, a kill, the end of the
// session) leaves beside its target, what the next save into that folder clears away, and
// what it never touches. The client processes cut short here are real ones (save_helper),
// killed in the middle of their download.
class TestSaveLeftovers : public QObject {
    Q_OBJECT
private slots:
    void leftoversOfEndedSavesGo();
    void savesInProgressAreNeverTouched_data();
    void savesInProgressAreNeverTouched();
    void temporaryFilesAreHiddenThroughTheAdapter();
};

namespace {

const QString target = QStringLiteral("作品.mp4");

// Every entry of a folder, hidden ones included.
QSet<QString> entriesOf(const QString &dir) {
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return {entries.cbegin(), entries.cend()};
}

// Another client process saving `fileName` into `dir` from an address whose answer stalls.
class OtherClient {
public:
    OtherClient(const QString &dir, const QString &fileName, const QString &url) {
        m_process.start(QStringLiteral(SAVE_HELPER), {dir, fileName, url});
    }
    ~OtherClient() { kill(); }

    // True once its download has written data.
    bool waitUntilReceiving() {
        return QTest::qWaitFor(
            [this] {
                m_output += m_process.readAllStandardOutput();
                return m_output.contains("receiving");
            },
            60000);
    }
    // Ends it at once, as a crash would; its files stay where they are.
    void kill() {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(60000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
};

// The files a client cut short left in `dir` while saving `fileName` there.
QSet<QString> leftoversOfKilledSave(const QString &dir, const QString &fileName,
                                    const QString &url) {
    const QSet<QString> before = entriesOf(dir);
    OtherClient client(dir, fileName, url);
    if (!client.waitUntilReceiving())
        return {};
    client.kill();
    return entriesOf(dir) - before;
}

// A LinuxAdapter that also records what it is asked to hide.
class RecordingAdapter : public LinuxAdapter {
public:
    struct Call {
        QString path;
        bool hidden = false;
        qint64 size = -1; // of the file at the time; -1 when it did not exist
    };
    void setFileHidden(const QString &path, bool hidden) const override {
        const QFileInfo info(path);
        calls.append({path, hidden, info.exists() ? info.size() : -1});
    }
    mutable QList<Call> calls;
};

} // namespace

void TestSaveLeftovers::leftoversOfEndedSavesGo() {
    SimFixture sim;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stall = sim.mediaUrl(QStringLiteral("stall/s.mp4?size=300000"));

    const QSet<QString> ofTarget = leftoversOfKilledSave(dir.path(), target, stall);
    // A name that begins like the target's temporary files but is another target.
    const QSet<QString> ofOther = leftoversOfKilledSave(dir.path(), target + ".mkv", stall);
    QVERIFY(!ofTarget.isEmpty());
    QVERIFY(!ofOther.isEmpty());
    for (const QString &name : ofTarget + ofOther)
        QVERIFY2(name.startsWith(QLatin1Char('.')), qPrintable(name)); // hidden
    QCOMPARE(entriesOf(dir.path()), ofTarget + ofOther);

    LinuxAdapter adapter;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        target, {}, dir.path(), sim.mediaUrl(QStringLiteral("video/v.mp4?size=2000"))));
    QCOMPARE(outcome.failure, QString());
    QCOMPARE(entriesOf(dir.path()), QSet<QString>{target} + ofOther);

    // A failed save into the folder clears them as well.
    const QSet<QString> again = leftoversOfKilledSave(dir.path(), target, stall);
    QVERIFY(!again.isEmpty());
    const SaveOutcome refused = saveOutcome(
        adapter.saveFile(target, {}, dir.path(), sim.mediaUrl(QStringLiteral("fail/403"))));
    QCOMPARE(refused.failure, QStringLiteral("服务器返回错误（HTTP 403）"));
    QCOMPARE(entriesOf(dir.path()), QSet<QString>{target} + ofOther);
}

void TestSaveLeftovers::savesInProgressAreNeverTouched_data() {
    QTest::addColumn<bool>("inThisClient"); // false: in another client process
    QTest::newRow("save in another running client") << false;
    QTest::newRow("save in this client") << true;
}

void TestSaveLeftovers::savesInProgressAreNeverTouched() {
    QFETCH(bool, inThisClient);
    SimFixture sim;
    auto stallingSim = std::make_unique<SimFixture>();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString stall = stallingSim->mediaUrl(QStringLiteral("stall/s.mp4?size=300000"));

    // The save in progress: it has written data and waits for more.
    std::unique_ptr<OtherClient> other;
    LinuxAdapter stalledAdapter;
    auto stalled = std::make_shared<std::optional<SaveOutcome>>();
    if (inThisClient) {
        [](PlatformAdapter &adapter, QString folder, QString url,
           std::shared_ptr<std::optional<SaveOutcome>> into) -> QCoro::Task<> {
            try {
                *into = SaveOutcome{co_await adapter.saveFile(target, {}, folder, url), {}};
            } catch (const SaveFailure &failure) {
                *into = SaveOutcome{{}, failure.message()};
            }
        }(stalledAdapter, dir.path(), stall, stalled);
        QTRY_VERIFY_WITH_TIMEOUT(
            stallingSim->service().requestCount(QStringLiteral("/media/stall/s.mp4")) == 1 &&
                !entriesOf(dir.path()).isEmpty(),
            60000);
    } else {
        other = std::make_unique<OtherClient>(dir.path(), target, stall);
        QVERIFY(other->waitUntilReceiving());
    }
    const QSet<QString> inProgress = entriesOf(dir.path());
    QVERIFY(!inProgress.isEmpty());

    LinuxAdapter adapter;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        target, {}, dir.path(), sim.mediaUrl(QStringLiteral("video/v.mp4?size=2000"))));
    QCOMPARE(outcome.failure, QString());
    QCOMPARE(entriesOf(dir.path()), QSet<QString>{target} + inProgress);

    // Once it has ended, nothing of it stays behind.
    if (inThisClient) {
        stallingSim.reset(); // its download breaks off
        QTRY_VERIFY_WITH_TIMEOUT(stalled->has_value(), 60000);
        QVERIFY(!stalled->value().failure.isEmpty());
    } else {
        other->kill();
        const SaveOutcome next = saveOutcome(adapter.saveFile(
            target, {}, dir.path(), sim.mediaUrl(QStringLiteral("video/v.mp4?size=2000"))));
        QCOMPARE(next.failure, QString());
    }
    QCOMPARE(entriesOf(dir.path()), QSet<QString>{target});
}

void TestSaveLeftovers::temporaryFilesAreHiddenThroughTheAdapter() {
    SimFixture sim;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    RecordingAdapter adapter;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        target, {}, dir.path(), sim.mediaUrl(QStringLiteral("video/v.mp4?size=2000"))));
    QCOMPARE(outcome.failure, QString());
    QCOMPARE(entriesOf(dir.path()), QSet<QString>{target});

    // Each temporary file is hidden as soon as it exists, before any data is in it; the part
    // is shown again before it becomes the saved file, so the saved file is never hidden.
    QSet<QString> hidden;
    QString shownAgain;
    for (const auto &call : adapter.calls) {
        const QFileInfo info(call.path);
        QCOMPARE(info.absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        QVERIFY2(info.fileName().startsWith(QLatin1Char('.') + target + QLatin1Char('.')),
                 qPrintable(call.path));
        if (call.hidden) {
            if (!call.path.endsWith(QLatin1String(".lock")))
                QCOMPARE(call.size, 0);
            hidden.insert(call.path);
        } else {
            QVERIFY(hidden.contains(call.path));
            QCOMPARE(call.size, 2000);
            shownAgain = call.path;
        }
    }
    QCOMPARE(hidden.size(), 2); // the part and its lock
    QVERIFY(!shownAgain.isEmpty());
    QCOMPARE(adapter.calls.last().path, shownAgain);
    QVERIFY(!adapter.calls.last().hidden);
}

QTEST_GUILESS_MAIN(TestSaveLeftovers)
#include "tst_save_leftovers.moc"
