/*
 * Drives the member page through a complete window and compares the text a user would read with
 * fixed expectations. Every test builds its own PageFixture, sets faults on the simulated service
 * where it needs them, opens the window, then reads labels and presses buttons found by object
 * name or accessible text. Faults meant for start-up are set before open(), because the sign-in
 * and the price list fetch begin without the page being selected. The _data functions supply the
 * rows, and the matching test runs once per row with a new fixture.
 */
#include "page_fixture.h"
#include "pages/page_routes.h"
#include "platform/platform_adapter.h"
#include "store/points_config_provider.h"
#include "utils/build_config.h"

#include <stdexcept>

// The points centre in the real window: balance, price list and recharge information from
// the local service, the retry after a failed fetch, and copying the web site's address.
class TestMemberPage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this after each data row, passed or failed. The writer installed by
    // copyingTheSiteAddress captures that function's locals by reference, so it must not stay
    // installed once the function has returned.
    void cleanup();
    void rowsFollowThePriceList_data();
    void rowsFollowThePriceList();
    void balanceLine_data();
    void balanceLine();
    void failedFetchIsRetriedForBothCards();
    void copyingTheSiteAddress_data();
    void copyingTheSiteAddress();
    void pushedPageSharesThePriceList();
};

namespace {

QWidget *memberPage(PageFixture &f) {
    return f.shellPage(3);
}

// The rows come back as one ordered list, so comparing it catches a missing, extra or moved row as
// well as a wrong text.
QStringList rowsOf(QWidget *page, const char *card) {
    return visibleTexts(page->findChild<QWidget *>(QString::fromLatin1(card)),
                        QStringLiteral("benefitText"));
}

// Reads the label whether or not the page is on screen, which lets balanceLine skip selecting the
// tile.
QString balanceOf(QWidget *page) {
    return page->findChild<QLabel *>(QStringLiteral("balanceText"))->text();
}

// These rows do not depend on the configuration: ruleRow opens the billing card, and the two
// recharge lists enclose the rate and package rows. With the service's own price list that makes 1
// + 4 = 5 billing rows and 1 + 5 + 2 = 8 recharge rows, the counts the later tests expect.
const QString ruleRow = QStringLiteral("按次扣积分，解析失败自动退回");
const QStringList rechargeHead = {QStringLiteral("积分永久有效")};
const QStringList rechargeTail = {QStringLiteral("官网充值后本端自动到账"),
                                  QStringLiteral("游客积分绑定本机，充值需先登录账号")};

// The data goes in unquoted, so it must be valid JSON by itself: answer("{}") gives
// {"code":1,"msg":"","data":{}}.
QByteArray answer(const char *data) {
    return QByteArray(R"({"code":1,"msg":"","data":)") + data + '}';
}

} // namespace

void TestMemberPage::cleanup() {
    PlatformAdapter::setClipboardAccess({}, {});
}

void TestMemberPage::rowsFollowThePriceList_data() {
    QTest::addColumn<QByteArray>("body"); // empty: the service's own price list
    QTest::addColumn<QStringList>("billing");
    QTest::addColumn<QStringList>("recharge");

    QTest::newRow("service") << QByteArray()
                             << QStringList{ruleRow, "视频解析 1 积分/次", "音频提取 2 积分/次",
                                            "文案提取 5 积分/次", "每日登录送 5 积分"}
                             << rechargeHead +
                                    QStringList{"1 元 = 10 积分", "体验包 ¥6",
                                                "标准包 ¥30（赠送 30 积分）",
                                                "超值包 ¥68（赠送 100 积分）",
                                                "尊享包 ¥128（赠送 220 积分）"} +
                                    rechargeTail;
    // A missing rate falls back to 10 and missing prices show as 0, while a missing login_gift or
    // packages adds no row.
    QTest::newRow("empty object: defaults")
        << answer("{}")
        << QStringList{ruleRow, "视频解析 0 积分/次", "音频提取 0 积分/次", "文案提取 0 积分/次"}
        << rechargeHead + QStringList{"1 元 = 10 积分"} + rechargeTail;
    // A rate of 0 differs from a missing one: the exchange row disappears instead of showing 10. A
    // gift of 0 drops the daily login row, and packages that are not an array give no rows.
    QTest::newRow("rate 0, gift 0, packages an object")
        << answer(R"({"rate":0,"login_gift":0,"packages":{"name":"x"},
                      "prices":{"douyin_detail":3}})")
        << QStringList{ruleRow, "视频解析 3 积分/次", "音频提取 0 积分/次", "文案提取 0 积分/次"}
        << rechargeHead + rechargeTail;
    // A negative rate hides the exchange row just as 0 does, and prices of the wrong type leave
    // all three prices at 0.
    QTest::newRow("negative rate, packages null")
        << answer(R"({"rate":-2,"packages":null,"prices":"none"})")
        << QStringList{ruleRow, "视频解析 0 积分/次", "音频提取 0 积分/次", "文案提取 0 积分/次"}
        << rechargeHead + rechargeTail;
    // Numbers sent as strings are accepted ("8", "298"), and an empty text leaves out the
    // brackets. The element 7 is not an object but still takes a row, with an empty name and
    // amount 0, hence " ¥0".
    QTest::newRow("packages with and without remark")
        << answer(R"({"login_gift":"8","packages":[{"name":"月卡","amount":30,"text":""},
                      {"name":"年卡","amount":"298","text":"送 1 个月"},7]})")
        << QStringList{ruleRow, "视频解析 0 积分/次", "音频提取 0 积分/次", "文案提取 0 积分/次",
                       "每日登录送 8 积分"}
        << rechargeHead +
               QStringList{"1 元 = 10 积分", "月卡 ¥30", "年卡 ¥298（送 1 个月）", " ¥0"} +
               rechargeTail;
}

