#include "douyin_works.h"
#include "utils/share_link.h"

#include <QTest>

// Which clipboard texts count as a Douyin share text: exactly those whose link the service
// takes (the local service's own rule is the reference).
class TestShareLink : public QObject {
    Q_OBJECT
private slots:
    void recognisedAsTheServiceDoes_data();
    void recognisedAsTheServiceDoes();
};

void TestShareLink::recognisedAsTheServiceDoes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shareLink");

    QTest::newRow("share text with a short link")
        << QStringLiteral(
               "3.84 复制打开抖音，看看【小猫的一天】 https://v.douyin.com/iRNBho5/ 复制此链接")
        << true;
    QTest::newRow("short link alone, http") << "http://v.douyin.com/a_b-C9" << true;
    QTest::newRow("image set link") << "https://v.douyin.com/imgA1b2/" << true;
    QTest::newRow("video page with www")
        << "看这个 https://www.douyin.com/video/7301234567890" << true;
    QTest::newRow("video page without www") << "https://douyin.com/video/1" << true;
    QTest::newRow("host and scheme in capitals") << "HTTPS://V.DOUYIN.COM/Abc" << true;
    QTest::newRow("link glued to Chinese text") << "链接https://v.douyin.com/x1/复制" << true;

    QTest::newRow("empty") << "" << false;
    QTest::newRow("plain text") << "今天天气不错" << false;
    QTest::newRow("short link host without a code") << "https://v.douyin.com/" << false;
    QTest::newRow("no scheme") << "v.douyin.com/iRNBho5/" << false;
    QTest::newRow("another scheme") << "ftp://v.douyin.com/iRNBho5/" << false;
    QTest::newRow("user page, not a video") << "https://www.douyin.com/user/MS4wLjAB" << false;
    QTest::newRow("video page without digits") << "https://www.douyin.com/video/abc" << false;
    QTest::newRow("another host ending like it") << "https://notdouyin.com/video/123" << false;
    QTest::newRow("host that only starts like it")
        << "https://v.douyin.com.example.net/abc" << false;
    QTest::newRow("another site") << "https://www.example.com/video/123" << false;
}

void TestShareLink::recognisedAsTheServiceDoes() {
    QFETCH(QString, text);
    QFETCH(bool, shareLink);
    QCOMPARE(containsDouyinShareLink(text), shareLink);
    QCOMPARE(sim::findDouyinWork(text).has_value(), shareLink);
}

QTEST_GUILESS_MAIN(TestShareLink)
#include "tst_share_link.moc"
