/*
 * Checks how decoded JSON values become text, integers, booleans, lists, maps and dates, and which
 * input the decoder refuses. Qt Test runs each slot once per row of its `_data` partner; the body
 * fetches the row by column name, turns it into a JSON value and compares the reader's result with
 * the expected column. The slots share no fields, but the rows for local dates depend on the
 * process's time zone, which is checked before the others run. Most rows pin the edges: values of
 * the wrong kind, limits of range, and the results that stand for "nothing".
 */
#include "utils/json_ext.h"

#include <QTest>
#include <QTimeZone>

// The readers take service answers as they come; each row is one decoded JSON value.
class TestJsonExt : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void decoderKeepsNumberKinds();
    void decoderRefusesDeepNesting_data();
    void decoderRefusesDeepNesting();
    void asString_data();
    void asString();
    void asInt_data();
    void asInt();
    void asBool_data();
    void asBool();
    void asStringList_data();
    void asStringList();
    void asMap_data();
    void asMap();
    void asDateTimeFromNumbers_data();
    void asDateTimeFromNumbers();
    void asDateTimeFromText_data();
    void asDateTimeFromText();
};

namespace {
// Ends the whole run when a row's text does not decode, so a typo in a row cannot pass for a value
// that a reader turned down. Rows that expect a refusal must call `parseJson` themselves.
JsonValue json(const char *text) {
    const JsonValue value = parseJson(QByteArray(text));
    if (value.is_discarded())
        qFatal("bad test JSON: %s", text);
    return value;
}
} // namespace

// Qt Test runs this slot first and skips the others if it fails. In POSIX notation the sign is
// reversed: `CST-8` lies eight hours east of UTC, hence the expected offset of +28800 seconds.
// Under another `TZ` value nothing is checked.
void TestJsonExt::initTestCase() {
    // The date rows also run in UTC+8 (tests/utils/CMakeLists.txt); that run must really be
    // away from UTC, or its local rows prove nothing.
    if (qEnvironmentVariable("TZ") == u"CST-8")
        QCOMPARE(QDateTime(QDate(2024, 3, 1), QTime(8, 30)).offsetFromUtc(), 8 * 3600);
}

void TestJsonExt::decoderKeepsNumberKinds() {
    // Whole numbers written as reals must stay reals, since `asString` gives "2.0" and "1000.0"
    // for them and not "2" and "1000".
    QVERIFY(json("2.0").is_number_float());
    QVERIFY(json("1e3").is_number_float());
    QVERIFY(json("7").is_number_integer());
    // The leading `::` is needed here and below because the slot of the same name hides the free
    // function. Both ends of the 64-bit range must survive; by way of a double,
    // 9223372036854775807 would round up to 9223372036854775808.
    QCOMPARE(::asInt(json("9223372036854775807")), std::numeric_limits<qint64>::max());
    QCOMPARE(::asInt(json("-9223372036854775808")), std::numeric_limits<qint64>::min());
    // Calls `parseJson` directly, as `json` would abort on a discarded value.
    QVERIFY(parseJson("<html>").is_discarded());
}

void TestJsonExt::decoderRefusesDeepNesting_data() {
    QTest::addColumn<QByteArray>("open");  // one level
    QTest::addColumn<QByteArray>("close"); // its end
    QTest::addColumn<int>("levels");       // inside the answer's own object level
    QTest::addColumn<bool>("decoded");
    // The column is declared as `int`, and `QFETCH` needs exactly that type, hence the cast.
    const int limit = int(maxJsonDepth);
    // The wrapping object takes one level itself, so `limit - 1` arrays inside it reach exactly
    // `maxJsonDepth` and still decode, while `limit` arrays go one over.
    QTest::newRow("arrays at the limit") << QByteArray("[") << QByteArray("]") << limit - 1 << true;
    QTest::newRow("objects at the limit")
        << QByteArray(R"({"a":)") << QByteArray("}") << limit - 1 << true;
    QTest::newRow("arrays one over") << QByteArray("[") << QByteArray("]") << limit << false;
    QTest::newRow("objects one over")
        << QByteArray(R"({"a":)") << QByteArray("}") << limit << false;
    // Far past the limit, a refusal is expected and not a crash from a stack used up by nesting.
    QTest::newRow("100 000 arrays") << QByteArray("[") << QByteArray("]") << 100000 << false;
    QTest::newRow("100 000 objects")
        << QByteArray(R"({"a":)") << QByteArray("}") << 100000 << false;
}

