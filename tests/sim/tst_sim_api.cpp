// The API of the local service as a client sees it over real HTTP.
#include "http_probe.h"
#include "sim_fixture.h"

#include <QTest>
#include <QUrl>

using nlohmann::json;

// QCOMPARE cannot take JSON values; this compares them and prints both on a mismatch.
#define JSON_COMPARE(actual, expected)                                                             \
    do {                                                                                           \
        const json a_ = (actual), e_ = (expected);                                                 \
        QVERIFY2(a_ == e_, (a_.dump() + " != " + e_.dump()).c_str());                              \
    } while (false)

namespace {

// Default text for Client::tool(). The link sits between other words and trailing characters, so
// tests that pass no text of their own also check that the link is found inside a longer text.
// sameLinkGivesSameWork() repeats this link on its own, so a change here must be made there too.
const QString kShare =
    QStringLiteral("7.43 复制打开抖音，看看【小满的作品】春天来了 https://v.douyin.com/iRNBho6u/ "
                   "CuF:/ 03/11 e@b.nQ");

// One client talking to the fixture's API.
class Client {
public:
    // Keeps a reference, so the fixture must outlive the client. The tests declare the fixture
    // first, which makes it the last of the two to be destroyed.
    explicit Client(SimFixture &sim)
        : m_sim(sim) {}

    // The path is appended to apiBase() as it stands and therefore starts with a slash. The parsed
    // body comes back whatever the outcome was; judging it is left to codeOf() and msgOf().
    json post(const QString &path, const HttpProbe::Form &form, const QByteArray &token = {},
              bool withToken = true) {
        return m_probe.post(m_sim.apiBase() + path, form, headers(token, withToken)).json();
    }
    json get(const QString &path, const QByteArray &token = {}, bool withToken = true) {
        return m_probe.get(m_sim.apiBase() + path, headers(token, withToken)).json();
    }
    // Logs in with a device code, which counts as a request of its own in the service's record.
    // The answer is const, so operator[] cannot create a missing "data"; the answer must hold one
    // and it must be an object. A missing token then gives an empty result instead of an
    // exception.
    QByteArray guestToken(const QString &deviceCode) {
        const json answer = post(QStringLiteral("/mp.user/login"),
                                 {{QStringLiteral("code"), deviceCode},
                                  {QStringLiteral("platform"), QStringLiteral("windows")}});
        return QByteArray::fromStdString(answer["data"].value("token", std::string()));
    }
    // The tool's name is the last part of the path. Accepted calls cost points, so a test that
    // makes several must stay within the guest's balance.
    json tool(const QString &tool, const QByteArray &token, const QString &share = kShare) {
        return post(QStringLiteral("/mp.douyin/") + tool,
                    {{QStringLiteral("share_content"), share}}, token);
    }

private:
    // An empty token still gets an entry in the list; only withToken set to false leaves it out.
    // tokenRejections() relies on this to build its "empty" and "no header" cases differently.
    static HttpProbe::Headers headers(const QByteArray &token, bool withToken) {
        HttpProbe::Headers list{{"platform", "windows"}};
        if (withToken)
            list.append({"token", token});
        return list;
    }

    SimFixture &m_sim;
    HttpProbe m_probe;
};

// Falls back to -100, a code none of the tests expects, when the answer is not an object or has no
// code. A broken answer then shows up as a plain mismatch instead of a JSON exception.
int codeOf(const json &answer) {
    return answer.is_object() ? answer.value("code", -100) : -100;
}

// Has no object check, and value() throws on anything but an object. The tests therefore compare
// codeOf() first, and a failed QCOMPARE leaves the test before this is reached.
QString msgOf(const json &answer) {
    return QString::fromStdString(answer.value("msg", std::string()));
}

} // namespace

