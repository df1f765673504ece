/*
 * Checks how a short server name is cut from an address by plain text search, not by full URL
 * parsing. The name starts after the first "://" and ends before the next slash, so the port stays
 * and incomplete addresses still give a result.
 */
#include "utils/web_address.h"

#include <QTest>

// How a play line's row names its server: the host of the address, with its port.
class TestWebAddress : public QObject {
    Q_OBJECT
private slots:
    void playLineHost_data();
    void playLineHost();
};

void TestWebAddress::playLineHost_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::newRow("scheme, host and path") << "https://v.example.com/a/b.mp4?x=1"
                                           << "v.example.com";
    QTest::newRow("port kept") << "http://127.0.0.1:18086/media/video/a.mp4"
                               << "127.0.0.1:18086";
    QTest::newRow("no path") << "https://v.example.com"
                             << "v.example.com";
    QTest::newRow("no scheme") << "v.example.com/a.mp4"
                               << "v.example.com";
    // With nothing to cut at, the whole text is the name.
    QTest::newRow("neither scheme nor slash") << "just text"
                                              << "just text";
    QTest::newRow("only the first :// counts") << "a://b://c/d"
                                               << "b:";
    // A separator at position 0 has no scheme before it and is not skipped, so the cut at the
    // first slash leaves ":".
    QTest::newRow(":// at the start is kept") << "://host/path"
                                              << ":";
    // A cut at position 0 would leave nothing, so the text stays whole.
    QTest::newRow("slash at the start keeps all") << "/media/a.mp4"
                                                  << "/media/a.mp4";
    QTest::newRow("nothing after the scheme") << "https://"
                                              << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestWebAddress::playLineHost() {
    QFETCH(QString, url);
    QFETCH(QString, host);
    QCOMPARE(::playLineHost(url), host);
}

QTEST_GUILESS_MAIN(TestWebAddress)
#include "tst_web_address.moc"
