/*
 * Drives the parse page of a real window through clicks, key presses and accessibility actions,
 * then compares what the page shows with the requests a local simulated service received. Each
 * test builds its own ToolPageFixture, so page, service and counters start afresh for every data
 * row. Prices, balances and faults set on the service decide the answer, and must be in place
 * before the step that sends the request; those that affect sign-in go before start(). A plain
 * check right after a click covers what the page does at once, while the QTRY macros wait for
 * answers, layout and deferred deletion.
 */
#include "api/auth_api.h"
#include "api/token_store.h"
#include "pages/tool_layout.h"
#include "platform/device_code.h"
#include "tool_page_fixture.h"
#include "widgets/navigator.h"

#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

// The parse page in the real window against the local service: the call and its states, the
// balance, the guest notice, the two layouts and the result card's lifetime.
class TestHomePage : public QObject {
    Q_OBJECT
private slots:
    void parseEndToEnd();
    void emptyInputSendsNothing();
    void failedSecondParseKeepsTheFirstCard_data();
    void failedSecondParseKeepsTheFirstCard();
    void rechargeOpensThePointsCentre();
    void emptyOrUnreadableClipboard_data();
    void emptyOrUnreadableClipboard();
    void guestNoticeAndLayouts_data();
    void guestNoticeAndLayouts();
    void balanceTag_data();
    void balanceTag();
    void resultLandsWhileAnotherPageIsShown();
    void tallResultScrolls_data();
    void tallResultScrolls();
    void newCardEndsTheOldCardsChecks();
};

namespace {

// The link sits in the middle of ordinary text, since the page takes a whole copied share message.
// The tests also compare this exact string with the text sent to the service.
const QString shareText = QStringLiteral(
    "3.84 复制打开抖音，看看【小猫的一天】 https://v.douyin.com/iRNBho5/ 复制此链接");
const QString parsePath = QStringLiteral("/mp.douyin/parse");

QWidget *home(ToolPageFixture &f) {
    return f.page(0);
}

// The rows are gathered from the whole page, hidden ones included. While one card replaces another
// the count can be briefly out of step, so callers wait for it before they take a row.
QList<QWidget *> rows(QWidget *page) {
    return page->findChildren<QWidget *>(QStringLiteral("playUrlRow"));
}

// A parse answer with `lines` play lines at `url`.
QByteArray parseAnswer(const QStringList &lines, const QString &title = QStringLiteral("作品")) {
    // Made an array explicitly, so that an empty list of lines is written as [] and not as null.
    nlohmann::json list = nlohmann::json::array();
    for (const QString &line : lines)
        list.push_back(line.toStdString());
    // nlohmann::json turns a braced list into an object when every element is a pair that starts
    // with a string, which is why each key and value has its own braces.
    const nlohmann::json answer{{"code", 1},
                                {"msg", ""},
                                {"data",
                                 {{"title", title.toStdString()},
                                  {"type", 1},
                                  {"cover_url", ""},
                                  {"nickname", "作者"},
                                  {"play_url_list", list}}}};
    return QByteArray::fromStdString(answer.dump());
}

} // namespace

