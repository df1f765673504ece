#include "api/douyin_api.h"
#include "page_fixture.h"
#include "pages/page_routes.h"
#include "store/tool_activity.h"
#include "widgets/gradient_button.h"
#include "widgets/image_cache.h"
#include "widgets/network_image.h"
#include "widgets/pull_refresh_area.h"
#include "widgets/text_area.h"

#include <ctime>

#include <QGraphicsEffect>
#include <QScrollBar>
#include <QWheelEvent>

// The parse history in the real window against the local service: the list, its empty and
// failed states, the pull-down reload, the time texts, and the reloads of the shell's page
// after a tool call or a change of account.
class TestHistoryPage : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void parseThenSwitchShowsTheNewEntry();
    void parseOnTheParsePageShowsInHistory();
    void entriesShowTitleKindAndLocalTime();
    void failedLoadOffersRetry_data();
    void failedLoadOffersRetry();
    void pullingDownReloads_data();
    void pullingDownReloads();
    void fiftyEntriesInOneRequest();
    void accountChangeReloadsTheList();
};

namespace {

struct Tile {
    QString title;
    QString kind;
    QString time; // empty when no time is shown
    bool operator==(const Tile &) const = default;
};

QList<Tile> tilesOf(QWidget *page) {
    QList<QWidget *> tiles = page->findChildren<QWidget *>(QStringLiteral("historyTile"));
    tiles.removeIf([](QWidget *tile) { return !tile->isVisible(); });
    std::sort(tiles.begin(), tiles.end(), [page](QWidget *a, QWidget *b) {
        return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y();
    });
    QList<Tile> result;
    for (QWidget *tile : tiles) {
        auto *time = tile->findChild<QLabel *>(QStringLiteral("historyTime"));
        result.append({tile->findChild<QLabel *>(QStringLiteral("historyTitle"))->accessibleName(),
                       tile->findChild<QLabel *>(QStringLiteral("historyKind"))->text(),
                       time->isVisible() ? time->text() : QString()});
    }
    return result;
}

QStringList titlesOf(QWidget *page) {
    QStringList titles;
    for (const Tile &tile : tilesOf(page))
        titles.append(tile.title);
    return titles;
}

// The title and subtitle of the page's empty or failed view.
QStringList emptyTexts(QWidget *page) {
    return visibleTexts(page, QStringLiteral("emptyTitle")) +
           visibleTexts(page, QStringLiteral("emptySubtitle"));
}

QString parseTitle(const char *shareText) {
    return waitTask(DouyinApi::parse(QString::fromUtf8(shareText))).title;
}

QByteArray historyAnswer(const QByteArray &list) {
    return QByteArray(R"({"code":1,"msg":"","data":{"list":)") + list +
           R"(,"total":1,"page":1,"limit":50}})";
}

void wheelUp(QWidget *viewport) {
    const QPointF pos(viewport->width() / 2.0, 40);
    QWheelEvent event(pos, viewport->mapToGlobal(pos), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

} // namespace

void TestHistoryPage::initTestCase() {
    // Times are shown on the user's clock: run in a zone away from UTC, so that showing UTC
    // would be caught. China Standard Time as a POSIX zone, which needs no time-zone database.
    qputenv("TZ", "CST-8");
    tzset();
    QCOMPARE(QDateTime(QDate(2024, 3, 1), QTime(8, 30)).offsetFromUtc(), 8 * 3600);
}

void TestHistoryPage::parseThenSwitchShowsTheNewEntry() {
    PageFixture f;
    f.open();
    QWidget *history = f.shellPage(4);
    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(emptyTexts(history),
                              QStringList({"暂无记录", "解析过的作品会显示在这里"}), 20000);

    f.selectTile(0);
    const QString first = parseTitle("看看这个 https://v.douyin.com/aaa111/");
    f.scope().toolActivity().recordSuccess();
    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(titlesOf(history), QStringList{first}, 20000);

    // Without a new tool call, switching back and forth loads nothing again: a load would
    // begin as the page shows. The load after the next tool call is the only one since.
    const int loads = f.sim.service().requestCount(QStringLiteral("/mp.user/history"));
    f.selectTile(0);
    f.selectTile(4);
    QVERIFY(history->isVisible());
    QVERIFY(!history->findChild<QWidget *>(QStringLiteral("historyLoading")));

    f.selectTile(1);
    const QDate before = QDate::currentDate();
    const QString second = parseTitle("一组图集 https://v.douyin.com/imgB22/");
    f.scope().toolActivity().recordSuccess();
    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(titlesOf(history), QStringList({second, first}), 20000);
    QCOMPARE(f.sim.service().requestCount(QStringLiteral("/mp.user/history")), loads + 1);
    const QList<Tile> tiles = tilesOf(history);
    QCOMPARE(tiles[0].kind, QStringLiteral("图集"));
    QCOMPARE(tiles[1].kind, QStringLiteral("视频"));
    // The parse was just now, on this computer's clock (on the day it began or, past midnight,
    // the next).
    const QString format = QStringLiteral("yyyy-MM-dd");
    QVERIFY2(tiles[0].time.startsWith(before.toString(format)) ||
                 tiles[0].time.startsWith(QDate::currentDate().toString(format)),
             qPrintable(tiles[0].time));

    // Covers come through the shared image cache; no list row draws through an effect.
    const auto covers = history->findChildren<NetworkImage *>(QStringLiteral("historyCover"));
    QCOMPARE(covers.size(), 2);
    for (NetworkImage *cover : covers) {
        QTRY_COMPARE_WITH_TIMEOUT(cover->state(), NetworkImage::State::Loaded, 20000);
        QVERIFY(ImageCache::shared().isInMemory(QUrl(cover->url())));
    }
    auto *list = history->findChild<QWidget *>(QStringLiteral("historyList"));
    QVERIFY(!list->graphicsEffect());
    for (QWidget *widget : list->findChildren<QWidget *>())
        QVERIFY2(!widget->graphicsEffect(), qPrintable(widget->objectName()));
}

void TestHistoryPage::parseOnTheParsePageShowsInHistory() {
    PageFixture f;
    f.open();
    QWidget *history = f.shellPage(4);
    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(emptyTexts(history).value(0), QStringLiteral("暂无记录"), 20000);

    f.selectTile(0);
    QWidget *parsePage = f.shellPage(0);
    parsePage->findChild<TextArea *>(QStringLiteral("toolInput"))
        ->setPlainText(QStringLiteral("3.84 复制打开抖音，看看 https://v.douyin.com/real01/"));
    auto *action = parsePage->findChild<GradientButton *>(QStringLiteral("toolAction"));
    QVERIFY(pressAndWait(action));
    QTRY_COMPARE_WITH_TIMEOUT(f.scope().toolActivity().successCount(), quint64(1), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!action->isLoading(), 20000);

    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(tilesOf(history).size(), 1, 20000);
}

void TestHistoryPage::entriesShowTitleKindAndLocalTime() {
    PageFixture f;
    // 1709253000 is 2024-03-01 00:30:00 UTC, 08:30 in Shanghai.
    f.sim.service().setFault(QStringLiteral("/mp.user/history"),
                             sim::Fault::rawBody(historyAnswer(R"([
        {"title":"秒","type":1,"create_time":1709253000,"cover_url":""},
        {"title":"毫秒","type":2,"create_time":1709253000000},
        {"title":"带时区","type":0,"create_time":"2024-03-01T08:30:00+08:00"},
        {"title":"UTC","create_time":"2024-03-01T00:05:00Z"},
        {"title":"无时区","type":"1","create_time":"2024-03-01 08:05:09"},
        {"title":"远古","create_time":"0999-01-02T03:04:00"},
        {"title":"零","create_time":0},
        {"title":"不是日期","create_time":"昨天"},
        {"title":"","id":9},
        "not an entry"
    ])")));
    f.open();
    QWidget *history = f.shellPage(4);
    f.selectTile(4);
    const QList<Tile> expected = {
        {"秒", "视频", "2024-03-01 08:30"},
        {"毫秒", "图集", "2024-03-01 08:30"},
        {"带时区", "图集", "2024-03-01 08:30"},
        {"UTC", "视频", "2024-03-01 08:05"},
        {"无时区", "视频", "2024-03-01 08:05"},
        {"远古", "视频", "999-01-02 03:04"},
        {"零", "视频", ""},
        {"不是日期", "视频", ""},
        {"未命名作品", "视频", ""},
        {"未命名作品", "视频", ""},
    };
    QTRY_COMPARE_WITH_TIMEOUT(tilesOf(history).size(), expected.size(), 20000);
    const QList<Tile> tiles = tilesOf(history);
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(tiles[i].title, expected[i].title);
        QCOMPARE(tiles[i].kind, expected[i].kind);
        QCOMPARE(tiles[i].time, expected[i].time);
    }
    // Without a cover address the tile shows the light pink box with an image glyph.
    QCOMPARE(history->findChildren<QWidget *>(QStringLiteral("historyNoCover")).size(),
             expected.size());
}

void TestHistoryPage::failedLoadOffersRetry_data() {
    QTest::addColumn<QByteArray>("answer"); // "drop": the connection closes without an answer
    QTest::addColumn<QString>("subtitle");
    QTest::newRow("refused") << QByteArray(R"({"code":0,"msg":"记录服务维护中","data":null})")
                             << "记录服务维护中";
    QTest::newRow("refused without message")
        << QByteArray(R"({"code":0,"msg":"","data":null})") << "获取记录失败";
    QTest::newRow("no connection") << QByteArray("drop") << "网络连接失败，请检查网络";
}

void TestHistoryPage::failedLoadOffersRetry() {
    QFETCH(QByteArray, answer);
    QFETCH(QString, subtitle);
    PageFixture f;
    f.open();
    const QString first = parseTitle("https://v.douyin.com/fail01/");
    f.scope().toolActivity().recordSuccess();
    QWidget *history = f.shellPage(4);
    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(titlesOf(history), QStringList{first}, 20000);

    const QString path = QStringLiteral("/mp.user/history");
    f.sim.service().setFault(path, answer == "drop" ? sim::Fault::dropped()
                                                    : sim::Fault::rawBody(answer));
    f.selectTile(0);
    const QString second = parseTitle("https://v.douyin.com/fail02/");
    f.scope().toolActivity().recordSuccess();
    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(emptyTexts(history), QStringList({"加载失败", subtitle}), 20000);
    QVERIFY(tilesOf(history).isEmpty()); // the earlier list is not shown

    f.sim.service().clearFaults();
    QVERIFY(pressAndWait(history, QStringLiteral("重试")));
    QTRY_COMPARE_WITH_TIMEOUT(titlesOf(history), QStringList({second, first}), 20000);
}

void TestHistoryPage::pullingDownReloads_data() {
    QTest::addColumn<bool>("withEntries");
    QTest::addColumn<QString>("gesture");
    QTest::addColumn<bool>("reloads");
    for (const bool entries : {true, false}) {
        const char *state = entries ? "list" : "empty";
        QTest::addRow("%s, long drag", state) << entries << "drag 240" << true;
        QTest::addRow("%s, short drag", state) << entries << "drag 60" << false;
        QTest::addRow("%s, two wheel notches", state) << entries << "wheel 2" << true;
        QTest::addRow("%s, one wheel notch", state) << entries << "wheel 1" << false;
    }
}

void TestHistoryPage::pullingDownReloads() {
    QFETCH(bool, withEntries);
    QFETCH(QString, gesture);
    QFETCH(bool, reloads);
    PageFixture f;
    f.open();
    QStringList titles;
    if (withEntries) {
        titles.append(parseTitle("https://v.douyin.com/pull01/"));
        f.scope().toolActivity().recordSuccess();
    }
    QWidget *history = f.shellPage(4);
    f.selectTile(4);
    if (withEntries)
        QTRY_COMPARE_WITH_TIMEOUT(titlesOf(history), titles, 20000);
    else
        QTRY_COMPARE_WITH_TIMEOUT(emptyTexts(history).value(0), QStringLiteral("暂无记录"), 20000);

    // A work parsed elsewhere (not through a tool page of this window) shows after a reload.
    titles.prepend(parseTitle("https://v.douyin.com/pull02/"));
    const QString path = QStringLiteral("/mp.user/history");
    const int loads = f.sim.service().requestCount(path);
    auto *area = history->findChild<PullRefreshArea *>();
    QVERIFY(area && area->isVisible());
    QWidget *viewport = area->viewport();
    // Pressed where the user would: on a card, or on the empty view.
    QWidget *target = withEntries ? history->findChild<QWidget *>(QStringLiteral("historyTile"))
                                  : history->findChild<QWidget *>(QStringLiteral("emptyView"));
    const int amount = gesture.section(u' ', 1).toInt();
    if (gesture.startsWith(u"drag")) {
        const QPoint start(target->width() / 2, 10);
        QTest::mousePress(target, Qt::LeftButton, {}, start);
        for (int step = 1; step <= 4; ++step)
            QTest::mouseMove(target, start + QPoint(0, amount * step / 4));
        QVERIFY(area->pullDistance() > 0);
        QVERIFY(history->findChild<QWidget *>(QStringLiteral("pullIndicator"))->isVisible());
        QTest::mouseRelease(target, Qt::LeftButton, {}, start + QPoint(0, amount));
    } else {
        for (int i = 0; i < amount; ++i)
            wheelUp(viewport);
    }

    if (reloads) {
        QTRY_COMPARE_WITH_TIMEOUT(titlesOf(history), titles, 20000);
        QCOMPARE(f.sim.service().requestCount(path), loads + 1);
    } else {
        // The pull ends (a wheel's when it rests); a reload would be queued right then.
        QTRY_COMPARE(area->pullDistance(), 0.0);
        QCoreApplication::sendPostedEvents();
        QVERIFY(!history->findChild<QWidget *>(QStringLiteral("historyLoading")));
        QVERIFY(area->isVisible());
        QCOMPARE(f.sim.service().requestCount(path), loads);
    }
}

void TestHistoryPage::fiftyEntriesInOneRequest() {
    PageFixture f;
    QByteArray list = "[";
    for (int i = 0; i < 50; ++i)
        list += (i ? "," : "") + QStringLiteral(R"({"title":"作品 %1","type":1,"create_time":%2})")
                                     .arg(i)
                                     .arg(1709253000 - i * 60)
                                     .toUtf8();
    list += "]";
    f.sim.service().setFault(QStringLiteral("/mp.user/history"),
                             sim::Fault::rawBody(historyAnswer(list)));
    f.open();
    QWidget *history = f.shellPage(4);
    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(tilesOf(history).size(), 50, 20000);
    QCOMPARE(tilesOf(history).last().title, QStringLiteral("作品 49"));

    // The list scrolls to its end; no further page is asked for. A reload after that (the
    // next tool call) is the only request since the first.
    QScrollBar *bar = history->findChild<PullRefreshArea *>()->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    bar->setValue(bar->maximum());
    QCoreApplication::sendPostedEvents();
    QVERIFY(!history->findChild<QWidget *>(QStringLiteral("historyLoading")));
    f.selectTile(0);
    f.scope().toolActivity().recordSuccess();
    f.selectTile(4);
    QVERIFY(history->findChild<QWidget *>(QStringLiteral("historyLoading")));
    QTRY_VERIFY_WITH_TIMEOUT(!history->findChild<QWidget *>(QStringLiteral("historyLoading")),
                             20000);
    // The new list's tiles are shown by the layout a moment after it is put in place.
    QTRY_COMPARE(tilesOf(history).size(), 50);
    const auto requests = f.sim.service().requests(QStringLiteral("/mp.user/history"));
    QCOMPARE(requests.size(), 2);
    for (const auto &request : requests)
        QCOMPARE(request.query, (QList<QPair<QString, QString>>{{"page", "1"}, {"limit", "50"}}));
}

void TestHistoryPage::accountChangeReloadsTheList() {
    PageFixture f;
    f.open();
    QWidget *history = f.shellPage(4);
    const QString guestWork = parseTitle("https://v.douyin.com/guest1/");
    f.scope().toolActivity().recordSuccess();
    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(titlesOf(history), QStringList{guestWork}, 20000);

    // Signing in shows the account's works, not the guest's.
    f.selectTile(5);
    waitTask(f.scope().account().signIn(f.account, f.password));
    const QString accountWork = parseTitle("https://v.douyin.com/alice1/");
    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(titlesOf(history), QStringList{accountWork}, 20000);

    // After signing out, the signed-out account's works are no longer listed.
    f.selectTile(5);
    waitTask(f.scope().account().signOut());
    f.selectTile(4);
    QTRY_COMPARE_WITH_TIMEOUT(titlesOf(history), QStringList{guestWork}, 20000);
}

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The executable's own name keeps its keychain entries apart from tests running beside it.
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    TestHistoryPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_history_page.moc"
