#pragma once

#include "api/models/points.h"
#include "store/async_value.h"

#include <QObject>
#include <qcoro/qcorotask.h>

// The service's price list, fetched once for the whole run and again only when invalidated.
class PointsConfigProvider : public QObject {
    Q_OBJECT
public:
    explicit PointsConfigProvider(QObject *parent = nullptr);

    const AsyncValue<PointsConfig> &state() const { return m_published.state(); }
    // Fetches again; the last price list stays readable meanwhile.
    void invalidate();
    QCoro::Task<> build();

signals:
    void changed();

private:
    Published<PointsConfig> m_published{[this] {
        emit changed();
    }};
};
