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

void TestByteRange::parseContentRange_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("last");
    QTest::addColumn<qint64>("complete");

    QTest::newRow("range of a known length")
        << QByteArray("bytes 100-999/1000") << true << qint64(100) << qint64(999) << qint64(1000);
    QTest::newRow("unknown length")
        << QByteArray("bytes 0-9/*") << true << qint64(0) << qint64(9) << qint64(-1);
    QTest::newRow("spaces and capitals")
        << QByteArray("  Bytes 5 - 6 / 7 ") << true << qint64(5) << qint64(6) << qint64(7);
    QTest::newRow("beyond 4 GiB") << QByteArray("bytes 5000000000-5000000001/6000000000") << true
                                  << qint64(5000000000) << qint64(5000000001) << qint64(6000000000);
    QTest::newRow("one byte") << QByteArray("bytes 0-0/1") << true << qint64(0) << qint64(0)
                              << qint64(1);

    QTest::newRow("empty") << QByteArray() << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("unsatisfied") << QByteArray("bytes */1000") << false << qint64(0) << qint64(0)
                                 << qint64(0);
    QTest::newRow("another unit") << QByteArray("items 0-9/10") << false << qint64(0) << qint64(0)
                                  << qint64(0);
    QTest::newRow("ends before it starts")
        << QByteArray("bytes 9-0/10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("ends past the length")
        << QByteArray("bytes 0-10/10") << false << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("negative") << QByteArray("bytes -5-9/10") << false << qint64(0) << qint64(0)
                              << qint64(0);
    QTest::newRow("open end") << QByteArray("bytes 5-/10") << false << qint64(0) << qint64(0)
                              << qint64(0);
    QTest::newRow("too many digits") << QByteArray("bytes 0-1/9999999999999999999") << false
                                     << qint64(0) << qint64(0) << qint64(0);
    QTest::newRow("trailing text")
        << QByteArray("bytes 0-1/10, bytes 2-3/10") << false << qint64(0) << qint64(0) << qint64(0);
}

void TestByteRange::parseContentRange() {
    QFETCH(QByteArray, value);
    QFETCH(bool, valid);
    QFETCH(qint64, first);
    QFETCH(qint64, last);
    QFETCH(qint64, complete);
    const auto range = ::parseContentRange(value);
    QCOMPARE(range.has_value(), valid);
    if (!range)
        return;
    QCOMPARE(range->first, first);
    QCOMPARE(range->last, last);
    QCOMPARE(range->complete, complete);
}

void TestByteRange::ifRangeValue_data() {
    QTest::addColumn<QByteArray>("etag");
    QTest::addColumn<QByteArray>("lastModified");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray date("Mon, 01 Jan 2024 08:00:00 GMT");
    QTest::newRow("strong tag first") << QByteArray("\"abc\"") << date << QByteArray("\"abc\"");
    QTest::newRow("weak tag: the date") << QByteArray("W/\"abc\"") << date << date;
    QTest::newRow("weak tag, no date") << QByteArray("W/\"abc\"") << QByteArray() << QByteArray();
    QTest::newRow("no tag: the date") << QByteArray() << date << date;
    QTest::newRow("unquoted tag: the date") << QByteArray("abc") << date << date;
    QTest::newRow("neither") << QByteArray() << QByteArray() << QByteArray();
    QTest::newRow("spaces around")
        << QByteArray(" \"abc\" ") << QByteArray() << QByteArray("\"abc\"");
}

void TestByteRange::ifRangeValue() {
    QFETCH(QByteArray, etag);
    QFETCH(QByteArray, lastModified);
    QFETCH(QByteArray, expected);
    QCOMPARE(::ifRangeValue(etag, lastModified), expected);
}

QTEST_GUILESS_MAIN(TestByteRange)
#include "tst_byte_range.moc"
