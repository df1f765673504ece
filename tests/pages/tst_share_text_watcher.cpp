#include "pages/page_routes.h"
#include "tool_page_fixture.h"
#include "widgets/navigator.h"

#include <memory>

// A Douyin share text on the clipboard is offered when the main window becomes active with the
// parse page's field empty, once per text in a run; "粘贴" puts it in the field and shows the
// parse page. Nothing reaches the service until "开始解析".
class TestShareTextWatcher : public QObject {
    Q_OBJECT
private slots:
    void offeredAtStartAndPasted();
    void eachTextOfferedOnce();
    void notForOtherText_data();
    void notForOtherText();
    void notWhileTheFieldHoldsText();
    void onlyWhileTheShellShows();
};

namespace {

const QString shareText = QStringLiteral(
    "3.84 复制打开抖音，看看【小猫的一天】 https://v.douyin.com/iRNBho5/ 复制此链接");
const QString otherShareText =
    QStringLiteral("看看这个作品 https://www.douyin.com/video/7301234567890123456");
const QString notice = QStringLiteral("检测到抖音分享文案");
const QString parsePath = QStringLiteral("/mp.douyin/parse");

// The message that carries the notice, or null.
QWidget *noticeMessage(QWidget *window) {
    for (QFrame *message : window->findChildren<QFrame *>(QStringLiteral("snackBar"))) {
        auto *text = message->findChild<QLabel *>(QStringLiteral("snackBarText"));
        if (message->isVisible() && text->text() == notice)
            return message;
    }
    return nullptr;
}

// Another window takes the activation, then the main window gets it back.
bool activateAgain(QWidget &window) {
    QWidget other;
    other.resize(200, 100);
    other.show();
    other.activateWindow();
    if (!QTest::qWaitForWindowActive(&other))
        return false;
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Counts the clipboard reads on top of the fixture's clipboard (installed until the fixture
// goes).
std::shared_ptr<int> countReads(ToolPageFixture &f) {
    auto reads = std::make_shared<int>(0);
    PlatformAdapter::setClipboardAccess(
        [reads, &f] {
            ++*reads;
            return f.clipboardText;
        },
        [&f](const QString &text) { f.clipboardWrites.append(text); });
    return reads;
}

} // namespace

void TestShareTextWatcher::offeredAtStartAndPasted() {
    ToolPageFixture f;
    f.clipboardText = QStringLiteral("\n  ") + shareText + QStringLiteral("  \n");
    VeldoApp &app = f.start();
    QTRY_VERIFY(noticeMessage(&app));
    QVERIFY(f.signedIn());

    // The user looks at another page first; the offer stays until it is taken.
    f.show(2);
    QVERIFY(DesktopHooks::waitPastTransientMessage());
    QWidget *message = noticeMessage(&app);
    QVERIFY(message);
    QCOMPARE(f.requests(parsePath), 0);
    QVERIFY(pressAccessible(message, QStringLiteral("粘贴")));

    QWidget *page = f.page(0);
    QTRY_COMPARE(f.input(page)->toPlainText(), shareText);
    QCOMPARE(app.shell()->currentIndex(), 0);
    QVERIFY(page->isVisible());
    QTRY_VERIFY(!noticeMessage(&app));
    QCOMPARE(f.requests(parsePath), 0);

    // The text goes out only with "开始解析".
    QVERIFY(pressAccessible(page, QStringLiteral("开始解析")));
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "resultCard"), waitMs);
    const auto requests = f.sim.service().requests(parsePath);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].formValue(QStringLiteral("share_content")), shareText);
}

