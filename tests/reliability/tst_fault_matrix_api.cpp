#include "api/user_api.h"
#include "secret_watch.h"
#include "tool_page_fixture.h"

#include <vector>

#include <QPointer>
#include <QTcpServer>
#include <QTest>

// The fault matrix, service rows: the parse page of the real window asks the local service,
// which answers with one fault; the page shows the message the user reads, nothing crashes and
// no secret reaches the settings folder or anything the client printed.
class TestFaultMatrixApi : public QObject {
    Q_OBJECT
private slots:
    void parseFaults_data();
    void parseFaults();
    void refusedConnection();
    void rejectionStormSignsInOnce();
    void failedReloginShowsTheRejection();
};

Q_DECLARE_METATYPE(sim::Fault)

namespace {

const QString shareText = QStringLiteral(
    "3.84 复制打开抖音，看看【小猫的一天】 https://v.douyin.com/iRNBho5/ 复制此链接");
const QString parsePath = QStringLiteral("/mp.douyin/parse");
const QString badFormat = QStringLiteral("服务端返回格式异常");

// Starts the window, waits for the sign-in and presses "开始解析" on the parse page; returns
// the page's error line once the parse has ended (nothing when it succeeded).
std::optional<QString> parseOnce(ToolPageFixture &f) {
    QWidget *page = f.page(0);
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return !f.action(page)->isLoading(); }, waitMs))
        return QStringLiteral("still busy");
    return ToolPageFixture::error(page);
}

// Asserts that no secret the client sent is in its settings folder or in what it printed.
void verifyNothingLeaked(ToolPageFixture &f, const SecretWatch &watch) {
    const QSet<QString> secrets = SecretWatch::secretsSentTo(f.sim.service());
    QVERIFY(!secrets.isEmpty()); // the sign-in sent a device code at least
    QCOMPARE(watch.leaked(secrets, f.settingsDir.path()), QStringList());
}

QByteArray nested(int levels) {
    return R"({"code":1,"data":)" + QByteArray("[").repeated(levels) +
           QByteArray("]").repeated(levels) + "}";
}

} // namespace

void TestFaultMatrixApi::parseFaults_data() {
    QTest::addColumn<sim::Fault>("fault");
    QTest::addColumn<QString>("message"); // the page's error line; empty: a result, no error

    QTest::newRow("answer later than the receive limit")
        << sim::Fault::delayed(6000) << QStringLiteral("请求超时，请检查网络");
    QTest::newRow("connection closed without an answer")
        << sim::Fault::dropped() << QStringLiteral("网络连接失败，请检查网络");
    QTest::newRow("bad status 502") << sim::Fault::answer(502) << QStringLiteral("服务异常（502）");
    QTest::newRow("bad status 404 with a web page")
        << sim::Fault::answer(404, QByteArray("<html>404</html>"))
        << QStringLiteral("服务异常（404）");
    // Followed as a GET without the form and the token, to a server that is not there.
    QTest::newRow("redirect to another server")
        << sim::Fault::redirect(QStringLiteral("http://localhost:1/api/mp.douyin/parse"))
        << QStringLiteral("网络连接失败，请检查网络");
    // The form would go along: not followed.
    QTest::newRow("redirect of the form to another server")
        << sim::Fault::redirect(QStringLiteral("http://localhost:1/api/mp.douyin/parse"), 307)
        << QStringLiteral("服务异常（307）");
    QTest::newRow("not JSON") << sim::Fault::rawBody("not json", "text/plain") << badFormat;
    QTest::newRow("web page with 200")
        << sim::Fault::rawBody("<!DOCTYPE html><html>维护中</html>", "text/html") << badFormat;
    QTest::newRow("empty body") << sim::Fault::rawBody("") << badFormat;
    QTest::newRow("truncated JSON") << sim::Fault::rawBody(R"({"code":1,"data":{)") << badFormat;
    QTest::newRow("JSON array") << sim::Fault::rawBody("[1,2]") << badFormat;
    QTest::newRow("JSON text") << sim::Fault::rawBody(R"("ok")") << badFormat;
    QTest::newRow("JSON null") << sim::Fault::rawBody("null") << badFormat;
    QTest::newRow("code of the wrong kind")
        << sim::Fault::rawBody(R"({"code":[1],"msg":null})") << QStringLiteral("请求失败");
    QTest::newRow("msg of the wrong kind")
        << sim::Fault::rawBody(R"({"code":7,"msg":123})") << QStringLiteral("123");
    QTest::newRow("data of the wrong kind")
        << sim::Fault::rawBody(R"({"code":1,"msg":"","data":"x"})") << QString();
    QTest::newRow("fields of the wrong kind")
        << sim::Fault::rawBody(
               R"({"code":1,"data":{"title":[1],"type":{},"cover_url":7,"play_url_list":{"a":1},"images":"x"}})")
        << QString();
    QTest::newRow("play lines of the wrong kind")
        << sim::Fault::rawBody(
               R"({"code":1,"data":{"title":"t","play_url_list":[null,{},[],3,""]}})")
        << QString();
    QTest::newRow("nested 100 000 levels") << sim::Fault::rawBody(nested(100000)) << badFormat;
    const QByteArray huge = R"({"code":1,"data":")" + QByteArray(100 * 1024 * 1024, 'a') + R"("})";
    QTest::newRow("100 MB answer") << sim::Fault::rawBody(huge) << badFormat;
}