// Follows one successful call from paste to charge. The guest starts with 20 points and the parse
// costs one, so the tag must go from 20 to 19.
void TestHomePage::parseEndToEnd() {
    ToolPageFixture f;
    f.start();
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    QTRY_COMPARE(f.shownBalance(page), 20);

    // The field is found by its hint; "粘贴" replaces what was typed with the trimmed text.
    auto *field =
        accessibleTextField(page, QStringLiteral("打开抖音 → 分享 → 复制链接，粘贴到这里"));
    QCOMPARE(field, f.input(page));
    QTest::keyClicks(field, QStringLiteral("old text"));
    f.clipboardText = QStringLiteral("  \n") + shareText + QStringLiteral(" \n  ");
    QVERIFY(pressAccessible(page, QStringLiteral("粘贴")));
    QTRY_COMPARE(f.input(page)->toPlainText(), shareText);

    // A press through the accessibility interface lands a moment later (an animated click);
    // the answer comes late enough to see the busy button.
    f.sim.service().setFault(parsePath, sim::Fault::delayed(1000, 1));
    QVERIFY(pressAccessible(page, QStringLiteral("开始解析")));
    QTRY_VERIFY(f.action(page)->isLoading());
    QVERIFY(!pressAccessible(page, QStringLiteral("开始解析"))); // busy: taps are ignored
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "resultCard"), waitMs);
    QVERIFY(!f.action(page)->isLoading());
    QCOMPARE(f.error(page), std::nullopt);
    QVERIFY(!f.child(page, "emptyView"));

    // A single request also proves that the second press, made while the button was busy, sent
    // nothing. The text arrives whole, without the blanks that surrounded it on the clipboard.
    const auto requests = f.sim.service().requests(parsePath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].formValue(QStringLiteral("share_content")), shareText);
    QVERIFY(!f.child<QLabel>(page, "resultTitle")->text().isEmpty());
    QCOMPARE(f.child<QLabel>(page, "resultAuthor")->text().isEmpty(), false);
    QCOMPARE(f.child<QLabel>(page, "playUrlHeading")->text(),
             QStringLiteral("视频直链（某条失效时换下一条试试）"));
    const QList<QWidget *> lines = rows(page);
    QCOMPARE(lines.size(), 3);
    // The service's port is read at run time. The first two lines name the host by address and the
    // third as localhost, so the host label must come from each line's own URL, port included.
    const QString port = QString::number(f.sim.service().port());
    const QStringList hosts{"127.0.0.1:" + port, "127.0.0.1:" + port, "localhost:" + port};
    for (int i = 0; i < lines.size(); ++i) {
        QCOMPARE(f.child<QLabel>(lines[i], "playUrlIndex")->text(),
                 QStringLiteral("线路 %1").arg(i + 1));
        QCOMPARE(f.child<QLabel>(lines[i], "playUrlHost")->text(), hosts[i]);
    }

    // The balance follows the charge once the profile is reloaded; the success is counted.
    QTRY_COMPARE_WITH_TIMEOUT(f.shownBalance(page), 19, waitMs);
    QCOMPARE(f.successes(), quint64(1));
}

// Text made up only of blanks and line breaks counts as empty. The message appears within the
// click itself, so nothing here waits for it, and the empty view stays because there is no result.
void TestHomePage::emptyInputSendsNothing() {
    ToolPageFixture f;
    f.start();
    QWidget *page = home(f);
    f.input(page)->setPlainText(QStringLiteral("  \n \t\n  "));
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QVERIFY(!f.action(page)->isLoading());
    QCOMPARE(f.error(page), std::optional(QStringLiteral("请先粘贴抖音分享文案")));
    QVERIFY(f.signedIn());
    QCOMPARE(f.requests(parsePath), 0);
    QVERIFY(f.child(page, "emptyView"));
}

// The failure column is a keyword that the test turns into a price or a fault. It is empty for "no
// link", where the text alone makes the call fail. Only the row about missing points expects the
// recharge button.
void TestHomePage::failedSecondParseKeepsTheFirstCard_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("text"); // of the second parse
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("recharge");

    QTest::newRow("points do not cover it") << "price" << shareText << "积分不足，请先充值" << true;
    QTest::newRow("no link") << ""
                             << "没有链接的文字"
                             << "未识别到抖音分享链接，请检查分享文案" << false;
    QTest::newRow("connection dropped")
        << "drop" << shareText << "网络连接失败，请检查网络" << false;
    QTest::newRow("bad status") << "502" << shareText << "服务异常（502）" << false;
    QTest::newRow("not json") << "html" << shareText << "服务端返回格式异常" << false;
    QTest::newRow("refusal without message") << "code5" << shareText << "请求失败" << false;
    // This row holds only if the client gives up before the answer, delayed by 4000, arrives.
    QTest::newRow("no answer in time") << "slow" << shareText << "请求超时，请检查网络" << false;
}

