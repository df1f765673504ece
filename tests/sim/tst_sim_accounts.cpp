// Sign-ins, tokens and the request log of the local service, over real HTTP.
#include "sim_client.h"
#include "sim_process.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <QUrl>

using namespace simtest;
using nlohmann::json;

// Each test starts a service of its own, so accounts, balances and recorded requests do not carry
// over from one row to the next. All but the last run against SimFixture and can look into the
// service directly; the last one starts the service as a separate process, because it reads what
// that process writes to standard error. Qt Test pairs a test with its rows by name, so a slot and
// its _data function must be renamed together.
class TestSimAccounts : public QObject {
    Q_OBJECT
private slots:
    void signInsIssueTokensThatAreAccepted_data();
    void signInsIssueTokensThatAreAccepted();
    void signInFailuresExplainThemselves_data();
    void signInFailuresExplainThemselves();
    void tokenRejections_data();
    void tokenRejections();
    void sameDeviceCodeIsSameGuest();
    void recordsEveryRequest();
    void smsCodesOutsideTestMode();
    void logsOneLinePerRequestWithoutSecrets();
};

// Every way to get a token, with the nickname the new session must show. An empty nickname stands
// for a guest, whose name is not fixed and is checked by its shape instead. The account rows count
// on alice, whom the test body adds before the request.
void TestSimAccounts::signInsIssueTokensThatAreAccepted_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<HttpProbe::Form>("form");
    QTest::addColumn<QString>("nickname");
    const QString windows = QStringLiteral("windows");
    QTest::newRow("device") << QStringLiteral("/mp.user/login")
                            << HttpProbe::Form{{"code", "dev-1"}, {"platform", windows}}
                            << QString();
    QTest::newRow("account by name")
        << QStringLiteral("/mp.account/login")
        << HttpProbe::Form{{"account", "alice"}, {"password", "secret1"}, {"platform", windows}}
        << QStringLiteral("用户0001");
    // The same field takes the mobile number in place of the name and must lead to the same
    // account, hence the same nickname as the row above.
    QTest::newRow("account by mobile") << QStringLiteral("/mp.account/login")
                                       << HttpProbe::Form{{"account", "13800000001"},
                                                          {"password", "secret1"},
                                                          {"platform", windows}}
                                       << QStringLiteral("用户0001");
    // The fixture's default mode takes this fixed code although no sendCode came before it;
    // smsCodesOutsideTestMode() covers codes that are really issued.
    QTest::newRow("sms") << QStringLiteral("/mp.account/smsLogin")
                         << HttpProbe::Form{{"mobile", "13800000001"},
                                            {"sms_code", "123456"},
                                            {"platform", windows}}
                         << QStringLiteral("用户0001");
    // The number must differ from alice's, or the service would answer that it is taken. As the
    // second account after alice's 0001, the new one is named 0002.
    QTest::newRow("register") << QStringLiteral("/mp.account/register")
                              << HttpProbe::Form{{"mobile", "13900000002"},
                                                 {"sms_code", "123456"},
                                                 {"password", "pass-word"},
                                                 {"platform", windows}}
                              << QStringLiteral("用户0002");
}

