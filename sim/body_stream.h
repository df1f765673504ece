#pragma once

#include "http_exchange.h"

#include <QObject>

namespace sim {

// Writes a generated body onto a socket with flow control: a new chunk only when the socket's
// buffer has drained, so even a huge body keeps little memory. Lives as a child of the socket.
class BodyStream : public QObject {
    Q_OBJECT
public:
    // Writes bytes [from, from + length) of `source`; `cutAt` (bytes of this body) is where
    // Stall and Abort stop; `closeAfter` closes the connection after a chunked body.
    BodyStream(QTcpSocket *socket, qint64 from, qint64 length, BodySource source, BodyEnd end,
               qint64 cutAt, bool closeAfter = false);

    static constexpr qint64 kChunk = 64 * 1024;
    static constexpr qint64 kHighWater = 512 * 1024;

private:
    void pump();
    void finish();

    QTcpSocket *m_socket;
    qint64 m_next;
    qint64 m_stop; // exclusive end of what is written
    qint64 m_end;  // exclusive end of the whole body
    BodySource m_source;
    BodyEnd m_endKind;
    bool m_closeAfter = false;
    bool m_lastChunkWritten = false;
    bool m_finished = false;
};

} // namespace sim
