/*
 * Both entry points start the same price-list load; `invalidate()` drops the task instead of
 * awaiting it.
 */
#include "store/points_config_provider.h"

#include "api/user_api.h"

PointsConfigProvider::PointsConfigProvider(QObject *parent)
    : QObject(parent) {}

void PointsConfigProvider::invalidate() {
    build();
}

QCoro::Task<> PointsConfigProvider::build() {
    return m_published.load(this, &UserApi::pointsConfig);
}
