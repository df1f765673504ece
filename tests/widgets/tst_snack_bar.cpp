#include "desktop_hooks.h"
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
    void messagesShowOneAtATimeInOrder();
    void newerOfferReplacesTheOlder_data();
    void newerOfferReplacesTheOlder();

private:
    // The messages on screen.
    QList<QFrame *> messages() const {
        QList<QFrame *> shown;
        for (QFrame *message : m_window->findChildren<QFrame *>(QStringLiteral("snackBar"))) {
            if (message->isVisible())
                shown.append(message);
        }
        return shown;
    }
    QStringList texts() const {
        QStringList shown;
        for (QFrame *message : messages())
            shown.append(message->findChild<QLabel *>(QStringLiteral("snackBarText"))->text());
        return shown;
    }
    void press(const QString &name) {
        QVERIFY(!messages().isEmpty());
        QTest::mouseClick(messages().constFirst()->findChild<QAbstractButton *>(name),
                          Qt::LeftButton);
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
    QCOMPARE(messages().size(), 1);
    QFrame *message = messages().constFirst();
    QCOMPARE(message->findChild<QLabel *>(QStringLiteral("snackBarText"))->text(),
             QStringLiteral("已保存：/tmp/a.mp4"));
    auto *dismiss = message->findChild<QAbstractButton *>(QStringLiteral("snackBarDismiss"));
    QCOMPARE(dismiss->accessibleName(), QStringLiteral("关闭"));
    QCOMPARE(message->findChild<QAbstractButton *>(QStringLiteral("snackBarAction"))->text(),
             QStringLiteral("打开"));
    // Longer than a transient message stays.
    QVERIFY(DesktopHooks::waitPastTransientMessage());
    QCOMPARE(texts(), QStringList{QStringLiteral("已保存：/tmp/a.mp4")});
    QCOMPARE(actionRuns, 0);

    QTest::mouseClick(message->findChild<QAbstractButton *>(press), Qt::LeftButton);
    QCOMPARE(actionRuns, runs);
    QTRY_VERIFY(messages().isEmpty());
}

// Several messages at once: one on screen, the next once it has gone, in the order asked;
// a transient one waiting behind another gets its own 4 s.
void TestSnackBar::messagesShowOneAtATimeInOrder() {
    showSnackBar(m_page, QStringLiteral("已保存：/tmp/a.mp4"), QStringLiteral("打开"), [] {});
    showSnackBar(m_page, QStringLiteral("线路 2 地址已复制"));
    showSnackBar(m_page, QStringLiteral("已保存：/tmp/b.mp4"), QStringLiteral("打开"), [] {});
    QCOMPARE(texts(), QStringList{QStringLiteral("已保存：/tmp/a.mp4")});

    // Waiting, the transient one does not use up its time.
    QVERIFY(DesktopHooks::waitPastTransientMessage());
    QCOMPARE(texts(), QStringList{QStringLiteral("已保存：/tmp/a.mp4")});
    press(QStringLiteral("snackBarDismiss"));
    QTRY_COMPARE(texts(), QStringList{QStringLiteral("线路 2 地址已复制")});
    QElapsedTimer shown;
    shown.start();
    QTRY_COMPARE_WITH_TIMEOUT(texts(), QStringList{QStringLiteral("已保存：/tmp/b.mp4")}, 15000);
    QVERIFY2(shown.elapsed() >= 3500, qPrintable(QString::number(shown.elapsed())));
    press(QStringLiteral("snackBarAction"));
    QTRY_VERIFY(messages().isEmpty());
    QTRY_VERIFY(m_window->findChildren<QFrame *>(QStringLiteral("snackBar")).isEmpty());
}

void TestSnackBar::newerOfferReplacesTheOlder_data() {
    QTest::addColumn<bool>("olderShown"); // else it waits behind another message
    QTest::newRow("shown offer") << true;
    QTest::newRow("waiting offer") << false;
}

// Another failed line's offer makes the older one pointless: it takes its place, shown or
// waiting, and the older one never comes back. Offers of another kind wait as usual.
void TestSnackBar::newerOfferReplacesTheOlder() {
    QFETCH(bool, olderShown);
    const QString kind = QStringLiteral("nextLineOffer");
    int pressed = 0;
    if (!olderShown)
        showSnackBar(m_page, QStringLiteral("已保存：/tmp/a.mp4"), QStringLiteral("打开"), [] {});
    showSnackBar(
        m_page, QStringLiteral("线路 1 不可用（HTTP 403），请换下一条"), QStringLiteral("试下一条"),
        [&pressed] { pressed += 1; }, kind);
    showSnackBar(
        m_page, QStringLiteral("检测到抖音分享文案"), QStringLiteral("粘贴"), [] {},
        QStringLiteral("shareTextOffer"));
    showSnackBar(
        m_page, QStringLiteral("线路 2 不可用（HTTP 403），请换下一条"), QStringLiteral("试下一条"),
        [&pressed] { pressed += 2; }, kind);

    QStringList order;
    while (!messages().isEmpty()) {
        QCOMPARE(messages().size(), 1);
        order.append(texts().constFirst());
        press(QStringLiteral("snackBarAction"));
        QTRY_VERIFY(!texts().contains(order.constLast()));
    }
    QStringList expected{QStringLiteral("线路 2 不可用（HTTP 403），请换下一条"),
                         QStringLiteral("检测到抖音分享文案")};
    if (olderShown) {
        // Replaced where it was shown: the newer offer shows at once.
    } else {
        expected.prepend(QStringLiteral("已保存：/tmp/a.mp4"));
    }
    QCOMPARE(order, expected);
    QCOMPARE(pressed, 2);
}

QTEST_MAIN(TestSnackBar)
#include "tst_snack_bar.moc"
