/*
 * Runs several share texts through the parse page and checks what is sent, listed, charged and
 * saved. Text reaches the field by pasting, by setting it or by a drop; the number of different
 * works in it decides between a single parse and a batch. A batch sends one request after another
 * and fills a list of entries, which the helpers read from top to bottom. The tests wait with
 * batchEnded() before they look at the list, and they set the service's refusals, balances and
 * held answers before pressing the button. A BusyAtEachParse has to be created before the press
 * too, or it misses the first request.
 */
#include "fake_notifications.h"
#include "pages/tool_layout.h"
#include "platform/device_code.h"
#include "task_wait.h"
#include "tool_page_fixture.h"
#include "widgets/navigator.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>

// Several share texts at once on the parse page, in the real window against the local service:
// one parse after another, a list of compact entries, "全部保存" into one folder, word when it
// is done behind another window, and share texts dropped onto the window.
class TestBatchPage : public QObject {
    Q_OBJECT
private slots:
    void batchEndToEnd();
    void refusalForPointsStopsTheBatch();
    void entryOpensItsResultCard();
    void oneWorkStaysASingleParse();
    void batchBehindAnotherWindowNotifies();
    void droppedShareText_data();
    void droppedShareText();
};

namespace {

const QString parsePath = QStringLiteral("/mp.douyin/parse");

// Each code makes a different link and so a different work. arg() replaces both places marked %1
// with the same code.
QString shareText(const QString &code) {
    return QStringLiteral("8.76 复制打开抖音，看看【作品 %1】 https://v.douyin.com/%1/ 复制此链接")
        .arg(code);
}

// Index 0 is the parse page's place in the shell.
QWidget *home(ToolPageFixture &f) {
    return f.page(0);
}

// The texts in the order the requests were recorded, so comparing with a list checks order and
// number as well as content.
QStringList sentTexts(ToolPageFixture &f) {
    QStringList texts;
    for (const auto &request : f.sim.service().requests(parsePath))
        texts.append(request.formValue(QStringLiteral("share_content")));
    return texts;
}

// findChildren() follows the object tree, which need not match the screen. Sorting by the height
// within the page makes list[0] the topmost entry.
QList<QWidget *> entries(QWidget *page) {
    QList<QWidget *> list = page->findChildren<QWidget *>(QStringLiteral("batchEntry"));
    std::sort(list.begin(), list.end(), [page](QWidget *a, QWidget *b) {
        return a->mapTo(page, QPoint()).y() < b->mapTo(page, QPoint()).y();
    });
    return list;
}

// Gives an empty string if the label doesn't exist yet, so it can be polled in QTRY_COMPARE while
// the page is still being filled.
QString textOf(QWidget *parent, const char *name) {
    auto *label = parent->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QString();
}

// Reads the outcome from a property of the mark, "ok" or "failed" in these tests. The entry must
// contain a mark: a missing one isn't caught here.
QString markOf(QWidget *entry) {
    return entry->findChild<QWidget *>(QStringLiteral("batchEntryMark"))
        ->property("mark")
        .toString();
}

// Whether the page's button showed it busy as each parse reached the local service: a quick
// batch can start and end between two looks at the page, so the busy state is taken as it happens.
class BusyAtEachParse {
public:
    // The handler keeps references to the fixture, the page and this object, so an instance has to
    // be declared after the fixture and go before it.
    BusyAtEachParse(ToolPageFixture &f, QWidget *page) {
        m_watch = QObject::connect(&f.sim.service(), &sim::SimService::requestReceived,
                                   [this, &f, page](const sim::RecordedRequest &request) {
                                       // Only parse requests count. The comparison looks at the
                                       // end of the path, so a prefix before it doesn't matter.
                                       if (request.path.endsWith(parsePath))
                                           busy.append(f.action(page)->isLoading());
                                   });
    }
    // Without this the service could still call the handler after the object is gone.
    ~BusyAtEachParse() { QObject::disconnect(m_watch); }
    // A copy would hold the same connection, whose handler writes to the first object, and its
    // destructor would cut that connection.
    BusyAtEachParse(const BusyAtEachParse &) = delete;
    BusyAtEachParse &operator=(const BusyAtEachParse &) = delete;

