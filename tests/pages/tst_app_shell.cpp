/*
 * Drives the real application window with synthetic clicks and looks its widgets up by object
 * name, to check the tiles, the kept pages, pushed pages and the value a pop hands back. Before
 * each test function init() starts a local service and then a window that talks to it; cleanup()
 * takes them down in the opposite order. The shell holds its pages in one stack, and the navigator
 * lays further pages over the shell. A push returns a task that stays unfinished until its page is
 * popped or the window is destroyed, so the awaiting tests first check that state and then wait
 * for the end.
 */
#include "app/veldo_app.h"
#include "client_fixture.h"
#include "pages/app_shell.h"
#include "pages/audio_page.h"
#include "pages/history_page.h"
#include "pages/home_page.h"
#include "pages/member_page.h"
#include "pages/mine_page.h"
#include "pages/page_routes.h"
#include "pages/transcribe_page.h"
#include "widgets/navigator.h"
#include "widgets/page_scaffold.h"

#include <memory>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <qcoro/qcorotask.h>

// The shell in the real window: the side bar's tiles, the page stack that keeps every page,
// and pages pushed over the whole window.
class TestAppShell : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tilesInOrderWithFirstSelected();
    void hiddenPagesFollowFirstFrameInOrder();
    void selectingTileShowsItsPageAndKeepsOthers();
    void tappingSelectedTileChangesNothing();
    void pushedPageCoversShellAndBackReturns();
    void pagesInsetTheirBody();
    void popHandsResultToAwaitingCaller_data();
    void popHandsResultToAwaitingCaller();
    void awaitingCallerResumesWhenWindowGoes();

private:
    // Tiles are found by name, "navTile0" for the first. An index outside 0 to pageCount() - 1
    // yields null, and the callers dereference the result without a check.
    QAbstractButton *tile(int index) const {
        return m_window->findChild<QAbstractButton *>(QStringLiteral("navTile%1").arg(index));
    }
    // The search starts at the page and not at the window, because the pages inside the shell own
    // a button of the same name; a wider search could return one of theirs.
    QAbstractButton *backButton(QWidget *page) const {
        return page->findChild<QAbstractButton *>(QStringLiteral("backButton"));
    }

    // The window signs in at start-up: against a local service of its own.
    std::unique_ptr<ClientFixture> m_client;
    // Owned by the test and deleted in cleanup(). A test that destroys the window itself has to
    // set this to null, which turns the later delete into a no-op.
    VeldoApp *m_window = nullptr;
};

