/*
 * Checks how ApiClient deals with oversized answers, redirects, undecodable bodies and its own
 * destruction during a request. The simulated service plays the misbehaving side through faults,
 * and a second one stands in for a foreign origin. The redirect tests look at two things: the
 * result the caller gets, and the requests recorded at the target, which show whether the token or
 * the form was passed on.
 */
#include "api/api_client.h"
#include "api/token_store.h"
#include "client_fixture.h"

#include <memory>

#include <QTest>
#include <qcoro/qcorotask.h>

// How the API client meets the network beyond a plain answer: answers too long to be real,
// redirects (the token and a form body never reach another origin), and the texts of the
// failures that have no status.
class TestApiTransport : public QObject {
    Q_OBJECT
private slots:
    void answerSizeIsCapped_data();
    void answerSizeIsCapped();
    void tokenStaysWithTheOrigin_data();
    void tokenStaysWithTheOrigin();
    void formBodyStaysWithTheOrigin_data();
    void formBodyStaysWithTheOrigin();
    void undecodableAnswerIsANetworkFailure();
    void requestOfAClientThatGoesAwayIsCancelled();
};

namespace {

const QString infoPath = QStringLiteral("/mp.user/info");
const QString badFormat = QStringLiteral("服务端返回格式异常");

// A success envelope of exactly `size` bytes.
QByteArray envelopeOfSize(qint64 size) {
    const QByteArray head = R"({"code":1,"msg":")";
    const QByteArray tail = R"("})";
    // The padding fills what the fixed parts leave: they take 17 and 2 bytes, so a size of 100
    // gets 81 letters. The size has to be at least 19, or the result is longer than asked for.
    return head + QByteArray(size - head.size() - tail.size(), 'a') + tail;
}

} // namespace

void TestApiTransport::answerSizeIsCapped_data() {
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("chunked");    // false: the length is declared
    QTest::addColumn<QString>("failure"); // of call(); empty: success

    const qint64 cap = ApiClient::maxAnswerBytes;
    // The cap is inclusive: an answer of exactly that size still succeeds, and one more byte
    // fails.
    QTest::newRow("at the cap") << cap << 200 << false << "";
    QTest::newRow("at the cap, chunked") << cap << 200 << true << "";
    QTest::newRow("one byte over, declared") << cap + 1 << 200 << false << badFormat;
    // A chunked answer has no declared length, so its size shows only as the data comes in. The
    // declared rows can be judged from the header; these can't.
    QTest::newRow("one byte over, chunked") << cap + 1 << 200 << true << badFormat;
    QTest::newRow("far over, chunked") << 8 * cap << 200 << true << badFormat;
    // The status takes precedence over the size: the caller gets the 502 text and not the format
    // error.
    QTest::newRow("an error page over the cap keeps its status")
        << cap + 1 << 502 << false << "服务异常（502）";
}

void TestApiTransport::answerSizeIsCapped() {
    QFETCH(qint64, size);
    QFETCH(int, status);
    QFETCH(bool, chunked);
    QFETCH(QString, failure);
    ClientFixture f(ApiLimits{});
    sim::Fault fault = sim::Fault::answer(status, envelopeOfSize(size));
    fault.chunked = chunked;
    f.sim.service().setFault(infoPath, fault);

    const auto result = failureOf(f.client.call(infoPath, [](const JsonValue &) { return true; }));
    QCOMPARE(result ? result->message : QString(), failure);
    if (result)
        QCOMPARE(result->code, 0);
    // With status 200 the oversized answer is a format error, which request() returns as a
    // response instead of throwing. The fault is still installed, so the second request meets the
    // same answer.
    if (!failure.isEmpty() && status == 200) {
        const ApiResponse response = waitTask(f.client.request(infoPath));
        QCOMPARE(response.code, 0);
        QCOMPARE(response.msg, badFormat);
    }
}

void TestApiTransport::tokenStaysWithTheOrigin_data() {
    QTest::addColumn<QString>("to"); // where the redirect leads
    QTest::addColumn<int>("status");

    QTest::newRow("within the origin") << "same" << 302;
    QTest::newRow("within the origin, 307") << "same" << 307;
    QTest::newRow("to a second server") << "port" << 302;
    QTest::newRow("to a second server, 301") << "port" << 301;
    QTest::newRow("to a second server, 308") << "port" << 308;
    // This row reaches the same service and port as before under another host name, which already
    // counts as a different origin.
    QTest::newRow("to another host name") << "host" << 302;
}

void TestApiTransport::tokenStaysWithTheOrigin() {
    QFETCH(QString, to);
    QFETCH(int, status);
    ClientFixture f(ApiLimits{});
    SimFixture second;
    const QString base = to == u"port" ? second.apiBase()
                         : to == u"host"
                             ? QStringLiteral("http://localhost:%1/api").arg(f.sim.service().port())
                             : f.sim.apiBase();
    const QString moved = QStringLiteral("/mp.user/moved");
    f.sim.service().setFault(infoPath, sim::Fault::redirect(base + moved, status, 1));
    // Both services can answer the moved path, so the redirect succeeds in each row and the checks
    // can concentrate on the headers.
    f.sim.service().setFault(moved, sim::Fault::rawBody(R"({"code":1,"msg":"moved"})"));
    second.service().setFault(moved, sim::Fault::rawBody(R"({"code":1,"msg":"moved"})"));
    waitTask(TokenStore::set(QStringLiteral("tok-secret")));

    const ApiResponse response = waitTask(f.client.request(infoPath));
    QCOMPARE(response.msg, QStringLiteral("moved"));
    // For "host" the request is looked up at the first service, since localhost leads back to it.
    const auto followed = (to == u"port" ? second : f.sim).service().requests(moved);
    QVERIFY(!followed.isEmpty());
    QCOMPARE(followed.first().header("platform"), QByteArray("windows"));
    // The redirect is followed in each case and the platform header goes along; just the token
    // depends on the origin staying the same.
    QCOMPARE(followed.first().hasHeader("token"), to == u"same");
    if (to == u"same")
        QCOMPARE(followed.first().header("token"), QByteArray("tok-secret"));
}

