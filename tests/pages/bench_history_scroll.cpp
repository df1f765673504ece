#include "page_fixture.h"
#include "widgets/network_image.h"
#include "widgets/pull_refresh_area.h"

#include <cstdio>

#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QScrollBar>

// Scrolling the parse history's 50 cards, each step painted at once: the cards as they are
// (painted shadows) against the same cards drawn through a drop-shadow effect each, measured
// in the same run. Prints the time per painted step and the ratio.
class BenchHistoryScroll : public QObject {
    Q_OBJECT
private slots:
    void scrollFiftyCards();
};

namespace {

// Milliseconds per step for scrolling `area` from top to bottom and back, `rounds` times.
double scrollCost(PullRefreshArea *area, int rounds) {
    QScrollBar *bar = area->verticalScrollBar();
    QElapsedTimer clock;
    int steps = 0;
    clock.start();
    for (int round = 0; round < rounds; ++round) {
        for (int value = 0; value <= bar->maximum(); value += 24, ++steps) {
            bar->setValue(value);
            area->viewport()->repaint();
        }
        for (int value = bar->maximum(); value >= 0; value -= 24, ++steps) {
            bar->setValue(value);
            area->viewport()->repaint();
        }
    }
    return double(clock.nsecsElapsed()) / 1e6 / steps;
}

} // namespace

void BenchHistoryScroll::scrollFiftyCards() {
    PageFixture f;
    QByteArray list = "[";
    for (int i = 0; i < 50; ++i)
        list += (i ? "," : "") +
                QStringLiteral(R"({"title":"第 %1 个作品，标题稍长一些，看看两行以内怎样截断",)"
                               R"("type":%2,"create_time":%3,"cover_url":"%4"})")
                    .arg(i)
                    .arg(i % 3 ? 1 : 2)
                    .arg(1709253000 - i * 60)
                    .arg(f.sim.mediaUrl(QStringLiteral("cover/bench-%1.png").arg(i)))
                    .toUtf8();
    list += "]";
    f.sim.service().setFault(
        QStringLiteral("/mp.user/history"),
        sim::Fault::rawBody(R"({"code":1,"msg":"","data":{"list":)" + list + "}}"));
    f.open();
    f.selectTile(4);
    QWidget *history = f.shellPage(4);
    QTRY_COMPARE_WITH_TIMEOUT(
        history->findChildren<NetworkImage *>(QStringLiteral("historyCover")).size(), 50, 20000);
    for (NetworkImage *cover : history->findChildren<NetworkImage *>())
        QTRY_COMPARE_WITH_TIMEOUT(cover->state(), NetworkImage::State::Loaded, 20000);
    auto *area = history->findChild<PullRefreshArea *>();

    scrollCost(area, 1); // warm up: scaled covers, glyphs, shadow pixmaps
    const double painted = scrollCost(area, 3);

    for (QWidget *tile : history->findChildren<QWidget *>(QStringLiteral("historyTile"))) {
        auto *shadow = new QGraphicsDropShadowEffect(tile);
        shadow->setOffset(0, 6);
        shadow->setBlurRadius(18);
        shadow->setColor(QColor(31, 33, 50, 18));
        tile->setGraphicsEffect(shadow);
    }
    scrollCost(area, 1);
    const double effects = scrollCost(area, 3);

    std::printf("history scroll, 50 cards: painted shadows %.2f ms/step, drop-shadow effects "
                "%.2f ms/step, ratio %.2f\n",
                painted, effects, painted / effects);
    QVERIFY(painted > 0 && effects > 0);
}

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The executable's own name keeps its keychain entries apart from tests running beside it.
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    BenchHistoryScroll bench;
    return QTest::qExec(&bench, argc, argv);
}

#include "bench_history_scroll.moc"