// With "[" , "]" and 2 levels the text is `{"data":[[1]]}`. The same steps run for accepted and
// refused input, so a discarded value also has to pass through `asMap` and `valueAt` without
// trouble.
void TestJsonExt::decoderRefusesDeepNesting() {
    QFETCH(QByteArray, open);
    QFETCH(QByteArray, close);
    QFETCH(int, levels);
    QFETCH(bool, decoded);
    // Wrapped in one object level more, as an answer's data is.
    const QByteArray text =
        R"({"data":)" + open.repeated(levels) + "1" + close.repeated(levels) + "}";
    const JsonValue value = parseJson(text);
    QCOMPARE(!value.is_discarded(), decoded);
    // What the readers do with an answer: copy its parts and turn them into text.
    const JsonMap map = ::asMap(value);
    const JsonValue data = valueAt(map, "data");
    // An accepted answer holds an array or object here. A refused one has no "data" to find, so
    // the value is not structured.
    QCOMPARE(data.is_structured(), decoded);
    // Empty in both cases: arrays and objects have no text form, and neither has the missing value
    // of a refused answer.
    QCOMPARE(::asString(data), QString());
}

void TestJsonExt::asString_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("expected");
    // Null, arrays and objects all give empty text, so a caller cannot tell them from an empty
    // string by the result alone.
    QTest::newRow("null") << QByteArray("null") << "";
    QTest::newRow("text kept untrimmed") << QByteArray(R"(" a b ")") << " a b ";
    QTest::newRow("integer") << QByteArray("7") << "7";
    QTest::newRow("negative integer") << QByteArray("-42") << "-42";
    // This is 2^53 + 1, the first whole number a double cannot hold; a detour through a double
    // would give 9007199254740992.
    QTest::newRow("64-bit integer") << QByteArray("9007199254740993") << "9007199254740993";
    QTest::newRow("real") << QByteArray("2.5") << "2.5";
    QTest::newRow("whole real keeps .0") << QByteArray("2.0") << "2.0";
    QTest::newRow("exponent written real") << QByteArray("1e3") << "1000.0";
    QTest::newRow("shortest round trip") << QByteArray("0.1") << "0.1";
    QTest::newRow("negative real") << QByteArray("-3.25") << "-3.25";
    QTest::newRow("small real") << QByteArray("1.5e-7") << "1.5e-7";
    QTest::newRow("large real") << QByteArray("1e21") << "1e+21";
    QTest::newRow("true") << QByteArray("true") << "true";
    QTest::newRow("false") << QByteArray("false") << "false";
    QTest::newRow("array") << QByteArray("[1]") << "";
    QTest::newRow("object") << QByteArray(R"({"a":1})") << "";
    QTest::newRow("unicode text") << QByteArray(R"("柚米米")") << "柚米米";
}

void TestJsonExt::asString() {
    QFETCH(QByteArray, value);
    QFETCH(QString, expected);
    QCOMPARE(::asString(json(value.constData())), expected);
}

void TestJsonExt::asInt_data() {
    QTest::addColumn<QByteArray>("value");
    // No row has -99 as its proper value, so seeing it means the fallback was used.
    QTest::addColumn<qint64>("expected"); // with fallback -99
    QTest::newRow("integer") << QByteArray("42") << qint64(42);
    QTest::newRow("real truncated") << QByteArray("42.99") << qint64(42);
    // Rounding down would give -2; dropping the fraction gives -1.
    QTest::newRow("negative real toward zero") << QByteArray("-1.9") << qint64(-1);
    QTest::newRow("text") << QByteArray(R"("42")") << qint64(42);
    QTest::newRow("text with spaces around") << QByteArray(R"(" 42 ")") << qint64(42);
    QTest::newRow("text with space inside") << QByteArray(R"("4 2")") << qint64(-99);
    QTest::newRow("signed text") << QByteArray(R"("-17")") << qint64(-17);
    QTest::newRow("plus sign") << QByteArray(R"("+5")") << qint64(5);
    // The 0x prefix switches text to base 16: 1 * 16 + 15 = 31. A sign may stand before the
    // prefix, as the next row shows.
    QTest::newRow("hex text") << QByteArray(R"("0x1F")") << qint64(31);
    QTest::newRow("negative hex text") << QByteArray(R"("-0x10")") << qint64(-16);
    QTest::newRow("text with trailing letters") << QByteArray(R"("12abc")") << qint64(-99);
    QTest::newRow("real text") << QByteArray(R"("1.5")") << qint64(-99);
    QTest::newRow("empty text") << QByteArray(R"("")") << qint64(-99);
    // One above the largest 64-bit value: the fallback is returned, not a wrapped or clamped
    // number.
    QTest::newRow("text beyond 64 bits") << QByteArray(R"("9223372036854775808")") << qint64(-99);
    // A boolean does not count as 1 or 0 here, although `asBool` does accept numbers.
    QTest::newRow("true") << QByteArray("true") << qint64(-99);
    QTest::newRow("null") << QByteArray("null") << qint64(-99);
    QTest::newRow("array") << QByteArray("[1]") << qint64(-99);
    QTest::newRow("object") << QByteArray(R"({"a":1})") << qint64(-99);
}

