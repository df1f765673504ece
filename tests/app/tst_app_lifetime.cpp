#include "api/api_client.h"
#include "sim_fixture.h"
#include "task_wait.h"
#include "widgets/image_cache.h"

#include <cstdio>

#include <QGuiApplication>
#include <QImage>

// The shared objects that own network threads end while the application still exists: a
// thread event delivered after the application is gone crashes the process on exit. This
// runs its own main, since the check is the application's end itself.
int main(int argc, char **argv) {
    bool cacheEndedInTime = false;
    bool clientEndedInTime = false;
    bool fetched = false;
    {
        QGuiApplication app(argc, argv);
        SimFixture sim;
        auto &cache = ImageCache::shared();
        QObject::connect(&cache, &QObject::destroyed,
                         [&] { cacheEndedInTime = QCoreApplication::instance() != nullptr; });
        QObject::connect(&ApiClient::instance(), &QObject::destroyed,
                         [&] { clientEndedInTime = QCoreApplication::instance() != nullptr; });
        fetched =
            !waitTask(cache.load(QUrl(sim.mediaUrl(QStringLiteral("cover/7251.png"))))).isNull();
    }
    std::printf("fetched: %d, image cache ended in time: %d, API client ended in time: %d\n",
                fetched, cacheEndedInTime, clientEndedInTime);
    return fetched && cacheEndedInTime && clientEndedInTime ? 0 : 1;
}
