#include "sim_server.h"

#include <QHttpServerRequest>
#include <QHttpServerResponder>

namespace sim {

SimServer::SimServer(QObject *parent)
    : QAbstractHttpServer(parent)
{
}

bool SimServer::handleRequest(const QHttpServerRequest &, QTcpSocket *)
{
    return false;
}

void SimServer::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    auto responder = makeResponder(request, socket);
    responder.write(QHttpServerResponder::StatusCode::NotFound);
}

} // namespace sim
