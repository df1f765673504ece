/*
 * Drives a real button in a shown window with simulated mouse and key events, then checks three
 * things: how often the handler ran, the scale and opacity the button reports, and the pixels it
 * paints. init() builds a new window and button for each test run and cleanup() deletes them, so
 * the tests share no state through m_button or m_runs. Looks that settle over time are polled with
 * QTRY macros, and screenshots to be compared are taken after the look has settled.
 */
#include "widgets/gradient_button.h"

#include <memory>

#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

// The primary button as a user meets it: taps, holds, keyboard, busy and disabled looks.
class TestGradientButton : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void disabledButtonIgnoresTaps_data();
    void disabledButtonIgnoresTaps();
    void loadingPaintsTurningSpinnerThenIconAgain();
    void keyboardFocusIsDrawn();
    void holdShrinksAndTapRunsAction();
    void movingAwayCancelsWithoutRunningAction();
    void keyboardRunsAction_data();
    void keyboardRunsAction();
    void handlerMayReplaceItself();

private:
    QWidget *m_window = nullptr;
    GradientButton *m_button = nullptr;
    int m_runs = 0;
};

namespace {

// The smallest rectangle that holds every pixel in which two images differ.
QRect differingArea(const QImage &a, const QImage &b) {
    // Starts null, and uniting a null rectangle with another yields the other. Differences at
    // (2,5) and (4,9) grow it to 2,5 3x5, while equal images leave it null with width 0. The loops
    // follow the size of a, so b must be at least as large.
    QRect area;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

QString describe(const QRect &r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool accessibleFocused(QWidget *widget) {
    return QAccessible::queryAccessibleInterface(widget)->state().focused;
}

} // namespace

// Qt Test calls this before each test function and again for each data row, so the run count
// starts at zero in every row.
void TestGradientButton::init() {
    m_runs = 0;
    m_window = new QWidget;
    m_window->resize(360, 120);
    auto *layout = new QVBoxLayout(m_window);
    m_button = new GradientButton(QStringLiteral("开始解析"), QStringLiteral("auto_awesome"));
    m_button->setOnPressed([this] { ++m_runs; });
    // The layout makes the button a child of the window, which is why cleanup() deletes just the
    // window.
    layout->addWidget(m_button);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestGradientButton::cleanup() {
    delete m_window;
}

void TestGradientButton::disabledButtonIgnoresTaps_data() {
    QTest::addColumn<bool>("withAction");
    QTest::addColumn<bool>("loading");
    QTest::newRow("without onPressed") << false << false;
    QTest::newRow("loading with onPressed") << true << true;
    QTest::newRow("loading without onPressed") << false << true;
}

void TestGradientButton::disabledButtonIgnoresTaps() {
    QFETCH(bool, withAction);
    QFETCH(bool, loading);
    // An empty handler takes away the one set in init(). Either a missing handler or loading is
    // enough to disable the button.
    if (!withAction)
        m_button->setOnPressed({});
    m_button->setLoading(loading);

    QVERIFY(!m_button->isEnabled());
    QCOMPARE(m_button->text(), QStringLiteral("开始解析"));
    QTRY_COMPARE(m_button->visualOpacity(), 0.55);

    QTest::mousePress(m_button, Qt::LeftButton);
    // Read straight after the press. The same check at the end repeats it after the event loop has
    // run, which would catch a shrink that starts late.
    QCOMPARE(m_button->visualScale(), 1.0);
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QTest::keyClick(m_button, Qt::Key_Space);
    QTest::keyClick(m_button, Qt::Key_Return);
    // Return clicks a moment later: once the same press on another button has run, this one's
    // would have run too.
    int witnessRuns = 0;
    // Added to a window that is already visible, and outside its layout, so it needs its own
    // show(). The window owns it and deletes it in cleanup().
    auto *witness = new GradientButton(QStringLiteral("其他"), QStringLiteral("login"), m_window);
    witness->setOnPressed([&witnessRuns] { ++witnessRuns; });
    witness->show();
    QTest::keyClick(witness, Qt::Key_Return);
    QTRY_COMPARE(witnessRuns, 1);
    QCOMPARE(m_runs, 0);
    QCOMPARE(m_button->visualScale(), 1.0);
}

void TestGradientButton::loadingPaintsTurningSpinnerThenIconAgain() {
    // This picture is compared pixel by pixel with one taken after loading, so the opacity must
    // have settled first. A half-faded picture would never match.
    QTRY_COMPARE(m_button->visualOpacity(), 1.0);
    const QImage withIcon = m_button->grab().toImage();

    m_button->setLoading(true);
    QTRY_COMPARE(m_button->visualOpacity(), 0.55);
    const QImage frame = m_button->grab().toImage();
    QImage later;
    // QTRY_VERIFY evaluates its expression again on each poll, so each try grabs a new picture,
    // and later keeps the one that differed.
    QTRY_VERIFY((later = m_button->grab().toImage()) != frame); // the spinner turns
    // Only an icon-sized square left of the centre, where the icon was, changes.
    const QRect turning = differingArea(frame, later);
    QVERIFY2(turning.width() <= 20 && turning.height() <= 20, qPrintable(describe(turning)));
    QVERIFY2(turning.right() < m_button->width() / 2, qPrintable(describe(turning)));
    QVERIFY(differingArea(frame, withIcon).intersects(turning));

    m_button->setLoading(false);
    // The button must accept input at once, while its opacity may take time to return.
    QVERIFY(m_button->isEnabled());
    QTRY_COMPARE(m_button->visualOpacity(), 1.0);
    QCOMPARE(m_button->grab().toImage(), withIcon); // the icon is back, the spinner gone
    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(m_runs, 1);
}

void TestGradientButton::keyboardFocusIsDrawn() {
    auto *field = new QLineEdit(m_window);
    // The window now has two widgets that can take focus, so Tab from the field must land on the
    // button.
    static_cast<QVBoxLayout *>(m_window->layout())->insertWidget(0, field);
    field->show();
    QTRY_COMPARE(m_button->visualOpacity(), 1.0);
    const QImage unfocused = m_button->grab().toImage();

    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_Tab);
    QVERIFY(m_button->hasFocus());
    const QImage focused = m_button->grab().toImage();
    // A light ring inside the edge, over the gradient.
    const QPoint onRing(3, m_button->height() / 2);
    // The two limits leave a gap from 200 to 220, so the pixel has to become clearly lighter. A
    // small shift in colour would not pass both.
    QVERIFY(qGray(unfocused.pixel(onRing)) < 200);
    QVERIFY2(qGray(focused.pixel(onRing)) > 220,
             qPrintable(QString::number(focused.pixel(onRing), 16)));
    QCOMPARE(accessibleFocused(m_button), true);

    // Focus that comes with a click keeps the button's look.
    QTest::mouseClick(field, Qt::LeftButton);
    QTest::mouseClick(m_button, Qt::LeftButton);
    QVERIFY(m_button->hasFocus());
    // The click shrinks the button for a moment. Grabbing before the scale is back at 1.0 would
    // compare a smaller drawing with the unfocused picture.
    QTRY_COMPARE(m_button->visualScale(), 1.0);
    QCOMPARE(m_button->grab().toImage(), unfocused);
}

void TestGradientButton::holdShrinksAndTapRunsAction() {
    QTRY_COMPARE(m_button->visualOpacity(), 1.0);
    QTest::mousePress(m_button, Qt::LeftButton);
    QTRY_COMPARE(m_button->visualScale(), 0.97);
    QCOMPARE(m_runs, 0);
    QTest::mouseRelease(m_button, Qt::LeftButton);
    // Checked without polling: the handler must have run by the time the release has been
    // delivered, not after the scale has recovered.
    QCOMPARE(m_runs, 1);
    QTRY_COMPARE(m_button->visualScale(), 1.0);
}

void TestGradientButton::movingAwayCancelsWithoutRunningAction() {
    QTest::mousePress(m_button, Qt::LeftButton);
    QTRY_COMPARE(m_button->visualScale(), 0.97);
    // In the button's own coordinates, 30 pixels below its lower edge.
    const QPoint outside(m_button->width() / 2, m_button->height() + 30);
    // A move changes no button, hence NoButton, while LeftButton in the next argument says that it
    // is still held. Without that the event would be a hover and not a drag.
    QMouseEvent move(QEvent::MouseMove, outside, m_button->mapToGlobal(outside), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_button, &move);
    QTRY_COMPARE(m_button->visualScale(), 1.0);
    QTest::mouseRelease(m_button, Qt::LeftButton, Qt::NoModifier, outside);
    QCOMPARE(m_runs, 0);
    QCOMPARE(m_button->visualOpacity(), 1.0);
}

void TestGradientButton::keyboardRunsAction_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("space") << int(Qt::Key_Space);
    QTest::newRow("enter") << int(Qt::Key_Return);
}

void TestGradientButton::keyboardRunsAction() {
    QFETCH(int, key);
    QCOMPARE(m_button->focusPolicy(), Qt::StrongFocus);
    QTest::keyClick(m_button, Qt::Key(key));
    // Polled because a Return click finishes a moment after the key event, while Space clicks on
    // its release.
    QTRY_COMPARE(m_runs, 1);
}

namespace {
// Whether the closure that the first handler lives in still exists; a global, so that the
// handler reads it without touching its own captures.
bool closureAlive = false;
// Stored by the handler and checked after the click, so that no test macro has to run inside the
// handler.
bool aliveAfterReplacing = false;
int replacementRuns = 0;
GradientButton *replacedButton = nullptr;

struct ClosureWitness {
    // The handler holds this through a shared_ptr, so copies of the closure share one witness. The
    // flag drops when the last copy is gone, not when some temporary copy is destroyed.
    ClosureWitness() { closureAlive = true; }
    ~ClosureWitness() { closureAlive = false; }
};
} // namespace

void TestGradientButton::handlerMayReplaceItself() {
    replacedButton = m_button;
    replacementRuns = 0;
    m_button->setOnPressed([witness = std::make_shared<ClosureWitness>()] {
        replacedButton->setOnPressed([] { ++replacementRuns; });
        aliveAfterReplacing = closureAlive; // the running handler must still exist here
    });
    QTest::mouseClick(m_button, Qt::LeftButton);
    QVERIFY(aliveAfterReplacing);
    QVERIFY(!closureAlive); // gone once it returned
    // The click that installed the replacement must not run it too. The next click does.
    QCOMPARE(replacementRuns, 0);
    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(replacementRuns, 1);
}

QTEST_MAIN(TestGradientButton)
#include "tst_gradient_button.moc"
