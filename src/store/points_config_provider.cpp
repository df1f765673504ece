#include "store/points_config_provider.h"

#include "api/user_api.h"

#include <QPointer>

PointsConfigProvider::PointsConfigProvider(QObject *parent)
    : QObject(parent) {}

void PointsConfigProvider::invalidate() {
    build();
}

QCoro::Task<> PointsConfigProvider::build() {
    QPointer<PointsConfigProvider> self(this);
    publish(m_state.toLoading());
    std::optional<PointsConfig> config;
    std::exception_ptr failure;
    try {
        config = co_await UserApi::pointsConfig();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    publish(failure ? m_state.toError(failure) : AsyncValue<PointsConfig>::data(config));
}

void PointsConfigProvider::publish(AsyncValue<PointsConfig> next) {
    m_state = std::move(next);
    emit changed();
}