// Runs a good parse first and breaks the service only afterwards, so that there is a card to keep
// when the second call fails.
void TestHomePage::failedSecondParseKeepsTheFirstCard() {
    QFETCH(QString, failure);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(bool, recharge);
    ToolPageFixture f;
    f.start();
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "resultCard"), waitMs);
    // A QPointer turns null when its widget is destroyed. The later checks can therefore tell the
    // original card from a new one with the same contents.
    const QPointer<QWidget> first = f.child(page, "resultCard");

    sim::SimService &service = f.sim.service();
    // The price row relies on the balance: after the first parse the guest has 19 points, far
    // below 1000.
    if (failure == u"price")
        service.setPrice(QStringLiteral("douyin_detail"), 1000);
    else if (failure == u"drop")
        service.setFault(parsePath, sim::Fault::dropped());
    else if (failure == u"502")
        service.setFault(parsePath, sim::Fault::answer(502));
    else if (failure == u"html")
        service.setFault(parsePath, sim::Fault::rawBody("<html>维护中</html>", "text/html"));
    else if (failure == u"code5")
        service.setFault(parsePath, sim::Fault::rawBody(R"({"code":5})"));
    else if (failure == u"slow")
        service.setFault(parsePath, sim::Fault::delayed(4000));
    f.input(page)->setPlainText(text);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    // Checked before any answer can be handled: the second call has really started, and it begins
    // with no error shown. Without this, the wait below could pass at once on a button that never
    // became busy.
    QVERIFY(f.action(page)->isLoading());
    QCOMPARE(f.error(page), std::nullopt);
    QTRY_VERIFY_WITH_TIMEOUT(!f.action(page)->isLoading(), waitMs);

    QCOMPARE(f.error(page), std::optional(message));
    QCOMPARE(f.rechargeShown(page), recharge);
    QVERIFY(first);
    QCOMPARE(f.child(page, "resultCard"), first.data());
    QCOMPARE(rows(page).size(), 3);
    // Still the one success of the first parse; a failed call must not be counted, whatever its
    // reason.
    QCOMPARE(f.successes(), quint64(1));
}

// Takes the recharge button through its whole life: shown by a refused call, kept across a visit
// to the pushed page and an empty input, and removed by the next call.
void TestHomePage::rechargeOpensThePointsCentre() {
    ToolPageFixture f;
    f.start();
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    f.sim.service().setPrice(QStringLiteral("douyin_detail"), 1000);
    f.input(page)->setPlainText(shareText);
    QVERIFY(pressAccessible(page, QStringLiteral("开始解析")));
    QTRY_VERIFY_WITH_TIMEOUT(f.rechargeShown(page), waitMs);

    Navigator *navigator = f.app->navigator();
    QVERIFY(pressAccessible(page, QStringLiteral("去充值")));
    // Depth 1 is the shell alone and 2 is the shell with one page on top. Going back must return
    // to the same tab with the error text still in place.
    QTRY_COMPARE(navigator->depth(), 2);
    QWidget *pushed = navigator->top();
    QVERIFY(pushed->isVisible());
    QVERIFY(!page->isVisible());
    QVERIFY(pressAccessible(pushed, QStringLiteral("返回")));
    QTRY_COMPARE(navigator->depth(), 1);
    QCOMPARE(f.app->shell()->currentIndex(), 0);
    QVERIFY(page->isVisible());
    QCOMPARE(f.error(page), std::optional(QStringLiteral("积分不足，请先充值")));

    // An empty field replaces the message; "去充值" stays.
    f.input(page)->clear();
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QCOMPARE(f.error(page), std::optional(QStringLiteral("请先粘贴抖音分享文案")));
    QVERIFY(f.rechargeShown(page));

    // Starting the next call removes both.
    f.sim.service().setPrice(QStringLiteral("douyin_detail"), 1);
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    // Read straight after the click, so the message and the button must go when the call starts,
    // not when its answer comes.
    QCOMPARE(f.error(page), std::nullopt);
    QVERIFY(!f.rechargeShown(page));
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "resultCard"), waitMs);
    QVERIFY(!f.rechargeShown(page));
}

