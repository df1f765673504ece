/*
 * Builds a real VeldoApp window for each test run and checks its start-up geometry, fonts,
 * accessible names, keyboard focus, dialog colours and page transitions. The fixture in m_client
 * is made before the window and dropped after it, because each window is a local of its test
 * function. A test calls prepareWindow(), then showAndFocus(), and where it depends on painting or
 * focus it waits for the window to be exposed or active. Controls are reached as a user would
 * reach them, by accessible name through the two helpers below or by key events sent to the
 * focused widget.
 */
#include "app/veldo_app.h"
#include "client_fixture.h"
#include "pages/app_shell.h"
#include "platform/platform_adapter.h"
#include "theme/app_theme.h"
#include "widgets/gradient_button.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"

#include <memory>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QToolButton>

// The window as the program starts it, and how assistive technology finds its controls.
class TestVeldoApp : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    // Qt Test runs the private slots as tests; a slot ending in _data is not a test itself but
    // supplies the rows for the slot of the same name without the suffix.
    void startsRestoredSizedCentredAndTitled_data();
    void startsRestoredSizedCentredAndTitled();
    void keepsMinimumSizeAndGrows();
    void everyWidgetTakesTheThemeFonts();
    void tilesAndButtonsArePressedByTheirLabels();
    void tilesAreReachedWithTheKeyboard();
    void everyKeyboardStopHasAName();
    void standardDialogsKeepThePlatformLook();
    void pagesMoveUnlessTheDesktopAsksForLess_data();
    void pagesMoveUnlessTheDesktopAsksForLess();

private:
    // The window signs in at start-up: against a local service of its own.
    std::unique_ptr<ClientFixture> m_client;
};

// Qt Test calls this before each test function and before each data row, so no row sees service
// state left by another.
void TestVeldoApp::init() {
    m_client = std::make_unique<ClientFixture>();
}

void TestVeldoApp::cleanup() {
    m_client.reset();
}

namespace {

// Depth-first search that tests a node before its children and returns the first push button whose
// name matches exactly. A null node ends that branch, so a root or child without an interface is
// simply no match.
QAccessibleInterface *findAccessible(QAccessibleInterface *node, const QString &name) {
    if (!node)
        return nullptr;
    if (node->role() == QAccessible::PushButton && node->text(QAccessible::Name) == name)
        return node;
    for (int i = 0; i < node->childCount(); ++i) {
        if (QAccessibleInterface *found = findAccessible(node->child(i), name))
            return found;
    }
    return nullptr;
}

// Returns false when no such button exists or it offers no actions. True means only that the press
// was requested: a button clicks a moment later, which is why callers wait with QTRY_ macros for
// the effect.
bool pressAccessible(QWidget *root, const QString &name) {
    QAccessibleInterface *button =
        findAccessible(QAccessible::queryAccessibleInterface(root), name);
    if (!button || !button->actionInterface())
        return false;
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    return true;
}

} // namespace

void TestVeldoApp::startsRestoredSizedCentredAndTitled_data() {
    QTest::addColumn<Qt::WindowState>("leftBy");
    QTest::newRow("normal") << Qt::WindowNoState;
    QTest::newRow("maximised") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
    QTest::newRow("minimised") << Qt::WindowMinimized;
}

