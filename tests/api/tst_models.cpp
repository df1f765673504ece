/*
 * Checks how the JSON models read loosely typed service answers: numbers sent as text or as reals,
 * nulls, missing keys and values of the wrong kind. Most tests come in pairs: a _data function
 * fills a table of JSON texts with expected values, and the slot without the suffix runs once per
 * row. Each JSON text passes through object(), which insists on a JSON object, and then through a
 * model's static fromJson. Nothing is shared between tests, so they can be run singly and in any
 * order.
 */
#include "api/api_response.h"
#include "api/models/douyin.h"
#include "api/models/points.h"
#include "api/models/user.h"

#include <QTest>

// Each row is the `data` object of a service answer, read into a model.
class TestModels : public QObject {
    Q_OBJECT
private slots:
    void envelope_data();
    void envelope();
    void userProfile_data();
    void userProfile();
    void loginResultToken();
    void douyinDetail_data();
    void douyinDetail();
    void audioAndTranscribe();
    void pointsConfig_data();
    void pointsConfig();
    void historyItem_data();
    void historyItem();
};

namespace {
// A text that is not an object is a mistake in the table, not in a model, so qFatal ends the whole
// run instead of failing one row.
JsonMap object(const QByteArray &text) {
    const JsonValue value = parseJson(text);
    if (!value.is_object())
        qFatal("test JSON is not an object: %s", text.constData());
    return value.get<JsonMap>();
}
} // namespace

// The type of each streamed value must match its column, hence the qint64 casts; a bare 1 would be
// an int. Plain literals are stored as QString, so the JSON has to be wrapped in QByteArray.
void TestModels::envelope_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("msg");
    QTest::newRow("code as text, msg null")
        << QByteArray(R"({"code":"1","msg":null})") << qint64(1) << "";
    // Reals are cut, not rounded: 1.9 gives 1, where rounding would give 2.
    QTest::newRow("code as real") << QByteArray(R"({"code":1.9,"msg":"ok"})") << qint64(1) << "ok";
    // Spaces around a number in text are ignored and the sign is kept.
    QTest::newRow("negative code as text")
        << QByteArray(R"({"code":" -2 ","msg":"expired"})") << qint64(-2) << "expired";
    QTest::newRow("code missing") << QByteArray(R"({"msg":""})") << qint64(0) << "";
    // A code that cannot be read becomes 0, and msg is still read.
    QTest::newRow("code not a number")
        << QByteArray(R"({"code":"abc","msg":"x"})") << qint64(0) << "x";
    // true does not count as 1, and a missing msg becomes an empty text.
    QTest::newRow("code boolean") << QByteArray(R"({"code":true})") << qint64(0) << "";
    QTest::newRow("msg number") << QByteArray(R"({"code":0,"msg":404})") << qint64(0) << "404";
    // A scalar msg is turned into text, so false reads as "false" and is not mistaken for an
    // absent message.
    QTest::newRow("msg false") << QByteArray(R"({"code":2,"msg":false})") << qint64(2) << "false";
}

void TestModels::envelope() {
    QFETCH(QByteArray, answer);
    QFETCH(qint64, code);
    QFETCH(QString, msg);
    const ApiResponse response = ApiResponse::fromJson(object(answer));
    QCOMPARE(response.code, code);
    // QString compares null and empty as equal, so a null msg passes against the table's "".
    QCOMPARE(response.msg, msg);
}

// The nickname and avatar come from user_info when it is an object, otherwise from the outer
// object. The balance comes from the outer object alone.
void TestModels::userProfile_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("avatar");
    QTest::addColumn<qint64>("remainCount");
    QTest::newRow("inner profile, balance beside it")
        << QByteArray(
               R"({"token":"t","user_info":{"nickname":"游客","avatar":"http://a/1.png"},"remain_count":20})")
        << "游客"
        << "http://a/1.png" << qint64(20);
    // The inner remain_count of 20 is not used; without an outer one the balance is 0.
    QTest::newRow("balance only inside user_info")
        << QByteArray(R"({"user_info":{"nickname":"n","remain_count":20}})") << "n"
        << "" << qint64(0);
    QTest::newRow("user_info null: outer object serves")
        << QByteArray(R"({"user_info":null,"nickname":"outer","avatar":"a","remain_count":"5"})")
        << "outer"
        << "a" << qint64(5);
    QTest::newRow("user_info a text: outer object serves")
        << QByteArray(R"({"user_info":"x","nickname":"outer"})") << "outer"
        << "" << qint64(0);
    // An empty text is a value and blocks the fallback, while the null in the next row counts as
    // absent and lets "outer" through.
    QTest::newRow("inner empty nickname stays empty")
        << QByteArray(R"({"user_info":{"nickname":""},"nickname":"outer"})") << ""
        << "" << qint64(0);
    QTest::newRow("inner null nickname falls back")
        << QByteArray(R"({"user_info":{"nickname":null},"nickname":"outer"})") << "outer"
        << "" << qint64(0);
    // The balance must not be clamped at 0, since -1 has a meaning of its own.
    QTest::newRow("unlimited") << QByteArray(R"({"remain_count":-1})") << ""
                               << "" << qint64(-1);
    QTest::newRow("number nickname") << QByteArray(R"({"nickname":12})") << "12"
                                     << "" << qint64(0);
    QTest::newRow("empty") << QByteArray("{}") << ""
                           << "" << qint64(0);
}