void TestHomePage::emptyOrUnreadableClipboard_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("fails");
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank") << " \n\t " << false;
    // The text here must never reach the field, because the read fails before it could be used.
    QTest::newRow("cannot be read") << "ignored" << true;
}

// The field is filled beforehand to show that a paste with nothing to offer leaves the user's text
// alone. An empty, a blank and an unreadable clipboard all end in the same message.
void TestHomePage::emptyOrUnreadableClipboard() {
    QFETCH(QString, clipboard);
    QFETCH(bool, fails);
    ToolPageFixture f;
    f.start();
    QWidget *page = home(f);
    f.input(page)->setPlainText(QStringLiteral("原来的文字"));
    f.clipboardText = clipboard;
    f.clipboardReadFails = fails;
    QTest::mouseClick(f.child<QAbstractButton>(page, "pasteButton"), Qt::LeftButton);
    QTRY_COMPARE(f.messages(), QStringList{QStringLiteral("剪贴板没有内容")});
    QCOMPARE(f.input(page)->toPlainText(), QStringLiteral("原来的文字"));
}

// Crosses both kinds of user with both window sizes. The layout gets 1200 - 269 = 931 px in the
// wide rows and 1024 - 269 = 755 px in the narrow ones, so the switch between the two arrangements
// must lie between those widths.
void TestHomePage::guestNoticeAndLayouts_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("account");
    QTest::addColumn<bool>("wide");
    QTest::newRow("guest, 1200 x 820") << QSize(1200, 820) << false << true;
    QTest::newRow("guest, 1024 x 720") << QSize(1024, 720) << false << false;
    QTest::newRow("account, 1200 x 820") << QSize(1200, 820) << true << true;
    QTest::newRow("account, 1024 x 720") << QSize(1024, 720) << true << false;
}

void TestHomePage::guestNoticeAndLayouts() {
    QFETCH(QSize, size);
    QFETCH(bool, account);
    QFETCH(bool, wide);
    ToolPageFixture f;
    if (account) {
        // The account is created, logged in and stored before the window starts, so that start-up
        // finds it in place of a guest. Its 50 points differ from the guest's 20, so the balance
        // below also shows which of the two was signed in.
        f.sim.service().addAccount(QStringLiteral("alice"), QStringLiteral("pw-alice"), 50);
        waitTask(AuthApi::loginByAccount(QStringLiteral("alice"), QStringLiteral("pw-alice")));
        waitTask(AccountStore::set(QStringLiteral("alice")));
        waitTask(CredentialStore::set(QStringLiteral("pw-alice")));
    }
    f.start(size);
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    QTRY_COMPARE(f.shownBalance(page), account ? 50 : 20);
    QTRY_COMPARE(bool(f.child(page, "guestNotice")), !account);

    auto *layout = f.child<ToolLayout>(page, "toolLayout");
    QCOMPARE(layout->isWide(), wide);
    // 1200 less the side bar, its divider and the frame's 24 px at each side.
    QCOMPARE(layout->width(), size.width() - 220 - 1 - 48);
    QWidget *card = f.child(page, "inputCard");
    QWidget *result = f.child(page, "resultArea");
    // The card, the notice and the result area may have different parents, so positions are mapped
    // to the window before they are compared.
    const auto at = [&](QWidget *w) {
        return w->mapTo(f.app.get(), QPoint());
    };
    QVERIFY(card->isVisible() && result->isVisible());
    // Wide puts the result beside the 420 px input card with a 20 px gap and level tops. Narrow
    // puts it below the card, at the same left edge, with a 16 px gap.
    if (wide) {
        QCOMPARE(card->width(), 420);
        QCOMPARE(at(result).x(), at(card).x() + 420 + 20);
        QCOMPARE(at(result).y(), at(card).y());
    } else {
        QCOMPARE(at(result).x(), at(card).x());
        QCOMPARE(at(result).y(), at(card).y() + card->height() + 16);
    }
    if (account)
        return;

    // The notice changes sides with the layout: below the input card when wide, above it when
    // narrow. The narrow order from the top is thus notice, card, result.
    QWidget *notice = f.child(page, "guestNotice");
    QVERIFY(notice->isVisible());
    if (wide)
        QCOMPARE(at(notice).y(), at(card).y() + card->height() + 16);
    else
        QCOMPARE(at(card).y(), at(notice).y() + notice->height() + 16);
    QVERIFY(pressAccessible(page, QStringLiteral("登录")));
    QTRY_COMPARE(f.app->navigator()->depth(), 2);
    QVERIFY(f.app->navigator()->top()->isVisible());
}