void TestFaultMatrixApi::parseFaults() {
    QFETCH(sim::Fault, fault);
    QFETCH(QString, message);
    SecretWatch watch;
    ToolPageFixture f;
    f.start();
    QVERIFY(f.signedIn());
    f.sim.service().setFault(parsePath, fault);

    const std::optional<QString> shown = parseOnce(f);
    QCOMPARE(shown.value_or(QString()), message);
    // The window goes on working: the next parse, with the fault gone, succeeds.
    f.sim.service().clearFaults();
    QCOMPARE(parseOnce(f), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(f.child(f.page(0), "resultCard"), waitMs);
    verifyNothingLeaked(f, watch);
}

void TestFaultMatrixApi::refusedConnection() {
    SecretWatch watch;
    ToolPageFixture f;
    f.start();
    QVERIFY(f.signedIn());
    // A port that was free a moment ago: nothing listens there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    ApiClient closed(QUrl(QStringLiteral("http://127.0.0.1:%1/api").arg(port)),
                     ClientFixture::shortLimits());
    ApiClient::installInstance(&closed);
    const std::optional<QString> shown = parseOnce(f);
    ApiClient::installInstance(&f.client);
    QCOMPARE(shown, std::optional(QStringLiteral("网络连接失败，请检查网络")));
    verifyNothingLeaked(f, watch);
}

void TestFaultMatrixApi::rejectionStormSignsInOnce() {
    SecretWatch watch;
    ToolPageFixture f;
    f.start();
    QVERIFY(f.signedIn());
    f.awaitStartUpLoads();
    sim::SimService &service = f.sim.service();
    service.expireAllTokens();
    service.clearRequests();

    constexpr int storm = 20;
    std::vector<QCoro::Task<UserProfile>> calls;
    for (int i = 0; i < storm; ++i)
        calls.push_back(UserApi::info());
    int succeeded = 0;
    for (auto &call : calls)
        succeeded += failureOf(std::move(call)) ? 0 : 1;
    QCOMPARE(succeeded, storm);
    QCOMPARE(service.requestCount(QStringLiteral("/mp.user/login")), 1);
    QCOMPARE(service.requestCount(QStringLiteral("/mp.user/info")), 2 * storm);
    verifyNothingLeaked(f, watch);
}

void TestFaultMatrixApi::failedReloginShowsTheRejection() {
    SecretWatch watch;
    ToolPageFixture f;
    f.start();
    QVERIFY(f.signedIn());
    f.awaitStartUpLoads();
    sim::SimService &service = f.sim.service();
    service.expireAllTokens();
    service.setFault(QStringLiteral("/mp.user/login"), sim::Fault::answer(502));

    QCOMPARE(parseOnce(f), std::optional(QStringLiteral("登录已过期，请重新登录")));
    QCOMPARE(service.requestCount(parsePath), 1);
    // Once the service signs in again, so does the client, and the parse goes through.
    service.clearFaults();
    QCOMPARE(parseOnce(f), std::nullopt);
    verifyNothingLeaked(f, watch);
}

QTEST_MAIN(TestFaultMatrixApi)
#include "tst_fault_matrix_api.moc"