void TestJsonExt::asInt() {
    QFETCH(QByteArray, value);
    QFETCH(qint64, expected);
    QCOMPARE(::asInt(json(value.constData()), -99), expected);
}

void TestJsonExt::asBool_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("expected");
    QTest::newRow("true") << QByteArray("true") << true;
    QTest::newRow("false") << QByteArray("false") << false;
    QTest::newRow("one") << QByteArray("1") << true;
    QTest::newRow("minus one") << QByteArray("-1") << true;
    QTest::newRow("zero") << QByteArray("0") << false;
    QTest::newRow("zero real") << QByteArray("0.0") << false;
    // Must be compared with zero as a real; cut to an integer first, 0.5 would become 0 and read
    // as false.
    QTest::newRow("half") << QByteArray("0.5") << true;
    QTest::newRow("text 1") << QByteArray(R"("1")") << true;
    // Letter case is ignored for the accepted words, but the word list is narrow: "on" below is
    // false.
    QTest::newRow("text TRUE") << QByteArray(R"("TRUE")") << true;
    QTest::newRow("text Yes") << QByteArray(R"("Yes")") << true;
    QTest::newRow("text on") << QByteArray(R"("on")") << false;
    QTest::newRow("text 0") << QByteArray(R"("0")") << false;
    QTest::newRow("text no") << QByteArray(R"("no")") << false;
    QTest::newRow("empty text") << QByteArray(R"("")") << false;
    // Text is not trimmed here, unlike in `asInt`, where " 42 " is read as 42.
    QTest::newRow("text true with leading space") << QByteArray(R"(" true")") << false;
    QTest::newRow("null") << QByteArray("null") << false;
    QTest::newRow("array") << QByteArray("[true]") << false;
    QTest::newRow("object") << QByteArray(R"({"a":true})") << false;
}

void TestJsonExt::asBool() {
    QFETCH(QByteArray, value);
    QFETCH(bool, expected);
    QCOMPARE(::asBool(json(value.constData())), expected);
}

void TestJsonExt::asStringList_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QStringList>("expected");
    // Elements whose text would be empty are dropped: null, "", the object and the array. The
    // other four appear in the same form `asString` gives them, so 2.0 stays "2.0".
    QTest::newRow("mixed elements") << QByteArray(R"(["a", null, 3, "", {"x":1}, [1], true, 2.0])")
                                    << QStringList{"a", "3", "true", "2.0"};
    QTest::newRow("order and duplicates kept")
        << QByteArray(R"(["b", "a", "b"])") << QStringList{"b", "a", "b"};
    // A single text is not wrapped into a list of one.
    QTest::newRow("text") << QByteArray(R"("a")") << QStringList{};
    QTest::newRow("null") << QByteArray("null") << QStringList{};
    QTest::newRow("object") << QByteArray(R"({"0":"a"})") << QStringList{};
}

void TestJsonExt::asStringList() {
    QFETCH(QByteArray, value);
    QFETCH(QStringList, expected);
    QCOMPARE(::asStringList(json(value.constData())), expected);
}

void TestJsonExt::asMap_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<int>("size");
    // A member whose value is null still counts, hence 2.
    QTest::newRow("object") << QByteArray(R"({"a":1,"b":null})") << 2;
    QTest::newRow("array") << QByteArray("[1,2]") << 0;
    QTest::newRow("null") << QByteArray("null") << 0;
    // Text that itself contains JSON is not decoded a second time.
    QTest::newRow("text") << QByteArray(R"("{}")") << 0;
}

void TestJsonExt::asMap() {
    QFETCH(QByteArray, value);
    QFETCH(int, size);
    const JsonMap map = ::asMap(json(value.constData()));
    QCOMPARE(int(map.size()), size);
    // Looking up an absent key gives null, also in the empty map that stands for a value of
    // another kind.
    QVERIFY(valueAt(map, "missing").is_null());
}

void TestJsonExt::asDateTimeFromNumbers_data() {
    QTest::addColumn<QByteArray>("value");
    // The marker is free to use because no row expects an instant before 1970.
    QTest::addColumn<qint64>("msecs"); // -1: nothing
    QTest::newRow("seconds") << QByteArray("1709281800") << qint64(1709281800000);
    QTest::newRow("same instant in milliseconds")
        << QByteArray("1709281800000") << qint64(1709281800000);
    QTest::newRow("real seconds truncated") << QByteArray("1709281800.9") << qint64(1709281800000);
    // Up to and including 100000000000 a number is seconds and is multiplied by 1000; from
    // 100000000001 on it is taken as milliseconds. Millisecond stamps from before March 1973
    // therefore read as seconds.
    QTest::newRow("threshold is seconds") << QByteArray("100000000000") << qint64(100000000000000);
    QTest::newRow("above threshold is milliseconds")
        << QByteArray("100000000001") << qint64(100000000001);
    QTest::newRow("zero") << QByteArray("0") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-5") << qint64(-1);
    // Without its fraction this is 0, which counts as no date, just like the row "zero".
    QTest::newRow("real below one") << QByteArray("0.5") << qint64(-1);
    // One millisecond past 100 million days from the epoch (8640000000000000 ms).
    QTest::newRow("beyond date range") << QByteArray("8640000000000001") << qint64(-1);
    QTest::newRow("boolean") << QByteArray("true") << qint64(-1);
    QTest::newRow("null") << QByteArray("null") << qint64(-1);
}

