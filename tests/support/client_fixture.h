#pragma once

#include "api/api_client.h"
#include "sim_fixture.h"
#include "storage_probe.h"
#include "task_wait.h"

#include <optional>

#include <QSettings>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

// An in-process local service with the app's API client pointed at it (short time limits),
// a fresh settings directory and empty session stores. Link veldo_core.
class ClientFixture {
public:
    explicit ClientFixture(ApiLimits limits = shortLimits())
        : client(QUrl(sim.apiBase()), limits) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
        ApiClient::installInstance(&client);
        StorageProbe::removeAll();
    }
    ~ClientFixture() {
        ApiClient::installInstance(nullptr);
        StorageProbe::forgetMemoryCopies();
    }

    static ApiLimits shortLimits() {
        using namespace std::chrono_literals;
        return ApiLimits{2000ms, 2000ms, 2000ms, 0ms};
    }

    SimFixture sim;
    QTemporaryDir settingsDir;
    ApiClient client;
};

// The ApiException a task ends with, or nothing when it succeeds.
template<typename T>
std::optional<ApiException> failureOf(QCoro::Task<T> task) {
    try {
        waitTask(std::move(task));
    } catch (const ApiException &e) {
        return e;
    }
    return std::nullopt;
}
