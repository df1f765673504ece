/*
 * Drives ApiClient against a simulated local service and checks what callers get back. A typical
 * test installs a fault for a path, sends a request through the fixture's client, then compares
 * the returned response or the caught exception, and often the requests the service recorded. The
 * _data functions supply the rows. Two tests build their own client instead, aimed at a closed
 * port or a TLS endpoint. The last test starts three requests together and holds the re-login
 * until the other two have joined it, so that the numbers of logins and repeated requests are
 * predictable.
 */
#include "api/api_client.h"
#include "api/auth_api.h"
#include "api/token_store.h"
#include "client_fixture.h"
#include "tls_endpoint.h"

#include <QTcpServer>
#include <QTest>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

using namespace std::chrono_literals;

// The API client against the local service: envelope, transport failures, headers and the
// single-flight re-login.
class TestApiClient : public QObject {
    Q_OBJECT
private slots:
    void envelope_data();
    void envelope();
    void transportFailures_data();
    void transportFailures();
    void closedPortAndRejectedCertificate_data();
    void closedPortAndRejectedCertificate();
    void trustedHttpsNeverRedirectsToHttp_data();
    void trustedHttpsNeverRedirectsToHttp();
    void headersAndForm();
    void unauthenticatedRequestNeverReloginsOrSendsToken();
    void burstOfRejectionsSharesOneRelogin_data();
    void burstOfRejectionsSharesOneRelogin();

private:
    // How many requests wait for the re-login in flight.
    static int waitingForRelogin(const ApiClient &client) {
        return client._pendingRelogin.waiting();
    }
};

namespace {

const QString infoPath = QStringLiteral("/mp.user/info");
const QString loginPath = QStringLiteral("/mp.user/login");

// A re-login through the device sign-in that starts once `joiners` other requests wait for
// it (or after 30 s); `outcome` says what it yields: "device" the new token, "empty" an empty
// token, "throws" a failure.
QCoro::Task<std::optional<QString>> reloginOnceJoined(std::function<int()> waiting, int joiners,
                                                      QString outcome) {
    // Without this hold the login could finish before the other rejections arrive, and the sharing
    // would go untested. The bound (3000 turns of 10 ms) keeps a missing joiner from hanging the
    // test. The parameters are taken by value because the coroutine still uses them after it has
    // been suspended here.
    for (int i = 0; i < 3000 && waiting() < joiners; ++i)
        co_await QCoro::sleepFor(10ms);
    // The login is sent for each outcome, even "throws" and "empty", which is why the burst test
    // expects one login request in each row that has a hook.
    const LoginResult result = co_await AuthApi::login(QStringLiteral("device-1"));
    if (outcome == u"throws")
        throw ApiException{0, QStringLiteral("登录失败")};
    // "empty" yields a filled optional that holds an empty string, which is not the same as
    // std::nullopt.
    co_return outcome == u"empty" ? QString() : result.token;
}

sim::Fault answer(const QByteArray &body, const QByteArray &contentType = "application/json") {
    sim::Fault fault;
    fault.body = body;
    fault.contentType = contentType;
    return fault;
}

} // namespace

void TestApiClient::envelope_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("msg");
    QTest::addColumn<QString>("callFailure"); // empty: call succeeds
    const QByteArray json = "application/json; charset=utf-8";
    const QString badFormat = QStringLiteral("服务端返回格式异常");
    // How the code and the message are read from the envelope: tst_models; here what the
    // client makes of the answer.
    QTest::newRow("success") << QByteArray(R"({"code":"1","msg":null,"data":{}})") << json
                             << qint64(1) << ""
                             << "";
    // A missing code reads as 0. request() leaves the message empty, while call() puts its general
    // failure text in its place.
    QTest::newRow("code missing, msg empty")
        << QByteArray(R"({"msg":""})") << json << qint64(0) << ""
        << "请求失败";
    QTest::newRow("refusal with message")
        << QByteArray(R"({"code":2,"msg":"积分不足"})") << json << qint64(2) << "积分不足"
        << "积分不足";
    // Valid JSON is not enough: the top level has to be an object, so an array counts as a format
    // error.
    QTest::newRow("array") << QByteArray("[1,2]") << json << qint64(0) << badFormat << badFormat;
    QTest::newRow("plain text") << QByteArray("not json") << QByteArray("text/plain") << qint64(0)
                                << badFormat << badFormat;
    QTest::newRow("html page") << QByteArray("<html><body>hi</body></html>")
                               << QByteArray("text/html; charset=utf-8") << qint64(0) << badFormat
                               << badFormat;
    QTest::newRow("json declared, not decodable")
        << QByteArray("{broken") << json << qint64(0) << badFormat << badFormat;
    // The body alone would be a valid success envelope; the declared content type is what makes it
    // a format error.
    QTest::newRow("object in a text body")
        << QByteArray(R"({"code":1})") << QByteArray("text/plain") << qint64(0) << badFormat
        << badFormat;
    QTest::newRow("empty body") << QByteArray() << json << qint64(0) << badFormat << badFormat;
    // 100 000 opening and as many closing brackets are well-formed JSON. Code that descends by
    // plain recursion could run out of stack on them; the two rows below expect an ordinary format
    // error instead, wherever in the envelope the nesting sits.
    const QByteArray deep = QByteArray("[").repeated(100000) + QByteArray("]").repeated(100000);
    QTest::newRow("data nested 100 000 deep") << QByteArray(R"({"code":1,"data":)" + deep + "}")
                                              << json << qint64(0) << badFormat << badFormat;
    QTest::newRow("msg nested 100 000 deep") << QByteArray(R"({"code":0,"msg":)" + deep + "}")
                                             << json << qint64(0) << badFormat << badFormat;
}

