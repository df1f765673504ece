/*
 * Drives real saves over HTTP from a simulated media host into temporary directories and compares
 * the result, the folder and the reported progress with what each case expects. One service and
 * one probe are members shared by all the tests, while each test makes its own folder and adapter,
 * or its own client. Faults are therefore cleared by the test that sets them, and counts of
 * requests use either a difference or a path of their own. The last test goes below the adapter
 * and destroys the client in the middle of a transfer.
 */
#include "http_probe.h"
#include "platform/directory_chooser.h"
#include "platform/linux_adapter.h"
#include "save_outcome.h"
#include "sim_fixture.h"
#include "tls_endpoint.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>

// Saving files from the local service's media host into a real directory: what lands on disk,
// the progress reported on the way, and that a failed or refused download loses nothing.
class TestFileDownload : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void savesOrLeavesEarlierFile_data();
    void savesOrLeavesEarlierFile();
    void answerLateOrNever_data();
    void answerLateOrNever();
    void sendsClientHeaders_data();
    void sendsClientHeaders();
    void neverFromHttpsToHttp();
    void createsMissingDirectories();
    void anyNameItIsGivenSaves_data();
    void anyNameItIsGivenSaves();
    void clientGoneDuringDownloadEndsCancelled();

private:
    QByteArray mediaBytes(const QString &path);

    // Held by value, so the service outlives a single test or data row. A fault left set on it
    // would still be there for the next row.
    SimFixture m_sim;
    HttpProbe m_probe;
    int m_chooserAsked = 0;
};

