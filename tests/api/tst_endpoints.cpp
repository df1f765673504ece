/*
 * Runs the AuthApi, UserApi and DouyinApi calls against the simulated service and checks both
 * ends: the value or failure the caller gets, and the form, query and headers the service
 * recorded. The sign-in tests choose an operation by name through signIn() and look up its
 * requests through pathOf(). They also compare the stored token before and after, since a sign-in
 * replaces it on success and leaves it alone on failure. The remaining tests cover fallback
 * messages and how missing or malformed data is read.
 */
#include "api/auth_api.h"
#include "api/douyin_api.h"
#include "api/token_store.h"
#include "api/user_api.h"
#include "client_fixture.h"

#include <QTest>

// The endpoint groups against the local service.
class TestEndpoints : public QObject {
    Q_OBJECT
private slots:
    void signInsStoreTheTokenAndSendTheirFields_data();
    void signInsStoreTheTokenAndSendTheirFields();
    void failedSignInsKeepTheToken_data();
    void failedSignInsKeepTheToken();
    void sendRegisterCode_data();
    void sendRegisterCode();
    void userInformation();
    void history_data();
    void history();
    void pointsConfig();
    void douyinTools();
    void douyinFailures_data();
    void douyinFailures();
};

namespace {

using Fields = QList<QPair<QString, QString>>;
const QString mobile = QStringLiteral("13800000001");

sim::Fault answer(const QByteArray &body) {
    sim::Fault fault;
    fault.body = body;
    return fault;
}

// Runs one sign-in operation by name.
QCoro::Task<LoginResult> signIn(const QString &operation) {
    if (operation == u"login")
        return AuthApi::login(QStringLiteral("dev-abc"));
    if (operation == u"loginByAccount")
        return AuthApi::loginByAccount(QStringLiteral("alice"), QStringLiteral("pw-alice"));
    if (operation == u"loginBySms")
        return AuthApi::loginBySms(mobile, QStringLiteral("123456"));
    // Any name not matched above ends up here, so a misspelt operation in a table would silently
    // test the registration.
    return AuthApi::registerAccount(QStringLiteral("13800000002"), QStringLiteral("pw-new-1"),
                                    QStringLiteral("123456"));
}

// Has to stay in step with signIn(): the same names, with registration as the fallback again.
// Otherwise a fault would be set on a path the operation never calls.
QString pathOf(const QString &operation) {
    if (operation == u"login")
        return QStringLiteral("/mp.user/login");
    if (operation == u"loginByAccount")
        return QStringLiteral("/mp.account/login");
    if (operation == u"loginBySms")
        return QStringLiteral("/mp.account/smsLogin");
    return QStringLiteral("/mp.account/register");
}

// The link sits in the middle of other text, as in a copied share message. The tests expect the
// whole text to be sent, not just the link.
const QString shareText =
    QStringLiteral("7.43 复制打开抖音，看看【作品】 https://v.douyin.com/iAbC123/ 01/01");

} // namespace

// The expected fields are in sending order, because the lists are compared with their order.
void TestEndpoints::signInsStoreTheTokenAndSendTheirFields_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Fields>("fields");
    QTest::newRow("device") << "login" << Fields{{"code", "dev-abc"}, {"platform", "windows"}};
    QTest::newRow("account") << "loginByAccount"
                             << Fields{{"account", "alice"},
                                       {"password", "pw-alice"},
                                       {"platform", "windows"}};
    QTest::newRow("sms") << "loginBySms"
                         << Fields{{"mobile", mobile},
                                   {"sms_code", "123456"},
                                   {"platform", "windows"}};
    QTest::newRow("register") << "register"
                              << Fields{{"mobile", "13800000002"},
                                        {"sms_code", "123456"},
                                        {"password", "pw-new-1"},
                                        {"platform", "windows"}};
}

void TestEndpoints::signInsStoreTheTokenAndSendTheirFields() {
    QFETCH(QString, operation);
    QFETCH(Fields, fields);
    ClientFixture f;
    // The account serves the password and the SMS sign-in. Registration uses a different mobile
    // number, so it doesn't collide with this one.
    f.sim.service().addAccount(QStringLiteral("alice"), QStringLiteral("pw-alice"), 7, mobile);
    // An earlier token is stored first, so the test can tell that the sign-in replaced it, and
    // that the sign-in request didn't carry it.
    waitTask(TokenStore::set(QStringLiteral("old-token")));

    const LoginResult result = waitTask(signIn(operation));
    QVERIFY(!result.token.isEmpty());
    QVERIFY(result.token != u"old-token");
    StorageProbe::forgetMemoryCopies();
    QCOMPARE(waitTask(TokenStore::get()), result.token);
    // Fetching the profile after the sign-in has to give the same profile that the sign-in itself
    // returned.
    QCOMPARE(waitTask(UserApi::info()), result.profile);

    const auto sent = f.sim.service().requests(pathOf(operation));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].form, fields);
    QVERIFY(!sent[0].hasHeader("token"));
}