// Sends the same answer through both entry points. request() hands back a response even for a
// refusal or a malformed body, whereas call() throws for them; the fault is installed once and
// serves both requests.
void TestApiClient::envelope() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(qint64, code);
    QFETCH(QString, msg);
    QFETCH(QString, callFailure);
    ClientFixture f;
    f.sim.service().setFault(infoPath, answer(body, contentType));

    const ApiResponse response = waitTask(f.client.request(infoPath));
    QCOMPARE(response.code, code);
    QCOMPARE(response.msg, msg);

    // The converter's result is not looked at, just whether the call throws. On success there is
    // no failure, and the empty string matches the row's empty callFailure.
    const auto failure =
        failureOf(f.client.call(infoPath, [](const JsonValue &data) { return asString(data); }));
    QCOMPARE(failure ? failure->message : QString(), callFailure);
    if (failure)
        QCOMPARE(failure->code, code);
}

void TestApiClient::transportFailures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("drop");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("receiveLimitMs"); // short only where the limit is what fails
    QTest::newRow("502") << 502 << 0 << false << "服务异常（502）" << 20000;
    QTest::newRow("404") << 404 << 0 << false << "服务异常（404）" << 20000;
    // The answer would come after 60 s while the client waits 300 ms, so the limit is certain to
    // strike first.
    QTest::newRow("no answer within the limit")
        << 0 << 60000 << false << "请求超时，请检查网络" << 300;
    QTest::newRow("connection dropped") << 0 << 0 << true << "网络连接失败，请检查网络" << 20000;
}

void TestApiClient::transportFailures() {
    QFETCH(int, status);
    QFETCH(int, delayMs);
    QFETCH(bool, drop);
    QFETCH(QString, message);
    QFETCH(int, receiveLimitMs);
    const std::chrono::milliseconds receiveLimit(receiveLimitMs);
    // The row's limit fills two of the client's limits; the rows that don't test it use 20 s, so
    // that a slow machine doesn't turn their failure into a timeout.
    ClientFixture f(ApiLimits{20000ms, receiveLimit, receiveLimit, 0ms});
    sim::Fault fault;
    fault.status = status;
    fault.delayMs = delayMs;
    fault.drop = drop;
    // The error statuses carry a valid success envelope, so a client that trusted the body over
    // the status would report success and fail the test.
    if (status)
        fault.body = QByteArray(R"({"code":1,"msg":"ok"})");
    f.sim.service().setFault(infoPath, fault);

    const auto failure = failureOf(f.client.request(infoPath));
    QVERIFY(failure);
    // Failures below the envelope have code 0, HTTP errors included: a 502 shows up in the message
    // text and not in the code.
    QCOMPARE(failure->code, 0);
    QCOMPARE(failure->message, message);
}

void TestApiClient::closedPortAndRejectedCertificate_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("connection refused") << "closed"
                                        << "网络连接失败，请检查网络";
    QTest::newRow("self-signed certificate") << "tls"
                                             << "证书校验失败";
}

