#pragma once

#include "api/models/points.h"
#include "api/models/user.h"

#include <QList>
#include <qcoro/qcorotask.h>

// The service's user endpoints; all send the session token.
class UserApi {
public:
    static QCoro::Task<UserProfile> info();
    // The most recent parsed works (first page of 50), in the service's order.
    static QCoro::Task<QList<HistoryItem>> history();
    static QCoro::Task<PointsConfig> pointsConfig();
};
