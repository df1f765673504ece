// The image cache: 50 covers loaded into the history page, from the history's answer until
// every cover is shown, against plain QImage decoding of the same 50 PNG files. One side per
// process (the run alternates processes), so that each starts cold:
//   bench-image-cache ours   the window, signed in, with an empty history; then the history
//                            page opens on 50 entries whose covers nothing has fetched yet
//   bench-image-cache base   QImage(path) of the same files, written to a temporary folder
// Each prints `ms=<ms> growth_mb=<MB>`: the time, and the resident growth from its start to
// all shown (covers held by the page, or the decoded images held in a list).

#include "history_covers.h"
#include "media_bytes.h"
#include "page_fixture.h"
#include "process_status.h"
#include "run_until.h"
#include "store/tool_activity.h"
#include "widgets/image_cache.h"
#include "widgets/network_image.h"

#include <cstdio>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QNetworkReply>
#include <QTemporaryDir>

namespace {

constexpr int entries = 50;
// The covers the local service serves are of this size.
constexpr QSize coverSize{360, 480};

QString coverName(int i) {
    return QStringLiteral("cover/bench-image-%1.png").arg(i);
}

void report(const QElapsedTimer &clock, double before) {
    std::printf("ms=%.1f growth_mb=%.1f\n", double(clock.nsecsElapsed()) / 1e6,
                residentMb() - before);
}

int ours() {
    PageFixture f;
    f.sim.service().setFault(QStringLiteral("/mp.user/history"),
                             sim::Fault::rawBody(R"({"code":1,"msg":"","data":{"list":[]}})"));
    f.open();
    QByteArray list = "[";
    for (int i = 0; i < entries; ++i)
        list +=
            (i ? "," : "") +
            QStringLiteral(R"({"title":"第 %1 个作品","type":1,"create_time":%2,"cover_url":"%3"})")
                .arg(i)
                .arg(1709253000 - i * 60)
                .arg(f.sim.mediaUrl(coverName(i)))
                .toUtf8();
    list += "]";
    f.sim.service().setFault(
        QStringLiteral("/mp.user/history"),
        sim::Fault::rawBody(R"({"code":1,"msg":"","data":{"list":)" + list + "}}"));
    // The service draws each cover on its first request; that is not the client's time.
    QNetworkAccessManager network;
    int fetched = 0;
    for (int i = 0; i < entries; ++i) {
        QNetworkReply *reply = network.get(QNetworkRequest(QUrl(f.sim.mediaUrl(coverName(i)))));
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, &fetched] {
            ++fetched;
            reply->deleteLater();
        });
    }
    if (!bench::runUntil([&] { return fetched == entries; }, 60000))
        return 1;
    // Nothing fetched before: no disk copies from an earlier run of this side.
    QDir(QFileInfo(ImageCache::shared().diskPath(QUrl(f.sim.mediaUrl(coverName(0))))).path())
        .removeRecursively();
    QWidget *history = f.shellPage(4);
    QTest::qWait(100);

    const double before = residentMb();
    QElapsedTimer clock;
    clock.start();
    // A parse since the last load: the page loads its list again when it is shown.
    f.scope().toolActivity().recordSuccess();
    f.selectTile(4);
    const bool shown =
        bench::runUntil([&] { return bench::historyCoversLoaded(history, entries); }, 60000);
    if (!shown) {
        std::fprintf(stderr, "bench-image-cache: the covers did not load\n");
        return 1;
    }
    history->window()->repaint();
    report(clock, before);
    return 0;
}

int base() {
    QTemporaryDir folder;
    QStringList paths;
    for (int i = 0; i < entries; ++i) {
        const QString path = folder.filePath(QStringLiteral("%1.png").arg(i));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(sim::media::png(QStringLiteral("/media/") + coverName(i), coverSize.width(),
                                       coverSize.height())) < 0)
            return 1;
        paths.append(path);
    }
    QList<QImage> images;
    const double before = residentMb();
    QElapsedTimer clock;
    clock.start();
    for (const QString &path : paths)
        images.append(QImage(path));
    if (std::any_of(images.begin(), images.end(), [](const QImage &i) { return i.isNull(); }))
        return 1;
    report(clock, before);
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // Its own name keeps its keychain entries and disk cache apart from any other run.
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    QCoreApplication::setApplicationName(QStringLiteral("bench-image-cache"));
    const QString side = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    if (side == u"ours")
        return ours();
    if (side == u"base")
        return base();
    std::fprintf(stderr, "usage: bench-image-cache ours|base\n");
    return 2;
}