// Each test builds its own SimFixture and Client, and Qt Test runs a test once per row of its
// table, so balances, accounts and history never carry over between rows. Qt Test pairs a test
// with its table by name: a slot X takes its rows from X_data, so both must be renamed together.
class TestSimApi : public QObject {
    Q_OBJECT
private slots:
    void signInsIssueTokensThatAreAccepted_data();
    void signInsIssueTokensThatAreAccepted();
    void signInFailuresExplainThemselves_data();
    void signInFailuresExplainThemselves();
    void tokenRejections_data();
    void tokenRejections();
    void toolsChargeTheirPrice_data();
    void toolsChargeTheirPrice();
    void refusesWhenPointsDoNotCover_data();
    void refusesWhenPointsDoNotCover();
    void acceptsOnlyTextsWithADouyinLink_data();
    void acceptsOnlyTextsWithADouyinLink();
    void sameLinkGivesSameWork();
    void parseOffersThreePlayLines();
    void historyGrowsWithParsesAndPages_data();
    void historyGrowsWithParsesAndPages();
    void sameDeviceCodeIsSameGuest();
    void pointsConfigFollowsPrices();
    void recordsEveryRequest();
};

// The account rows lean on the account that the test adds first: alice, with mobile 13800000001.
// An empty nickname marks a guest, whose name is checked by its form instead of its exact text.
void TestSimApi::signInsIssueTokensThatAreAccepted_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<HttpProbe::Form>("form");
    QTest::addColumn<QString>("nickname");
    const QString windows = QStringLiteral("windows");
    QTest::newRow("device") << QStringLiteral("/mp.user/login")
                            << HttpProbe::Form{{"code", "dev-1"}, {"platform", windows}}
                            << QString();
    // This row, the mobile row and the sms row reach the same account by different routes, so they
    // expect the same nickname.
    QTest::newRow("account by name")
        << QStringLiteral("/mp.account/login")
        << HttpProbe::Form{{"account", "alice"}, {"password", "secret1"}, {"platform", windows}}
        << QStringLiteral("用户0001");
    QTest::newRow("account by mobile") << QStringLiteral("/mp.account/login")
                                       << HttpProbe::Form{{"account", "13800000001"},
                                                          {"password", "secret1"},
                                                          {"platform", windows}}
                                       << QStringLiteral("用户0001");
    QTest::newRow("sms") << QStringLiteral("/mp.account/smsLogin")
                         << HttpProbe::Form{{"mobile", "13800000001"},
                                            {"sms_code", "123456"},
                                            {"platform", windows}}
                         << QStringLiteral("用户0001");
    // Needs a mobile that alice does not have. The nickname ends in 0002 because alice, added
    // before the request, is already 0001; adding another account to the setup would shift it.
    QTest::newRow("register") << QStringLiteral("/mp.account/register")
                              << HttpProbe::Form{{"mobile", "13900000002"},
                                                 {"sms_code", "123456"},
                                                 {"password", "pass-word"},
                                                 {"platform", windows}}
                              << QStringLiteral("用户0002");
}

void TestSimApi::signInsIssueTokensThatAreAccepted() {
    QFETCH(QString, path);
    QFETCH(HttpProbe::Form, form);
    QFETCH(QString, nickname);
    SimFixture sim;
    // Must come before the request, since the login rows need the account to exist and the
    // register row needs it to be the first one.
    sim.service().addAccount(QStringLiteral("alice"), QStringLiteral("secret1"), 20,
                             QStringLiteral("13800000001"));
    Client client(sim);

    const json answer = client.post(path, form);
    QCOMPARE(codeOf(answer), 1);
    // A reference into answer, so it is valid only as long as answer is.
    const json &data = answer["data"];
    const QByteArray token = QByteArray::fromStdString(data.value("token", std::string()));
    QVERIFY(!token.isEmpty());
    // Seven days in seconds, 604800. The fallbacks here and in the next line differ from the
    // expected values, so a missing field fails.
    QCOMPARE(data.value("expires_in", 0), 7 * 24 * 3600);
    // One value serves each row: alice was given 20 points, and new guests and newly registered
    // accounts start with 20 as well.
    QCOMPARE(data.value("remain_count", -1), 20);
    const json &user = data["user_info"];
    // Runs before the fields are read below, because operator[] on const JSON requires the key to
    // be there.
    for (const char *key : {"id", "nickname", "avatar", "member_status", "is_vip"})
        QVERIFY2(user.contains(key), key);
    const QString name = QString::fromStdString(user["nickname"].get<std::string>());
    // QString::size() counts UTF-16 units and each of the two leading characters takes one, so a
    // length of 6 means four more follow them.
    if (nickname.isEmpty())
        QVERIFY2(name.startsWith(QStringLiteral("游客")) && name.size() == 6, qPrintable(name));
    else
        QCOMPARE(name, nickname);
    QVERIFY(QString::fromStdString(user["avatar"].get<std::string>())
                .startsWith(sim.mediaUrl(QStringLiteral("avatar/"))));

    // Issuing a token is not enough: it must open a protected path and lead to the same user. The
    // balance is still 20, so neither the login nor this query costs anything.
    const json info = client.get(QStringLiteral("/mp.user/info"), token);
    QCOMPARE(codeOf(info), 1);
    JSON_COMPARE(info["data"]["nickname"], user["nickname"]);
    JSON_COMPARE(info["data"]["remain_count"], 20);
    JSON_COMPARE(info["data"]["user_info"]["id"], user["id"]);
}