namespace {

const QString fileName = QStringLiteral("作品.mp4");
const QByteArray earlier = QByteArrayLiteral("the file the user already had");

// One call of the progress callback. Where the length is not known, the checks expect a total of
// zero or less.
struct Progress {
    qint64 received = 0;
    qint64 total = 0;
};

// A file that cannot be opened reads the same as an empty one, so compare the result with content
// known not to be empty.
QByteArray readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every entry of a folder, hidden ones included.
QStringList entriesOf(const QString &dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

} // namespace

void TestFileDownload::init() {
    m_chooserAsked = 0;
    // Takes the place of the folder dialog: it counts the call and answers with an empty path. The
    // count starts from zero for each row, because init() runs before each one.
    setDirectoryChooserHook([this](QWidget *) {
        ++m_chooserAsked;
        return QString();
    });
}

void TestFileDownload::cleanup() {
    // The hook captures this, so it is replaced by an empty one before the test object can go
    // away.
    setDirectoryChooserHook({});
}

// Fetches the reference bytes through the probe, independently of the download client under test.
// A status other than 200 gives an empty array, which the caller must reject before comparing, or
// a failed fetch could match an empty file.
QByteArray TestFileDownload::mediaBytes(const QString &path) {
    const HttpResult result = m_probe.get(m_sim.mediaUrl(path));
    return result.status == 200 ? result.body : QByteArray();
}

void TestFileDownload::savesOrLeavesEarlierFile_data() {
    QTest::addColumn<QString>("path");     // under /media/, or an address of another scheme
    QTest::addColumn<QString>("failure");  // empty: the save succeeds
    QTest::addColumn<QString>("sameAs");   // a video whose bytes the saved file holds
    QTest::addColumn<bool>("totalStated"); // progress carries the real length
    QTest::addColumn<int>("receiveLimitMs");

    const QString webPage = QStringLiteral("下载被拒绝（返回的是网页），请换一条线路重试");
    const QString broken = QStringLiteral("连接中断，下载没有完成");
    const QString scheme = QStringLiteral("只能下载 http 或 https 地址");

    QTest::newRow("video") << "video/a.mp4?size=300000"
                           << ""
                           << "video/a.mp4?size=300000" << true << 0;
    QTest::newRow("larger than the read buffer") << "video/b.mp4?size=3000000"
                                                 << ""
                                                 << "video/b.mp4?size=3000000" << true << 0;
    // The bytes to compare with come from the video route under the same name and size, because
    // this route is itself what is being tested.
    QTest::newRow("no length") << "nolength/c.mp4?size=200000"
                               << ""
                               << "video/c.mp4?size=200000" << false << 0;
    // The saved file must equal the plain video, and progress must end at that size too. No total
    // may be reported on the way.
    QTest::newRow("compressed") << "gzip/d.mp4?size=200000"
                                << ""
                                << "video/d.mp4?size=200000" << false << 0;
    QTest::newRow("redirect to the file") << "redirect/1?size=4096"
                                          << ""
                                          << "video/redirected.mp4?size=4096" << true << 0;
    // Together with the six redirects below, this pins the limit from both sides: the fifth is
    // still followed, the sixth ends the save.
    QTest::newRow("five redirects, the limit") << "redirect/5?size=4096"
                                               << ""
                                               << "video/redirected.mp4?size=4096" << true << 0;
    // Each redirect carries a page and its length; the final answer states no length.
    QTest::newRow("redirects to a chunked answer")
        << "redirect/3?size=300000&end=chunked&page=20000"
        << ""
        << "video/redirected.mp4?size=300000" << false << 0;
    QTest::newRow("chunked") << "chunked/c2.mp4?size=70000"
                             << ""
                             << "video/c2.mp4?size=70000" << false << 0;
    QTest::newRow("range ignored") << "norange/e.mp4"
                                   << ""
                                   << "video/e.mp4" << true << 0;

    QTest::newRow("403") << "fail/403"
                         << "服务器返回错误（HTTP 403）"
                         << "" << false << 0;
    QTest::newRow("500") << "fail/500"
                         << "服务器返回错误（HTTP 500）"
                         << "" << false << 0;
    QTest::newRow("web page with 200") << "fail/html" << webPage << "" << false << 0;
    QTest::newRow("empty body") << "fail/empty"
                                << "下载失败，文件内容为空"
                                << "" << false << 0;
    QTest::newRow("six redirects") << "redirect/6"
                                   << "重定向次数过多（超过 5 次）"
                                   << "" << false << 0;
    // The 300 ms limit in the last column is what the message shows as 0.3 seconds, so change both
    // together.
    QTest::newRow("stall") << "stall/f.mp4?size=100000"
                           << "下载超时：0.3 秒内没有收到数据"
                           << "" << false << 300;
    QTest::newRow("dropped connection") << "drop/g.mp4?size=400000" << broken << "" << false << 0;
    QTest::newRow("file scheme") << "file:///etc/hostname" << scheme << "" << false << 0;
    QTest::newRow("ftp scheme") << "ftp://127.0.0.1/a.mp4" << scheme << "" << false << 0;
    QTest::newRow("data scheme") << "data:video/mp4;base64,AAAAGGZ0eXA=" << scheme << "" << false
                                 << 0;
    QTest::newRow("qrc scheme") << "qrc:/a.mp4" << scheme << "" << false << 0;
    // The scheme is an accepted one, but without slashes a.mp4 is parsed as a path and the host
    // stays empty. The refusal has the same message as a foreign scheme.
    QTest::newRow("no host") << "https:a.mp4" << scheme << "" << false << 0;
}

void TestFileDownload::savesOrLeavesEarlierFile() {
    QFETCH(QString, path);
    QFETCH(QString, failure);
    QFETCH(QString, sameAs);
    QFETCH(bool, totalStated);
    QFETCH(int, receiveLimitMs);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString target = dir.filePath(fileName);
    {
        // The inner scope closes the file, which flushes the old content to disk before the
        // adapter works on the same name.
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(earlier);
    }

    DownloadLimits limits;
    // Zero keeps the default deadlines. Otherwise both are shortened, so the limit holds while
    // waiting for the headers as well as between pieces of the body.
    if (receiveLimitMs > 0)
        limits.deadlines.headers = limits.deadlines.silence =
            std::chrono::milliseconds(receiveLimitMs);
    LinuxAdapter adapter(limits);
    QList<Progress> progress;
    // A colon marks a complete address: "qrc:/a.mp4" is passed on as it is, while "fail/403"
    // becomes an address on the media host. A media path containing a colon would be mistaken for
    // an address.
    const QString url = path.contains(QLatin1Char(':')) ? path : m_sim.mediaUrl(path);
    // Earlier rows used the same service, so the check below compares with this count and not with
    // zero.
    const int requestsBefore = m_sim.service().requests().size();

    const SaveOutcome outcome = saveOutcome(adapter.saveFile(
        fileName,
        [&progress](qint64 received, qint64 total) {
            progress.append({received, total});
        },
        dir.path(), url));

    // A directory was passed in, so the chooser must not be asked.
    QCOMPARE(m_chooserAsked, 0);
    QCOMPARE(outcome.failure, failure);
    // Holds for success and failure alike: the target is the sole entry, so a temporary file left
    // behind fails the row even if it is hidden.
    QCOMPARE(entriesOf(dir.path()), QStringList{fileName});
    if (!failure.isEmpty()) {
        QCOMPARE(outcome.path, QString());
        QCOMPARE(readAll(target), earlier);
        // A refused address must not cause a request at all. Since the prefix includes the colon,
        // "https:a.mp4" is checked here too.
        if (url.startsWith(QLatin1String("http:")) == false)
            QCOMPARE(m_sim.service().requests().size(), requestsBefore);
        return;
    }

    QCOMPARE(outcome.path, target);
    // Fetched after the save, so this extra request cannot disturb the count taken before it.
    const QByteArray expected = mediaBytes(sameAs);
    QVERIFY(!expected.isEmpty());
    QVERIFY(readAll(target) == expected);

    QVERIFY(!progress.isEmpty());
    QCOMPARE(progress.last().received, qint64(expected.size()));
    for (qsizetype i = 0; i < progress.size(); ++i) {
        // The first report must be above zero and each later one above the last, so a repeated or
        // falling count fails.
        QVERIFY(progress[i].received > (i > 0 ? progress[i - 1].received : 0));
        if (totalStated)
            QCOMPARE(progress[i].total, qint64(expected.size()));
        else
            QVERIFY(progress[i].total <= 0);
    }
}

void TestFileDownload::answerLateOrNever_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<int>("receiveLimitMs");
    QTest::addColumn<QString>("failure");

