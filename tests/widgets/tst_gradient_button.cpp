#include "widgets/gradient_button.h"

#include <memory>

#include <QApplication>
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
    void loadingEndsGivesBackIconAndFullOpacity();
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

void TestGradientButton::init() {
    m_runs = 0;
    m_window = new QWidget;
    m_window->resize(360, 120);
    auto *layout = new QVBoxLayout(m_window);
    m_button = new GradientButton(QStringLiteral("开始解析"), QStringLiteral("auto_awesome"));
    m_button->setOnPressed([this] { ++m_runs; });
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
    QTest::addColumn<bool>("spinner");
    QTest::newRow("without onPressed") << false << false << false;
    QTest::newRow("loading with onPressed") << true << true << true;
    QTest::newRow("loading without onPressed") << false << true << true;
}

void TestGradientButton::disabledButtonIgnoresTaps() {
    QFETCH(bool, withAction);
    QFETCH(bool, loading);
    QFETCH(bool, spinner);
    if (!withAction)
        m_button->setOnPressed({});
    m_button->setLoading(loading);

    QVERIFY(!m_button->isEnabled());
    QCOMPARE(m_button->showsSpinner(), spinner);
    QCOMPARE(m_button->text(), QStringLiteral("开始解析"));
    QTRY_COMPARE(m_button->visualOpacity(), 0.55);

    QTest::mousePress(m_button, Qt::LeftButton);
    QCOMPARE(m_button->visualScale(), 1.0);
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QTest::keyClick(m_button, Qt::Key_Space);
    QTest::keyClick(m_button, Qt::Key_Return);
    QTest::qWait(200);
    QCOMPARE(m_runs, 0);
    QCOMPARE(m_button->visualScale(), 1.0);
}

void TestGradientButton::loadingEndsGivesBackIconAndFullOpacity() {
    m_button->setLoading(true);
    QTRY_COMPARE(m_button->visualOpacity(), 0.55);
    m_button->setLoading(false);
    QVERIFY(m_button->isEnabled());
    QVERIFY(!m_button->showsSpinner());
    QTRY_COMPARE(m_button->visualOpacity(), 1.0);
    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(m_runs, 1);
}

void TestGradientButton::holdShrinksAndTapRunsAction() {
    QTRY_COMPARE(m_button->visualOpacity(), 1.0);
    QTest::mousePress(m_button, Qt::LeftButton);
    QTRY_COMPARE(m_button->visualScale(), 0.97);
    QCOMPARE(m_runs, 0);
    QTest::mouseRelease(m_button, Qt::LeftButton);
    QCOMPARE(m_runs, 1);
    QTRY_COMPARE(m_button->visualScale(), 1.0);
}

void TestGradientButton::movingAwayCancelsWithoutRunningAction() {
    QTest::mousePress(m_button, Qt::LeftButton);
    QTRY_COMPARE(m_button->visualScale(), 0.97);
    const QPoint outside(m_button->width() / 2, m_button->height() + 30);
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
    QTRY_COMPARE(m_runs, 1);
}

namespace {
// Whether the closure that the first handler lives in still exists; a global, so that the
// handler reads it without touching its own captures.
bool closureAlive = false;
bool aliveAfterReplacing = false;
int replacementRuns = 0;
GradientButton *replacedButton = nullptr;

struct ClosureWitness {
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
    QCOMPARE(replacementRuns, 0);
    QTest::mouseClick(m_button, Qt::LeftButton);
    QCOMPARE(replacementRuns, 1);
}

QTEST_MAIN(TestGradientButton)
#include "tst_gradient_button.moc"