void TestEndpoints::failedSignInsKeepTheToken_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QByteArray>("body"); // empty: the service's own answer
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("wrong password")
        << "loginByAccount" << QByteArray() << qint64(0) << "账号或密码错误";
    // A success code without a usable token is still a failure. The exception keeps the service's
    // code 1, so a caller can't take a code of 1 as proof of success.
    QTest::newRow("no token in success")
        << "register" << QByteArray(R"({"code":1,"msg":"ok","data":{"token":""}})") << qint64(1)
        << "注册失败：未返回 token";
    QTest::newRow("no data in success")
        << "login" << QByteArray(R"({"code":1})") << qint64(1) << "登录失败：未返回 token";
    // An empty message is replaced by a text that fits the operation: this one for signing in, the
    // one in the next row for registering.
    QTest::newRow("empty message, login")
        << "loginBySms" << QByteArray(R"({"code":0,"msg":""})") << qint64(0) << "登录失败";
    QTest::newRow("empty message, register")
        << "register" << QByteArray(R"({"code":5})") << qint64(5) << "注册失败";
    // The hook installed by the test must not run for this rejection; the sign-in just fails with
    // the service's message.
    QTest::newRow("token rejection is an ordinary failure")
        << "login" << QByteArray(R"({"code":-1,"msg":"请先登录"})") << qint64(-1) << "请先登录";
}

void TestEndpoints::failedSignInsKeepTheToken() {
    QFETCH(QString, operation);
    QFETCH(QByteArray, body);
    QFETCH(qint64, code);
    QFETCH(QString, message);
    ClientFixture f;
    // The stored password differs from the one signIn() sends, which produces the "wrong password"
    // row from the service's own answer. The other rows replace the answer with a fault.
    f.sim.service().addAccount(QStringLiteral("alice"), QStringLiteral("other"), 7, mobile);
    if (!body.isEmpty())
        f.sim.service().setFault(pathOf(operation), answer(body));
    int hookCalls = 0;
    f.client.setReloginHook([&hookCalls]() -> QCoro::Task<std::optional<QString>> {
        ++hookCalls;
        co_return QStringLiteral("t");
    });
    waitTask(TokenStore::set(QStringLiteral("old-token")));

    const auto failure = failureOf(signIn(operation));
    QVERIFY(failure);
    QCOMPARE(failure->code, code);
    QCOMPARE(failure->message, message);
    QCOMPARE(hookCalls, 0);
    // One request shows that a failed sign-in is not tried again.
    QCOMPARE(f.sim.service().requestCount(pathOf(operation)), 1);
    StorageProbe::forgetMemoryCopies();
    QCOMPARE(waitTask(TokenStore::get()), QStringLiteral("old-token"));
}

void TestEndpoints::sendRegisterCode_data() {
    QTest::addColumn<QByteArray>("body"); // empty: the service's own answer
    QTest::addColumn<QString>("mobileNumber");
    QTest::addColumn<QString>("result");  // the yielded text
    QTest::addColumn<QString>("failure"); // or the failure's message
    QTest::newRow("sent") << QByteArray() << mobile << "验证码已发送"
                          << "";
    // A success without a message yields an empty text; the fallback text is for failures, as the
    // last row shows.
    QTest::newRow("success without message") << QByteArray(R"({"code":1,"msg":""})") << mobile << ""
                                             << "";
    // The number is refused by the service and not before sending: the test expects one request in
    // this row too.
    QTest::newRow("bad mobile") << QByteArray() << "123"
                                << ""
                                << "手机号格式不正确";
    QTest::newRow("failure without message") << QByteArray(R"({"code":0})") << mobile << ""
                                             << "验证码发送失败";
}

void TestEndpoints::sendRegisterCode() {
    QFETCH(QByteArray, body);
    QFETCH(QString, mobileNumber);
    QFETCH(QString, result);
    QFETCH(QString, failure);
    ClientFixture f;
    const QString path = QStringLiteral("/mp.account/sendCode");
    if (!body.isEmpty())
        f.sim.service().setFault(path, answer(body));
    // One body serves both kinds of row. If the call returns, the row must not expect a failure:
    // "bad mobile" has an empty result that could match by chance, and the check after it catches
    // that. If it throws, a success row fails because its expected message is empty.
    try {
        QCOMPARE(waitTask(AuthApi::sendRegisterCode(mobileNumber)), result);
        QVERIFY(failure.isEmpty());
    } catch (const ApiException &e) {
        QCOMPARE(e.message, failure);
    }
    const auto sent = f.sim.service().requests(path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].form, (Fields{{"mobile", mobileNumber}}));
    // Asking for a code is not a sign-in, so no token may be stored afterwards.
    QCOMPARE(waitTask(TokenStore::get()), std::nullopt);
}

void TestEndpoints::userInformation() {
    ClientFixture f;
    waitTask(AuthApi::login(QStringLiteral("dev-info")));
    f.sim.service().setBalance(QStringLiteral("dev-info"), -1);
    // A negative count has to reach the caller unchanged instead of being clamped to 0 or treated
    // as missing.
    QCOMPARE(waitTask(UserApi::info()).remainCount, -1);

    f.sim.service().setFault(QStringLiteral("/mp.user/info"), answer(R"({"code":0,"msg":""})"));
    const auto failure = failureOf(UserApi::info());
    QVERIFY(failure);
    QCOMPARE(failure->message, QStringLiteral("请求失败"));
}