    // Each row sets the other cause far out of reach: here the answer would take 60 seconds
    // against a limit of 0.3, and below the limit is 60 seconds while the connection closes at
    // once.
    QTest::newRow("answer later than the receive limit")
        << 60000 << false << 300 << "下载超时：0.3 秒内没有收到数据";
    QTest::newRow("connection closed without an answer")
        << 0 << true << 60000 << "连接中断，下载没有完成";
}

void TestFileDownload::answerLateOrNever() {
    QFETCH(int, delayMs);
    QFETCH(bool, drop);
    QFETCH(int, receiveLimitMs);
    QFETCH(QString, failure);

    m_sim.service().setFault(QStringLiteral("/media/video/late.mp4"),
                             drop ? sim::Fault::dropped() : sim::Fault::delayed(delayMs));
    QTemporaryDir dir;
    DownloadLimits limits;
    limits.deadlines.headers = limits.deadlines.silence = std::chrono::milliseconds(receiveLimitMs);
    LinuxAdapter adapter(limits);
    const SaveOutcome outcome =
        saveOutcome(adapter.saveFile(fileName, {}, dir.path(), m_sim.mediaUrl("video/late.mp4")));
    // Cleared before the checks, because a failing QCOMPARE returns from the function and would
    // leave the fault set for later tests.
    m_sim.service().clearFaults();

    QCOMPARE(outcome.failure, failure);
    // Not an exact count: the network stack may repeat a request by itself when the connection
    // closes without an answer.
    QVERIFY(m_sim.service().requestCount(QStringLiteral("/media/video/late.mp4")) > 0);
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

void TestFileDownload::sendsClientHeaders_data() {
    QTest::addColumn<QString>("server"); // where the file is: "same", or behind a redirect to
                                         // "another" local server

    QTest::newRow("asked server") << "same";
    QTest::newRow("another server behind a redirect") << "another";
}

void TestFileDownload::sendsClientHeaders() {
    QFETCH(QString, server);
    SimFixture other;
    QString url = m_sim.mediaUrl("video/h.mp4?size=1000");
    // The service whose log is examined. In the redirect row that is the other one, so the headers
    // checked are those sent after the redirect was followed.
    SimFixture &serving = server == u"same" ? m_sim : other;
    if (server == u"another") {
        m_sim.service().setFault(QStringLiteral("/media/video/r.mp4"),
                                 sim::Fault::redirect(other.mediaUrl("video/h.mp4?size=1000")));
        url = m_sim.mediaUrl("video/r.mp4");
    }
    QTemporaryDir dir;
    LinuxAdapter adapter;
    const SaveOutcome outcome = saveOutcome(adapter.saveFile(fileName, {}, dir.path(), url));
    m_sim.service().clearFaults();
    QCOMPARE(outcome.failure, QString());
    QCOMPARE(QFileInfo(outcome.path).size(), 1000);

    // Exactly one request is expected, so this path must stay unused by other tests on the shared
    // service.
    const auto requests = serving.service().requests(QStringLiteral("/media/video/h.mp4"));
    QCOMPARE(requests.size(), 1);
    const sim::RecordedRequest &request = requests.first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.header("user-agent"), QByteArray("veldo-client"));
    QCOMPARE(request.header("referer"), QByteArray("https://www.douyin.com/"));
    QVERIFY(!request.hasHeader("token"));
    QVERIFY(!request.hasHeader("platform"));
    QVERIFY(!request.hasHeader("authorization"));
    QVERIFY(!request.hasHeader("cookie"));
}

