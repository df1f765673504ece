// Scrolling the parse history of 50 entries (covers loaded) against the same list as plain
// labels in a scroll area of the same size, in alternating rounds. Each frame is one scroll
// step painted at once; prints the median over the rounds of each side's p99 time per frame:
// `ours_p99_ms=<ms> base_p99_ms=<ms>`.

#include "bench_stats.h"
#include "history_covers.h"
#include "page_fixture.h"
#include "widgets/network_image.h"
#include "widgets/pull_refresh_area.h"

#include <cstdio>

#include <QElapsedTimer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int entries = 50;
constexpr int rounds = 5;
constexpr int step = 24; // pixels per frame

QString titleOf(int i) {
    return QStringLiteral("第 %1 个作品，标题稍长一些，看看两行以内怎样截断").arg(i);
}

// Milliseconds per frame for scrolling `area` from top to bottom and back.
std::vector<double> frameTimes(QScrollArea *area) {
    QScrollBar *bar = area->verticalScrollBar();
    std::vector<double> times;
    QElapsedTimer clock;
    const auto frame = [&](int value) {
        clock.start();
        bar->setValue(value);
        area->viewport()->repaint();
        times.push_back(double(clock.nsecsElapsed()) / 1e6);
    };
    for (int value = 0; value <= bar->maximum(); value += step)
        frame(value);
    for (int value = bar->maximum(); value >= 0; value -= step)
        frame(value);
    return times;
}

// The history's entries as plain labels of the tiles' heights, in a window of the client's
// size with the scroll area where the history's list is.
std::unique_ptr<QWidget> plainList(QWidget *historyArea, const QList<QWidget *> &tiles,
                                   int spacing) {
    auto window = std::make_unique<QWidget>();
    window->resize(historyArea->window()->size());
    auto *area = new QScrollArea(window.get());
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setGeometry(
        QRect(historyArea->mapTo(historyArea->window(), QPoint()), historyArea->size()));
    auto *list = new QWidget;
    auto *column = new QVBoxLayout(list);
    column->setSpacing(spacing);
    for (int i = 0; i < tiles.size(); ++i) {
        auto *label = new QLabel(titleOf(i), list);
        label->setFixedHeight(tiles[i]->height());
        column->addWidget(label);
    }
    area->setWidget(list);
    window->show();
    return window;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Its own name keeps its keychain entries apart from any other run.
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    QCoreApplication::setApplicationName(QStringLiteral("bench-history-scroll"));

    PageFixture f;
    QByteArray list = "[";
    for (int i = 0; i < entries; ++i)
        list += (i ? "," : "") +
                QStringLiteral(R"({"title":"%1","type":%2,"create_time":%3,"cover_url":"%4"})")
                    .arg(titleOf(i))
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
    const bool loaded =
        QTest::qWaitFor([&] { return bench::historyCoversLoaded(history, entries); }, 60000);
    if (!loaded) {
        std::fprintf(stderr, "bench-history-scroll: the covers did not load\n");
        return 1;
    }
    auto *area = history->findChild<PullRefreshArea *>();
    const QList<QWidget *> tiles = history->findChildren<QWidget *>(QStringLiteral("historyTile"));
    auto *column = qobject_cast<QVBoxLayout *>(tiles.value(0)->parentWidget()->layout());
    const auto plain = plainList(area, tiles, column ? column->spacing() : 0);
    QTest::qWait(200);
    auto *plainArea = plain->findChild<QScrollArea *>();

    frameTimes(area); // warm-up: scaled covers, glyphs, shadow pixmaps
    frameTimes(plainArea);
    std::vector<double> ours;
    std::vector<double> base;
    for (int round = 0; round < rounds; ++round) {
        ours.push_back(bench::percentile(frameTimes(area), 0.99));
        base.push_back(bench::percentile(frameTimes(plainArea), 0.99));
    }
    std::printf("ours_p99_ms=%.3f base_p99_ms=%.3f frames=%d\n", bench::median(ours),
                bench::median(base), int(area->verticalScrollBar()->maximum() / step + 1) * 2);
    return 0;
}
