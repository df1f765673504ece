/*
 * Builds the empty-state view in four combinations, a title with or without a subtitle and an
 * action button, and checks the laid-out result. The data function supplies the combinations. The
 * test shows the view, finds its parts by object name and measures the vertical gaps between them.
 */
#include "widgets/empty_view.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

// The empty-state view with and without its optional subtitle and action.
class TestEmptyView : public QObject {
    Q_OBJECT
private slots:
    void showsOptionalParts_data();
    void showsOptionalParts();
};

void TestEmptyView::showsOptionalParts_data() {
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<bool>("withAction");
    QTest::newRow("title only") << QString() << false;
    QTest::newRow("subtitle") << QStringLiteral("解析过的作品会显示在这里") << false;
    QTest::newRow("action") << QString() << true;
    QTest::newRow("subtitle and action") << QStringLiteral("网络错误") << true;
}

void TestEmptyView::showsOptionalParts() {
    QFETCH(QString, subtitle);
    QFETCH(bool, withAction);
    // Created without a parent. Finding it among the view's children below proves that the view
    // took it in.
    QPushButton *action = withAction ? new QPushButton(QStringLiteral("重试")) : nullptr;
    EmptyView view(QStringLiteral("history"), QStringLiteral("暂无记录"), subtitle, action);
    view.resize(480, 400);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    auto *icon = view.findChild<QWidget *>(QStringLiteral("emptyIcon"));
    auto *title = view.findChild<QLabel *>(QStringLiteral("emptyTitle"));
    auto *subtitleLabel = view.findChild<QLabel *>(QStringLiteral("emptySubtitle"));
    QVERIFY(icon && title);
    QCOMPARE(icon->size(), QSize(76, 76));
    QCOMPARE(title->text(), QStringLiteral("暂无记录"));
    // QRect::bottom() is top + height - 1, hence the extra -1. With the icon at top 100, bottom is
    // 175, and a title at 192 gives 192 - 175 - 1 = 16.
    QCOMPARE(title->geometry().top() - icon->geometry().bottom() - 1, 16);
    QCOMPARE(subtitleLabel != nullptr, !subtitle.isEmpty());
    QCOMPARE(view.findChildren<QPushButton *>().size(), withAction ? 1 : 0);

    // The button's gap counts from the lowest text present, so this moves on to the subtitle when
    // there is one.
    const QLabel *lastText = title;
    if (subtitleLabel) {
        QCOMPARE(subtitleLabel->text(), subtitle);
        QCOMPARE(subtitleLabel->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
        QCOMPARE(subtitleLabel->geometry().top() - title->geometry().bottom() - 1, 6);
        lastText = subtitleLabel;
    }
    if (action) {
        QVERIFY(action->isVisible());
        QCOMPARE(action->geometry().top() - lastText->geometry().bottom() - 1, 18);
        QCOMPARE(action->geometry().center().x(), icon->geometry().center().x());
    }
}

QTEST_MAIN(TestEmptyView)
#include "tst_empty_view.moc"
