#pragma once

#include <QAbstractHttpServer>

namespace sim {

// HTTP front of the local service.
class SimServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit SimServer(QObject *parent = nullptr);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;
};

} // namespace sim
