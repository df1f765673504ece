// The Douyin tools, charging, history and points configuration of the local service, over real
// HTTP.
#include "sim_client.h"

#include <QRegularExpression>
#include <QTest>
#include <QUrl>

using namespace simtest;
using nlohmann::json;

// Each test function, and each data row of one, starts its own SimFixture and logs in a guest, so
// balances, history and prices do not leak between cases. A new guest has 20 points, and the
// expected balances below count down from there.
class TestSimTools : public QObject {
    Q_OBJECT
private slots:
    void toolsChargeTheirPrice_data();
    void toolsChargeTheirPrice();
    void refusesWhenPointsDoNotCover_data();
    void refusesWhenPointsDoNotCover();
    void acceptsOnlyTextsWithADouyinLink_data();
    void acceptsOnlyTextsWithADouyinLink();
    void sameLinkGivesSameWork();
    void setTitleNamesEveryWork();
    void parseOffersThreePlayLines();
    void historyGrowsWithParsesAndPages_data();
    void historyGrowsWithParsesAndPages();
    void pointsConfigFollowsPrices();
};
// The keys are a minimum: a field missing from the answer fails the row, an additional one does
// not.
void TestSimTools::toolsChargeTheirPrice_data() {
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

void TestSimTools::toolsChargeTheirPrice() {
    QFETCH(QString, tool);
    QFETCH(qint64, price);
    QFETCH(QStringList, keys);
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-c"));

    // Both calls are identical, which shows that the price is taken per call and not once per
    // work. For transcribe the balance goes from 20 to 15 and then to 10.
    for (int call = 1; call <= 2; ++call) {
        const json answer = client.tool(tool, token);
        QCOMPARE(codeOf(answer), 1);
        for (const QString &key : keys)
            QVERIFY2(answer["data"].contains(key.toStdString()), qPrintable(key));
        QCOMPARE(sim.service().balance(QStringLiteral("dev-c")), 20 - call * price);
    }
    // The balance a client reads over HTTP has to agree with the one the service reports directly.
    const json info = client.get(QStringLiteral("/mp.user/info"), token);
    QCOMPARE(info["data"]["remain_count"].get<qint64>(), 20 - 2 * price);
}

// Code 1 is success and code 2 a refusal for points. The rows sit on the boundary: transcribe
// costs 5, so 4 points are refused and stay 4, while exactly 5 are enough and leave 0. A balance
// of -1 means unlimited and is not reduced by a call.
void TestSimTools::refusesWhenPointsDoNotCover_data() {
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
    QTest::newRow("unlimited") << QStringLiteral("transcribe") << qint64(-1) << 1 << qint64(-1);
}

void TestSimTools::refusesWhenPointsDoNotCover() {
    QFETCH(QString, tool);
    QFETCH(qint64, balance);
    QFETCH(int, code);
    QFETCH(qint64, after);
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-p"));
    // Set after the login, so this balance replaces the points the guest started with.
    sim.service().setBalance(QStringLiteral("dev-p"), balance);

    const json answer = client.tool(tool, token);
    QCOMPARE(codeOf(answer), code);
    if (code == 2)
        QCOMPARE(msgOf(answer), QStringLiteral("积分不足，请先充值"));
    // A refusal must not take part of the price: the balance afterwards is the one from before the
    // call.
    QCOMPARE(sim.service().balance(QStringLiteral("dev-p")), after);
}

void TestSimTools::acceptsOnlyTextsWithADouyinLink_data() {
    QTest::addColumn<QString>("share");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("app share text") << kShare << true;
    // The short code may hold underscores and hyphens as well as letters and digits.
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
    QTest::newRow("user page") << QStringLiteral("https://www.douyin.com/user/abc") << false;
    QTest::newRow("video without digits")
        << QStringLiteral("https://www.douyin.com/video/abc") << false;
}

void TestSimTools::acceptsOnlyTextsWithADouyinLink() {
    QFETCH(QString, share);
    QFETCH(bool, accepted);
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-l"));

    // The tools run one after another on the same account, so the totals after the loop cover all
    // three.
    for (const QString &tool :
         {QStringLiteral("parse"), QStringLiteral("audio"), QStringLiteral("transcribe")}) {
        const json answer = client.tool(tool, token, share);
        QCOMPARE(codeOf(answer), accepted ? 1 : 0);
        if (!accepted)
            QCOMPARE(msgOf(answer), QStringLiteral("未识别到抖音分享链接，请检查分享文案"));
    }
    // One call of each tool costs 1 + 2 + 5 = 8 points and leaves 12; texts that are not
    // recognised cost nothing. Of the three calls only the parse adds to the history.
    QCOMPARE(sim.service().balance(QStringLiteral("dev-l")), accepted ? 20 - 8 : 20);
    QCOMPARE(sim.service().historySize(QStringLiteral("dev-l")), accepted ? 1 : 0);
}

// Compares the default share text with a bare link that must lead to the same work, then with a
// different link, and goes on to check how image works, transcripts and audio answers are formed.
void TestSimTools::sameLinkGivesSameWork() {
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-w"));
    json first = client.tool(QStringLiteral("parse"), token)["data"];
    json again = client.tool(QStringLiteral("parse"), token,
                             QStringLiteral("https://v.douyin.com/iRNBho6u/"))["data"];
    json other = client.tool(QStringLiteral("parse"), token,
                             QStringLiteral("https://v.douyin.com/zzZZ99/"))["data"];
    // remain_count follows the balance, which falls by one point between the two parses, so it is
    // removed before the rest is compared.
    first.erase("remain_count");
    again.erase("remain_count");
    JSON_COMPARE(first, again);
    QVERIFY(first["video_id"] != other["video_id"]);
    JSON_COMPARE(first["type"], 1);

    const json images = client.tool(QStringLiteral("parse"), token,
                                    QStringLiteral("https://v.douyin.com/imgA1b2/"))["data"];
    // An image work has type 2 and carries its pictures in "images". The play_url_list key must
    // still be there, as an empty list, because reading a missing key from a const json object is
    // undefined.
    JSON_COMPARE(images["type"], 2);
    QCOMPARE(images["images"].size(), size_t(3));
    QVERIFY(images["play_url_list"].empty());

    const json transcript = client.tool(QStringLiteral("transcribe"), token)["data"];
    // Both times are strings ready for display: the duration has two digits on each side of the
    // colon, as in 01:25, and the processing time has one decimal and a unit, as in 2.3s.
    QVERIFY(QString::fromStdString(transcript["duration"].get<std::string>())
                .contains(QRegularExpression(QStringLiteral("^\\d\\d:\\d\\d$"))));
    QVERIFY(QString::fromStdString(transcript["processing_time"].get<std::string>())
                .contains(QRegularExpression(QStringLiteral("^\\d+\\.\\ds$"))));
    const json audio = client.tool(QStringLiteral("audio"), token)["data"];
    QVERIFY(QString::fromStdString(audio["download_url"].get<std::string>())
                .startsWith(sim.mediaUrl(QStringLiteral("audio/"))));
}

void TestSimTools::setTitleNamesEveryWork() {
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-t"));
    // Markup, Chinese text and an emoji outside the basic plane (two UTF-16 units, four UTF-8
    // bytes) show that a title passes through JSON unchanged and unescaped.
    const QString title = QStringLiteral("<b>标题</b> \U0001F600");
    sim.service().setWorkTitle(title);
    for (const QString &tool :
         {QStringLiteral("parse"), QStringLiteral("audio"), QStringLiteral("transcribe")})
        JSON_COMPARE(client.tool(tool, token)["data"]["title"], title.toStdString());
    // The parse above left the single history entry, which must carry the set title too.
    const json history = client.get(QStringLiteral("/mp.user/history"), token)["data"]["list"];
    JSON_COMPARE(history[0]["title"], title.toStdString());

    // A null title lifts the override, and the next parse names the work by itself again.
    sim.service().setWorkTitle(QString());
    const std::string own = client.tool(QStringLiteral("parse"), token)["data"]["title"];
    QVERIFY(!own.empty() && own != title.toStdString());
}

// Checks the addresses of the three lines first and then requests each of them, so that a client
// trying the lines in turn meets a working one, a refusal, and a working one under another host
// name.
void TestSimTools::parseOffersThreePlayLines() {
    SimFixture sim;
    Client client(sim);
    const json data = client.tool(QStringLiteral("parse"), client.guestToken("dev-3"))["data"];
    const json &lines = data["play_url_list"];
    QCOMPARE(lines.size(), size_t(3));
    const QUrl first(QString::fromStdString(lines[0].get<std::string>()));
    const QUrl second(QString::fromStdString(lines[1].get<std::string>()));
    const QUrl third(QString::fromStdString(lines[2].get<std::string>()));
    QCOMPARE(first.host(), QStringLiteral("127.0.0.1"));
    QCOMPARE(third.host(), QStringLiteral("localhost"));
    // The first and third lines lead to the same file; only the host name differs.
    QCOMPARE(first.path(), third.path());
    QVERIFY(first.path().startsWith(QLatin1String("/media/video/")));
    QCOMPARE(second.path(), QStringLiteral("/media/fail/403"));
    JSON_COMPARE(data["play_url"], lines[0]);

    // probed as the client does, with two bytes: usable, refused, usable on the other host
    HttpProbe probe;
    QList<int> statuses;
    for (const QUrl &line : {first, second, third})
        statuses.append(probe.get(line.toString(), {{"Range", "bytes=0-1"}}).status);
    QCOMPARE(statuses, (QList<int>{206, 403, 206}));
    const HttpResult cover =
        probe.get(QString::fromStdString(data["cover_url"].get<std::string>()));
    QCOMPARE(cover.header("content-type"), QByteArray("image/png"));
}

// Parse 4 is the last one made. With limit=2, page 3 skips the four newest entries and holds just
// parse 0; a page past the end is an empty list and not an error.
void TestSimTools::historyGrowsWithParsesAndPages_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QList<int>>("expected"); // indices of the parses, newest first
    QTest::newRow("page 1 of 2") << QStringLiteral("page=1&limit=2") << QList<int>{4, 3};
    QTest::newRow("page 3 of 2") << QStringLiteral("page=3&limit=2") << QList<int>{0};
    QTest::newRow("past the end") << QStringLiteral("page=4&limit=2") << QList<int>{};
    QTest::newRow("client's query")
        << QStringLiteral("page=1&limit=50") << QList<int>{4, 3, 2, 1, 0};
    QTest::newRow("no query") << QString() << QList<int>{4, 3, 2, 1, 0};
}