    QList<bool> busy;

private:
    QMetaObject::Connection m_watch;
};

// Waits until the batch on `page` has ended.
bool batchEnded(ToolPageFixture &f, QWidget *page) {
    // Needs three things at once: a summary exists, it no longer starts with the words for a
    // running batch, and the button isn't busy. Before the batch begins there is no summary, so
    // the wait can't end too early. A timeout returns false for QVERIFY to report.
    return QTest::qWaitFor(
        [&] {
            auto *summary = page->findChild<QLabel *>(QStringLiteral("batchSummary"));
            return summary && !summary->text().startsWith(QStringLiteral("正在解析")) &&
                   !f.action(page)->isLoading();
        },
        waitMs);
}

} // namespace

void TestBatchPage::batchEndToEnd() {
    ToolPageFixture f;
    f.start();
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    // Loads from the start-up have to be over, or they would be counted among the profile requests
    // compared below.
    f.awaitStartUpLoads();
    sim::SimService &service = f.sim.service();
    const QString device = waitTask(DeviceCode::get());
    QCOMPARE(service.balance(device), 20);

    const QString good = shareText(QStringLiteral("bA1"));
    const QString refused = shareText(QStringLiteral("bB2"));
    const QString secondLine = shareText(QStringLiteral("bC3"));
    const QString last = shareText(QStringLiteral("bD4"));
    // One work is refused and another gets a first line that leads to a web page; both are keyed
    // by the exact text the page will send.
    service.refuseWork(refused, 0, QStringLiteral("作品已删除"));
    service.setLeadingLine(secondLine, QStringLiteral("/media/fail/html"));
    // Five texts, one of them naming the first work again.
    f.clipboardText = QStringList{good, refused, secondLine,
                                  QStringLiteral("再看一遍 https://v.douyin.com/bA1/"), last}
                          .join(QLatin1Char('\n'));
    QVERIFY(pressAccessible(page, QStringLiteral("粘贴")));
    // Five texts, but the fourth links to bA1 again, which leaves 4 works; at 1 point each the
    // cost is 4.
    QTRY_COMPARE(f.action(page)->text(), QStringLiteral("批量解析（4 条）"));
    QTRY_COMPARE(textOf(page, "costTag"), QStringLiteral("4 积分"));

    // Taken before the press, so that the difference afterwards belongs to the batch alone.
    const int profileLoads = f.requests(QStringLiteral("/mp.user/info"));
    BusyAtEachParse watch(f, page);
    QVERIFY(pressAccessible(page, QStringLiteral("批量解析（4 条）")));
    QVERIFY(batchEnded(f, page));
    // One value for each request: four parses, and the button was busy at all four.
    QCOMPARE(watch.busy, QList<bool>(4, true));

    // The repeated work is sent once, with the text that named it first, and the refused one
    // doesn't stop those after it.
    QCOMPARE(sentTexts(f), (QStringList{good, refused, secondLine, last}));
    const QList<QWidget *> list = entries(page);
    QCOMPARE(list.size(), 4);
    QCOMPARE(markOf(list[0]), QStringLiteral("ok"));
    QCOMPARE(markOf(list[1]), QStringLiteral("failed"));
    QCOMPARE(textOf(list[1], "batchEntryDetail"), QStringLiteral("作品已删除"));
    // The line put in front counts too: an ordinary work has 3, as entryOpensItsResultCard()
    // shows, and this one has 4.
    QCOMPARE(textOf(list[2], "batchEntryDetail").endsWith(QStringLiteral("4 条线路")), true);
    QCOMPARE(markOf(list[3]), QStringLiteral("ok"));
    QCOMPARE(textOf(page, "batchSummary"), QStringLiteral("成功 3 条 · 失败 1 条"));
    QCOMPARE(f.error(page), std::nullopt);
    QCOMPARE(f.successes(), quint64(3));

    // Charged for what the service parsed, and the balance loaded once for the whole batch.
    QCOMPARE(service.balance(device), 17);
    QTRY_COMPARE_WITH_TIMEOUT(f.shownBalance(page), 17, waitMs);
    QCOMPARE(f.requests(QStringLiteral("/mp.user/info")) - profileLoads, 1);

    // One folder for all: the work whose first line is a web page is saved through its second.
    QVERIFY(pressAccessible(page, QStringLiteral("全部保存")));
    QTRY_VERIFY_WITH_TIMEOUT(!f.messages().isEmpty(), waitMs);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("已保存 3 个")});
    // The folder is asked for once and not once for each work.
    QCOMPARE(f.chooserAsked, 1);
    QCOMPARE(f.downloaded().size(), 3);
    // Each saved file must be a video with a visible name; one starting with a dot would be hidden
    // on Unix systems.
    for (const QString &name : f.downloaded())
        QVERIFY2(name.endsWith(QLatin1String(".mp4")) && !name.startsWith(QLatin1Char('.')),
                 qPrintable(name));
    // Shows that the web page was really requested, so the third file came from a later line after
    // the first had failed.
    QVERIFY(service.requestCount(QStringLiteral("/media/fail/html")) >= 1);
}

