/*
 * Checks two header functions from tables, without network or files. One turns a Content-Range
 * value into first, last and complete length, or into nothing when the value can't be relied on.
 * The other picks the If-Range value: a strong tag, else a modification date sufficiently older
 * than the answer, else nothing. Each _data function fills the rows that Qt Test feeds one by one
 * to the slot of the same name.
 */
#include "platform/byte_range.h"

#include <QTest>

// The headers a resumed download reads and sends: a partial answer's Content-Range, and the
// If-Range value taken from the answer the file began with.
class TestByteRange : public QObject {
    Q_OBJECT
private slots:
    void parseContentRange_data();
    void parseContentRange();
    void ifRangeValue_data();
    void ifRangeValue();
};

// In rows with `valid` false the three numbers are not compared: the test returns once it has seen
// that there is no range.
void TestByteRange::parseContentRange_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("complete");

    // Both ends are inclusive: 100-999 is 900 bytes, and 999 is the last byte of 1000.
    QTest::newRow("range of a known length")
        << QByteArray("bytes 100-999/1000") << true << qint64(100) << qint64(999) << qint64(1000);
    // A length given as * is reported as -1, which callers must not take for a size.
    QTest::newRow("unknown length")
        << QByteArray("bytes 0-9/*") << true << qint64(0) << qint64(9) << qint64(-1);
    QTest::newRow("spaces and capitals")
        << QByteArray("  Bytes 5 - 6 / 7 ") << true << qint64(5) << qint64(6) << qint64(7);
    // These offsets don't fit in 32 bits (at most 4294967295), so a narrower type anywhere in the
    // parsing would show here.
    QTest::newRow("beyond 4 GiB") << QByteArray("bytes 5000000000-5000000001/6000000000") << true
                                  << qint64(5000000000) << qint64(5000000001) << qint64(6000000000);
    // The smallest range: first and last may be equal, but last may not be lower, as a row below
    // shows.
    QTest::newRow("one byte") << QByteArray("bytes 0-0/1") << true << qint64(0) << qint64(0)
                              << qint64(1);

    QTest::newRow("empty") << QByteArray() << false << qint64(0) << qint64(0) << qint64(0);
    // A value that names only the length holds no range to write at.
    QTest::newRow("unsatisfied") << QByteArray("bytes */1000") << false << qint64(0) << qint64(0)
                                 << qint64(0);
    QTest::newRow("another unit") << QByteArray("items 0-9/10") << false << qint64(0) << qint64(0)
                                  << qint64(0);
    QTest::newRow("ends before it starts")
        << QByteArray("bytes 9-0/10") << false << qint64(0) << qint64(0) << qint64(0);
    // The last position must be below the length: 10 bytes end at 9, so 10 is one too far.
    QTest::newRow("ends past the length")
        << QByteArray("bytes 0-10/10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("negative") << QByteArray("bytes -5-9/10") << false << qint64(0) << qint64(0)
                              << qint64(0);
    QTest::newRow("open end") << QByteArray("bytes 5-/10") << false << qint64(0) << qint64(0)
                              << qint64(0);
    // The length is above the largest qint64, 9223372036854775807, and must be refused rather than
    // wrapped or cut.
    QTest::newRow("too many digits") << QByteArray("bytes 0-1/9999999999999999999") << false
                                     << qint64(0) << qint64(0) << qint64(0);
    // The whole value has to match; a valid range at its start isn't enough.
    QTest::newRow("trailing text")
        << QByteArray("bytes 0-1/10, bytes 2-3/10") << false << qint64(0) << qint64(0) << qint64(0);
}

void TestByteRange::parseContentRange() {
    QFETCH(QByteArray, value);
    QFETCH(bool, valid);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(qint64, complete);
    // The :: is needed: inside the class the plain name means the test slot, which hides the
    // function under test. The same holds for ifRangeValue below.
    const auto range = ::parseContentRange(value);
    QCOMPARE(range.has_value(), valid);
    if (!range)
        return;
    QCOMPARE(range->first, first);
    QCOMPARE(range->last, last);
    QCOMPARE(range->complete, complete);
}

// An empty `expected` means that nothing can prove the file unchanged.
void TestByteRange::ifRangeValue_data() {
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");
    QTest::addColumn<QByteArray>("date"); // of the answer
    QTest::addColumn<QByteArray>("expected");

    const QByteArray modified("Mon, 01 Jan 2024 08:00:00 GMT");
    const QByteArray dayLater("Tue, 02 Jan 2024 08:00:00 GMT");
    const QByteArray none;
    QTest::newRow("strong tag first")
        << QByteArray("\"abc\"") << modified << dayLater << QByteArray("\"abc\"");
    QTest::newRow("strong tag, nothing else")
        << QByteArray("\"abc\"") << none << none << QByteArray("\"abc\"");
    // A weak tag doesn't promise identical bytes, which joining two parts of a file needs. Its
    // presence also rules out falling back to the date.
    QTest::newRow("weak tag: not even the date")
        << QByteArray("W/\"abc\"") << modified << dayLater << none;
    QTest::newRow("unquoted tag: not even the date")
        << QByteArray("abc") << modified << dayLater << none;
    QTest::newRow("no tag: a date a day older than the answer")
        << none << modified << dayLater << modified;
    // Exactly 60 seconds is enough; the next row, at 59, is not. Dates count whole seconds, so a
    // file changed just before the answer could change again under the same date.
    QTest::newRow("no tag: a date a minute older")
        << none << modified << QByteArray("Mon, 01 Jan 2024 08:01:00 GMT") << modified;
    QTest::newRow("no tag: a date 59 seconds older")
        << none << modified << QByteArray("Mon, 01 Jan 2024 08:00:59 GMT") << none;
    // Without the answer's own date the age of the modification can't be worked out.
    QTest::newRow("no tag: an answer without a date") << none << modified << none << none;
    // The same moment as `modified`, and a day older than the answer, so only its form gets it
    // refused.
    QTest::newRow("no tag: a date in an old form")
        << none << QByteArray("Monday, 01-Jan-24 08:00:00 GMT") << dayLater << none;
    QTest::newRow("neither") << none << none << dayLater << none;
    // The spaces are dropped from the returned value as well, not just for the check.
    QTest::newRow("spaces around")
        << QByteArray(" \"abc\" ") << none << none << QByteArray("\"abc\"");
}

void TestByteRange::ifRangeValue() {
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, lastModified);
    QFETCH(QByteArray, date);
    QFETCH(QByteArray, expected);
    QCOMPARE(::ifRangeValue(etag, lastModified, date), expected);
}

QTEST_GUILESS_MAIN(TestByteRange)
#include "tst_byte_range.moc"