void TestSimTools::historyGrowsWithParsesAndPages() {
    QFETCH(QString, query);
    QFETCH(QList<int>, expected);
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-h"));
    // Holds the video_id of each parse in the order made; the cover files are named after these
    // ids, which ties history entries to parses.
    QStringList titles;
    for (int i = 0; i < 5; ++i) {
        // Adding i gives each parse its own video number, so the five works can be told apart. The
        // base still fits in a signed 64-bit integer.
        const json answer = client.tool(
            QStringLiteral("parse"), token,
            QStringLiteral("https://www.douyin.com/video/%1").arg(7000000000000000000LL + i));
        titles.append(QString::fromStdString(answer["data"]["video_id"].get<std::string>()));
    }
    client.tool(QStringLiteral("audio"), token); // only parses are remembered
    QCOMPARE(sim.service().historySize(QStringLiteral("dev-h")), 5);

    const json data = client.get(QStringLiteral("/mp.user/history?") + query, token)["data"];
    // The total counts the whole history, even when the requested page is short or empty.
    JSON_COMPARE(data["total"], 5);
    const json &list = data["list"];
    QCOMPARE(list.size(), static_cast<size_t>(expected.size()));
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const json &entry = list[static_cast<size_t>(i)];
        // With page=1&limit=2, entry 0 must show the cover of the fifth parse and entry 1 that of
        // the fourth.
        QVERIFY(QString::fromStdString(entry["cover_url"].get<std::string>())
                    .endsWith(titles[expected[i]] + u".png"));
        JSON_COMPARE(entry["type"], 1);
        QVERIFY(entry["create_time"].get<qint64>() > 1600000000);
        QVERIFY(entry.contains("id") && entry.contains("title"));
    }
}