void TestModels::userProfile() {
    QFETCH(QByteArray, data);
    QFETCH(QString, nickname);
    QFETCH(QString, avatar);
    QFETCH(qint64, remainCount);
    // The parentheses around the expected value keep the commas inside its braces from splitting
    // the macro's arguments.
    QCOMPARE(UserProfile::fromJson(object(data)), (UserProfile{nickname, avatar, remainCount}));
}

// The login answer is itself read as a profile: the nickname comes from user_info, while the
// balance of 3 lies beside the token.
void TestModels::loginResultToken() {
    const LoginResult result = LoginResult::fromJson(object(
        R"({"token":"abc","expires_in":7200,"user_info":{"nickname":"n"},"remain_count":3})"));
    QCOMPARE(result, (LoginResult{"abc", UserProfile{"n", "", 3}}));
}

// A type that is missing or unreadable becomes 1, not 0. The rows with a readable type therefore
// use 2, which the default could not produce.
void TestModels::douyinDetail_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<QStringList>("playUrls");
    QTest::newRow("type missing") << QByteArray("{}") << qint64(1) << QStringList{};
    QTest::newRow("type null") << QByteArray(R"({"type":null})") << qint64(1) << QStringList{};
    QTest::newRow("type not a number")
        << QByteArray(R"({"type":"video"})") << qint64(1) << QStringList{};
    QTest::newRow("type object") << QByteArray(R"({"type":{}})") << qint64(1) << QStringList{};
    QTest::newRow("type text 2") << QByteArray(R"({"type":"2"})") << qint64(2) << QStringList{};
    QTest::newRow("type 2.9") << QByteArray(R"({"type":2.9})") << qint64(2) << QStringList{};
    QTest::newRow("play lines null")
        << QByteArray(R"({"play_url_list":null})") << qint64(1) << QStringList{};
    // A lone text is not wrapped into a list of one.
    QTest::newRow("play lines a text")
        << QByteArray(R"({"play_url_list":"u1"})") << qint64(1) << QStringList{};
    // Of the five entries the empty text and the null are dropped, and 7 becomes "7". The second
    // "u1" stays, so the list can hold the same line twice.
    QTest::newRow("play lines cleaned, order and duplicates kept")
        << QByteArray(R"({"play_url_list":["","u1",null,7,"u1"]})") << qint64(1)
        << QStringList{"u1", "7", "u1"};
    // An empty list stays empty; play_url is not used to fill it.
    QTest::newRow("play_url is not a play line")
        << QByteArray(R"({"play_url":"u","play_url_list":[]})") << qint64(1) << QStringList{};
    QTest::newRow("entries not trimmed")
        << QByteArray(R"({"play_url_list":[" u "]})") << qint64(1) << QStringList{" u "};
}

void TestModels::douyinDetail() {
    QFETCH(QByteArray, data);
    QFETCH(qint64, type);
    QFETCH(QStringList, playUrls);
    const DouyinDetail detail = DouyinDetail::fromJson(object(data));
    QCOMPARE(detail.type, type);
    QCOMPARE(detail.playUrlList, playUrls);
}

// One object feeds two models, each taking its own keys and ignoring the rest. Duration and
// processing time are kept as text, so the numbers 12 and 3.5 become "12" and "3.5". An empty
// object gives the defaults, where only the detail's type is not blank.
void TestModels::audioAndTranscribe() {
    const JsonMap data = object(
        R"({"title":"t","cover_url":"c","download_url":"d","duration":12,"text":"words","processing_time":3.5})");
    QCOMPARE(AudioResult::fromJson(data), (AudioResult{"t", "c", "d"}));
    QCOMPARE(TranscribeResult::fromJson(data), (TranscribeResult{"t", "12", "words", "3.5"}));
    QCOMPARE(TranscribeResult::fromJson({}), TranscribeResult{});
    QCOMPARE(DouyinDetail::fromJson({}), (DouyinDetail{"", 1, "", {}, ""}));
}