// The rows aim at one cause of refusal each and keep the other fields usable where they can. They
// rely on alice's name, password and mobile from the test's setup, and on 123456 being the code
// that the successful sign-ins use.
void TestSimApi::signInFailuresExplainThemselves_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<HttpProbe::Form>("form");
    QTest::addColumn<QString>("msg");
    const QString login = QStringLiteral("/mp.account/login");
    const QString sms = QStringLiteral("/mp.account/smsLogin");
    const QString reg = QStringLiteral("/mp.account/register");
    QTest::newRow("wrong password")
        << login << HttpProbe::Form{{"account", "alice"}, {"password", "nope!!"}}
        << QStringLiteral("账号或密码错误");
    // Expects the same text as a wrong password, so the answer does not tell the two cases apart.
    QTest::newRow("unknown account")
        << login << HttpProbe::Form{{"account", "bob"}, {"password", "secret1"}}
        << QStringLiteral("账号或密码错误");
    // The test gives dev-x a balance beforehand, so this is a code the service has been told
    // about, and it still must not work as an account name.
    QTest::newRow("device code as account")
        << login << HttpProbe::Form{{"account", "dev-x"}, {"password", "secret1"}}
        << QStringLiteral("账号或密码错误");
    // The password field is left out altogether, and the answer asks for input instead of
    // reporting a wrong password.
    QTest::newRow("empty password")
        << login << HttpProbe::Form{{"account", "alice"}} << QStringLiteral("请输入账号和密码");
    QTest::newRow("no device code")
        << QStringLiteral("/mp.user/login") << HttpProbe::Form{{"platform", "windows"}}
        << QStringLiteral("设备码不能为空");
    // The mobile is a registered one, so only the code can cause the refusal. The next row turns
    // this round: right code, unregistered mobile.
    QTest::newRow("sms wrong code")
        << sms << HttpProbe::Form{{"mobile", "13800000001"}, {"sms_code", "654321"}}
        << QStringLiteral("验证码错误或已过期");
    QTest::newRow("sms unknown mobile")
        << sms << HttpProbe::Form{{"mobile", "13800000009"}, {"sms_code", "123456"}}
        << QStringLiteral("该手机号未注册");
    QTest::newRow("register taken mobile") << reg
                                           << HttpProbe::Form{{"mobile", "13800000001"},
                                                              {"sms_code", "123456"},
                                                              {"password", "abcdef"}}
                                           << QStringLiteral("该手机号已注册");
    // Five characters, one below the minimum of 6. The next row has 33, one above the maximum of
    // 32, so the two rows pin both ends of the range.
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
    // Ten digits starting with 2, while the mobiles in the other rows have eleven and start with
    // 1.
    QTest::newRow("sendCode bad mobile")
        << QStringLiteral("/mp.account/sendCode") << HttpProbe::Form{{"mobile", "2380000000"}}
        << QStringLiteral("手机号格式不正确");
}

