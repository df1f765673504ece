// A batch of 50 share texts on the parse page, parsed and listed, against 50 single parses of
// the same texts (DouyinApi.parse, the request a single parse sends, one after another). Both
// sides run in the real window, signed in, against the local service in the same process;
// one side per process (the run alternates processes):
//   bench-batch ours   the texts pasted into the parse field at once, "批量解析（50 条）"
//                      pressed, until the batch has ended and its list is painted
//   bench-batch base   the 50 parses, their works kept in a list
// Each prints `ms_per_entry=<ms> growth_mb=<MB>`: the time per share text, and the resident
// growth from the press to the end.

#include "api/douyin_api.h"
#include "page_fixture.h"
#include "process_status.h"
#include "run_until.h"
#include "widgets/gradient_button.h"
#include "widgets/text_area.h"

#include <cstdio>

#include <QElapsedTimer>
#include <QNetworkReply>

namespace {

constexpr int entries = 50;

QString shareText(int i) {
    return QStringLiteral(
               "8.76 复制打开抖音，看看【作品 %1】 https://v.douyin.com/bench%1/ 复制此链接")
        .arg(i);
}

void report(const QElapsedTimer &clock, double before) {
    std::printf("ms_per_entry=%.2f growth_mb=%.1f\n", double(clock.nsecsElapsed()) / 1e6 / entries,
                residentMb() - before);
}

QCoro::Task<int> singleParses(QList<DouyinDetail> &works) {
    for (int i = 0; i < entries; ++i)
        works.append(co_await DouyinApi::parse(shareText(i)));
    co_return int(works.size());
}

int ours(PageFixture &f) {
    QWidget *home = f.shellPage(0);
    auto *field = home->findChild<TextArea *>(QStringLiteral("toolInput"));
    auto *action = home->findChild<GradientButton *>(QStringLiteral("toolAction"));
    QStringList texts;
    for (int i = 0; i < entries; ++i)
        texts.append(shareText(i));
    field->replaceText(texts.join(QLatin1Char('\n')));
    const QString label = QStringLiteral("批量解析（%1 条）").arg(entries);
    if (!bench::runUntil([&] { return action->text() == label; }, 10000)) {
        std::fprintf(stderr, "bench-batch: the button does not offer the batch\n");
        return 1;
    }
    QTest::qWait(100);

    const double before = residentMb();
    QElapsedTimer clock;
    clock.start();
    if (!pressAccessible(home, label))
        return 1;
    const bool ended = bench::runUntil(
        [&] {
            auto *summary = home->findChild<QLabel *>(QStringLiteral("batchSummary"));
            return summary && !summary->text().startsWith(QStringLiteral("正在解析")) &&
                   !action->isLoading();
        },
        120000);
    if (!ended) {
        std::fprintf(stderr, "bench-batch: the batch did not end\n");
        return 1;
    }
    home->window()->repaint();
    report(clock, before);
    const auto listed = home->findChildren<QWidget *>(QStringLiteral("batchEntry"));
    return listed.size() == entries ? 0 : 1;
}

int base() {
    QList<DouyinDetail> works;
    const double before = residentMb();
    QElapsedTimer clock;
    clock.start();
    if (waitTask(singleParses(works)) != entries)
        return 1;
    report(clock, before);
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Its own name keeps its keychain entries apart from any other run.
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    QCoreApplication::setApplicationName(QStringLiteral("bench-batch"));
    const QString side = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (side != u"ours" && side != u"base") {
        std::fprintf(stderr, "usage: bench-batch ours|base\n");
        return 2;
    }
    PageFixture f;
    f.open();
    // Every parse is charged; the batch must not stop for points.
    f.sim.service().setBalance(f.deviceCode(), -1);
    // The service makes each work and draws its cover on first use, in this process: done
    // before either side runs, so that neither side's time includes it.
    QList<DouyinDetail> works;
    if (waitTask(singleParses(works)) != entries)
        return 1;
    QNetworkAccessManager network;
    int fetched = 0;
    for (const DouyinDetail &work : works) {
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(work.coverUrl)));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &fetched] {
            ++fetched;
            reply->deleteLater();
        });
    }
    if (!bench::runUntil([&] { return fetched == entries; }, 60000))
        return 1;
    QTest::qWait(100);
    return side == u"ours" ? ours(f) : base();
}