void TestVeldoApp::startsRestoredSizedCentredAndTitled() {
    QFETCH(Qt::WindowState, leftBy);
    VeldoApp window;
    // Applied before prepareWindow(), so that call or showAndFocus() has to clear the state; the
    // four rows must all end in the same normal window.
    window.setWindowState(leftBy);
    window.prepareWindow();
    window.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(window.windowState(), Qt::WindowNoState);
    QCOMPARE(window.size(), QSize(1200, 820));
    QCOMPARE(window.minimumSize(), QSize(1024, 720));
    QCOMPARE(window.windowTitle(), QStringLiteral("柚米米工具"));
    // The available area leaves out space reserved by panels or docks, so the centre is compared
    // with the usable part of the screen.
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Within the 2 px window frame that the offscreen platform reports inconsistently.
    const QPoint offCentre = window.frameGeometry().center() - area.center();
    // Each axis is judged alone: an offset of (2,-1) passes, while (3,0) fails and is printed as
    // "3,0".
    QVERIFY2(qAbs(offCentre.x()) <= 2 && qAbs(offCentre.y()) <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
    QCOMPARE(window.shell()->currentIndex(), 0);
    QVERIFY(window.shell()->page(0)->isVisible());
}

void TestVeldoApp::keepsMinimumSizeAndGrows() {
    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    window.resize(800, 600);
    // Both dimensions are below the minimum, so 800 becomes 1024 and 600 becomes 720.
    QCOMPARE(window.size(), QSize(1024, 720));
    window.resize(1600, 1000);
    QCOMPARE(window.size(), QSize(1600, 1000));
}

void TestVeldoApp::everyWidgetTakesTheThemeFonts() {
    // As in a fresh process: the application's font is still the platform's when the window
    // is made.
    QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Called for its side effect: the last page is built on request, and widgets that do not exist
    // yet would be left out of the search below.
    window.shell()->page(AppShell::pageCount() - 1);
    const QList<QWidget *> widgets = window.findChildren<QWidget *>();
    // Keeps the loop from passing on a nearly empty window.
    QVERIFY(widgets.size() > 100);
    for (QWidget *widget : widgets) {
        // Only the first family counts, since the ones after it are fallbacks. value(0) gives an
        // empty string for an empty list, so such a widget fails the check with a message.
        QVERIFY2(widget->font().families().value(0) == QStringLiteral("PingFang SC"),
                 qPrintable(QStringLiteral("%1 %2: %3")
                                .arg(QString::fromLatin1(widget->metaObject()->className()),
                                     widget->objectName(),
                                     widget->font().families().join(QLatin1Char(',')))));
    }
}

void TestVeldoApp::tilesAndButtonsArePressedByTheirLabels() {
    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QStringList labels = {QStringLiteral("首页解析"), QStringLiteral("音频提取"),
                                QStringLiteral("文案提取"), QStringLiteral("积分中心"),
                                QStringLiteral("解析记录"), QStringLiteral("我的")};
    // Runs from 5 down to 0 because the window opens on page 0: pressing that tile first would
    // change nothing and prove nothing. In this order every press has to switch the page.
    for (int i = labels.size() - 1; i >= 0; --i) {
        QVERIFY2(pressAccessible(&window, labels[i]), qPrintable(labels[i]));
        QTRY_COMPARE(window.shell()->currentIndex(), i);
        QVERIFY(window.shell()->page(i)->isVisible());
    }

    // A primary button on a page, found and pressed the same way.
    int runs = 0;
    // Placed on page 0, which the loop above left as the current page.
    auto *button = new GradientButton(QStringLiteral("示例按钮"), QStringLiteral("auto_awesome"),
                                      window.shell()->page(0));
    button->setOnPressed([&runs] { ++runs; });
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    button->show();
    QVERIFY(pressAccessible(&window, QStringLiteral("示例按钮")));
    QTRY_COMPARE(runs, 1);

    // An icon-only button by its tooltip, and a message's action and dismiss control.
    QToolButton *copy =
        makeIconButton(QStringLiteral("content_copy"), QStringLiteral("复制完整地址"), 18,
                       Qt::black, window.shell()->page(0));
    connect(copy, &QToolButton::clicked, this, [&runs] { ++runs; });
    copy->show();
    QVERIFY(pressAccessible(&window, QStringLiteral("复制完整地址")));
    QTRY_COMPARE(runs, 2);

    // The same counter serves the whole test, so this action must take it from 2 to exactly 3; a
    // press that fired twice would show as well.
    showSnackBar(window.shell(), QStringLiteral("保存成功"), QStringLiteral("打开文件夹"),
                 [&runs] { ++runs; });
    QVERIFY(pressAccessible(&window, QStringLiteral("打开文件夹")));
    QTRY_COMPARE(runs, 3);
    showSnackBar(window.shell(), QStringLiteral("保存成功"), QStringLiteral("打开文件夹"),
                 [&runs] { ++runs; });
    QVERIFY(pressAccessible(&window, QStringLiteral("关闭")));
    // Waits for the bar to be gone before the counter is read, so an action run while it closes
    // would still be noticed.
    QTRY_VERIFY(!window.findChild<QWidget *>(QStringLiteral("snackBar")));
    // Still 3: dismissing the message must not run its action.
    QCOMPARE(runs, 3);
}

void TestVeldoApp::tilesAreReachedWithTheKeyboard() {
    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    // Being exposed is not enough here: QApplication::focusWidget() is null until the window is
    // active, and the key events below need a target.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    auto *first = window.findChild<QAbstractButton *>(QStringLiteral("navTile0"));
    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(),
             window.findChild<QAbstractButton *>(QStringLiteral("navTile1")));
    // keyClick sends press and release before it returns, and a button clicks on the release, so
    // the page can be compared without waiting.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(window.shell()->currentIndex(), 1);
}

// Tab through the whole window, from the side bar on: every widget that takes the focus is
// announced by a name (a screen reader says nothing at a stop without one).
void TestVeldoApp::everyKeyboardStopHasAName() {
    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.shell()->page(AppShell::pageCount() - 1); // every page built

    auto *first = window.findChild<QAbstractButton *>(QStringLiteral("navTile0"));
    first->setFocus(Qt::TabFocusReason);
    QStringList unnamed;
    // Ends when the focus comes round to the first tile; the limit of 60 stops the loop if it
    // never does.
    for (int stop = 0; stop < 60; ++stop) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (focused == first)
            break;
        QAccessibleInterface *node = QAccessible::queryAccessibleInterface(focused);
        // A name made only of spaces counts as missing. Failures are collected, so one run reports
        // every unnamed stop it met.
        if (!node || node->text(QAccessible::Name).trimmed().isEmpty())
            unnamed.append(QStringLiteral("%1 %2").arg(
                QString::fromLatin1(focused->metaObject()->className()), focused->objectName()));
    }
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QStringLiteral(", "))));
}