void TestSimApi::signInFailuresExplainThemselves() {
    QFETCH(QString, path);
    QFETCH(HttpProbe::Form, form);
    QFETCH(QString, msg);
    SimFixture sim;
    sim.service().addAccount(QStringLiteral("alice"), QStringLiteral("secret1"), 20,
                             QStringLiteral("13800000001"));
    // Only the "device code as account" row needs this; the other rows do not use dev-x.
    sim.service().setBalance(QStringLiteral("dev-x"), 20);
    Client client(sim);

    const json answer = client.post(path, form);
    QCOMPARE(codeOf(answer), 0);
    QCOMPARE(msgOf(answer), msg);
    // "data" must be present in a failure too, since the const answer cannot create it. contains()
    // returns false for a value that is not an object, so a null "data" passes.
    QVERIFY(!answer["data"].contains("token"));
}

// Crosses six paths with five kinds of token, which gives 30 rows. The expected code depends on
// the kind alone, so the paths must all refuse alike: -1 without a usable token, -2 for one that
// is not accepted.
void TestSimApi::tokenRejections_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("post");
    QTest::addColumn<int>("tokenKind"); // 0 none, 1 empty, 2 unknown, 3 expired, 4 zero lifetime
    QTest::addColumn<int>("code");
    const QList<QPair<QString, bool>> paths{{QStringLiteral("/mp.user/info"), false},
                                            {QStringLiteral("/mp.user/history"), false},
                                            {QStringLiteral("/mp.user/points_config"), false},
                                            {QStringLiteral("/mp.douyin/parse"), true},
                                            {QStringLiteral("/mp.douyin/audio"), true},
                                            {QStringLiteral("/mp.douyin/transcribe"), true}};
    // The position in this list is the tokenKind that the test switches on, so the order must
    // match the numbers above.
    const QList<QPair<const char *, int>> kinds{
        {"no header", -1}, {"empty", -1}, {"unknown", -2}, {"expired", -2}, {"zero lifetime", -2}};
    for (const auto &[path, post] : paths) {
        for (int kind = 0; kind < kinds.size(); ++kind) {
            QTest::addRow("%s %s", qPrintable(path), kinds[kind].first)
                << path << post << kind << kinds[kind].second;
        }
    }
}

void TestSimApi::tokenRejections() {
    QFETCH(QString, path);
    QFETCH(bool, post);
    QFETCH(int, tokenKind);
    QFETCH(int, code);
    SimFixture sim;
    Client client(sim);
    // Comes before the login so that the token is obtained while the zero lifetime is in force.
    if (tokenKind == 4)
        sim.service().setTokenLifetime(0);
    // Logs in for each kind, even where the token is replaced afterwards, so that dev-t exists and
    // its balance and history can be checked at the end.
    QByteArray token = client.guestToken(QStringLiteral("dev-t"));
    QVERIFY(!token.isEmpty());
    if (tokenKind == 1)
        token.clear();
    else if (tokenKind == 2)
        token = "0123456789abcdef";
    else if (tokenKind == 3)
        sim.service().expireAllTokens();

    const bool withToken = tokenKind != 0;
    // The share text holds a valid link and the guest has points, so a refusal can only come from
    // the token. The GET paths send no form.
    const json answer =
        post ? client.post(path, {{QStringLiteral("share_content"), kShare}}, token, withToken)
             : client.get(path, token, withToken);
    QCOMPARE(codeOf(answer), code);
    QVERIFY(!msgOf(answer).isEmpty());
    // A refused call must leave no trace: the starting 20 points are untouched and no history
    // entry appears.
    QCOMPARE(sim.service().balance(QStringLiteral("dev-t")), 20);
    QCOMPARE(sim.service().historySize(QStringLiteral("dev-t")), 0);
}

// The keys are checked for presence only; their values are covered by sameLinkGivesSameWork() and
// parseOffersThreePlayLines().
void TestSimApi::toolsChargeTheirPrice_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<qint64>("price");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("parse") << QStringLiteral("parse") << qint64(1)
                           << QStringList{"title",    "type",          "cover_url",    "nickname",
                                          "play_url", "play_url_list", "download_url", "video_id"};
    QTest::newRow("audio") << QStringLiteral("audio") << qint64(2)
                           << QStringList{"title", "cover_url", "download_url"};
    QTest::newRow("transcribe") << QStringLiteral("transcribe") << qint64(5)
                                << QStringList{"title", "duration", "text", "processing_time"};
}