// Signs in by the row's way, checks the shape of the answer, then uses the token on another
// endpoint to prove that it is accepted there and leads to the same user.
void TestSimAccounts::signInsIssueTokensThatAreAccepted() {
    QFETCH(QString, path);
    QFETCH(HttpProbe::Form, form);
    QFETCH(QString, nickname);
    SimFixture sim;
    // The balance of 20 matches what a new guest and a newly registered account start with, so one
    // expected remain_count serves every row.
    sim.service().addAccount(QStringLiteral("alice"), QStringLiteral("secret1"), 20,
                             QStringLiteral("13800000001"));
    Client client(sim);

    const json answer = client.post(path, form);
    QCOMPARE(codeOf(answer), 1);
    const json &data = answer["data"];
    const QByteArray token = QByteArray::fromStdString(data.value("token", std::string()));
    QVERIFY(!token.isEmpty());
    // 604800, a week counted in seconds. The defaults here and in the next check (0 and -1) differ
    // from the expected values, so a missing field fails the comparison.
    QCOMPARE(data.value("expires_in", 0), 7 * 24 * 3600);
    QCOMPARE(data.value("remain_count", -1), 20);
    const json &user = data["user_info"];
    for (const char *key : {"id", "nickname", "avatar", "member_status", "is_vip"})
        QVERIFY2(user.contains(key), key);
    // A guest's name is the two-character prefix plus four more characters, six in total.
    const QString name = QString::fromStdString(user["nickname"].get<std::string>());
    if (nickname.isEmpty())
        QVERIFY2(name.startsWith(QStringLiteral("游客")) && name.size() == 6, qPrintable(name));
    else
        QCOMPARE(name, nickname);
    QVERIFY(QString::fromStdString(user["avatar"].get<std::string>())
                .startsWith(sim.mediaUrl(QStringLiteral("avatar/"))));

    // The nickname appears twice in this answer, directly under "data" and within "user_info"; the
    // first is compared here, while the id is taken from the second. The balance is still 20, so
    // neither signing in nor asking for the profile costs a point.
    const json info = client.get(QStringLiteral("/mp.user/info"), token);
    QCOMPARE(codeOf(info), 1);
    JSON_COMPARE(info["data"]["nickname"], user["nickname"]);
    JSON_COMPARE(info["data"]["remain_count"], 20);
    JSON_COMPARE(info["data"]["user_info"]["id"], user["id"]);
}

// Each row is built to break one rule while its other fields would pass, so that the message can
// only come from that rule. The messages are compared whole, which makes these rows the place to
// update when a wording changes.
void TestSimAccounts::signInFailuresExplainThemselves_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<HttpProbe::Form>("form");
    QTest::addColumn<QString>("msg");
    const QString login = QStringLiteral("/mp.account/login");
    const QString sms = QStringLiteral("/mp.account/smsLogin");
    const QString reg = QStringLiteral("/mp.account/register");
    QTest::newRow("wrong password")
        << login << HttpProbe::Form{{"account", "alice"}, {"password", "nope!!"}}
        << QStringLiteral("账号或密码错误");
    // The password is alice's, but the name is unknown. The message equals that of a wrong
    // password, so the answer does not tell which of the two was at fault.
    QTest::newRow("unknown account")
        << login << HttpProbe::Form{{"account", "bob"}, {"password", "secret1"}}
        << QStringLiteral("账号或密码错误");
    // The test body gives dev-x a balance first. A device code must still not work as an account
    // name, and is answered like an unknown account.
    QTest::newRow("device code as account")
        << login << HttpProbe::Form{{"account", "dev-x"}, {"password", "secret1"}}
        << QStringLiteral("账号或密码错误");
    // The password field is left out altogether rather than sent empty.
    QTest::newRow("empty password")
        << login << HttpProbe::Form{{"account", "alice"}} << QStringLiteral("请输入账号和密码");
    QTest::newRow("no device code")
        << QStringLiteral("/mp.user/login") << HttpProbe::Form{{"platform", "windows"}}
        << QStringLiteral("设备码不能为空");
    QTest::newRow("sms wrong code")
        << sms << HttpProbe::Form{{"mobile", "13800000001"}, {"sms_code", "654321"}}
        << QStringLiteral("验证码错误或已过期");
    QTest::newRow("sms unknown mobile")
        << sms << HttpProbe::Form{{"mobile", "13800000009"}, {"sms_code", "123456"}}
        << QStringLiteral("该手机号未注册");
    // The code and the password are fine; only the number, which is alice's, stands in the way.
    QTest::newRow("register taken mobile") << reg
                                           << HttpProbe::Form{{"mobile", "13800000001"},
                                                              {"sms_code", "123456"},
                                                              {"password", "abcdef"}}
                                           << QStringLiteral("该手机号已注册");
    // Five characters, one below the lower limit of 6. The row after it sends 33, one above the
    // upper limit of 32.
    QTest::newRow("register short password")
        << reg
        << HttpProbe::Form{{"mobile", "13800000002"}, {"sms_code", "123456"}, {"password", "abcde"}}
        << QStringLiteral("密码长度为6-32位");
    QTest::newRow("register long password") << reg
                                            << HttpProbe::Form{{"mobile", "13800000002"},
                                                               {"sms_code", "123456"},
                                                               {"password", QString(33, u'x')}}
                                            << QStringLiteral("密码长度为6-32位");
    QTest::newRow("register wrong code") << reg
                                         << HttpProbe::Form{{"mobile", "13800000002"},
                                                            {"sms_code", "111111"},
                                                            {"password", "abcdef"}}
                                         << QStringLiteral("验证码错误或已过期");
    // Ten digits beginning with 2, where the numbers accepted elsewhere in these tests have eleven
    // and begin with 1.
    QTest::newRow("sendCode bad mobile")
        << QStringLiteral("/mp.account/sendCode") << HttpProbe::Form{{"mobile", "2380000000"}}
        << QStringLiteral("手机号格式不正确");
}