void TestMemberPage::rowsFollowThePriceList() {
    QFETCH(QByteArray, body);
    QFETCH(QStringList, billing);
    QFETCH(QStringList, recharge);
    PageFixture f;
    if (!body.isEmpty())
        f.sim.service().setFault(QStringLiteral("/mp.user/points_config"),
                                 sim::Fault::rawBody(body));
    f.open();
    f.selectTile(3);
    QWidget *page = memberPage(f);
    // Only the first comparison waits. Both cards are filled by the same fetch, so the recharge
    // rows must be right as soon as the billing rows are.
    QTRY_COMPARE_WITH_TIMEOUT(rowsOf(page, "billingCard"), billing, 20000);
    QCOMPARE(rowsOf(page, "rechargeCard"), recharge);
    // The action row is always there.
    QVERIFY(findAccessible(page, QAccessible::PushButton, QStringLiteral("复制官网地址")));
    QVERIFY(!findAccessible(page, QAccessible::PushButton, QStringLiteral("重新获取")));
}

void TestMemberPage::balanceLine_data() {
    QTest::addColumn<int>("balance"); // the guest's balance; below -100: no profile at all
    QTest::addColumn<QString>("text");
    QTest::newRow("some") << 20 << "20 积分";
    QTest::newRow("zero") << 0 << "0 积分";
    QTest::newRow("unlimited") << -1 << "解析不限次";
    QTest::newRow("no profile") << -999 << "正在获取账户信息…";
}

void TestMemberPage::balanceLine() {
    QFETCH(int, balance);
    QFETCH(QString, text);
    PageFixture f;
    if (balance < -100) // the start-up sign-in fails: there is no profile
        f.sim.service().setFault(QStringLiteral("/mp.user/login"),
                                 sim::Fault::rawBody(R"({"code":0,"msg":"维护中","data":null})"));
    f.open();
    // The balance can be set only after open(), when the guest of this device exists on the
    // service. The page learns of it through the profile, so a refresh has to follow.
    if (balance >= -100) {
        f.sim.service().setBalance(f.deviceCode(), balance);
        f.refreshProfile();
    }
    QCOMPARE(balanceOf(memberPage(f)), text);
}

