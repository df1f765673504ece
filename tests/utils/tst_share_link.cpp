/*
 * Checks which texts are recognised as containing a share link and how a longer text is split into
 * one piece per work. The function `sim::findDouyinWork` serves as the yardstick in both tests: it
 * must agree with the client's yes or no on each row, and it must find a different work in each
 * piece of a split. Rows are plain strings, so no service has to run and nothing is fetched.
 */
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
    void distinctShareTexts_data();
    void distinctShareTexts();
};

void TestShareLink::recognisedAsTheServiceDoes_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shareLink");

    // Text before and after the link does not matter; one acceptable link anywhere is enough.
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
    // No space is needed before the scheme, and the link may be followed directly by Chinese text.
    QTest::newRow("link glued to Chinese text") << "链接https://v.douyin.com/x1/复制" << true;

    QTest::newRow("empty") << "" << false;
    QTest::newRow("plain text") << "今天天气不错" << false;
    // The host alone names no work; a code has to follow the slash.
    QTest::newRow("short link host without a code") << "https://v.douyin.com/" << false;
    QTest::newRow("no scheme") << "v.douyin.com/iRNBho5/" << false;
    QTest::newRow("another scheme") << "ftp://v.douyin.com/iRNBho5/" << false;
    QTest::newRow("user page, not a video") << "https://www.douyin.com/user/MS4wLjAB" << false;
    QTest::newRow("video page without digits") << "https://www.douyin.com/video/abc" << false;
    // A bare search for "douyin.com/video/" would accept this one, so the host has to be matched
    // from its beginning.
    QTest::newRow("another host ending like it") << "https://notdouyin.com/video/123" << false;
    // The reverse case: the host must also end where expected, with a slash and not with further
    // labels.
    QTest::newRow("host that only starts like it")
        << "https://v.douyin.com.example.net/abc" << false;
    QTest::newRow("another site") << "https://www.example.com/video/123" << false;
}

void TestShareLink::recognisedAsTheServiceDoes() {
    QFETCH(QString, text);
    QFETCH(bool, shareLink);
    // Both functions are held to the same column, so a change to the link rule in only one of them
    // fails here.
    QCOMPARE(containsDouyinShareLink(text), shareLink);
    QCOMPARE(sim::findDouyinWork(text).has_value(), shareLink);
}

void TestShareLink::distinctShareTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("texts");

    // Three different works that the rows below combine; each is already trimmed, so it can stand
    // unchanged in the expected lists.
    const QString a =
        QStringLiteral("3.84 复制打开抖音，看看【小猫】 https://v.douyin.com/iRNBho5/ 复制此链接");
    const QString b = QStringLiteral("7.43 看看【花海】 https://v.douyin.com/Abc_9-x/");
    const QString c = QStringLiteral("https://www.douyin.com/video/7301234567890");

    QTest::newRow("one share text") << a << QStringList{a};
    QTest::newRow("one per line, blank lines and spaces around")
        << QStringLiteral("\n  ") + a + QStringLiteral("  \n\n") + b + QStringLiteral("\r\n") + c
        << QStringList{a, b, c};
    QTest::newRow("lines without a link are left out")
        << QStringLiteral("我的收藏：\n") + a + QStringLiteral("\n看完了\n") + b
        << QStringList{a, b};
    // The cut falls right after the first link. What follows it, up to and including the second
    // link, belongs to the second piece, and the last piece also keeps the text after its link.
    QTest::newRow("several on one line, cut after each link")
        << QStringLiteral("看看【一】 https://v.douyin.com/one1/ 复制 看看【二】 "
                          "https://v.douyin.com/two2/ 复制此链接")
        << QStringList{QStringLiteral("看看【一】 https://v.douyin.com/one1/"),
                       QStringLiteral("复制 看看【二】 https://v.douyin.com/two2/ 复制此链接")};
    // The second link starts straight after the slash of the first, so a link must end there and
    // not run on to the next space.
    QTest::newRow("glued together")
        << QStringLiteral("https://v.douyin.com/x1/https://v.douyin.com/x2/")
        << QStringList{QStringLiteral("https://v.douyin.com/x1/"),
                       QStringLiteral("https://v.douyin.com/x2/")};
    // Sameness is judged by the work and not by the text: the last line begins with other words
    // but is dropped whole.
    QTest::newRow("the same work twice: the first text stays")
        << a + QStringLiteral("\n") + b + QStringLiteral("\n再发一遍 ") + a << QStringList{a, b};
    QTest::newRow("the same work by scheme, www and host case")
        << c + QStringLiteral("\nhttp://douyin.com/video/7301234567890\n"
                              "HTTPS://WWW.DOUYIN.COM/video/7301234567890")
        << QStringList{c};
    // Only the host ignores case. Folding the code as well would merge two works and lose one.
    QTest::newRow("short codes differ by case")
        << QStringLiteral("https://v.douyin.com/AbC/\nhttps://v.douyin.com/abc/")
        << QStringList{QStringLiteral("https://v.douyin.com/AbC/"),
                       QStringLiteral("https://v.douyin.com/abc/")};
    QTest::newRow("no link") << QStringLiteral("今天天气不错\nhttps://example.com/video/1")
                             << QStringList{};
    QTest::newRow("empty") << QString() << QStringList{};
}

void TestShareLink::distinctShareTexts() {
    QFETCH(QString, text);
    QFETCH(QStringList, texts);
    // The `::` reaches the free function, which this slot's name would otherwise hide.
    const QStringList pieces = ::distinctShareTexts(text);
    QCOMPARE(pieces, texts);
    // Each piece names its own work first, as the service reads it.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const auto work = sim::findDouyinWork(pieces[i]);
        // Stops the test if no work is found, so `work` can be dereferenced below, and so can the
        // result for each earlier piece, already checked in its own round.
        QVERIFY(work);
        for (qsizetype j = 0; j < i; ++j)
            QVERIFY(sim::findDouyinWork(pieces[j])->key != work->key);
    }
}

QTEST_GUILESS_MAIN(TestShareLink)
#include "tst_share_link.moc"