void TestBatchPage::refusalForPointsStopsTheBatch() {
    ToolPageFixture f;
    f.start();
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    // Enough for two parses at 1 point each: the third is refused and the fourth must not be sent.
    f.sim.service().setBalance(waitTask(DeviceCode::get()), 2);
    const QStringList texts{shareText(QStringLiteral("pA")), shareText(QStringLiteral("pB")),
                            shareText(QStringLiteral("pC")), shareText(QStringLiteral("pD"))};
    f.input(page)->setPlainText(texts.join(QLatin1Char('\n')));
    BusyAtEachParse watch(f, page);
    QVERIFY(pressAccessible(page, QStringLiteral("批量解析（4 条）")));
    QVERIFY(batchEnded(f, page));
    // Three requests and not four: the batch ended with the refusal.
    QCOMPARE(watch.busy, QList<bool>(3, true));

    QCOMPARE(sentTexts(f), texts.mid(0, 3));
    QCOMPARE(f.error(page), std::optional(QStringLiteral("积分不足，请先充值")));
    QVERIFY(f.rechargeShown(page));
    const QList<QWidget *> list = entries(page);
    QCOMPARE(list.size(), 4);
    QCOMPARE(markOf(list[0]), QStringLiteral("ok"));
    QCOMPARE(markOf(list[1]), QStringLiteral("ok"));
    QCOMPARE(markOf(list[2]), QStringLiteral("failed"));
    // The work that was never sent keeps its entry but is counted apart from the failed one: 2 + 1
    // + 1 = 4.
    QCOMPARE(textOf(list[3], "batchEntryDetail"), QStringLiteral("未解析"));
    QCOMPARE(textOf(page, "batchSummary"), QStringLiteral("成功 2 条 · 失败 1 条 · 未解析 1 条"));
    // What was parsed stays, and can be saved.
    QVERIFY(f.child<GradientButton>(page, "batchSaveAll")->isEnabled());

    // As after a single refusal: an empty field says so and keeps the offer.
    f.input(page)->clear();
    // With the field empty the button is back to its single-parse label, and the error of the
    // batch gives way to the one for empty input.
    QVERIFY(pressAccessible(page, QStringLiteral("开始解析")));
    QTRY_COMPARE(f.error(page), std::optional(QStringLiteral("请先粘贴抖音分享文案")));
    QVERIFY(f.rechargeShown(page));

    // The next call removes the refusal; a single parse then takes the result area.
    f.sim.service().setBalance(waitTask(DeviceCode::get()), 20);
    f.input(page)->setPlainText(texts[0]);
    QVERIFY(pressAccessible(page, QStringLiteral("开始解析")));
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "resultCard"), waitMs);
    QCOMPARE(f.error(page), std::nullopt);
    QVERIFY(!f.rechargeShown(page));
    QVERIFY(!f.child(page, "batchView"));
}