void TestMemberPage::failedFetchIsRetriedForBothCards() {
    PageFixture f;
    const QString path = QStringLiteral("/mp.user/points_config");
    f.sim.service().setFault(path, sim::Fault::answer(500));
    f.open();
    f.selectTile(3);
    QWidget *page = memberPage(f);
    QTRY_VERIFY_WITH_TIMEOUT(f.scope().pointsConfig().state().hasError(), 20000);
    QCOMPARE(rowsOf(page, "billingCard"), QStringList{"计费说明获取失败"});
    QCOMPARE(rowsOf(page, "rechargeCard"), QStringList{"充值说明获取失败"});
    // Each card offers its own retry button, although pressing one of them reloads both.
    QCOMPARE(page->findChildren<QAbstractButton *>(QStringLiteral("retryConfig")).size(), 2);
    QVERIFY(balanceOf(page).endsWith(QStringLiteral(" 积分"))); // the balance is not affected
    // Taken once the error is showing, so the final count measures only what the retry adds.
    const int failedFetches = f.sim.service().requestCount(path);

    // The service answers again, a little late, so the loading rows can be seen.
    f.sim.service().clearFaults();
    f.sim.service().setFault(path, sim::Fault::delayed(1500, 1));
    QVERIFY(pressAndWait(page, QStringLiteral("重新获取")));
    QVERIFY(f.scope().pointsConfig().state().isLoading());
    QTRY_COMPARE(rowsOf(page, "billingCard"), QStringList{"计费说明获取中…"});
    QCOMPARE(rowsOf(page, "rechargeCard"), QStringList{"充值说明获取中…"});
    // The loading and error states have a single row each, so waiting for 5 rows cannot succeed
    // before the price list has arrived.
    QTRY_COMPARE_WITH_TIMEOUT(rowsOf(page, "billingCard").size(), 5, 20000);
    QCOMPARE(rowsOf(page, "rechargeCard").size(), 8);
    QVERIFY(!findAccessible(page, QAccessible::PushButton, QStringLiteral("重新获取")));
    // One fetch for both cards.
    QCOMPARE(f.sim.service().requestCount(path), failedFetches + 1);
}

void TestMemberPage::copyingTheSiteAddress_data() {
    QTest::addColumn<bool>("clipboardFails");
    QTest::addColumn<QString>("message");
    QTest::newRow("copied") << false << "官网地址已复制，请在浏览器打开充值";
    QTest::newRow("clipboard fails") << true << "复制失败，请稍后重试";
}

void TestMemberPage::copyingTheSiteAddress() {
    QFETCH(bool, clipboardFails);
    QFETCH(QString, message);
    PageFixture f;
    f.open();
    QString clipboard;
    // Replaces the clipboard writer, so the test neither touches the real clipboard nor depends on
    // it. Throwing from the writer is how a failing clipboard is reported to the page.
    PlatformAdapter::setClipboardAccess(nullptr, [&](const QString &text) {
        if (clipboardFails)
            throw std::runtime_error("clipboard unavailable");
        clipboard = text;
    });
    f.selectTile(3);
    QWidget *page = memberPage(f);
    const QString site = QString::fromUtf16(veldo::build::siteUrl);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("siteUrl"))->text(), site);

    QVERIFY(pressAndWait(page, QStringLiteral("复制官网地址")));
    QTRY_COMPARE(snackTexts(f.window.get()), QStringList{message});
    // After a failure the variable must still be empty, which shows that nothing was written
    // before the error message appeared.
    QCOMPARE(clipboard, clipboardFails ? QString() : site);
}

void TestMemberPage::pushedPageSharesThePriceList() {
    PageFixture f;
    f.open();
    // The start-up fetch has to be finished before its requests are counted, or a late one would
    // look like a fetch by the pushed page.
    QTRY_VERIFY_WITH_TIMEOUT(!f.scope().pointsConfig().state().isLoading(), 20000);
    const int fetches = f.sim.service().requestCount(QStringLiteral("/mp.user/points_config"));
    QWidget *pushed = createMemberPage(f.scope());
    auto task = f.navigator().push(pushed);
    QVERIFY(pushed->findChild<QAbstractButton *>(QStringLiteral("backButton"))->isVisible());
    // Read without waiting: the rows must be there at once, taken from the state in the shared
    // scope rather than from a new request.
    QCOMPARE(rowsOf(pushed, "billingCard").size(), 5);
    QCOMPARE(rowsOf(pushed, "rechargeCard").size(), 8);
    QCOMPARE(f.sim.service().requestCount(QStringLiteral("/mp.user/points_config")), fetches);
    QVERIFY(pressAndWait(pushed, QStringLiteral("返回")));
    // The task returned by push() becomes ready when the page is closed, here by its back button.
    // No tile was selected, so the shell is still at index 0.
    QTRY_VERIFY(task.isReady());
    QCOMPARE(f.window->shell()->currentIndex(), 0);
}

// The application object has to exist before a fixture creates widgets. The result of qExec
// becomes the exit code, so a failed test makes the executable fail.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The executable's own name keeps its keychain entries apart from tests running beside it.
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    TestMemberPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_member_page.moc"
