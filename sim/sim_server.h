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

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    static RecordedRequest record(const QHttpServerRequest &request);
    void serve(const ExchangePtr &exchange, const Fault &fault);

    SimService &m_service;
    Router m_router;
};

} // namespace sim