void TestSimTools::pointsConfigFollowsPrices() {
    SimFixture sim;
    Client client(sim);
    const QByteArray token = client.guestToken(QStringLiteral("dev-cfg"));
    json data = client.get(QStringLiteral("/mp.user/points_config"), token)["data"];
    JSON_COMPARE(data["rate"], 10);
    JSON_COMPARE(data["login_gift"], 5);
    // The whole object is compared, so a tool added to the price list or missing from it fails
    // here.
    JSON_COMPARE(data["prices"],
                 (json{{"douyin_detail", 1}, {"douyin_audio", 2}, {"douyin_transcribe", 5}}));
    // The size is checked first because the next check reads the second package.
    QVERIFY(data["packages"].size() >= 2);
    JSON_COMPARE(data["packages"][1]["text"], "赠送 30 积分");

    // A new price applies at once to the published configuration and to the charge, under the same
    // token: 20 - 7 = 13.
    sim.service().setPrice(QStringLiteral("douyin_audio"), 7);
    data = client.get(QStringLiteral("/mp.user/points_config"), token)["data"];
    JSON_COMPARE(data["prices"]["douyin_audio"], 7);
    QCOMPARE(codeOf(client.tool(QStringLiteral("audio"), token)), 1);
    QCOMPARE(sim.service().balance(QStringLiteral("dev-cfg")), 13);
}

QTEST_GUILESS_MAIN(TestSimTools)
#include "tst_sim_tools.moc"
