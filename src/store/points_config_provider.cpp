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
    const Outcome<PointsConfig> outcome = co_await capture(UserApi::pointsConfig());
    if (self)
        publish(outcome.applyTo(m_state));
}

void PointsConfigProvider::publish(AsyncValue<PointsConfig> next) {
    m_state = std::move(next);
    emit changed();
}