void TestSimAccounts::signInFailuresExplainThemselves() {
    QFETCH(QString, path);
    QFETCH(HttpProbe::Form, form);
    QFETCH(QString, msg);
    SimFixture sim;
    sim.service().addAccount(QStringLiteral("alice"), QStringLiteral("secret1"), 20,
                             QStringLiteral("13800000001"));
    sim.service().setBalance(QStringLiteral("dev-x"), 20);
    Client client(sim);

    const json answer = client.post(path, form);
    // Refused sign-ins carry code 0, unlike the negative codes of token rejections. The last check
    // holds for a "data" that is null or empty too, since contains() is false for anything but an
    // object with that key.
    QCOMPARE(codeOf(answer), 0);
    QCOMPARE(msgOf(answer), msg);
    QVERIFY(!answer["data"].contains("token"));
}

// Crosses six endpoints with five kinds of bad token, 30 rows in all. A missing or empty token
// gives -1; one that is present but unknown or out of date gives -2.
void TestSimAccounts::tokenRejections_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("tokenKind"); // 0 none, 1 empty, 2 unknown, 3 expired, 4 zero lifetime
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("session"); // as the request's record names it
    // The flag is true for endpoints that are called with POST, which are the three tools.
    const QList<QPair<QString, bool>> paths{{QStringLiteral("/mp.user/info"), false},
                                            {QStringLiteral("/mp.user/history"), false},
                                            {QStringLiteral("/mp.user/points_config"), false},
                                            {QStringLiteral("/mp.douyin/parse"), true},
                                            {QStringLiteral("/mp.douyin/audio"), true},
                                            {QStringLiteral("/mp.douyin/transcribe"), true}};
    struct Kind {
        const char *name;
        int code;
        QString session;
    };
    // The position in this list is the tokenKind the test body switches on: "expired" is entry 3,
    // for example. Reordering the list or inserting an entry means changing the body as well.
    const QList<Kind> kinds{{"no header", -1, "no token"},
                            {"empty", -1, "no token"},
                            {"unknown", -2, "unknown token"},
                            {"expired", -2, "expired token"},
                            {"zero lifetime", -2, "expired token"}};
    for (const auto &[path, post] : paths) {
        for (int kind = 0; kind < kinds.size(); ++kind) {
            QTest::addRow("%s %s", qPrintable(path), kinds[kind].name)
                << path << post << kind << kinds[kind].code << kinds[kind].session;
        }
    }
}