// The theme stays inside the client: the toolkit's chooser, a message box and a field's
// context menu over the window take neither its colours nor its style sheet.
void TestVeldoApp::standardDialogsKeepThePlatformLook() {
    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The box and the chooser are stack objects with the window as parent. Being declared after
    // it, they are destroyed first and detach themselves; in the opposite order the window would
    // delete them itself.
    QMessageBox box(&window);
    box.setText(QStringLiteral("x"));
    QPushButton *ok = box.addButton(QMessageBox::Ok);
    box.show();
    QFileDialog chooser(&window);
    chooser.show();
    auto *field = window.shell()->page(0)->findChild<QPlainTextEdit *>();
    QVERIFY(field);
    // createStandardContextMenu() leaves the menu to the caller to delete.
    const std::unique_ptr<QMenu> menu(field->createStandardContextMenu());
    // The menu is never shown, so it is polished by hand; otherwise its style and palette might
    // not be applied yet when they are read.
    menu->ensurePolished();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));

    const QColor primary = QColor::fromRgba(AppTheme::primary);
    const QColor page = QColor::fromRgba(AppTheme::pageBackground);
    for (QWidget *standard :
         QList<QWidget *>{&box, &chooser, chooser.findChild<QLineEdit *>(), menu.get()}) {
        // Tests only that the colours differ from the theme's, so the check does not depend on
        // which colours the platform uses.
        QVERIFY2(standard->palette().color(QPalette::Highlight) != primary,
                 standard->metaObject()->className());
        QVERIFY2(standard->palette().color(QPalette::Window) != page,
                 standard->metaObject()->className());
    }
    // The platform's button, not the theme's pink one.
    const QImage button = ok->grab().toImage();
    // Looks at the painted pixels because a style sheet can colour a button without changing its
    // palette. A single pixel in the primary colour fails the test.
    for (int y = 0; y < button.height(); ++y) {
        for (int x = 0; x < button.width(); ++x)
            QVERIFY(button.pixelColor(x, y).rgb() != primary.rgb());
    }
    // The client's own field keeps the theme: its selection colour, its grey hint.
    QCOMPARE(field->palette().color(QPalette::Highlight), QColor::fromRgba(AppTheme::secondary));
    QCOMPARE(field->palette().color(QPalette::PlaceholderText),
             QColor::fromRgba(AppTheme::textGrey));
}

void TestVeldoApp::pagesMoveUnlessTheDesktopAsksForLess_data() {
    QTest::addColumn<bool>("reduced");
    QTest::newRow("animations welcome") << false;
    QTest::newRow("less animation") << true;
}

// A pushed page and a closed one move over a short transition, or at once where the desktop
// asks for less animation; either way the page is in place and takes the keyboard at once.
void TestVeldoApp::pagesMoveUnlessTheDesktopAsksForLess() {
    QFETCH(bool, reduced);
    // Set before the window is made and, as the guard below is declared before the window too,
    // kept until after it is destroyed. The guard also runs when a failed check returns early, so
    // the override does not leak into later rows.
    PlatformAdapter::setReducedMotionOverride(reduced);
    const auto restore = qScopeGuard([] { PlatformAdapter::setReducedMotionOverride({}); });
    VeldoApp window;
    window.prepareWindow();
    window.showAndFocus();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    // Looks the widget up afresh on each call, because the transition removes itself and a stored
    // pointer would dangle.
    const auto transition = [&window] {
        return window.findChild<QWidget *>(QStringLiteral("pageTransition"));
    };

    auto *page = new QLineEdit;
    auto pushed = window.navigator()->push(page);
    QCOMPARE(window.navigator()->top(), page);
    QVERIFY(page->hasFocus());
    QTest::keyClicks(page, QStringLiteral("abc")); // typing waits for nothing
    QCOMPARE(page->text(), QStringLiteral("abc"));
    // One comparison covers both rows: with reduced false a transition must exist, with reduced
    // true there must be none.
    QCOMPARE(transition() != nullptr, !reduced);
    if (!reduced) {
        // It lets clicks through, and goes by itself.
        QVERIFY(transition()->testAttribute(Qt::WA_TransparentForMouseEvents));
        QTRY_VERIFY(!transition());
    }

    QVERIFY(window.navigator()->pop());
    QCOMPARE(window.navigator()->top(), window.shell());
    // In the animated row the first transition was already waited out, so one found here belongs
    // to the closing.
    QCOMPARE(transition() != nullptr, !reduced);
    QTRY_VERIFY(!transition());
}

QTEST_MAIN(TestVeldoApp)
#include "tst_veldo_app.moc"
