/*
 * Feeds a generated body to a socket piece by piece. The constructor writes the first pieces, then
 * bytesWritten calls pump again as the buffer drains. Once everything is written and the buffer is
 * empty, finish ends the connection as the body kind asks, and the object deletes itself.
 */
#include "body_stream.h"

namespace sim {

BodyStream::BodyStream(QTcpSocket *socket, qint64 from, qint64 length, BodySource source,
                       BodyEnd end, qint64 cutAt, bool closeAfter, BodyCounter counter)
    : QObject(socket)
    , m_socket(socket)
    , m_next(from)
    , m_stop(from + length)
    , m_end(from + length)
    , m_source(std::move(source))
    , m_counter(std::move(counter))
    , m_endKind(end)
    , m_closeAfter(closeAfter) {
    // With from 200, length 1000 and cutAt 300, writing stops at 500; a cutAt beyond the body
    // stops at its end.
    if ((end == BodyEnd::Stall || end == BodyEnd::Abort || end == BodyEnd::Cut) && cutAt >= 0)
        m_stop = from + qMin(cutAt, length);
    connect(socket, &QTcpSocket::bytesWritten, this, &BodyStream::pump);
    pump();
}

void BodyStream::pump() {
    if (m_finished)
        return;
    // The mark is checked before each chunk, so the buffer can pass it by about one chunk.
    while (m_next < m_stop && m_socket->bytesToWrite() < kHighWater) {
        const qint64 length = qMin(kChunk, m_stop - m_next);
        if (m_endKind == BodyEnd::Chunked) {
            m_socket->write(QByteArray::number(length, 16) + "\r\n" + m_source(m_next, length) +
                            "\r\n");
        } else {
            m_socket->write(m_source(m_next, length));
        }
        m_next += length;
        m_handed += length;
    }
    if (m_endKind == BodyEnd::Chunked && m_next >= m_stop && !m_lastChunkWritten) {
        m_lastChunkWritten = true;
        m_socket->write("0\r\n\r\n");
    }
    report();
    if (m_next >= m_stop && m_socket->bytesToWrite() == 0)
        finish();
}

void BodyStream::report() {
    // What has left the process: handed to the socket and no longer waiting in its buffer.
    const qint64 sent = qMax<qint64>(0, m_handed - m_socket->bytesToWrite());
    if (sent > m_reported && m_counter)
        m_counter(sent - m_reported);
    // Chunk framing also waits in the buffer, so sent can fall back after a write; keeping the
    // maximum stops bytes being counted twice.
    m_reported = qMax(m_reported, sent);
}

void BodyStream::finish() {
    // Deletion is deferred, so this flag keeps later signals from acting on a finished body.
    m_finished = true;
    switch (m_endKind) {
    case BodyEnd::Complete:
    case BodyEnd::Stall:
        break;
    case BodyEnd::Chunked:
        if (m_closeAfter)
            m_socket->disconnectFromHost();
        break;
    case BodyEnd::Close:
    case BodyEnd::Cut:
        m_socket->disconnectFromHost();
        break;
    case BodyEnd::Abort:
        m_socket->abort();
        break;
    }
    deleteLater();
}

} // namespace sim