// Gets a good token, spoils it as the row asks, and checks that the rejected request is answered,
// recorded under the right session and costs nothing.
void TestSimAccounts::tokenRejections() {
    QFETCH(QString, path);
    QFETCH(bool, post);
    QFETCH(int, tokenKind);
    QFETCH(int, code);
    QFETCH(QString, session);
    SimFixture sim;
    Client client(sim);
    // Has to come before the sign-in, so that the token is issued with the zero lifetime.
    if (tokenKind == 4)
        sim.service().setTokenLifetime(0);
    QByteArray token = client.guestToken(QStringLiteral("dev-t"));
    QVERIFY(!token.isEmpty());
    // Kinds 0 and 4 keep the issued token: for 0 it is not sent at all, and for 4 it ran out as it
    // was issued. Expiring by hand must follow the sign-in, since there is no token to expire
    // before it.
    if (tokenKind == 1)
        token.clear();
    else if (tokenKind == 2)
        token = "0123456789abcdef";
    else if (tokenKind == 3)
        sim.service().expireAllTokens();

    const bool withToken = tokenKind != 0;
    const json answer =
        post ? client.post(path, {{QStringLiteral("share_content"), kShare}}, token, withToken)
             : client.get(path, token, withToken);
    QCOMPARE(codeOf(answer), code);
    QVERIFY(!msgOf(answer).isEmpty());
    // The sign-in above is recorded too, so the record is looked up by path.
    QCOMPARE(sim.service().requests(path).last().session, session);
    // 20 is what the guest started with. A tool call that passed would have lowered it and added a
    // history entry, so together these two checks show that the rejection came before any work was
    // done.
    QCOMPARE(sim.service().balance(QStringLiteral("dev-t")), 20);
    QCOMPARE(sim.service().historySize(QStringLiteral("dev-t")), 0);
}

// Two sign-ins with one device code give two tokens but one guest, with a shared balance and
// history; another device code gives a separate guest.
void TestSimAccounts::sameDeviceCodeIsSameGuest() {
    SimFixture sim;
    Client client(sim);
    const QByteArray first = client.guestToken(QStringLiteral("dev-same"));
    // Runs between the two sign-ins of dev-same, so the second session has something to inherit:
    // one point spent and one history entry.
    QCOMPARE(codeOf(client.tool(QStringLiteral("parse"), first)), 1);
    const QByteArray again = client.guestToken(QStringLiteral("dev-same"));
    const QByteArray other = client.guestToken(QStringLiteral("dev-other"));
    QVERIFY(first != again);

    // Also shows that the first token remains valid after the second sign-in.
    const json a = client.get(QStringLiteral("/mp.user/info"), first)["data"];
    const json b = client.get(QStringLiteral("/mp.user/info"), again)["data"];
    const json c = client.get(QStringLiteral("/mp.user/info"), other)["data"];
    JSON_COMPARE(a, b);
    // 20 less the one parse, seen through the token that did not make it. The other guest still
    // has its full 20.
    JSON_COMPARE(b["remain_count"], 19);
    QVERIFY(c["id"] != a["id"]);
    JSON_COMPARE(c["remain_count"], 20);
    JSON_COMPARE(client.get(QStringLiteral("/mp.user/history"), again)["data"]["total"], 1);
}

void TestSimAccounts::recordsEveryRequest() {
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-r"));
    // The text holds a plus, an ampersand, an equals sign, spaces and Chinese characters, which
    // would be split or altered if the form were not encoded and decoded properly. The record
    // below must give it back unchanged.
    client.tool(QStringLiteral("parse"), token, QStringLiteral("a+b & c=d 中文"));
    client.get(QStringLiteral("/mp.user/history?page=2&limit=5"), token);

    // An empty path counts every request: the sign-in, the parse and the history call.
    QCOMPARE(sim.service().requestCount(QString()), 3);
    QCOMPARE(sim.service().requestCount(QStringLiteral("/mp.douyin/parse")), 1);
    // A copy of the record, as with parse and history below. That matters for parse, which is read
    // again after clearRequests() has emptied the service's list.
    const auto login = sim.service().requests(QStringLiteral("/mp.user/login")).first();
    QCOMPARE(login.method, QByteArray("POST"));
    // The recorded path includes the /api prefix, yet requests() finds it by the short form used
    // above as well as by the full form used for the parse below.
    QCOMPARE(login.path, QStringLiteral("/api/mp.user/login"));
    QCOMPARE(login.header("platform"), QByteArray("windows"));
    QVERIFY(!login.hasHeader("token"));
    QCOMPARE(login.session, QStringLiteral("no token"));
    QCOMPARE(login.formValue(QStringLiteral("code")), QStringLiteral("dev-r"));
    const auto parse = sim.service().requests(QStringLiteral("/api/mp.douyin/parse")).first();
    QCOMPARE(parse.header("token"), token);
    QCOMPARE(parse.formValue(QStringLiteral("share_content")), QStringLiteral("a+b & c=d 中文"));
    const auto history = sim.service().requests(QStringLiteral("/mp.user/history")).first();
    // The query is kept apart from the path, as pairs in the order they were sent, so the lookup
    // by path works without it.
    QCOMPARE(history.query, (QList<QPair<QString, QString>>{{"page", "2"}, {"limit", "5"}}));
    sim.service().clearRequests();
    QCOMPARE(sim.service().requestCount(QString()), 0);

    // Whose session a request carried: the guest's name, never the token.
    const json info = client.get(QStringLiteral("/mp.user/info"), token);
    // The name is asked of the service because it is not fixed; the sign-in's own answer was not
    // kept by guestToken().
    const QString nickname = QString::fromStdString(info["data"]["nickname"].get<std::string>());
    QCOMPARE(parse.session, QStringLiteral("guest ") + nickname);
}