void TestSimApi::toolsChargeTheirPrice() {
    QFETCH(QString, tool);
    QFETCH(qint64, price);
    QFETCH(QStringList, keys);
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-c"));

    // Two calls with the same link show that a repeat is charged again. For transcribe the balance
    // goes from 20 to 15 and then to 10.
    for (int call = 1; call <= 2; ++call) {
        const json answer = client.tool(tool, token);
        QCOMPARE(codeOf(answer), 1);
        for (const QString &key : keys)
            QVERIFY2(answer["data"].contains(key.toStdString()), qPrintable(key));
        QCOMPARE(sim.service().balance(QStringLiteral("dev-c")), 20 - call * price);
    }
    // Reads the balance over HTTP as well, so the client's view must agree with the one taken from
    // the service directly.
    const json info = client.get(QStringLiteral("/mp.user/info"), token);
    QCOMPARE(info["data"]["remain_count"].get<qint64>(), 20 - 2 * price);
}

// Each tool is tried with one point less than its price. The row with exactly 5 shows that a
// balance equal to the price is enough and may drop to 0.
void TestSimApi::refusesWhenPointsDoNotCover_data() {
    QTest::addColumn<QString>("tool");
    QTest::addColumn<qint64>("balance");
    QTest::addColumn<int>("code");
    QTest::addColumn<qint64>("after");
    QTest::newRow("parse with 0") << QStringLiteral("parse") << qint64(0) << 2 << qint64(0);
    QTest::newRow("audio with 1") << QStringLiteral("audio") << qint64(1) << 2 << qint64(1);
    QTest::newRow("transcribe with 4")
        << QStringLiteral("transcribe") << qint64(4) << 2 << qint64(4);
    QTest::newRow("transcribe with exactly 5")
        << QStringLiteral("transcribe") << qint64(5) << 1 << qint64(0);
    // A balance of -1 means unlimited: the call succeeds and the value stays -1 instead of falling
    // to -6.
    QTest::newRow("unlimited") << QStringLiteral("transcribe") << qint64(-1) << 1 << qint64(-1);
}

void TestSimApi::refusesWhenPointsDoNotCover() {
    QFETCH(QString, tool);
    QFETCH(qint64, balance);
    QFETCH(int, code);
    QFETCH(qint64, after);
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-p"));
    // Follows the login and replaces the guest's starting balance of 20.
    sim.service().setBalance(QStringLiteral("dev-p"), balance);

    const json answer = client.tool(tool, token);
    QCOMPARE(codeOf(answer), code);
    if (code == 2)
        QCOMPARE(msgOf(answer), QStringLiteral("积分不足，请先充值"));
    // Covers both outcomes: a refusal takes nothing, not even the points that were there.
    QCOMPARE(sim.service().balance(QStringLiteral("dev-p")), after);
}

// The accepted rows cover short links and numeric video addresses, with either scheme, with or
// without "www", and in upper case. The refused ones each lack one part: the link, the scheme, the
// host, or a path of the right form.
void TestSimApi::acceptsOnlyTextsWithADouyinLink_data() {
    QTest::addColumn<QString>("share");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("app share text") << kShare << true;
    QTest::newRow("http short link")
        << QStringLiteral("看看 http://v.douyin.com/abc_12-X/") << true;
    QTest::newRow("video address")
        << QStringLiteral("https://www.douyin.com/video/7312345678901234567") << true;
    QTest::newRow("video address without www")
        << QStringLiteral("xx https://douyin.com/video/123 yy") << true;
    QTest::newRow("upper-case host") << QStringLiteral("HTTPS://V.DOUYIN.COM/Abc/") << true;
    QTest::newRow("no link") << QStringLiteral("今天天气不错") << false;
    QTest::newRow("no scheme") << QStringLiteral("v.douyin.com/abc/") << false;
    QTest::newRow("other site") << QStringLiteral("https://v.example.com/abc/") << false;
    // The host is right here and in the next row, so these two show that the host alone does not
    // make a link acceptable.
    QTest::newRow("user page") << QStringLiteral("https://www.douyin.com/user/abc") << false;
    QTest::newRow("video without digits")
        << QStringLiteral("https://www.douyin.com/video/abc") << false;
}

