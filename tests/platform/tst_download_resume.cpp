#include "desktop_hooks.h"
#include "media_bytes.h"
#include "platform/directory_chooser.h"
#include "platform/linux_adapter.h"
#include "save_outcome.h"
#include "sim_fixture.h"
#include "utils/file_saver.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

// A download whose connection breaks or stalls part-way goes on from where it stopped, against
// the local service's media host: what lands on disk, the ranges asked for, the bytes the
// service sent, the progress on the way, and the saves that still fail.
class TestDownloadResume : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void largeFileBrokenTwiceIsReadOnce();
    void resumeOrStartAgain_data();
    void resumeOrStartAgain();
    void withoutStrongValidatorStartsAgain_data();
    void withoutStrongValidatorStartsAgain();
    void partOfAnotherVersionIsRefused();
    void plainRequestNeedsTheWholeFile_data();
    void plainRequestNeedsTheWholeFile();
    void threeResumesAtMost_data();
    void threeResumesAtMost();
    void answerThatCannotContinueEndsTheSave_data();
    void answerThatCannotContinueEndsTheSave();
    void saveFlowTellsTheUsualResult_data();
    void saveFlowTellsTheUsualResult();

private:
    // Sets `fault` for the `nth` request to `path` (1-based) as it arrives.
    void faultForRequest(const QString &path, int nth, const sim::Fault &fault);

    std::unique_ptr<SimFixture> m_sim;
    QMetaObject::Connection m_hook;
};

namespace {

const QString fileName = QStringLiteral("作品.mp4");
const QByteArray earlier = QByteArrayLiteral("the file the user already had");
constexpr qint64 mebibyte = 1024 * 1024;

struct Progress {
    qint64 received = 0;
    qint64 total = 0;
};

// The digest of the media host's body for `name` of `size` bytes, revision `revision`.
QByteArray expectedDigest(const QString &name, qint64 size, int revision = 0) {
    const QString seed = revision == 0 ? name : name + QStringLiteral("#%1").arg(revision);
    const sim::BodySource source = sim::media::video(seed, size);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (qint64 at = 0; at < size; at += 4 * mebibyte)
        hash.addData(source(at, qMin(4 * mebibyte, size - at)));
    return hash.result();
}

QByteArray fileDigest(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Every entry of a folder, hidden ones included.
QStringList entriesOf(const QString &dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

// The requests the download client made. When the service closes a connection the network
// stack may send the same request once more on a fresh one and drop that answer unread; such
// a repeat is identical to the request before it, which the client never does itself (each
// resume asks from further on).
QList<sim::RecordedRequest> clientRequests(const QList<sim::RecordedRequest> &requests) {
    QList<sim::RecordedRequest> made;
    for (const auto &request : requests) {
        if (!made.isEmpty() && made.last().header("range") == request.header("range") &&
            made.last().header("if-range") == request.header("if-range"))
            continue;
        made.append(request);
    }
    return made;
}

// Where each request's "bytes=N-" range starts; 0 for a request without a range, -1 for any
// other range.
QList<qint64> rangeStarts(const QList<sim::RecordedRequest> &requests) {
    QList<qint64> starts;
    for (const auto &request : requests) {
        const QByteArray range = request.header("range");
        bool ok = !range.isEmpty();
        const qint64 start = range.startsWith("bytes=") && range.endsWith('-')
                                 ? range.mid(6).chopped(1).toLongLong(&ok)
                                 : -1;
        starts.append(range.isEmpty() ? 0 : ok ? start : -1);
    }
    return starts;
}

// Each request after the first asks for the rest from where the file ended, which lies within
// what the answer before it sent (`cut` bytes from its own start): a break may lose bytes that
// were on their way, at most what the connection's buffers hold.
bool resumesWithin(const QList<qint64> &starts, qint64 cut) {
    constexpr qint64 inFlight = 8 * 1024 * 1024;
    if (starts.isEmpty() || starts[0] != 0)
        return false;
    for (qsizetype i = 1; i < starts.size(); ++i) {
        const qint64 sent = starts[i - 1] + cut;
        if (starts[i] <= starts[i - 1] || starts[i] > sent || starts[i] < sent - inFlight)
            return false;
    }
    return true;
}

qint64 bytesSent(const QList<sim::RecordedRequest> &requests) {
    qint64 sum = 0;
    for (const auto &request : requests)
        sum += request.bodyBytesSent;
    return sum;
}

} // namespace

void TestDownloadResume::init() {
    m_sim = std::make_unique<SimFixture>();
    setDirectoryChooserHook([](QWidget *) { return QString(); });
}

void TestDownloadResume::cleanup() {
    QObject::disconnect(m_hook);
    setDirectoryChooserHook({});
    m_sim.reset();
}

void TestDownloadResume::faultForRequest(const QString &path, int nth, const sim::Fault &fault) {
    auto seen = std::make_shared<int>(0);
    m_hook = connect(&m_sim->service(), &sim::SimService::requestReceived, this,
                     [this, path, nth, fault, seen](const sim::RecordedRequest &request) {
                         if (request.path == path && ++*seen == nth)
                             m_sim->service().setFault(path, fault);
                     });
}

void TestDownloadResume::largeFileBrokenTwiceIsReadOnce() {
    constexpr qint64 size = 200 * mebibyte;
    constexpr qint64 cut = 70 * mebibyte;
    const QString path = QStringLiteral("/media/video/big.mp4");
    // The first answer and the first resumed one each break after 70 MiB.
    m_sim->service().setFault(path, sim::Fault::cut(cut, 2));
    QTemporaryDir dir;
    LinuxAdapter adapter;
    QList<Progress> progress;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        fileName,
        [&progress](qint64 received, qint64 total) {
            progress.append({received, total});
        },
        dir.path(), m_sim->origin() + path + QStringLiteral("?size=%1").arg(size)));