void TestFileDownload::neverFromHttpsToHttp() {
    TlsEndpoint tls;
    QVERIFY(tls.isListening());
    const TlsEndpoint::Trust trusted = tls.trust(); // for this test only
    tls.setAnswer("HTTP/1.1 302 Found\r\nLocation: " + m_sim.mediaUrl("video/s.mp4").toUtf8() +
                  "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");

    QTemporaryDir dir;
    LinuxAdapter adapter;
    const SaveOutcome outcome = saveOutcome(
        adapter.saveFile(fileName, {}, dir.path(), tls.origin() + QStringLiteral("/a.mp4")));

    // This message, unlike a connection error, shows that the TLS answer was read and its Location
    // was what ended the save.
    QCOMPARE(outcome.failure, QStringLiteral("拒绝从 https 重定向到 http 地址"));
    QCOMPARE(m_sim.service().requestCount(QStringLiteral("/media/video/s.mp4")), 0);
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

void TestFileDownload::createsMissingDirectories() {
    QTemporaryDir dir;
    // Two levels are missing, so creating just the last one would not be enough.
    const QString directory = dir.filePath(QStringLiteral("视频/新建"));
    LinuxAdapter adapter;
    const SaveOutcome outcome = saveOutcome(
        adapter.saveFile(fileName, {}, directory, m_sim.mediaUrl("video/i.mp4?size=1000")));
    QCOMPARE(outcome.failure, QString());
    QCOMPARE(outcome.path, directory + QLatin1Char('/') + fileName);
    QCOMPARE(QFileInfo(outcome.path).size(), 1000);
}

void TestFileDownload::anyNameItIsGivenSaves_data() {
    QTest::addColumn<QString>("name");

    QTest::newRow("an emoji") << QStringLiteral("作品\U0001F600.mp4");
    // Half of a surrogate pair cannot be written in the local encoding as it is; the file
    // still saves, under the name the file system gives it.
    QTest::newRow("the first half of an emoji") << QStringLiteral("作品") + QChar(0xD83D) + ".mp4";
    QTest::newRow("the second half of an emoji") << QChar(0xDE00) + QStringLiteral("作品.mp4");
}

void TestFileDownload::anyNameItIsGivenSaves() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    LinuxAdapter adapter;
    SaveOutcome outcome;
    // Turns an exception that escapes the save into a failure of this row with its text.
    try {
        outcome = saveOutcome(
            adapter.saveFile(name, {}, dir.path(), m_sim.mediaUrl("video/j.mp4?size=1000")));
    } catch (const std::exception &error) {
        QFAIL(error.what());
    }
    QCOMPARE(outcome.failure, QString());
    // The path is reported with the name as given, even where the name on disk differs. That is
    // why the folder is checked below by its number of entries and not by name.
    QCOMPARE(outcome.path, dir.filePath(name));
    QCOMPARE(QFileInfo(outcome.path).size(), 1000);
    QCOMPARE(entriesOf(dir.path()).size(), 1);
}

void TestFileDownload::clientGoneDuringDownloadEndsCancelled() {
    // Headers and the first kilobyte, then nothing: the download is under way when its client
    // goes.
    QTemporaryDir dir;
    QFile file(dir.filePath(fileName));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // On the heap so that it can be destroyed while its download is still running.
    auto client = std::make_unique<DownloadClient>();
    qint64 received = 0;
    // Unset while the download runs, an empty string once it succeeds, and the message if it
    // fails.
    std::optional<QString> failure;
    // The lambda object is gone at the end of this statement while the coroutine goes on, so
    // everything it needs comes in as parameters, which live in the coroutine's frame, and not as
    // captures. The client is a reference and is not touched again after the co_await, since it
    // may be destroyed by then.
    [](DownloadClient &downloads, QUrl url, QFile *into, qint64 *progress,
       std::optional<QString> *ended) -> QCoro::Task<> {
        try {
            co_await downloads.download(url, into,
                                        [progress](qint64 bytes, qint64) { *progress = bytes; });
            *ended = QString();
        } catch (const SaveFailure &error) {
            *ended = error.message();
        }
    }(*client, QUrl(m_sim.mediaUrl("stall/gone.mp4?size=100000")), &file, &received, &failure);
    // Runs the event loop until bytes have arrived; without this the client could go before the
    // transfer had begun.
    QTRY_VERIFY(received > 0);

    client.reset();
    // Waits for the coroutine to end, so a download left hanging by the loss of its client fails
    // here on the timeout.
    QTRY_VERIFY(failure.has_value());
    QCOMPARE(*failure, QStringLiteral("下载已取消"));
}

// Creates a QCoreApplication without a GUI, so no widget can be built here and a real folder
// dialog could not open.
QTEST_GUILESS_MAIN(TestFileDownload)
#include "tst_file_download.moc"
