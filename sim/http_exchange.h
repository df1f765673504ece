#pragma once

#include "sim_types.h"

#include <functional>
#include <memory>

#include <QDateTime>
#include <QPointer>
#include <QTcpSocket>

namespace sim {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;
// Bytes [offset, offset + length) of a body.
using BodySource = std::function<QByteArray(qint64 offset, qint64 length)>;
// Told how many more bytes of a body were sent.
using BodyCounter = std::function<void(qint64 bytes)>;

// How a streamed body ends.
enum class BodyEnd {
    Complete, // every byte, the connection stays open for the next request
    Close,    // every byte, then the connection is closed (body delimited by the close)
    Stall,    // `cutAt` bytes, then nothing until the client gives up
    Abort,    // `cutAt` bytes, then the connection is aborted
    Cut,      // `cutAt` bytes, then the connection is closed once they have left
    Chunked,  // every byte in chunked transfer coding (no length), then the last chunk
};

// One request and the connection it came on. Answers are written straight onto the socket,
// which lets the service answer late, stall, drop the connection or stream huge bodies.
class Exchange {
public:
    Exchange(QTcpSocket *socket, RecordedRequest request);

    const RecordedRequest &request() const { return m_request; }
    bool isOpen() const;
    bool answered() const { return m_answered; }

    // A complete answer with Content-Length.
    void respond(int status, const QByteArray &contentType, const QByteArray &body,
                 const HeaderList &headers = {});
    // Status, headers (with Content-Length `length` unless `end` is Close or Chunked), then the
    // body produced by `source` from `from`, written as the socket drains.
    void stream(int status, const HeaderList &headers, qint64 from, qint64 length,
                BodySource source, BodyEnd end = BodyEnd::Complete, qint64 cutAt = -1);
    // Closes the connection without any answer.
    void drop();
    // Notes that the client left before its answer was written.
    void abandon();

    // The next streamed answer that states a length ends after `after` bytes of its body: the
    // connection is closed then, or with `stalls` kept open with nothing more sent.
    void cutBodyAfter(qint64 after, bool stalls);
    // Counts the bytes of the answer's body as they are sent.
    void setBodyCounter(BodyCounter counter) { m_counter = std::move(counter); }

    static QByteArray reason(int status);
    // `time` as an HTTP date ("Mon, 01 Jan 2024 08:00:00 GMT").
    static QByteArray httpDate(const QDateTime &time);

private:
    QByteArray head(int status, const HeaderList &headers) const;
    bool keepAlive() const;

    void markGone();

    QPointer<QTcpSocket> m_socket;
    RecordedRequest m_request;
    bool m_answered = false;
    qint64 m_cutAfter = -1;
    bool m_cutStalls = false;
    BodyCounter m_counter;
};

using ExchangePtr = std::shared_ptr<Exchange>;

} // namespace sim