    QCOMPARE(outcome.failure, QString());
    QCOMPARE(entriesOf(dir.path()), QStringList{fileName});
    QCOMPARE(QFileInfo(outcome.path).size(), size);
    QVERIFY(fileDigest(outcome.path) == expectedDigest(QStringLiteral("big.mp4"), size));

    // Each request asks for the rest from where the file ended, with the first answer's tag.
    const auto requests = clientRequests(m_sim->service().requests(path));
    QCOMPARE(requests.size(), 3);
    QVERIFY(!requests[0].hasHeader("if-range"));
    const QList<qint64> starts = rangeStarts(requests);
    QVERIFY2(resumesWithin(starts, cut),
             qPrintable(QString::fromLatin1(requests[1].header("range") + ' ' +
                                            requests[2].header("range"))));
    const QByteArray etag = requests[1].header("if-range");
    QVERIFY(etag.startsWith('"') && etag.endsWith('"'));
    QCOMPARE(requests[2].header("if-range"), etag);
    // The two broken answers sent `cut` bytes each, the last one the rest: only the bytes lost
    // on their way at a break left the service twice.
    const qint64 sent = bytesSent(requests);
    QCOMPARE(sent, 2 * cut + (size - starts[2]));
    qInfo("a %lld-byte file broken twice: %lld bytes sent, %lld of them twice", size, sent,
          sent - size);

    // Progress goes on counting up to the whole file, always of the same total.
    QVERIFY(!progress.isEmpty());
    for (qsizetype i = 0; i < progress.size(); ++i) {
        QVERIFY(progress[i].received > (i > 0 ? progress[i - 1].received : 0));
        QCOMPARE(progress[i].total, size);
    }
    QCOMPARE(progress.last().received, size);
}