void TestShareTextWatcher::eachTextOfferedOnce() {
    ToolPageFixture f;
    const auto reads = countReads(f);
    f.clipboardText = shareText;
    VeldoApp &app = f.start();
    QTRY_VERIFY(noticeMessage(&app));
    QVERIFY(pressAccessible(noticeMessage(&app), QStringLiteral("关闭")));
    QTRY_VERIFY(!noticeMessage(&app));

    // The same text again: read, not offered again, the field stays empty.
    const int readsBefore = *reads;
    QVERIFY(activateAgain(app));
    QTRY_VERIFY(*reads > readsBefore);
    QTest::qWait(200);
    QVERIFY(!noticeMessage(&app));
    QCOMPARE(f.input(f.page(0))->toPlainText(), QString());

    // A new share text is offered; then the first one, having been offered, is not.
    f.clipboardText = otherShareText;
    QVERIFY(activateAgain(app));
    QTRY_VERIFY(noticeMessage(&app));
    QVERIFY(pressAccessible(noticeMessage(&app), QStringLiteral("关闭")));
    QTRY_VERIFY(!noticeMessage(&app));
    f.clipboardText = shareText;
    const int readsLater = *reads;
    QVERIFY(activateAgain(app));
    QTRY_VERIFY(*reads > readsLater);
    QTest::qWait(200);
    QVERIFY(!noticeMessage(&app));
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.requests(parsePath), 0);
}

void TestShareTextWatcher::notForOtherText_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty clipboard") << "";
    QTest::newRow("plain text") << "今天天气不错";
    QTest::newRow("another site's link") << "https://www.example.com/video/123";
    QTest::newRow("a Douyin user page") << "https://www.douyin.com/user/MS4wLjAB";
}

void TestShareTextWatcher::notForOtherText() {
    QFETCH(QString, text);
    ToolPageFixture f;
    const auto reads = countReads(f);
    f.clipboardText = text;
    VeldoApp &app = f.start();
    QTRY_VERIFY(*reads > 0);
    QVERIFY(activateAgain(app));
    QTRY_VERIFY(*reads > 1);
    QTest::qWait(200);
    QCOMPARE(f.messages(), QStringList());

    // The same window offers a share text as soon as one is there.
    f.clipboardText = shareText;
    QVERIFY(activateAgain(app));
    QTRY_VERIFY(noticeMessage(&app));
}

void TestShareTextWatcher::notWhileTheFieldHoldsText() {
    ToolPageFixture f;
    const auto reads = countReads(f);
    VeldoApp &app = f.start();
    QWidget *page = f.page(0);
    QTest::keyClicks(f.input(page), QStringLiteral("my own words"));
    f.clipboardText = shareText;
    const int readsBefore = *reads;
    QVERIFY(activateAgain(app));
    QTest::qWait(200);
    QVERIFY(!noticeMessage(&app));
    QCOMPARE(*reads, readsBefore); // the clipboard is not even read
    QCOMPARE(f.input(page)->toPlainText(), QStringLiteral("my own words"));

    // Emptied again (white space only counts as empty), the field gets the offer.
    f.input(page)->setPlainText(QStringLiteral("  \n "));
    QVERIFY(activateAgain(app));
    QTRY_VERIFY(noticeMessage(&app));
    QVERIFY(pressAccessible(noticeMessage(&app), QStringLiteral("粘贴")));
    QTRY_COMPARE(f.input(page)->toPlainText(), shareText);
}

// A page pushed over the shell (login, points centre) would hide what "粘贴" fills: the offer
// goes when one is pushed, and none is made while one is open.
void TestShareTextWatcher::onlyWhileTheShellShows() {
    ToolPageFixture f;
    f.clipboardText = shareText;
    VeldoApp &app = f.start();
    QTRY_VERIFY(noticeMessage(&app));
    auto pushed = app.navigator()->push(createMemberPage(app.scope()));
    QTRY_VERIFY(!noticeMessage(&app));

    // Back at the window with a new share text, the points centre still open: the activation
    // (handled before the window counts as active) reads no clipboard and offers nothing.
    const std::shared_ptr<int> reads = countReads(f);
    f.clipboardText = otherShareText;
    QVERIFY(activateAgain(app));
    QCOMPARE(*reads, 0);
    QVERIFY(!noticeMessage(&app));

    // Once it is closed, the next activation offers the text.
    QVERIFY(app.navigator()->pop());
    QVERIFY(activateAgain(app));
    QTRY_VERIFY(noticeMessage(&app));
    QCOMPARE(*reads, 1);
}

QTEST_MAIN(TestShareTextWatcher)
#include "tst_share_text_watcher.moc"
