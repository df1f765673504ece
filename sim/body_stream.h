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
    // Stall, Abort and Cut stop; `closeAfter` closes the connection after a chunked body;
    // `counter` is told the body bytes as they leave for the client.
    BodyStream(QTcpSocket *socket, qint64 from, qint64 length, BodySource source, BodyEnd end,
               qint64 cutAt, bool closeAfter = false, BodyCounter counter = {});

    static constexpr qint64 kChunk = 64 * 1024;
    static constexpr qint64 kHighWater = 512 * 1024;

private:
    void pump();
    void report();
    void finish();

    QTcpSocket *m_socket;
    qint64 m_next;
    qint64 m_stop; // exclusive end of what is written
    qint64 m_end;  // exclusive end of the whole body
    BodySource m_source;
    BodyCounter m_counter;
    BodyEnd m_endKind;
    bool m_closeAfter = false;
    qint64 m_handed = 0;   // body bytes written to the socket
    qint64 m_reported = 0; // of those, told to the counter as sent
    bool m_lastChunkWritten = false;
    bool m_finished = false;
};

} // namespace sim