void TestDownloadResume::resumeOrStartAgain_data() {
    QTest::addColumn<QString>("path");       // a media path
    QTest::addColumn<QString>("query");      // its query
    QTest::addColumn<bool>("stall");         // the first answer stalls instead of breaking
    QTest::addColumn<int>("revision");       // the file's revision from the second request on
    QTest::addColumn<QByteArray>("ifRange"); // "etag", "date" or "" (none sent)
    QTest::addColumn<bool>("startsAgain");   // the second answer is the whole file

    const QString size = QStringLiteral("?size=3000000");
    QTest::newRow("broken, range honoured")
        << "/media/video/a.mp4" << size << false << 0 << QByteArray("etag") << false;
    QTest::newRow("stalled, range honoured")
        << "/media/video/a.mp4" << size << true << 0 << QByteArray("etag") << false;
    QTest::newRow("only a date to check against")
        << "/media/video/a.mp4" << size + "&validators=modified" << false << 0 << QByteArray("date")
        << false;
    QTest::newRow("server ignores the range")
        << "/media/norange/a.mp4" << size << false << 0 << QByteArray("etag") << true;
    QTest::newRow("file changed meanwhile")
        << "/media/video/a.mp4" << size << false << 1 << QByteArray("etag") << true;
    QTest::newRow("file changed meanwhile, checked by date")
        << "/media/video/a.mp4" << size + "&validators=modified" << false << 1 << QByteArray("date")
        << true;
}

void TestDownloadResume::resumeOrStartAgain() {
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(bool, stall);
    QFETCH(int, revision);
    QFETCH(QByteArray, ifRange);
    QFETCH(bool, startsAgain);
    constexpr qint64 size = 3000000;
    constexpr qint64 cut = 1234567;

    m_sim->service().setFault(path,
                              stall ? sim::Fault::stalledAt(cut, 1) : sim::Fault::cut(cut, 1));
    if (revision != 0) {
        m_hook = connect(&m_sim->service(), &sim::SimService::requestReceived, this,
                         [this, path, revision](const sim::RecordedRequest &request) {
                             if (request.path == path && request.hasHeader("range"))
                                 m_sim->service().setMediaRevision(path, revision);
                         });
    }
    QTemporaryDir dir;
    DownloadLimits limits;
    if (stall)
        limits.deadlines.silence = std::chrono::milliseconds(500);
    LinuxAdapter adapter(limits);
    QList<Progress> progress;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        fileName,
        [&progress](qint64 received, qint64 total) {
            progress.append({received, total});
        },
        dir.path(), m_sim->origin() + path + query));

    QCOMPARE(outcome.failure, QString());
    QCOMPARE(entriesOf(dir.path()), QStringList{fileName});
    QVERIFY(fileDigest(outcome.path) ==
            expectedDigest(path.section(u'/', -1), size, startsAgain ? revision : 0));

    const auto requests = clientRequests(m_sim->service().requests(path));
    QCOMPARE(requests.size(), 2);
    const QList<qint64> starts = rangeStarts(requests);
    QVERIFY(resumesWithin(starts, cut));
    const QByteArray sentIfRange = requests[1].header("if-range");
    if (ifRange == "etag")
        QVERIFY2(sentIfRange.startsWith('"'), sentIfRange.constData());
    else if (ifRange == "date")
        QVERIFY2(sentIfRange.endsWith(" GMT"), sentIfRange.constData());
    else
        QVERIFY(!requests[1].hasHeader("if-range"));
    // The whole file again after the cut, or the rest from where the file ended.
    QCOMPARE(bytesSent(requests), cut + (startsAgain ? size : size - starts[1]));

    // Progress counts on from the break, or from zero again with the whole file.
    qsizetype restart = -1;
    for (qsizetype i = 1; i < progress.size(); ++i) {
        if (progress[i].received <= progress[i - 1].received) {
            QCOMPARE(restart, -1);
            restart = i;
        }
        QCOMPARE(progress[i].total, size);
    }
    QCOMPARE(restart >= 0, startsAgain);
    if (startsAgain)
        QVERIFY(progress[restart].received < cut);
    QCOMPARE(progress.last().received, size);
}

void TestDownloadResume::withoutStrongValidatorStartsAgain_data() {
    QTest::addColumn<QString>("validators"); // what the media host sends
    QTest::addColumn<int>("revision");       // the file's revision from the second request on

    QTest::newRow("no validator") << "none" << 0;
    QTest::newRow("no validator, file changed meanwhile") << "none" << 1;
    QTest::newRow("only a weak tag, file changed meanwhile") << "weak" << 1;
    QTest::newRow("a date too close to the answer's") << "recent" << 0;
}