void TestSimApi::acceptsOnlyTextsWithADouyinLink() {
    QFETCH(QString, share);
    QFETCH(bool, accepted);
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-l"));

    // The three tools must apply the same rule, and they share one guest so that the sums below
    // cover them together.
    for (const QString &tool :
         {QStringLiteral("parse"), QStringLiteral("audio"), QStringLiteral("transcribe")}) {
        const json answer = client.tool(tool, token, share);
        QCOMPARE(codeOf(answer), accepted ? 1 : 0);
        if (!accepted)
            QCOMPARE(msgOf(answer), QStringLiteral("未识别到抖音分享链接，请检查分享文案"));
    }
    // The accepted case costs 1 + 2 + 5 = 8 and leaves 12; refused texts cost nothing.
    QCOMPARE(sim.service().balance(QStringLiteral("dev-l")), accepted ? 20 - 8 : 20);
    // Three accepted calls leave one entry, because only the parse is remembered.
    QCOMPARE(sim.service().historySize(QStringLiteral("dev-l")), accepted ? 1 : 0);
}

// The calls in this test cost four parses, one transcribe and one audio, 4 + 5 + 2 = 11 of the
// guest's 20 points. Further calls must fit into the remaining 9.
void TestSimApi::sameLinkGivesSameWork() {
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-w"));
    json first = client.tool(QStringLiteral("parse"), token)["data"];
    json again = client.tool(QStringLiteral("parse"), token,
                             QStringLiteral("https://v.douyin.com/iRNBho6u/"))["data"];
    json other = client.tool(QStringLiteral("parse"), token,
                             QStringLiteral("https://v.douyin.com/zzZZ99/"))["data"];
    // Each parse costs a point, so the balance differs between two otherwise equal answers and has
    // to go before they are compared.
    first.erase("remain_count");
    again.erase("remain_count");
    JSON_COMPARE(first, again);
    QVERIFY(first["video_id"] != other["video_id"]);
    JSON_COMPARE(first["type"], 1);

    // This link yields a work of type 2, which carries images and an empty list of play lines,
    // unlike the type 1 work above.
    const json images = client.tool(QStringLiteral("parse"), token,
                                    QStringLiteral("https://v.douyin.com/imgA1b2/"))["data"];
    JSON_COMPARE(images["type"], 2);
    QCOMPARE(images["images"].size(), size_t(3));
    QVERIFY(images["play_url_list"].empty());

    const json transcript = client.tool(QStringLiteral("transcribe"), token)["data"];
    // Two digits, a colon and two digits, such as 01:25. The processing time below has one decimal
    // and an "s", such as 3.4s. get() throws if either field is not a string.
    QVERIFY(QString::fromStdString(transcript["duration"].get<std::string>())
                .contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$"))));
    QVERIFY(QString::fromStdString(transcript["processing_time"].get<std::string>())
                .contains(QRegularExpression(QStringLiteral("^\\d+\\.\\ds$"))));
    const json audio = client.tool(QStringLiteral("audio"), token)["data"];
    QVERIFY(QString::fromStdString(audio["download_url"].get<std::string>())
                .startsWith(sim.mediaUrl(QStringLiteral("audio/"))));
}

// The first and third lines lead to the same path under two host names, while the second leads to
// a different one under /media/fail. play_url repeats the first line, so a client that reads only
// that field gets the same address.
void TestSimApi::parseOffersThreePlayLines() {
    SimFixture sim;
    Client client(sim);
    // Copies "data" out of the temporary answer; a reference here would dangle.
    const json data = client.tool(QStringLiteral("parse"), client.guestToken("dev-3"))["data"];
    const json &lines = data["play_url_list"];
    // Must stay ahead of the indexing below, which has no bounds check on const JSON.
    QCOMPARE(lines.size(), size_t(3));
    const QUrl first(QString::fromStdString(lines[0].get<std::string>()));
    const QUrl second(QString::fromStdString(lines[1].get<std::string>()));
    const QUrl third(QString::fromStdString(lines[2].get<std::string>()));
    QCOMPARE(first.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(third.host(), QStringLiteral("localhost"));
    QCOMPARE(first.path(), third.path());
    QVERIFY(first.path().startsWith(QLatin1String("/media/video/")));
    QCOMPARE(second.path(), QStringLiteral("/media/fail/403"));
    JSON_COMPARE(data["play_url"], lines[0]);
}

// With five parses numbered 0 to 4 and a limit of 2, page 1 holds 4 and 3, page 2 holds 2 and 1,
// and page 3 holds only 0.
void TestSimApi::historyGrowsWithParsesAndPages_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("expected"); // indices of the parses, newest first
    QTest::newRow("page 1 of 2") << QStringLiteral("page=1&limit=2") << QList<int>{4, 3};
    QTest::newRow("page 3 of 2") << QStringLiteral("page=3&limit=2") << QList<int>{0};
    // A page beyond the last one is no error: the list is empty, but the total still has to be 5.
    QTest::newRow("past the end") << QStringLiteral("page=4&limit=2") << QList<int>{};
    QTest::newRow("client's query")
        << QStringLiteral("page=1&limit=50") << QList<int>{4, 3, 2, 1, 0};
    // Without a query, the default page must have room for at least these five entries.
    QTest::newRow("no query") << QString() << QList<int>{4, 3, 2, 1, 0};
}

void TestSimApi::historyGrowsWithParsesAndPages() {
    QFETCH(QString, query);
    QFETCH(QList<int>, expected);
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-h"));
    QStringList titles;
    // The number at the end of the link changes with i, so the parses are of five different links.
    // The LL suffix keeps the sum in 64 bits.
    for (int i = 0; i < 5; ++i) {
        const json answer = client.tool(
            QStringLiteral("parse"), token,
            QStringLiteral("https://www.douyin.com/video/%1").arg(7000000000000000000LL + i));
        // Despite its name, the list holds video ids. They are matched with the file names of the
        // covers below, which shows both which work an entry is and where it stands in the order.
        titles.append(QString::fromStdString(answer["data"]["video_id"].get<std::string>()));
    }
    client.tool(QStringLiteral("audio"), token); // only parses are remembered
    QCOMPARE(sim.service().historySize(QStringLiteral("dev-h")), 5);

    const json data = client.get(QStringLiteral("/mp.user/history?") + query, token)["data"];
    JSON_COMPARE(data["total"], 5);
    const json &list = data["list"];
    // Guards the loop: without an equal size, list could be indexed past its end.
    QCOMPARE(list.size(), static_cast<size_t>(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const json &entry = list[static_cast<size_t>(i)];
        QVERIFY(QString::fromStdString(entry["cover_url"].get<std::string>())
                    .endsWith(titles[expected[i]] + u".png"));
        JSON_COMPARE(entry["type"], 1);
        QVERIFY(entry["create_time"].get<qint64>() > 1600000000);
        QVERIFY(entry.contains("id") && entry.contains("title"));
    }
}

// The device code, not the token, identifies a guest: two tokens for one code must share balance
// and history, while another code gets its own.
void TestSimApi::sameDeviceCodeIsSameGuest() {
    SimFixture sim;
    Client client(sim);
    const QByteArray first = client.guestToken(QStringLiteral("dev-same"));
    QCOMPARE(codeOf(client.tool(QStringLiteral("parse"), first)), 1);
    const QByteArray again = client.guestToken(QStringLiteral("dev-same"));
    const QByteArray other = client.guestToken(QStringLiteral("dev-other"));
    // A second login issues a new token. The first is used again after it, so logging in once more
    // must not end the earlier one.
    QVERIFY(first != again);

    const json a = client.get(QStringLiteral("/mp.user/info"), first)["data"];
    const json b = client.get(QStringLiteral("/mp.user/info"), again)["data"];
    const json c = client.get(QStringLiteral("/mp.user/info"), other)["data"];
    // Compares the complete data, so nothing in it may depend on which token was used.
    JSON_COMPARE(a, b);
    // The parse was paid with the first token, and the second one sees 19.
    JSON_COMPARE(b["remain_count"], 19);
    QVERIFY(c["id"] != a["id"]);
    JSON_COMPARE(c["remain_count"], 20);
    JSON_COMPARE(client.get(QStringLiteral("/mp.user/history"), again)["data"]["total"], 1);
}

void TestSimApi::pointsConfigFollowsPrices() {
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-cfg"));
    json data = client.get(QStringLiteral("/mp.user/points_config"), token)["data"];
    JSON_COMPARE(data["rate"], 10);
    JSON_COMPARE(data["login_gift"], 5);
    // The inner parentheses are needed: the preprocessor does not treat braces as grouping and
    // would split the macro's arguments at the commas.
    JSON_COMPARE(data["prices"],
                 (json{{"douyin_detail", 1}, {"douyin_audio", 2}, {"douyin_transcribe", 5}}));
    // Ensures that index 1 exists. data is not const, so indexing past the end would add a null
    // entry instead of failing.
    QVERIFY(data["packages"].size() >= 2);
    JSON_COMPARE(data["packages"][1]["text"], "赠送 30 积分");

    // A new price must show up both in the published list and in what is charged, without a new
    // login. The audio call then costs 7 and leaves 20 - 7 = 13; reading the list is free.
    sim.service().setPrice(QStringLiteral("douyin_audio"), 7);
    data = client.get(QStringLiteral("/mp.user/points_config"), token)["data"];
    JSON_COMPARE(data["prices"]["douyin_audio"], 7);
    QCOMPARE(codeOf(client.tool(QStringLiteral("audio"), token)), 1);
    QCOMPARE(sim.service().balance(QStringLiteral("dev-cfg")), 13);
}

void TestSimApi::recordsEveryRequest() {
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-r"));
    // Spaces, "+", "&" and "=" have a meaning of their own in form data, so the text survives only
    // if it is encoded and decoded correctly. It has no link and is refused, yet the request must
    // still be recorded.
    client.tool(QStringLiteral("parse"), token, QStringLiteral("a+b & c=d 中文"));
    client.get(QStringLiteral("/mp.user/history?page=2&limit=5"), token);

    // The login made by guestToken() counts too: login, parse and history make three.
    QCOMPARE(sim.service().requestCount(QString()), 3);
    QCOMPARE(sim.service().requestCount(QStringLiteral("/mp.douyin/parse")), 1);
    // Looked up without the "/api" prefix, although the recorded path has it. The parse request
    // below is looked up with the prefix, so both forms must work.
    const auto login = sim.service().requests(QStringLiteral("/mp.user/login")).first();
    QCOMPARE(login.method, QByteArray("POST"));
    QCOMPARE(login.path, QStringLiteral("/api/mp.user/login"));
    QCOMPARE(login.header("platform"), QByteArray("windows"));
    QVERIFY(!login.hasHeader("token"));
    QCOMPARE(login.formValue(QStringLiteral("code")), QStringLiteral("dev-r"));
    const auto parse = sim.service().requests(QStringLiteral("/api/mp.douyin/parse")).first();
    QCOMPARE(parse.header("token"), token);
    QCOMPARE(parse.formValue(QStringLiteral("share_content")), QStringLiteral("a+b & c=d 中文"));
    const auto history = sim.service().requests(QStringLiteral("/mp.user/history")).first();
    // Compares a list, so the order of the query items matters too. The lookup above names the
    // path without its query.
    QCOMPARE(history.query, (QList<QPair<QString, QString>>{{"page", "2"}, {"limit", "5"}}));
    sim.service().clearRequests();
    QCOMPARE(sim.service().requestCount(QString()), 0);
}

// Runs the tests on a QCoreApplication, which gives networking an event loop without needing a
// display. The include after it is required because the Q_OBJECT class is defined in a source
// file, not in a header.
QTEST_GUILESS_MAIN(TestSimApi)
#include "tst_sim_api.moc"
