#include "widgets/snack_bar.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

// Messages at the bottom of the window: transient ones go after 4 s, ones with an action
// stay until acted on or dismissed.
class TestSnackBar : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void messageFloatsAtBottomInItsColours();
    void transientMessageGoesAfterFourSeconds();
    void actionMessageStaysUntilActedOn_data();
    void actionMessageStaysUntilActedOn();

private:
    QList<QFrame *> messages() const {
        return m_window->findChildren<QFrame *>(QStringLiteral("snackBar"));
    }

    QWidget *m_window = nullptr;
    QWidget *m_page = nullptr;
};

void TestSnackBar::init() {
    m_window = new QWidget;
    m_window->resize(1024, 720);
    auto *layout = new QVBoxLayout(m_window);
    m_page = new QLineEdit(m_window);
    layout->addWidget(m_page);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestSnackBar::cleanup() {
    delete m_window;
}

void TestSnackBar::messageFloatsAtBottomInItsColours() {
    showSnackBar(m_page, QStringLiteral("请先粘贴抖音分享文案"));
    QCOMPARE(messages().size(), 1);
    QFrame *message = messages().constFirst();
    QVERIFY(message->isVisible());
    QCOMPARE(message->findChild<QLabel *>(QStringLiteral("snackBarText"))->text(),
             QStringLiteral("请先粘贴抖音分享文案"));

    const QRect onWindow(message->mapTo(m_window, QPoint()), message->size());
    QVERIFY(onWindow.bottom() < m_window->height());
    QVERIFY(onWindow.bottom() > m_window->height() - 60);
    QVERIFY(onWindow.left() > 0 && onWindow.right() < m_window->width());
    // Drawn over the page, in the dark message colour with white text.
    const QImage shot = m_window->grab().toImage();
    const QPoint inside = onWindow.topLeft() + QPoint(6, onWindow.height() / 2);
    QCOMPARE(shot.pixelColor(inside * shot.devicePixelRatio()).rgb(), QColor(0x1F2132).rgb());
    QCOMPARE(message->findChild<QLabel *>()->palette().color(QPalette::WindowText),
             QColor(Qt::white));
}

void TestSnackBar::transientMessageGoesAfterFourSeconds() {
    QElapsedTimer shown;
    shown.start();
    showSnackBar(m_page, QStringLiteral("已复制"));
    QCOMPARE(messages().size(), 1);
    const QPointer<QFrame> message = messages().constFirst();
    QVERIFY(!message->findChild<QAbstractButton *>());
    QTRY_VERIFY_WITH_TIMEOUT(message.isNull(), 15000);
    // Not before its 4 s (a long timer may fire a little early; a busy machine only delays it).
    QVERIFY2(shown.elapsed() >= 3500, qPrintable(QString::number(shown.elapsed())));
    QVERIFY(messages().isEmpty());
}

void TestSnackBar::actionMessageStaysUntilActedOn_data() {
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("runs");
    QTest::newRow("action") << QStringLiteral("snackBarAction") << 1;
    QTest::newRow("dismiss") << QStringLiteral("snackBarDismiss") << 0;
}

void TestSnackBar::actionMessageStaysUntilActedOn() {
    QFETCH(QString, press);
    QFETCH(int, runs);
    int actionRuns = 0;
    showSnackBar(m_page, QStringLiteral("已保存：/tmp/a.mp4"), QStringLiteral("打开"),
                 [&actionRuns] { ++actionRuns; });
    showSnackBar(m_page, QStringLiteral("已复制"));
    QCOMPARE(messages().size(), 2);
    const QPointer<QFrame> transient = messages().constLast();

    // The transient message, shown after this one, goes after its 4 s; this one stays.
    QTRY_VERIFY_WITH_TIMEOUT(transient.isNull(), 15000);
    QCOMPARE(messages().size(), 1);
    QFrame *message = messages().constFirst();
    QCOMPARE(message->findChild<QLabel *>(QStringLiteral("snackBarText"))->text(),
             QStringLiteral("已保存：/tmp/a.mp4"));
    auto *dismiss = message->findChild<QAbstractButton *>(QStringLiteral("snackBarDismiss"));
    QCOMPARE(dismiss->accessibleName(), QStringLiteral("关闭"));
    QCOMPARE(message->findChild<QAbstractButton *>(QStringLiteral("snackBarAction"))->text(),
             QStringLiteral("打开"));
    QCOMPARE(actionRuns, 0);

    QTest::mouseClick(message->findChild<QAbstractButton *>(press), Qt::LeftButton);
    QCOMPARE(actionRuns, runs);
    QTRY_VERIFY(messages().isEmpty());
}

QTEST_MAIN(TestSnackBar)
#include "tst_snack_bar.moc"