void TestDownloadResume::withoutStrongValidatorStartsAgain() {
    QFETCH(QString, validators);
    QFETCH(int, revision);
    constexpr qint64 size = 3000000;
    constexpr qint64 cut = 1234567;
    const QString path = QStringLiteral("/media/video/w.mp4");
    m_sim->service().setFault(path, sim::Fault::cut(cut, 1));
    m_hook = connect(&m_sim->service(), &sim::SimService::requestReceived, this,
                     [this, path, revision](const sim::RecordedRequest &request) {
                         if (request.path == path && m_sim->service().requestCount(path) > 1)
                             m_sim->service().setMediaRevision(path, revision);
                     });
    QTemporaryDir dir;
    LinuxAdapter adapter;
    QList<Progress> progress;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        fileName,
        [&progress](qint64 received, qint64 total) {
            progress.append({received, total});
        },
        dir.path(),
        m_sim->origin() + path +
            QStringLiteral("?size=%1&validators=%2").arg(size).arg(validators)));

    QCOMPARE(outcome.failure, QString());
    QCOMPARE(entriesOf(dir.path()), QStringList{fileName});
    // The whole file of one version, never the start of one joined to the rest of another.
    QVERIFY(fileDigest(outcome.path) == expectedDigest(QStringLiteral("w.mp4"), size, revision));
    // Asked for again from its first byte: nothing tells whether the rest would belong.
    const auto requests = m_sim->service().requests(path);
    QVERIFY(requests.size() >= 2);
    for (const auto &request : requests) {
        QVERIFY(!request.hasHeader("range"));
        QVERIFY(!request.hasHeader("if-range"));
    }
    // Progress counts from zero again, once.
    int restarts = 0;
    for (qsizetype i = 1; i < progress.size(); ++i)
        restarts += progress[i].received <= progress[i - 1].received ? 1 : 0;
    QCOMPARE(restarts, 1);
    QCOMPARE(progress.last().received, size);
}

void TestDownloadResume::partOfAnotherVersionIsRefused() {
    // A server that ignores If-Range hands out the rest of a file that changed after the break:
    // a 206 with the right range and length, but another ETag.
    constexpr qint64 size = 3000000;
    constexpr qint64 cut = 1234567;
    const QString path = QStringLiteral("/media/video/v.mp4");
    m_sim->service().setFault(path, sim::Fault::cut(cut, 1));
    m_hook = connect(&m_sim->service(), &sim::SimService::requestReceived, this,
                     [this, path](const sim::RecordedRequest &request) {
                         if (request.path == path && request.hasHeader("range"))
                             m_sim->service().setMediaRevision(path, 1);
                     });
    QTemporaryDir dir;
    LinuxAdapter adapter;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        fileName, {}, dir.path(),
        m_sim->origin() + path + QStringLiteral("?size=%1&ifrange=ignore").arg(size)));

    QCOMPARE(outcome.failure, QString());
    QCOMPARE(entriesOf(dir.path()), QStringList{fileName});
    QVERIFY(fileDigest(outcome.path) == expectedDigest(QStringLiteral("v.mp4"), size, 1));
    // The first answer, the refused part of the other version, the whole file again.
    const auto requests = clientRequests(m_sim->service().requests(path));
    QCOMPARE(requests.size(), 3);
    QVERIFY(!requests[0].hasHeader("range"));
    QVERIFY(requests[1].header("if-range").startsWith('"'));
    QVERIFY(!requests[2].hasHeader("range"));
}

void TestDownloadResume::plainRequestNeedsTheWholeFile_data() {
    QTest::addColumn<QByteArray>("range"); // Content-Range of a 206 to the first request
    QTest::addColumn<qint64>("length");    // its body's length
    QTest::addColumn<QString>("failure");

    const QString partial = QStringLiteral("服务器只返回了文件的一部分（HTTP 206）");
    QTest::newRow("the first bytes of a larger file")
        << QByteArray("bytes 0-999/900000") << qint64(1000) << partial;
    QTest::newRow("a part from the middle")
        << QByteArray("bytes 1000-1999/900000") << qint64(1000) << partial;
    QTest::newRow("a part of unknown length")
        << QByteArray("bytes 0-999/*") << qint64(1000) << partial;
    QTest::newRow("no range named") << QByteArray() << qint64(1000) << partial;
    QTest::newRow("the whole file as one part")
        << QByteArray("bytes 0-999/1000") << qint64(1000) << QString();
}