void TestApiClient::closedPortAndRejectedCertificate() {
    QFETCH(QString, target);
    QFETCH(QString, message);
    ClientFixture f;
    // trust() is not called on this endpoint, unlike in the redirect test below, so its
    // certificate is expected to be rejected.
    TlsEndpoint tls;
    QString base;
    if (target == u"tls") {
        QVERIFY(tls.isListening());
        base = tls.origin() + QStringLiteral("/api");
    } else {
        QTcpServer probe;
        // Port 0 lets the system choose a free port. Its number has to be read while the probe
        // still listens; the probe's destructor then closes the port, which gives an address that
        // refuses connections.
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        base = QStringLiteral("http://127.0.0.1:%1/api").arg(probe.serverPort());
    } // the port is closed again here

    ApiClient client{QUrl(base), ClientFixture::shortLimits()};
    const auto failure = failureOf(client.request(infoPath));
    QVERIFY(failure);
    QCOMPARE(failure->code, 0);
    QCOMPARE(failure->message, message);
}

void TestApiClient::trustedHttpsNeverRedirectsToHttp_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("failure"); // empty: success
    QTest::newRow("answer over https") << "ok"
                                       << "";
    QTest::newRow("redirect to http is refused") << "redirect"
                                                 << "服务异常（302）";
}

