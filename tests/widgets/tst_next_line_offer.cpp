#include "accessibility.h"
#include "platform/line_probe.h"
#include "result_card_fixture.h"
#include "task_wait.h"

#include <optional>

#include <QRegularExpression>

// A play line whose check fails offers the line below it in its message ("试下一条"), against
// the local service's media host: pressing the offer checks and saves the next line.
class TestNextLineOffer : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void failedLineOffersTheNext_data();
    void failedLineOffersTheNext();
    void nextLineOfferOutlivesNothing();

private:
    // A video card with one row per media path.
    void show(const QStringList &lines) {
        QStringList urls;
        for (const QString &line : lines)
            urls.append(m_card->sim.mediaUrl(line));
        m_card->show(ResultCardFixture::video(urls));
    }
    QList<QWidget *> rows() const { return m_card->rows(); }
    static QString mark(QWidget *row) { return ResultCardFixture::mark(row); }
    static QAbstractButton *button(QWidget *row, const char *name) {
        return ResultCardFixture::button(row, name);
    }
    QStringList messages() const { return m_card->messages(); }

    std::optional<ResultCardFixture> m_card;
};

namespace {

constexpr int waitMs = ResultCardFixture::waitMs;

} // namespace

void TestNextLineOffer::init() {
    m_card.emplace();
}

void TestNextLineOffer::cleanup() {
    m_card.reset();
}

void TestNextLineOffer::failedLineOffersTheNext_data() {
    QTest::addColumn<QStringList>("lines"); // media paths, in row order
    QTest::addColumn<int>("pressed");       // the row whose button is pressed first (0-based)
    // The messages, oldest first, each pressing "试下一条" while it offers it.
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("marks"); // of the rows at the end
    QTest::addColumn<int>("saved");         // files saved

    QTest::newRow("first line refused, the second saves")
        << QStringList{"fail/403", "video/a.mp4"} << 0
        << QStringList{"线路 1 不可用（HTTP 403），请换下一条", "^已保存："}
        << QStringList{"failed", "ok"} << 1;
    QTest::newRow("two lines fail one after the other, the third saves")
        << QStringList{"fail/500", "fail/404", "video/a.mp4"} << 0
        << QStringList{"线路 1 不可用（HTTP 500），请换下一条",
                       "线路 2 不可用（HTTP 404），请换下一条", "^已保存："}
        << QStringList{"failed", "failed", "ok"} << 1;
    QTest::newRow("a middle line offers the one below, not the one above")
        << QStringList{"video/a.mp4", "fail/403", "fail/410"} << 1
        << QStringList{"线路 2 不可用（HTTP 403），请换下一条",
                       "线路 3 不可用（HTTP 410），请换下一条"}
        << QStringList{"none", "failed", "failed"} << 0;
    QTest::newRow("the last line offers nothing")
        << QStringList{"video/a.mp4", "fail/403"} << 1
        << QStringList{"线路 2 不可用（HTTP 403），请换下一条"} << QStringList{"none", "failed"}
        << 0;
}

void TestNextLineOffer::failedLineOffersTheNext() {
    QFETCH(QStringList, lines);
    QFETCH(int, pressed);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, marks);
    QFETCH(int, saved);
    show(lines);
    QTest::mouseClick(button(rows()[pressed], "playUrlDownload"), Qt::LeftButton);

    for (qsizetype i = 0; i < shown.size(); ++i) {
        QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, waitMs);
        const QString text = messages().first();
        QVERIFY2(QRegularExpression(shown[i]).match(text).hasMatch(), qPrintable(text));
        // A failed line with a line below it offers that line; the last one offers nothing.
        const bool offers = text.startsWith(QStringLiteral("线路")) &&
                            !text.startsWith(QStringLiteral("线路 %1 ").arg(lines.size()));
        QCOMPARE(bool(findAccessible(m_card->window.get(), QAccessible::PushButton,
                                     QStringLiteral("试下一条"))),
                 offers);
        if (offers)
            QVERIFY(pressAccessible(m_card->window.get(), QStringLiteral("试下一条")));
        else if (i + 1 < shown.size())
            QFAIL("a message without the offer cannot lead on");
        // The offer goes with its message.
        if (offers)
            QTRY_VERIFY(!messages().contains(text));
    }
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, waitMs);
    QStringList shownMarks;
    for (QWidget *row : rows())
        shownMarks.append(mark(row));
    QCOMPARE(shownMarks, marks);
    QCOMPARE(m_card->desktop.chooserAsked, saved);
    QCOMPARE(m_card->desktop.downloaded().size(), saved);
    // One check per message, and the download of each saved file: pressing the offer checks
    // the next line only.
    QCOMPARE(m_card->sim.service().requests().size(), shown.size() + saved);
}

void TestNextLineOffer::nextLineOfferOutlivesNothing() {
    // The card goes away (a new parse) while the offer is on screen: pressing it does nothing.
    show({QStringLiteral("fail/403"), QStringLiteral("video/a.mp4")});
    QTest::mouseClick(button(rows()[0], "playUrlDownload"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(
        messages(), QStringList{QStringLiteral("线路 1 不可用（HTTP 403），请换下一条")}, waitMs);
    delete m_card->window->findChild<ResultCard *>();
    QVERIFY(pressAccessible(m_card->window.get(), QStringLiteral("试下一条")));
    QTRY_VERIFY(messages().isEmpty()); // the offer has run
    // A check sent after it has been answered: one the offer started would have arrived first.
    QCOMPARE(waitTask(probeLine(m_card->sim.mediaUrl(QStringLiteral("video/b.mp4")))), 206);
    QCOMPARE(m_card->sim.service().requestCount(QStringLiteral("/media/video/b.mp4")), 1);
    QCOMPARE(m_card->sim.service().requestCount(QStringLiteral("/media/video/a.mp4")), 0);
    QCOMPARE(m_card->desktop.chooserAsked, 0);
}

QTEST_MAIN(TestNextLineOffer)
#include "tst_next_line_offer.moc"