void TestDownloadResume::plainRequestNeedsTheWholeFile() {
    QFETCH(QByteArray, range);
    QFETCH(qint64, length);
    QFETCH(QString, failure);
    const QString path = QStringLiteral("/media/video/p.mp4");
    sim::Fault answer = sim::Fault::answer(206, QByteArray(length, '\x90'));
    answer.contentType = "video/mp4";
    if (!range.isEmpty())
        answer.headers = {{"Content-Range", range}};
    m_sim->service().setFault(path, answer);
    QTemporaryDir dir;
    const QString target = dir.filePath(fileName);
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    LinuxAdapter adapter;
    const SaveOutcome outcome =
        saveOutcome(adapter.saveFile(fileName, {}, dir.path(), m_sim->origin() + path));

    QCOMPARE(outcome.failure, failure);
    QCOMPARE(entriesOf(dir.path()), QStringList{fileName});
    QCOMPARE(m_sim->service().requestCount(path), 1);
    QFile file(target);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), failure.isEmpty() ? length : qint64(earlier.size()));
}

void TestDownloadResume::threeResumesAtMost_data() {
    QTest::addColumn<int>("interruptions"); // of the first answers; -1: every one
    QTest::addColumn<bool>("stall");
    QTest::addColumn<QString>("failure");

    const QString broken = QStringLiteral("连接中断，下载没有完成");
    QTest::newRow("broken three times, then whole") << 3 << false << "";
    QTest::newRow("broken every time") << -1 << false << broken;
    QTest::newRow("stalled every time") << -1 << true << "下载超时：0.4 秒内没有收到数据";
}

void TestDownloadResume::threeResumesAtMost() {
    QFETCH(int, interruptions);
    QFETCH(bool, stall);
    QFETCH(QString, failure);
    const QString path = QStringLiteral("/media/video/b.mp4");
    constexpr qint64 size = 2000000;
    constexpr qint64 cut = 300000;
    // Every answer breaks until the client has made `interruptions` requests of its own (a
    // repeat by the network stack does not count), then they are whole.
    m_sim->service().setFault(path, stall ? sim::Fault::stalledAt(cut) : sim::Fault::cut(cut));
    if (interruptions >= 0) {
        m_hook =
            connect(&m_sim->service(), &sim::SimService::requestReceived, this,
                    [this, path, interruptions](const sim::RecordedRequest &) {
                        if (clientRequests(m_sim->service().requests(path)).size() > interruptions)
                            m_sim->service().clearFaults();
                    });
    }

    QTemporaryDir dir;
    const QString target = dir.filePath(fileName);
    {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }
    DownloadLimits limits;
    // Short only where the stall is the point: a busy machine must not see one elsewhere.
    if (stall)
        limits.deadlines.silence = std::chrono::milliseconds(400);
    LinuxAdapter adapter(limits);
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        fileName, {}, dir.path(), m_sim->origin() + path + QStringLiteral("?size=%1").arg(size)));

    QCOMPARE(outcome.failure, failure);
    QCOMPARE(entriesOf(dir.path()), QStringList{fileName});
    // The first request and three that resume it, each from where the last one stopped.
    const auto requests = clientRequests(m_sim->service().requests(path));
    QCOMPARE(requests.size(), 4);
    const QList<qint64> starts = rangeStarts(requests);
    QVERIFY(resumesWithin(starts, cut));
    QCOMPARE(bytesSent(requests), 3 * cut + (failure.isEmpty() ? size - starts[3] : cut));
    if (failure.isEmpty()) {
        QVERIFY(fileDigest(target) == expectedDigest(QStringLiteral("b.mp4"), size));
    } else {
        QFile file(target);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), earlier);
    }
}

