#pragma once

#include "router.h"

#include <QAbstractHttpServer>

namespace sim {

class SimService;

// HTTP front of the local service: records each request, applies the fault switched on for its
// path, and hands it to the routing table.
class SimServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit SimServer(SimService &service, QObject *parent = nullptr);

    Router &router() { return m_router; }
    // Lets the oldest held answer of `key` (a fault's path) go; false when none waits.
    bool releaseHeld(const QString &key);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static RecordedRequest record(const QHttpServerRequest &request);
    void serve(const ExchangePtr &exchange, const Fault &fault);

    struct HeldAnswer {
        QString key;
        ExchangePtr exchange;
        Fault fault;
    };

    SimService &m_service;
    Router m_router;
    QList<HeldAnswer> m_held; // oldest first
};

} // namespace sim