void TestEndpoints::history_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("items"); // -1: fails
    QTest::addColumn<QString>("failure");
    // Entries that are not objects still count: the object, the null and the string give 3 items.
    QTest::newRow("list") << QByteArray(R"({"code":1,"data":{"list":[{"title":"a"},null,"x"]}})")
                          << 3 << "";
    // A list of the wrong type, like missing data, gives an empty history and not a failure.
    QTest::newRow("list not an array")
        << QByteArray(R"({"code":1,"data":{"list":{"title":"a"}}})") << 0 << "";
    QTest::newRow("no data") << QByteArray(R"({"code":1})") << 0 << "";
    QTest::newRow("failure without message")
        << QByteArray(R"({"code":0,"msg":""})") << -1 << "获取记录失败";
    QTest::newRow("failure with message") << QByteArray(R"({"code":3,"msg":"忙"})") << -1 << "忙";
}

void TestEndpoints::history() {
    QFETCH(QByteArray, body);
    QFETCH(int, items);
    QFETCH(QString, failure);
    ClientFixture f;
    const QString path = QStringLiteral("/mp.user/history");
    f.sim.service().setFault(path, answer(body));
    try {
        // Rows that should fail have -1 here, which no size can equal, so a call that returns when
        // it should have thrown is caught.
        QCOMPARE(waitTask(UserApi::history()).size(), items);
    } catch (const ApiException &e) {
        QCOMPARE(items, -1);
        QCOMPARE(e.message, failure);
    }
    const auto sent = f.sim.service().requests(path);
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent[0].method, "GET");
    QCOMPARE(sent[0].query, (Fields{{"page", "1"}, {"limit", "50"}}));
    // Nobody signs in during this test, so what counts is that the header is there, not its value.
    QVERIFY(sent[0].hasHeader("token"));
}

void TestEndpoints::pointsConfig() {
    ClientFixture f;
    waitTask(AuthApi::login(QStringLiteral("dev-points")));
    f.sim.service().setPrice(QStringLiteral("douyin_transcribe"), 9);
    const PointsConfig config = waitTask(UserApi::pointsConfig());
    QCOMPARE(config.douyinTranscribe, 9);
    // Compared with the service's own price instead of a number, so changing the simulated price
    // list doesn't break the test. The price set above shows that the two fields aren't mixed up.
    QCOMPARE(config.douyinDetail, f.sim.service().price(QStringLiteral("douyin_detail")));
}

void TestEndpoints::douyinTools() {
    ClientFixture f;
    waitTask(AuthApi::login(QStringLiteral("dev-tools")));
    const DouyinDetail detail = waitTask(DouyinApi::parse(shareText));
    QVERIFY(!detail.title.isEmpty());
    QVERIFY(!detail.playUrlList.isEmpty());
    QVERIFY(!waitTask(DouyinApi::audio(shareText)).downloadUrl.isEmpty());
    QVERIFY(!waitTask(DouyinApi::transcribe(shareText)).text.isEmpty());
    // Each tool must have sent one request with the unchanged share text as its single form field.
    for (const char *path : {"/mp.douyin/parse", "/mp.douyin/audio", "/mp.douyin/transcribe"}) {
        const auto sent = f.sim.service().requests(QString::fromLatin1(path));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0].form, (Fields{{"share_content", shareText}}));
    }
    // A success without data gives the defaults.
    f.sim.service().setFault(QStringLiteral("/mp.douyin/parse"), answer(R"({"code":1})"));
    // Missing data is not an error: the second field falls back to 1 and the others are empty.
    QCOMPARE(waitTask(DouyinApi::parse(shareText)), (DouyinDetail{"", 1, "", {}, ""}));
}

void TestEndpoints::douyinFailures_data() {
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("points run out") << qint64(0) << shareText << qint64(2) << "积分不足，请先充值";
    // The balance of 20 is meant to leave the missing link as the reason for the failure. The two
    // rows also differ in code: 2 for the points, 0 for the text.
    QTest::newRow("no link") << qint64(20) << "hello" << qint64(0)
                             << "未识别到抖音分享链接，请检查分享文案";
}

void TestEndpoints::douyinFailures() {
    QFETCH(qint64, balance);
    QFETCH(QString, text);
    QFETCH(qint64, code);
    QFETCH(QString, message);
    ClientFixture f;
    waitTask(AuthApi::login(QStringLiteral("dev-poor")));
    // The balance is set after the login under the same device code, so it applies to the user
    // whose token the next request carries.
    f.sim.service().setBalance(QStringLiteral("dev-poor"), balance);
    const auto failure = failureOf(DouyinApi::audio(text));
    QVERIFY(failure);
    QCOMPARE(failure->code, code);
    QCOMPARE(failure->message, message);
}

QTEST_GUILESS_MAIN(TestEndpoints)
#include "tst_endpoints.moc"