void TestDownloadResume::answerThatCannotContinueEndsTheSave_data() {
    QTest::addColumn<qint64>("cut");       // where the first answer breaks
    QTest::addColumn<int>("status");       // of the second answer; 0: none asked
    QTest::addColumn<QByteArray>("range"); // its Content-Range
    QTest::addColumn<QString>("failure");
    QTest::addColumn<int>("requests");

    const QString broken = QStringLiteral("连接中断，下载没有完成");
    QTest::newRow("broken before any byte") << qint64(0) << 0 << QByteArray() << broken << 1;
    QTest::newRow("part from elsewhere")
        << qint64(1000) << 206 << QByteArray("bytes 0-999/100000") << broken << 2;
    QTest::newRow("part of a file of another length")
        << qint64(1000) << 206 << QByteArray("bytes 1000-1999/2000") << broken << 2;
    QTest::newRow("part without a range") << qint64(1000) << 206 << QByteArray() << broken << 2;
    QTest::newRow("refused") << qint64(1000) << 403 << QByteArray() << "服务器返回错误（HTTP 403）"
                             << 2;
    QTest::newRow("range not satisfiable")
        << qint64(1000) << 416 << QByteArray("bytes */100000") << "服务器返回错误（HTTP 416）" << 2;
    QTest::newRow("no content") << qint64(1000) << 204 << QByteArray() << broken << 2;
}

void TestDownloadResume::answerThatCannotContinueEndsTheSave() {
    QFETCH(qint64, cut);
    QFETCH(int, status);
    QFETCH(QByteArray, range);
    QFETCH(QString, failure);
    QFETCH(int, requests);
    const QString path = QStringLiteral("/media/video/c.mp4");
    m_sim->service().setFault(path, sim::Fault::cut(cut, 1));
    if (status != 0) {
        const QByteArray body = status == 204 ? QByteArray() : QByteArray(1000, '\x90');
        sim::Fault answer = sim::Fault::answer(status, body, 1);
        answer.contentType = "video/mp4";
        if (!range.isEmpty())
            answer.headers = {{"Content-Range", range}};
        faultForRequest(path, 2, answer);
    }
    QTemporaryDir dir;
    LinuxAdapter adapter;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        fileName, {}, dir.path(), m_sim->origin() + path + QStringLiteral("?size=100000")));

    QCOMPARE(outcome.failure, failure);
    QCOMPARE(entriesOf(dir.path()), QStringList());
    QCOMPARE(m_sim->service().requestCount(path), requests);
}

void TestDownloadResume::saveFlowTellsTheUsualResult_data() {
    QTest::addColumn<int>("cuts"); // -1: every answer
    QTest::addColumn<QString>("message");
    QTest::newRow("broken twice, then saved") << 2 << "^已保存：.*作品\\.mp4$";
    QTest::newRow("broken every time") << -1 << "^保存失败：连接中断，下载没有完成$";
}

void TestDownloadResume::saveFlowTellsTheUsualResult() {
    QFETCH(int, cuts);
    QFETCH(QString, message);
    DesktopHooks desktop;
    QWidget window;
    window.resize(800, 600);
    auto *page = new QWidget(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString path = QStringLiteral("/media/video/flow.mp4");
    // 2 MB cut after 400 kB of each answer: four answers cut in a row never finish it.
    m_sim->service().setFault(path, sim::Fault::cut(400000, cuts));

    bool done = false;
    [](QWidget *context, QString url, bool *ended) -> QCoro::Task<> {
        co_await saveFileWithDialog(context, fileName, url);
        *ended = true;
    }(page, m_sim->origin() + path + QStringLiteral("?size=2000000"), &done);
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);

    const QStringList messages = DesktopHooks::messagesIn(&window);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(QRegularExpression(message).match(messages[0]).hasMatch(), qPrintable(messages[0]));
    QCOMPARE(desktop.downloaded(),
             cuts < 0 ? QStringList() : QStringList{QStringLiteral("作品.mp4")});
}

QTEST_MAIN(TestDownloadResume)
#include "tst_download_resume.moc"