// The service has to be listening before the window is constructed. Waiting for exposure matters
// for the tests that click at once or read positions: the window must be mapped and laid out by
// then.
void TestAppShell::init() {
    m_client = std::make_unique<ClientFixture>();
    m_window = new VeldoApp;
    m_window->prepareWindow();
    m_window->showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

// The window goes first, so that the service is still there for whatever the window does while it
// is being destroyed.
void TestAppShell::cleanup() {
    delete m_window;
    m_client.reset();
}

void TestAppShell::tilesInOrderWithFirstSelected() {
    const QStringList labels = {QStringLiteral("首页解析"), QStringLiteral("音频提取"),
                                QStringLiteral("文案提取"), QStringLiteral("积分中心"),
                                QStringLiteral("解析记录"), QStringLiteral("我的")};
    QCOMPARE(AppShell::pageCount(), labels.size());
    // Starting at -1 lets the first tile sit at y = 0; after that each tile must lie strictly
    // lower than the one before.
    int previousTop = -1;
    for (int i = 0; i < labels.size(); ++i) {
        QCOMPARE(tile(i)->text(), labels[i]);
        QCOMPARE(tile(i)->property("selected").toBool(), i == 0);
        QVERIFY(tile(i)->y() > previousTop);
        previousTop = tile(i)->y();
        QCOMPARE(m_window->shell()->page(i)->isVisible(), i == 0);
    }
    auto *sideBar = m_window->findChild<QWidget *>(QStringLiteral("sideBar"));
    QCOMPARE(sideBar->width(), 220);
    QCOMPARE(sideBar->x(), 0);
    // The side bar covers x = 0 to 219, and one more pixel column separates it from the page,
    // which therefore begins at 221.
    QCOMPARE(m_window->shell()->currentPage()->mapTo(m_window, QPoint()).x(), 221);
}

void TestAppShell::hiddenPagesFollowFirstFrameInOrder() {
    // Nobody asks for a page: the five hidden ones are built once the window has painted,
    // so their start-up work (the points centre's price list, the history) runs at once.
    auto *stack = m_window->findChild<QStackedWidget *>(QStringLiteral("pageStack"));
    // The count is awaited before widget(i) is used: an index beyond the count gives null, and the
    // loop dereferences it.
    QTRY_COMPARE(stack->count(), AppShell::pageCount());
    const QList<const QMetaObject *> classes = {
        &HomePage::staticMetaObject,       &AudioPage::staticMetaObject,
        &TranscribePage::staticMetaObject, &MemberPage::staticMetaObject,
        &HistoryPage::staticMetaObject,    &MinePage::staticMetaObject};
    for (int i = 0; i < classes.size(); ++i) {
        // Comparing meta-objects asks for exactly this class, where a qobject_cast would accept a
        // derived one too.
        QCOMPARE(stack->widget(i)->metaObject(), classes[i]);
        QCOMPARE(stack->widget(i)->isVisible(), i == 0);
    }
    // Building the hidden pages must not move the selection.
    QCOMPARE(m_window->shell()->currentIndex(), 0);
}

void TestAppShell::selectingTileShowsItsPageAndKeepsOthers() {
    // The pointer is kept so that the end of the test can tell the same page object from a rebuilt
    // one.
    QWidget *parsePage = m_window->shell()->page(0);
    auto *input = parsePage->findChild<QPlainTextEdit *>();
    QTest::keyClicks(input, QStringLiteral("https://v.douyin.com/abc/"));

    QTest::mouseClick(tile(1), Qt::LeftButton);
    QCOMPARE(m_window->shell()->currentIndex(), 1);
    QVERIFY(tile(1)->property("selected").toBool() && !tile(0)->property("selected").toBool());
    QVERIFY(m_window->shell()->page(1)->isVisible());
    QVERIFY(!parsePage->isVisible());

    QTest::mouseClick(tile(0), Qt::LeftButton);
    QCOMPARE(m_window->shell()->currentPage(), parsePage);
    QCOMPARE(input->toPlainText(), QStringLiteral("https://v.douyin.com/abc/"));
}

void TestAppShell::tappingSelectedTileChangesNothing() {
    QTest::mouseClick(tile(2), Qt::LeftButton);
    // The spy is created after the first click, so the change to index 2 is not counted.
    QSignalSpy changes(m_window->shell(), &AppShell::currentIndexChanged);
    QWidget *page = m_window->shell()->currentPage();
    QTest::mouseClick(tile(2), Qt::LeftButton);
    QCOMPARE(changes.size(), 0);
    QVERIFY(tile(2)->property("selected").toBool());
    QCOMPARE(m_window->shell()->currentPage(), page);
    QCOMPARE(m_window->shell()->currentIndex(), 2);
}

void TestAppShell::pushedPageCoversShellAndBackReturns() {
    QTest::mouseClick(tile(5), Qt::LeftButton);
    auto *field =
        m_window->shell()->page(5)->findChild<QAbstractButton *>(QStringLiteral("mineRefresh"));
    // Focus is put on a widget inside the shell so that its return after the pop can be checked.
    field->setFocus();
    for (int i = 0; i < AppShell::pageCount(); ++i)
        QVERIFY(!backButton(m_window->shell()->page(i))->isVisible());

    // A QPointer turns null when its widget is deleted, which is how the test sees that the popped
    // page was destroyed and not merely hidden.
    QPointer<QWidget> pushed = createHistoryPage(m_window->scope());
    auto task = m_window->navigator()->push(pushed);
    QVERIFY(pushed->isVisible());
    QVERIFY(!m_window->shell()->isVisible());
    // The rectangle is in window coordinates, so equality means the pushed page covers the side
    // bar as well.
    QCOMPARE(QRect(pushed->mapTo(m_window, QPoint()), pushed->size()), m_window->rect());
    QVERIFY(backButton(pushed)->isVisible());
    QCOMPARE(backButton(pushed)->text(), QStringLiteral("返回"));
    for (int i = 0; i < AppShell::pageCount(); ++i) {
        QWidget *page = m_window->shell()->page(i);
        // With the shell hidden, isVisible() would be false for any button and prove nothing.
        // isVisibleTo(page) asks whether the button would show if its page did.
        QVERIFY(!backButton(page)->isVisibleTo(page));
    }

    QTest::mouseClick(backButton(pushed), Qt::LeftButton);
    QVERIFY(m_window->shell()->isVisible());
    QCOMPARE(m_window->shell()->currentIndex(), 5);
    QVERIFY(m_window->shell()->page(5)->isVisible());
    QVERIFY(!backButton(m_window->shell()->page(5))->isVisible());
    QCOMPARE(QApplication::focusWidget(), field);
    // The deletion comes through the event loop after the pop, hence the wait; the checks above it
    // hold as soon as the click returns.
    QTRY_VERIFY(pushed.isNull());
    QCOMPARE(m_window->navigator()->depth(), 1);
}

void TestAppShell::pagesInsetTheirBody() {
    // Inside the shell: 24 on every side, nothing above the body.
    auto *inShell = qobject_cast<PageScaffold *>(m_window->shell()->currentPage());
    QVERIFY(inShell);
    const QRect body(inShell->body()->mapTo(inShell, QPoint()), inShell->body()->size());
    QCOMPARE(body.topLeft(), QPoint(24, 24));
    // QRect::right() is left + width - 1, hence the extra 1. A body 452 wide starting at 24 in a
    // page 500 wide has right() = 475, and 500 - 475 - 1 = 24.
    QCOMPARE(inShell->width() - body.right() - 1, 24);
    QCOMPARE(inShell->height() - body.bottom() - 1, 24);

    // Pushed over the shell: "返回" 24 from the top and 8 left of the content's edge, then 6
    // of space and the body.
    auto *pushed = new MemberPage(m_window->scope());
    auto task = m_window->navigator()->push(pushed);
    QAbstractButton *back = backButton(pushed);
    QTRY_COMPARE(back->mapTo(pushed, QPoint()), QPoint(16, 24)); // once laid out
    const QRect backRect(back->mapTo(pushed, QPoint()), back->size());
    // bottom() + 1 is the first pixel row below the button; the 6 of space follow it.
    QCOMPARE(pushed->body()->mapTo(pushed, QPoint()), QPoint(24, backRect.bottom() + 1 + 6));
    QCOMPARE(pushed->height() - pushed->body()->geometry().bottom() - 1, 24);

    m_window->navigator()->pop();
    QTRY_VERIFY(task.isReady());
}

void TestAppShell::popHandsResultToAwaitingCaller_data() {
    QTest::addColumn<QVariant>("result");
    QTest::addColumn<bool>("byBackButton");
    QTest::addColumn<bool>("deferredDeletesFirst");
    QTest::newRow("pop with result") << QVariant(QStringLiteral("signed-in")) << false << false;
    // An invalid QVariant stands for "no result", which is what the back button has to deliver.
    QTest::newRow("back without result") << QVariant() << true << false;
    // QTest::qWait runs the deferred deletes on their own, before other posted events.
    QTest::newRow("deferred deletes first") << QVariant(true) << false << true;
}

void TestAppShell::popHandsResultToAwaitingCaller() {
    QFETCH(QVariant, result);
    QFETCH(bool, byBackButton);
    QFETCH(bool, deferredDeletesFirst);
    Navigator *navigator = m_window->navigator();
    bool resumed = false;
    QVariant received;
    QWidget *lower = createMemberPage(m_window->scope());
    // The lower page stays on the stack beneath the awaited one, so the test can see that a pop
    // removes the top page only and wakes only its caller.
    auto ignored = navigator->push(lower);
    QWidget *upper = createLoginPage(m_window->scope());
    // The coroutine refers to the lambda's captures, so the lambda outlives it.
    auto awaitPush = [&]() -> QCoro::Task<> {
        received = co_await navigator->push(upper);
        resumed = true;
    };
    auto caller = awaitPush();
    // Three levels: the shell, the lower page and the upper page.
    QCOMPARE(navigator->depth(), 3);
    QVERIFY(navigator->hasPageBelow(upper));
    QVERIFY(!resumed);

    if (byBackButton)
        QTest::mouseClick(backButton(upper), Qt::LeftButton);
    else
        navigator->pop(result);
    // Runs the pending deletions before anything else that is queued, so the result has to reach
    // the caller even if the popped page is destroyed first.
    if (deferredDeletesFirst)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTRY_VERIFY(resumed);
    QCOMPARE(received, result);
    QCOMPARE(navigator->top(), lower);
    QVERIFY(backButton(lower)->isVisible());

    // Nothing is left waiting once the test ends.
    navigator->pop();
    QTRY_VERIFY(ignored.isReady());
}

void TestAppShell::awaitingCallerResumesWhenWindowGoes() {
    bool resumed = false;
    // A valid starting value, so that finding an invalid one at the end proves the co_await really
    // assigned its result.
    QVariant received = QStringLiteral("untouched");
    auto awaitPush = [&]() -> QCoro::Task<> {
        received = co_await m_window->navigator()->push(createLoginPage(m_window->scope()));
        resumed = true;
    };
    auto caller = awaitPush();
    // The coroutine is suspended inside push() here. It used m_window before suspending and
    // touches only the two locals afterwards, so it can resume once the window is gone.
    delete m_window;
    m_window = nullptr;
    QTRY_VERIFY(resumed);
    QVERIFY(!received.isValid());
}

// Supplies main() with a QApplication. The .moc include after it is needed because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestAppShell)
#include "tst_app_shell.moc"