void TestModels::pointsConfig_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QList<qint64>>("numbers"); // rate, gift, detail, audio, transcribe
    QTest::addColumn<QList<PointsPackage>>("packages");
    QTest::newRow("empty: rate defaults to 10")
        << QByteArray("{}") << QList<qint64>{10, 0, 0, 0, 0} << QList<PointsPackage>{};
    // Mixed number forms in one answer: "20" gives 20, 2.5 gives 2, "3" gives 3 and 330.9 points
    // give 330.
    QTest::newRow("full")
        << QByteArray(
               R"({"rate":"20","login_gift":5,"prices":{"douyin_detail":1,"douyin_audio":2.5,"douyin_transcribe":"3"},"packages":[{"id":1,"name":"标准包","amount":"30","points":330.9,"text":"赠送 30 积分"}]})")
        << QList<qint64>{20, 5, 1, 2, 3}
        << QList<PointsPackage>{
               {1, QStringLiteral("标准包"), 30, 330, QStringLiteral("赠送 30 积分")}};
    QTest::newRow("unreadable rate keeps default")
        << QByteArray(R"({"rate":"ten"})") << QList<qint64>{10, 0, 0, 0, 0}
        << QList<PointsPackage>{};
    // The array is not read by position; all three prices stay 0.
    QTest::newRow("prices not an object")
        << QByteArray(R"({"prices":[1,2,3]})") << QList<qint64>{10, 0, 0, 0, 0}
        << QList<PointsPackage>{};
    QTest::newRow("packages not an array")
        << QByteArray(R"({"packages":{"id":1}})") << QList<qint64>{10, 0, 0, 0, 0}
        << QList<PointsPackage>{};
    // Unusable entries are kept as default packages rather than skipped, so three entries in give
    // three packages out and positions still match the answer.
    QTest::newRow("non-object package counts as empty")
        << QByteArray(R"({"packages":[null,"x",{"name":"n"}]})") << QList<qint64>{10, 0, 0, 0, 0}
        << QList<PointsPackage>{{}, {}, {0, QStringLiteral("n"), 0, 0, QString()}};
}

void TestModels::pointsConfig() {
    QFETCH(QByteArray, data);
    QFETCH(QList<qint64>, numbers);
    QFETCH(QList<PointsPackage>, packages);
    const PointsConfig config = PointsConfig::fromJson(object(data));
    // The five numbers are gathered in the column's order, so one comparison covers them and a
    // failure shows which position differs.
    QCOMPARE((QList<qint64>{config.rate, config.loginGift, config.douyinDetail, config.douyinAudio,
                            config.douyinTranscribe}),
             numbers);
    QCOMPARE(config.packages, packages);
}

// A number is taken as seconds since the epoch, so 1709281800 becomes 1709281800000 ms. The text
// row with Z names the same moment and must give the same value.
void TestModels::historyItem_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<qint64>("type");
    QTest::addColumn<qint64>("createdMsecs"); // -1: no time
    QTest::newRow("seconds") << QByteArray(R"({"title":"t","type":2,"create_time":1709281800})")
                             << qint64(2) << qint64(1709281800000);
    QTest::newRow("text time") << QByteArray(R"({"create_time":"2024-03-01T08:30:00Z"})")
                               << qint64(1) << qint64(1709281800000);
    // Text without a zone is local time. The expected value is worked out at run time, so the row
    // holds whatever zone the machine is set to.
    QTest::newRow("local text time")
        << QByteArray(R"({"create_time":"2024-03-01 08:30:00"})") << qint64(1)
        << QDateTime(QDate(2024, 3, 1), QTime(8, 30), Qt::LocalTime).toMSecsSinceEpoch();
    QTest::newRow("time missing") << QByteArray(R"({"id":9})") << qint64(1) << qint64(-1);
    // Neither bad field spoils the item: the time is left unset and the type falls back to 1.
    QTest::newRow("time unreadable")
        << QByteArray(R"({"create_time":"yesterday","type":"x"})") << qint64(1) << qint64(-1);
}

void TestModels::historyItem() {
    QFETCH(QByteArray, data);
    QFETCH(qint64, type);
    QFETCH(qint64, createdMsecs);
    const HistoryItem item = HistoryItem::fromJson(object(data));
    QCOMPARE(item.type, type);
    // An unset time is mapped to -1 so that one column can express both cases; 0 would be a real
    // moment, the epoch itself.
    QCOMPARE(item.createTime ? item.createTime->toMSecsSinceEpoch() : qint64(-1), createdMsecs);
}

QTEST_GUILESS_MAIN(TestModels)
#include "tst_models.moc"