// A balance of -1 stands for no limit and gets words in place of a number, while 0 is an ordinary
// balance and is still shown.
void TestHomePage::balanceTag_data() {
    QTest::addColumn<qint64>("balance"); // kUnknownBalance: the sign-in fails
    QTest::addColumn<QString>("tag");    // empty: none
    QTest::newRow("unlimited") << qint64(-1) << "不限次";
    QTest::newRow("nothing left") << qint64(0) << "积分 0";
    QTest::newRow("twelve") << qint64(12) << "积分 12";
    QTest::newRow("no profile") << sim::SimService::kUnknownBalance << "";
}

void TestHomePage::balanceTag() {
    QFETCH(qint64, balance);
    QFETCH(QString, tag);
    ToolPageFixture f;
    // Both branches act before start(), because the window signs in as it starts. The balance is
    // set for this device's code, which is the identity the guest signs in with.
    if (balance == sim::SimService::kUnknownBalance)
        f.sim.service().setFault(QStringLiteral("/mp.user/login"),
                                 sim::Fault::rawBody(R"({"code":0,"msg":"维护中"})"));
    else
        f.sim.service().setBalance(waitTask(DeviceCode::get()), balance);
    f.start();
    QWidget *page = home(f);
    // Waits for sign-in to end either way, as one row expects it to fail. Without the wait that
    // row could pass too early, since no tag is shown before the answer either.
    QTRY_VERIFY_WITH_TIMEOUT(!f.app->scope().auth().state().isLoading(), waitMs);
    // The tag shown; a re-login at start-up (for the other pages' first loads) may publish
    // the profile once more and draw the tag anew.
    const auto shownTag = [&f, page] {
        auto *label = f.child<QLabel>(page, "remainTag");
        return label && label->isVisible() ? label->text() : QString();
    };
    QTRY_COMPARE_WITH_TIMEOUT(shownTag(), tag, waitMs);
}

// The delay leaves time to switch pages while the call is still running. The success counter then
// tells when the answer has been handled, as the page itself is hidden.
void TestHomePage::resultLandsWhileAnotherPageIsShown() {
    ToolPageFixture f;
    f.start();
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    f.sim.service().setFault(parsePath, sim::Fault::delayed(800));
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    f.show(1);
    QVERIFY(!page->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(f.successes(), quint64(1), waitMs);
    f.show(0);
    // Not waited for: the card must have been built while the page was hidden, and not only once
    // it is shown again.
    QVERIFY(f.child(page, "resultCard")->isVisible());
    QVERIFY(!f.action(page)->isLoading());
    QCOMPARE(f.input(page)->toPlainText(), shareText);
}

void TestHomePage::tallResultScrolls_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide: inside the result area") << QSize(1200, 820);
    QTest::newRow("narrow: the whole list") << QSize(1024, 720);
}