// By the HTTP standard, 307 and 308 repeat the request with its method and body, so following one
// would hand the form to the target. Within the origin that is wanted; to another server the
// client stops and reports the redirect's own status as the failure.
void TestApiTransport::formBodyStaysWithTheOrigin_data() {
    QTest::addColumn<QString>("to");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("failure"); // empty: the form is sent again to the moved address

    QTest::newRow("307 within the origin") << "same" << 307 << "";
    QTest::newRow("307 to a second server") << "port" << 307 << "服务异常（307）";
    QTest::newRow("308 to a second server") << "port" << 308 << "服务异常（308）";
}

void TestApiTransport::formBodyStaysWithTheOrigin() {
    QFETCH(QString, to);
    QFETCH(int, status);
    QFETCH(QString, failure);
    ClientFixture f(ApiLimits{});
    SimFixture second;
    const QString loginPath = QStringLiteral("/mp.account/login");
    const QString moved = QStringLiteral("/mp.account/moved");
    const QString base = to == u"port" ? second.apiBase() : f.sim.apiBase();
    f.sim.service().setFault(loginPath, sim::Fault::redirect(base + moved, status, 1));
    f.sim.service().setFault(moved, sim::Fault::rawBody(R"({"code":1,"msg":"moved"})"));
    second.service().setFault(moved, sim::Fault::rawBody(R"({"code":1,"msg":"moved"})"));

    const FormFields form{{QStringLiteral("account"), QStringLiteral("alice")},
                          {QStringLiteral("password"), QStringLiteral("pw-secret")}};
    const auto result = failureOf(f.client.request(loginPath, "POST", form, std::nullopt, false));
    QCOMPARE(result ? result->message : QString(), failure);
    if (failure.isEmpty()) {
        const auto followed = f.sim.service().requests(moved);
        QVERIFY(!followed.isEmpty());
        QCOMPARE(followed.first().method, QByteArray("POST"));
        // The form has to arrive complete, not merely as a POST with an empty body.
        QVERIFY(followed.first().body.contains("pw-secret"));
    } else {
        // The other server never hears of the request, let alone the password.
        QCOMPARE(second.service().requests().size(), 0);
    }
}

void TestApiTransport::undecodableAnswerIsANetworkFailure() {
    ClientFixture f(ApiLimits{});
    sim::Fault fault = sim::Fault::rawBody("not gzip at all");
    // The header announces gzip while the body is plain text, so the answer arrives but can't be
    // decoded.
    fault.headers = {{"Content-Encoding", "gzip"}};
    f.sim.service().setFault(infoPath, fault);

    const auto result = failureOf(f.client.request(infoPath));
    QVERIFY(result);
    QCOMPARE(result->code, 0);
    const QString prefix = QStringLiteral("网络异常：");
    QVERIFY2(result->message.startsWith(prefix), qPrintable(result->message));
    QVERIFY(result->message.size() > prefix.size()); // the failure's own detail follows
}

void TestApiTransport::requestOfAClientThatGoesAwayIsCancelled() {
    ClientFixture f(ApiLimits{});
    f.sim.service().setFault(infoPath, sim::Fault::delayed(60000));
    auto client = std::make_unique<ApiClient>(QUrl(f.sim.apiBase()));
    // Two levels of optional tell three states apart: outer empty means still running, inner empty
    // means success, and a filled inner one holds the exception.
    auto outcome = std::make_shared<std::optional<std::optional<ApiException>>>();
    // The coroutine outlives this statement, so it shares ownership of the result. It holds the
    // client by reference and must not touch it after the co_await, because the client is gone by
    // then.
    [](ApiClient &api,
       std::shared_ptr<std::optional<std::optional<ApiException>>> into) -> QCoro::Task<> {
        try {
            co_await api.request(infoPath);
            *into = std::optional<ApiException>();
        } catch (const ApiException &e) {
            *into = e;
        }
    }(*client, outcome);
    // Waiting for the service to see the request makes sure that the client is destroyed with a
    // request in flight, not before it was sent.
    QTRY_COMPARE(f.sim.service().requestCount(infoPath), 1); // on its way

    client.reset();
    // The answer is due after 60 s and the wait ends after 30 s, so an outcome seen here comes
    // from the cancellation and not from a late answer.
    QTRY_VERIFY_WITH_TIMEOUT(outcome->has_value(), 30000);
    QVERIFY(outcome->value());
    QCOMPARE(outcome->value()->code, 0);
    QCOMPARE(outcome->value()->message, QStringLiteral("请求已取消"));
}

QTEST_GUILESS_MAIN(TestApiTransport)
#include "tst_api_transport.moc"