void TestBatchPage::entryOpensItsResultCard() {
    ToolPageFixture f;
    // The smallest window the application allows, where the list and the card have the least room.
    f.start(VeldoApp::minimumWindowSize);
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    f.input(page)->setPlainText(shareText(QStringLiteral("oA")) + QStringLiteral("\n") +
                                shareText(QStringLiteral("oB")));
    QVERIFY(pressAccessible(page, QStringLiteral("批量解析（2 条）")));
    QVERIFY(batchEnded(f, page));
    // The second entry is used, so a page that opened the first one regardless would show another
    // title.
    const QString title = textOf(entries(page)[1], "batchEntryTitle");
    QVERIFY(!title.isEmpty());

    // Found and pressed by its title, as assistive technology does.
    QVERIFY(pressAccessible(page, title));
    QTRY_VERIFY(f.child(page, "resultCard") && f.child(page, "resultCard")->isVisible());
    QCOMPARE(textOf(f.child(page, "resultCard"), "resultTitle"), title);
    // Searched in the whole page: the total of 3 means that only the opened work has its rows
    // built.
    QCOMPARE(page->findChildren<QWidget *>(QStringLiteral("playUrlRow")).size(), 3);
    // The list is hidden and not removed, whereas on the way back the card is removed; that is why
    // the two are tested differently.
    QVERIFY(!f.child(page, "batchList")->isVisible());

    QVERIFY(pressAccessible(page, QStringLiteral("返回列表")));
    QTRY_VERIFY(f.child(page, "batchList")->isVisible());
    QVERIFY(!f.child(page, "resultCard"));
    QCOMPARE(entries(page).size(), 2);
}

void TestBatchPage::oneWorkStaysASingleParse() {
    ToolPageFixture f;
    f.start();
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    TextArea *field = f.input(page);
    // The same work twice is one work: a single parse of the whole text.
    const QString twice =
        shareText(QStringLiteral("sA")) + QStringLiteral("\nhttp://v.douyin.com/sA 又发了一次");
    field->setPlainText(twice);
    QCOMPARE(f.action(page)->text(), QStringLiteral("开始解析"));
    QVERIFY(!f.child(page, "costTag"));
    // A second work turns the button into a batch button, and taking it away again must undo that.
    field->appendPlainText(shareText(QStringLiteral("sB")));
    QCOMPARE(f.action(page)->text(), QStringLiteral("批量解析（2 条）"));
    field->setPlainText(twice);
    QCOMPARE(f.action(page)->text(), QStringLiteral("开始解析"));
    // The tag may go a little later than the label changes, hence the wait.
    QTRY_VERIFY(!f.child(page, "costTag"));

    QVERIFY(pressAccessible(page, QStringLiteral("开始解析")));
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "resultCard"), waitMs);
    // One request with the complete text, both lines included: a single parse doesn't cut the text
    // apart.
    QCOMPARE(sentTexts(f), QStringList{twice});
    QVERIFY(!f.child(page, "batchView"));
}

void TestBatchPage::batchBehindAnotherWindowNotifies() {
    // Declared before the fixture, so it is in place when the window starts and is destroyed after
    // it.
    FakeNotifications notifications;
    QVERIFY(notifications.isRegistered());
    ToolPageFixture f;
    f.start();
    QWidget *page = home(f);
    QVERIFY(f.signedIn());
    // The window must be active first, so that losing the focus to the other window is a real
    // change.
    QVERIFY(QTest::qWaitForWindowActive(f.app.get()));
    // The parses wait at the service until the user has turned to another window.
    sim::SimService &service = f.sim.service();
    service.setFault(parsePath, sim::Fault::heldBack());
    f.input(page)->setPlainText(shareText(QStringLiteral("nA")) + QStringLiteral("\n") +
                                shareText(QStringLiteral("nB")));
    QVERIFY(pressAccessible(page, QStringLiteral("批量解析（2 条）")));
    // While the first answer is held there is exactly one request: the second parse waits for the
    // first to finish.
    QTRY_COMPARE(service.requestCount(parsePath), 1);
    QVERIFY(f.action(page)->isLoading());
    QWidget other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    // Each release lets one parse finish. The second request arrives only after that and is held
    // in turn, so the batch can't end before the other window is active.
    QVERIFY(service.releaseHeld(parsePath));
    QTRY_COMPARE(service.requestCount(parsePath), 2);
    QVERIFY(service.releaseHeld(parsePath));
    QVERIFY(batchEnded(f, page));

    QTRY_COMPARE(notifications.shown.size(), 1);
    QCOMPARE(notifications.shown[0].summary, QStringLiteral("批量解析完成"));
    QCOMPARE(notifications.shown[0].body, QStringLiteral("成功 2 条"));
    // Clicking the notification has to bring the application's window back to the front.
    notifications.click(notifications.shown[0].id);
    QTRY_VERIFY(f.app->isActiveWindow());
}