void TestApiClient::trustedHttpsNeverRedirectsToHttp() {
    QFETCH(QString, answer);
    QFETCH(QString, failure);
    ClientFixture f;
    TlsEndpoint tls;
    QVERIFY(tls.isListening());
    // The guard has to stay in scope until the request is over, so it is a named variable and not
    // a temporary.
    const TlsEndpoint::Trust trusted = tls.trust(); // for this test only

    const QByteArray body = R"({"code":1,"msg":"","data":{}})";
    if (answer == u"ok") {
        // The length is computed from the body, so the body can be edited without touching the
        // header.
        tls.setAnswer("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    } else {
        // The redirect leads to a path on the simulated service, which counts requests. A client
        // that followed it would therefore be noticed in the count at the end, even if its result
        // looked right.
        tls.setAnswer("HTTP/1.1 302 Found\r\nLocation: " + f.sim.apiBase().toUtf8() +
                      "/mp.user/info\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    ApiClient client{QUrl(tls.origin() + QStringLiteral("/api")), ClientFixture::shortLimits()};
    const auto result = failureOf(client.request(infoPath));
    QCOMPARE(result.has_value(), !failure.isEmpty());
    if (result) {
        QCOMPARE(result->code, 0);
        QCOMPARE(result->message, failure);
    }
    QCOMPARE(f.sim.service().requestCount(infoPath), 0); // nothing went out over http
}

// Sends a POST before a token is stored and a GET after, then inspects both as the service
// received them. The form value holds a plus, an ampersand, an equals sign, spaces and a non-ASCII
// character, so a mistake in the form encoding would change the decoded pairs.
void TestApiClient::headersAndForm() {
    ClientFixture f;
    // No token stored: the header still goes out, empty.
    waitTask(f.client.request(QStringLiteral("/mp.douyin/parse"), "POST",
                              FormFields{{"share_content", "a+b & c=d 柚"}, {"z", "1"}},
                              FormFields{{"q", "x y"}, {"page", "1"}}));
    waitTask(TokenStore::set(QStringLiteral("tok-1")));
    waitTask(f.client.request(infoPath));

    const auto parse = f.sim.service().requests(QStringLiteral("/mp.douyin/parse"));
    QCOMPARE(parse.size(), 1);
    QCOMPARE(parse[0].method, "POST");
    QVERIFY(parse[0].hasHeader("token"));
    QCOMPARE(parse[0].header("token"), QByteArray());
    QCOMPARE(parse[0].header("platform"), "windows");
    QCOMPARE(parse[0].header("accept"), "application/json");
    QVERIFY(parse[0].header("content-type").startsWith("application/x-www-form-urlencoded"));
    // Lists are compared with their order, so the fields have to arrive in the order in which they
    // were given.
    QCOMPARE(parse[0].form,
             (QList<QPair<QString, QString>>{{"share_content", "a+b & c=d 柚"}, {"z", "1"}}));
    QCOMPARE(parse[0].query, (QList<QPair<QString, QString>>{{"q", "x y"}, {"page", "1"}}));
    QVERIFY(!parse[0].body.contains("tok-1"));

    const auto info = f.sim.service().requests(infoPath);
    QCOMPARE(info.size(), 1);
    QCOMPARE(info[0].method, "GET");
    QCOMPARE(info[0].header("token"), "tok-1");
    QVERIFY(info[0].query.isEmpty());
}

// A token is stored and a hook is installed, so both are available; with auth set to false the
// request has to use neither. The service's -1 then comes back as an ordinary response.
void TestApiClient::unauthenticatedRequestNeverReloginsOrSendsToken() {
    ClientFixture f;
    int hookCalls = 0;
    f.client.setReloginHook([&hookCalls]() -> QCoro::Task<std::optional<QString>> {
        ++hookCalls;
        return AuthApi::login(QStringLiteral("d1")).then([](const LoginResult &r) {
            return std::optional<QString>(r.token);
        });
    });
    waitTask(TokenStore::set(QStringLiteral("tok-2")));
    f.sim.service().setFault(infoPath, answer(R"({"code":-1,"msg":"请先登录"})"));

    const ApiResponse response =
        waitTask(f.client.request(infoPath, "GET", std::nullopt, std::nullopt, /*auth=*/false));
    QCOMPARE(response.code, -1);
    QCOMPARE(response.msg, QStringLiteral("请先登录"));
    QCOMPARE(hookCalls, 0);
    const auto sent = f.sim.service().requests(infoPath);
    // One request means that the rejection did not lead to a repeat.
    QCOMPARE(sent.size(), 1);
    QVERIFY(!sent[0].hasHeader("token"));
    QCOMPARE(sent[0].header("platform"), "windows");
}

void TestApiClient::burstOfRejectionsSharesOneRelogin_data() {
    QTest::addColumn<QString>("relogin");  // what the hook does
    QTest::addColumn<int>("rejections");   // how many info answers are -2 (-1: all)
    QTest::addColumn<qint64>("finalCode"); // what each of the three requests yields
    QTest::addColumn<int>("infoRequests");
    // The first three answers are -2 and use up the rejections; after the shared login each
    // request is repeated once and accepted, which makes 3 + 3 = 6.
    QTest::newRow("re-login, then accepted") << "device" << 3 << qint64(1) << 6;
    // The repeats are rejected as well, again 6 requests. The second rejection goes to the caller
    // and does not start another login.
    QTest::newRow("repeat rejected again is returned") << "device" << -1 << qint64(-2) << 6;
    // Without a usable token nothing is repeated, so this row and the two below stay at the 3
    // original requests.
    QTest::newRow("empty token keeps the rejection") << "empty" << -1 << qint64(-2) << 3;
    QTest::newRow("failing re-login keeps the rejection") << "throws" << -1 << qint64(-2) << 3;
    QTest::newRow("no hook") << "none" << -1 << qint64(-2) << 3;
}

void TestApiClient::burstOfRejectionsSharesOneRelogin() {
    QFETCH(QString, relogin);
    QFETCH(int, rejections);
    QFETCH(qint64, finalCode);
    QFETCH(int, infoRequests);
    ClientFixture f;
    sim::Fault rejected = answer(R"({"code":-2,"msg":"登录已过期，请重新登录"})");
    rejected.times = rejections;
    f.sim.service().setFault(infoPath, rejected);
    // The re-login holds until the other two rejected requests wait for it.
    int hookCalls = 0;
    if (relogin != u"none") {
        ApiClient &client = f.client;
        f.client.setReloginHook([&hookCalls, &client, relogin] {
            ++hookCalls;
            // The number of joiners is 2 because one of the three requests starts the login and
            // the other two wait for it. The waiting callback refers to the client, which belongs
            // to the fixture and outlives the tasks.
            return reloginOnceJoined([&client] { return waitingForRelogin(client); }, 2, relogin);
        });
    }

    // QCoro tasks start running when they are created, so the three requests are under way before
    // the first one is awaited. Creating them one by one inside the loop would leave nobody to
    // join the login.
    QCoro::Task<ApiResponse> requests[] = {f.client.request(infoPath), f.client.request(infoPath),
                                           f.client.request(infoPath)};
    // Awaiting the first task runs the event loop, which moves the other two on as well. A task
    // can't be copied, hence the move.
    for (auto &task : requests)
        QCOMPARE(waitTask(std::move(task)).code, finalCode);

    QCOMPARE(hookCalls, relogin == u"none" ? 0 : 1);
    QCOMPARE(f.sim.service().requestCount(loginPath), relogin == u"none" ? 0 : 1);
    QCOMPARE(f.sim.service().requestCount(infoPath), infoRequests);
    if (finalCode == 1) {
        const auto info = f.sim.service().requests(infoPath);
        // Requests 0 to 2 are the rejected originals, because the login waits until all three were
        // refused. Requests 3 to 5 are the repeats, and they have to carry the token that is
        // stored now.
        for (int i = 3; i < 6; ++i)
            QCOMPARE(QString::fromUtf8(info[i].header("token")),
                     waitTask(TokenStore::get()).value_or(QString()));
    }
}

// Runs the tests with an event loop but without a GUI. The include below it is needed because the
// Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestApiClient)
#include "tst_api_client.moc"