// Forty lines are more than either window size can show, so the result has to scroll. Which area
// scrolls depends on the layout: the result area alone when wide, the whole page when narrow.
void TestHomePage::tallResultScrolls() {
    QFETCH(QSize, size);
    ToolPageFixture f;
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines.append(f.sim.mediaUrl(QStringLiteral("video/line%1.mp4").arg(i)));
    f.sim.service().setFault(parsePath, sim::Fault::rawBody(parseAnswer(lines)));
    f.start(size);
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "resultCard"), waitMs);
    QTRY_COMPARE(rows(page).size(), 40);

    auto *layout = f.child<ToolLayout>(page, "toolLayout");
    QScrollArea *scroller = layout->resultScroller();
    QCOMPARE(scroller->objectName(),
             QString::fromLatin1(layout->isWide() ? "resultScroll" : "pageScroll"));
    // The range stays 0 until the layout has measured the new rows; scrolling to the maximum
    // before that would move nothing.
    QTRY_VERIFY(scroller->verticalScrollBar()->maximum() > 0);
    QWidget *card = f.child(page, "inputCard");
    const QPoint cardBefore = card->mapTo(f.app.get(), QPoint());
    QWidget *last = rows(page).last();
    scroller->verticalScrollBar()->setValue(scroller->verticalScrollBar()->maximum());
    // The visible region is clipped by the parent widgets, so full height means the last row is
    // not cut off at the bottom.
    QTRY_VERIFY(last->visibleRegion().boundingRect().height() == last->height());
    // Wide: the input card stays where it was; narrow: it scrolls away with the list.
    QCOMPARE(card->mapTo(f.app.get(), QPoint()) == cardBefore, layout->isWide());
    QVERIFY(layout->rect().contains(last->mapTo(layout, QPoint())));
}

// Starts a link check on one card, replaces the card before the check is answered, then runs a
// check on the new card. Only the second may lead to the directory chooser.
void TestHomePage::newCardEndsTheOldCardsChecks() {
    ToolPageFixture f;
    const QString slow = f.sim.mediaUrl(QStringLiteral("video/slow.mp4"));
    f.sim.service().setFault(parsePath, sim::Fault::rawBody(parseAnswer({slow})));
    f.sim.service().setFault(QStringLiteral("/media/video/slow.mp4"), sim::Fault::delayed(1000));
    f.chosenDirectory.clear(); // every save is cancelled at the chooser
    f.start();
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(rows(page).size(), 1, waitMs);
    // Turns null once the old row is destroyed, which is how the test learns that the new card has
    // taken its place.
    const QPointer<QWidget> oldRow = rows(page).first();
    QTest::mouseClick(f.child<QAbstractButton>(oldRow, "playUrlDownload"), Qt::LeftButton);
    QVERIFY(oldRow->property("checking").toBool());

    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!oldRow, waitMs);
    QTRY_COMPARE(rows(page).size(), 1);
    QWidget *newRow = rows(page).first();
    // The new row has the same URL as the old one but must start unmarked; neither the running
    // check nor its result carries over.
    QCOMPARE(f.child(newRow, "playUrlMark")->property("mark").toString(), QStringLiteral("none"));
    // The new row's check is answered after the old one's.
    QTest::mouseClick(f.child<QAbstractButton>(newRow, "playUrlDownload"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.child(newRow, "playUrlMark")->property("mark").toString(),
                              QStringLiteral("ok"), waitMs);
    // Two requests reached the media address, one per row, yet the chooser was asked once. Had the
    // old row's answer still been acted on, the count would be 2. The cancelled choice leaves no
    // message either.
    QTRY_COMPARE(f.chooserAsked, 1);
    QCOMPARE(f.sim.service().requestCount(QStringLiteral("/media/video/slow.mp4")), 2);
    QCOMPARE(f.messages(), QStringList());
}

QTEST_MAIN(TestHomePage)
#include "tst_home_page.moc"