void TestBatchPage::droppedShareText_data() {
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<bool>("overPage"); // a page is open over the shell
    QTest::addColumn<QString>("field"); // what the field then holds; empty: the drop is refused

    const QString a = shareText(QStringLiteral("dA"));
    // The blanks and the line break around the text are dropped, as with a paste.
    QTest::newRow("text from a chat")
        << QStringLiteral("  ") + a + QStringLiteral("\n") << QStringList{} << false << a;
    // Several links without text are joined with a line break, one link to a line, which makes
    // them a batch of two.
    QTest::newRow("links from a browser")
        << QString()
        << QStringList{QStringLiteral("https://v.douyin.com/dA/"),
                       QStringLiteral("https://www.douyin.com/video/7301234567890")}
        << false
        << QStringLiteral("https://v.douyin.com/dA/\nhttps://www.douyin.com/video/7301234567890");
    // Neither the words nor the address is a share link, so the window must refuse the drag.
    QTest::newRow("no share link")
        << QStringLiteral("今天天气不错") << QStringList{QStringLiteral("https://example.com/a")}
        << false << QString();
    // The text itself is valid; the open page over the shell alone is the reason for refusing.
    QTest::newRow("a page over the shell") << a << QStringList{} << true << QString();
}

void TestBatchPage::droppedShareText() {
    QFETCH(QString, plain);
    QFETCH(QStringList, links);
    QFETCH(bool, overPage);
    QFETCH(QString, field);
    ToolPageFixture f;
    VeldoApp &app = f.start();
    QWidget *page = home(f);
    f.input(page)->setPlainText(QStringLiteral("之前的文字"));
    // Starting from another page shows whether an accepted drop switches to the parse page and a
    // refused one stays.
    f.show(2); // another page of the shell is shown
    if (overPage)
        app.navigator()->push(new QWidget);

    QMimeData data;
    if (!plain.isEmpty())
        data.setText(plain);
    if (!links.isEmpty()) {
        QList<QUrl> urls;
        for (const QString &link : links)
            urls.append(QUrl(link));
        data.setUrls(urls);
        if (plain.isEmpty())
            data.removeFormat(QStringLiteral("text/plain"));
    }
    // Over the side bar, which takes no drops itself.
    const QPoint at(40, app.height() - 40);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() returns after the handler has run, so the acceptance can be read at once. Both
    // the enter and the drop are checked, because each event carries its own answer.
    QApplication::sendEvent(&app, &enter);
    QCOMPARE(enter.isAccepted(), !field.isEmpty());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&app, &drop);
    QCOMPARE(drop.isAccepted(), !field.isEmpty());

    // A refused drop changes neither the field nor the page shown.
    if (field.isEmpty()) {
        QCOMPARE(f.input(page)->toPlainText(), QStringLiteral("之前的文字"));
        QCOMPARE(app.shell()->currentIndex(), 2);
        return;
    }
    // The dropped text replaces the earlier one completely, and the shell turns to the parse page.
    QCOMPARE(f.input(page)->toPlainText(), field);
    QCOMPARE(app.shell()->currentIndex(), 0);
    QCOMPARE(f.action(page)->text(),
             links.size() > 1 ? QStringLiteral("批量解析（2 条）") : QStringLiteral("开始解析"));
}

QTEST_MAIN(TestBatchPage)
#include "tst_batch_page.moc"