// Follows one number through a code's life: none issued, issued, refused when wrong, accepted
// once, refused when used again, and replaced by a new one.
void TestSimAccounts::smsCodesOutsideTestMode() {
    // false turns test mode off, so the fixed 123456 of the other tests gives way to codes the
    // service makes up. The test can learn those only through lastSmsCode().
    SimFixture sim(false);
    Client client(sim);
    const QString mobile = QStringLiteral("13700000003");
    QVERIFY(sim.service().lastSmsCode(mobile).isEmpty());
    const json sent = client.post(QStringLiteral("/mp.account/sendCode"), {{"mobile", mobile}});
    QCOMPARE(codeOf(sent), 1);
    QCOMPARE(msgOf(sent), QStringLiteral("验证码已发送"));
    const QString code = sim.service().lastSmsCode(mobile);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{6}$")).match(code).hasMatch());

    // The issued code could happen to be 000000, in which case 111111 is sent, so the wrong code
    // is wrong on every run.
    const QString wrong =
        code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    const HttpProbe::Form withWrong{
        {"mobile", mobile}, {"sms_code", wrong}, {"password", "abcdef"}, {"platform", "windows"}};
    // A wrong guess does not use up the issued code, as the registration with the right one
    // succeeds straight afterwards.
    QCOMPARE(codeOf(client.post(QStringLiteral("/mp.account/register"), withWrong)), 0);
    const HttpProbe::Form withCode{
        {"mobile", mobile}, {"sms_code", code}, {"password", "abcdef"}, {"platform", "windows"}};
    QCOMPARE(codeOf(client.post(QStringLiteral("/mp.account/register"), withCode)), 1);

    // a code is used up by success; a new one signs in
    const HttpProbe::Form again{{"mobile", mobile}, {"sms_code", code}, {"platform", "windows"}};
    // The number is registered by now, so the refusal is due to the used code and not to an
    // unknown mobile.
    QCOMPARE(codeOf(client.post(QStringLiteral("/mp.account/smsLogin"), again)), 0);
    client.post(QStringLiteral("/mp.account/sendCode"), {{"mobile", mobile}});
    // Must be built after sendCode, because lastSmsCode() is read at this point and would
    // otherwise give the used code.
    const HttpProbe::Form fresh{{"mobile", mobile},
                                {"sms_code", sim.service().lastSmsCode(mobile)},
                                {"platform", "windows"}};
    QCOMPARE(codeOf(client.post(QStringLiteral("/mp.account/smsLogin"), fresh)), 1);
}