void TestJsonExt::asDateTimeFromNumbers() {
    QFETCH(QByteArray, value);
    QFETCH(qint64, msecs);
    const auto result = asDateTime(json(value.constData()));
    // Returns before the result is dereferenced, since an empty one is what these rows want.
    if (msecs < 0) {
        QVERIFY(!result);
        return;
    }
    QVERIFY(result);
    QCOMPARE(result->toMSecsSinceEpoch(), msecs);
    // The instant is the same in every zone, but the result must be expressed in local time.
    QCOMPARE(result->timeSpec(), Qt::LocalTime);
}

void TestJsonExt::asDateTimeFromText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected"); // invalid: nothing
    // `local` and `utc` show the same clock time. On a machine in UTC they are also the same
    // instant and differ only in their time spec; in UTC+8 `local` is 00:30 UTC, which exposes a
    // mix-up.
    const QDateTime local(QDate(2024, 3, 1), QTime(8, 30), Qt::LocalTime);
    const QDateTime utc(QDate(2024, 3, 1), QTime(8, 30), Qt::UTC);
    QTest::newRow("local with space") << "2024-03-01 08:30:00" << local;
    QTest::newRow("local with T") << "2024-03-01T08:30:00" << local;
    QTest::newRow("compact") << "20240301T0830" << local;
    QTest::newRow("minutes only") << "2024-03-01 08:30" << local;
    QTest::newRow("date only is local midnight")
        << "2024-03-01" << QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::LocalTime);
    QTest::newRow("Z") << "2024-03-01T08:30:00Z" << utc;
    QTest::newRow("lower-case z with space") << "2024-03-01T08:30:00 z" << utc;
    // The offset is subtracted to reach UTC: 16:30 - 8:00 = 08:30. In the next row 03:30 + 5:00
    // gives 08:30 as well.
    QTest::newRow("offset") << "2024-03-01T16:30:00+08:00" << utc;
    QTest::newRow("compact negative offset") << "2024-03-01T03:30:00-0500" << utc;
    QTest::newRow("hour-only offset") << "2024-03-01T09:30+01" << utc;
    // Digits beyond the millisecond are cut off: .1234567 becomes 123 ms.
    QTest::newRow("fraction") << "2024-03-01T08:30:00.1234567Z" << utc.addMSecs(123);
    // The fraction is a decimal part and not a count of milliseconds, so ",5" is 500 ms.
    QTest::newRow("comma fraction") << "2024-03-01 08:30:00,5" << local.addMSecs(500);
    QTest::newRow("six-digit year") << "+002024-03-01" << QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    QTest::newRow("day first") << "01/03/2024" << QDateTime();
    QTest::newRow("zone without time") << "2024-03-01Z" << QDateTime();
    QTest::newRow("seconds without minutes") << "2024-03-01T08::00" << QDateTime();
    QTest::newRow("month 13") << "2024-13-01" << QDateTime();
    QTest::newRow("30 February") << "2024-02-30" << QDateTime();
    // Refused, not carried over to midnight of the next day.
    QTest::newRow("hour 24") << "2024-03-01T24:00" << QDateTime();
    QTest::newRow("empty") << "" << QDateTime();
    // The same digits as a JSON number are a valid date; as text they are not.
    QTest::newRow("number as text") << "1709281800" << QDateTime();
}

void TestJsonExt::asDateTimeFromText() {
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    // Built straight from the string without decoding, so the rows need no JSON quotes or escapes.
    const auto result = asDateTime(JsonValue(text.toStdString()));
    if (!expected.isValid()) {
        QVERIFY2(!result, qPrintable(result ? result->toString(Qt::ISODateWithMs) : QString()));
        return;
    }
    QVERIFY(result);
    QCOMPARE(result->toMSecsSinceEpoch(), expected.toMSecsSinceEpoch());
    // Text with a zone or offset must come back as UTC and text without one as local time;
    // comparing instants alone would miss this on a machine in UTC.
    QCOMPARE(result->timeSpec(), expected.timeSpec());
}

QTEST_GUILESS_MAIN(TestJsonExt)
#include "tst_json_ext.moc"