// Sends ten requests to a service process, stops it and compares its whole log. The order of the
// requests is the order of the expected lines, so a request added here needs its line at the same
// place in the list.
void TestSimAccounts::logsOneLinePerRequestWithoutSecrets() {
    // not in test mode; one account given on the command line
    SimProcess sim{{QStringLiteral("--account"), QStringLiteral("bob:pw:bob-1"),
                    QStringLiteral("--delay"), QStringLiteral("/mp.user/points_config=2000")}};
    QVERIFY(sim.isRunning());
    HttpProbe probe;
    const QString api = sim.apiBase();
    const QString mobile = QStringLiteral("13600000004");
    const QString password = QStringLiteral("pw-Secret-77");
    probe.post(api + QStringLiteral("/mp.account/sendCode"), {{"mobile", mobile}});
    // The sign-up's result is not looked at; it is sent so that a password passes through the
    // service, and none of it may show in the log. The logged status is that of HTTP, which is 200
    // even for an answer whose JSON code reports a refusal.
    probe.post(api + QStringLiteral("/mp.account/register"),
               {{"mobile", mobile}, {"sms_code", "999999"}, {"password", password}});
    const json guest = probe
                           .post(api + QStringLiteral("/mp.user/login"),
                                 {{"code", "dev-log"}, {"platform", "windows"}})
                           .json()["data"];
    // The account argument is split at its first colon only: the name is bob and the password is
    // pw:bob-1, colon included.
    const json bob = probe
                         .post(api + QStringLiteral("/mp.account/login"),
                               {{"account", "bob"}, {"password", "pw:bob-1"}})
                         .json()["data"];
    const QByteArray guestToken = QByteArray::fromStdString(guest.value("token", std::string()));
    const QByteArray bobToken = QByteArray::fromStdString(bob.value("token", std::string()));
    QVERIFY(!guestToken.isEmpty() && !bobToken.isEmpty());
    // The log line names the path without this query.
    probe.get(api + QStringLiteral("/mp.user/history?page=1&limit=50"), {{"token", guestToken}});
    probe.get(api + QStringLiteral("/mp.user/info"), {{"token", bobToken}});
    probe.get(api + QStringLiteral("/mp.user/info"), {{"token", "0123456789abcdef"}});
    // A media address lies outside /api and answers with a real HTTP error, so this line shows a
    // status other than 200.
    probe.get(sim.origin() + QStringLiteral("/media/fail/403"));
    // A client that gave up before a late answer still leaves its line.
    QTcpSocket impatient;
    // A bare socket lets the test drop the connection while the answer is still being held back by
    // the --delay option.
    impatient.connectToHost(QHostAddress::LocalHost, QUrl(api).port());
    QVERIFY(impatient.waitForConnected(5000));
    impatient.write("GET /api/mp.user/points_config HTTP/1.1\r\nHost: x\r\n\r\n");
    QVERIFY(impatient.waitForBytesWritten(5000));
    // Long enough for the service to read the request, well before its answer is due.
    QVERIFY(!impatient.waitForReadyRead(700));
    // Closes at once without waiting. The service then has nobody to answer, and logs status 0
    // with "(client gone)".
    impatient.abort();
    // Answered after the impatient one's, since it arrives later and waits as long.
    probe.get(api + QStringLiteral("/mp.user/points_config"));
    // The process has to end before its standard error is read, so that the log is complete and
    // the comparison does not race with the last line.
    sim.process().terminate();
    QVERIFY(sim.process().waitForFinished(10000));

    // Each line names whose session the request carried, never its token.
    const QByteArray guestName = QByteArray::fromStdString(guest.value("nickname", std::string()));
    QVERIFY(guestName.startsWith("游客"));
    const QByteArray log = sim.process().readAllStandardError();
    const QList<QByteArray> expected{"POST /api/mp.account/sendCode 200 [no token]",
                                     "POST /api/mp.account/register 200 [no token]",
                                     "POST /api/mp.user/login 200 [no token]",
                                     "POST /api/mp.account/login 200 [no token]",
                                     "GET /api/mp.user/history 200 [guest " + guestName + "]",
                                     "GET /api/mp.user/info 200 [account bob]",
                                     "GET /api/mp.user/info 200 [unknown token]",
                                     "GET /media/fail/403 403 [no token]",
                                     "GET /api/mp.user/points_config 0 (client gone) [no token]",
                                     "GET /api/mp.user/points_config 200 [no token]"};
    // Trimming removes the final line break, which would otherwise add an empty eleventh entry.
    // Comparing whole lists also catches extra, missing or reordered lines.
    QCOMPARE(log.trimmed().split('\n'), expected);
    for (const QByteArray &secret : {guestToken, bobToken, password.toUtf8()})
        QVERIFY(!log.contains(secret));
}

// These tests need an event loop and the network but no windows, so they run without a display.
QTEST_GUILESS_MAIN(TestSimAccounts)
#include "tst_sim_accounts.moc"
