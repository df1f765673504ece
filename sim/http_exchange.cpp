/*
 * Writes the one answer a request gets straight onto its socket. Respond sends a complete body at
 * once, stream writes the head and leaves the body to a BodyStream, and drop aborts without an
 * answer. They share m_answered, so the first to act wins and later calls do nothing. Any cut or
 * byte counter must be set before the answer is started.
 */
#include "http_exchange.h"

#include "body_stream.h"
#include "request_log.h"

#include <QDateTime>
#include <QLocale>

namespace sim {

Exchange::Exchange(QTcpSocket *socket, RecordedRequest request)
    : m_socket(socket)
    , m_request(std::move(request)) {}

// The socket pointer turns null when the socket is deleted, so a late answer can still ask this.
bool Exchange::isOpen() const {
    return m_socket && m_socket->state() == QAbstractSocket::ConnectedState;
}

// HTTP/1.1 connections persist by default, so a request without the header keeps its connection.
bool Exchange::keepAlive() const {
    return m_request.header("connection").toLower() != "close";
}

QByteArray Exchange::reason(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 206:
        return "Partial Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 416:
        return "Range Not Satisfiable";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        return "Status";
    }
}

QByteArray Exchange::httpDate(const QDateTime &time) {
    // The C locale gives English day and month names whatever the system language, as HTTP dates
    // need.
    return QLocale::c().toString(time.toUTC(), u"ddd, dd MMM yyyy hh:mm:ss 'GMT'").toLatin1();
}

QByteArray Exchange::head(int status, const HeaderList &headers) const {
    QByteArray text = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason(status) + "\r\n";
    bool dated = false;
    for (const auto &header : headers) {
        text += header.first + ": " + header.second + "\r\n";
        dated = dated || header.first.compare("Date", Qt::CaseInsensitive) == 0;
    }
    // As every origin server with a clock does.
    if (!dated)
        text += "Date: " + httpDate(QDateTime::currentDateTimeUtc()) + "\r\n";
    text += "\r\n";
    return text;
}

void Exchange::respond(int status, const QByteArray &contentType, const QByteArray &body,
                       const HeaderList &headers) {
    if (m_answered)
        return;
    m_answered = true;
    if (!isOpen()) {
        markGone();
        return;
    }
    HeaderList all = headers;
    if (!contentType.isEmpty())
        all.prepend(HeaderList::value_type("Content-Type", contentType));
    // A HEAD answer states this length too, though its body is not sent.
    all.append(HeaderList::value_type("Content-Length", QByteArray::number(body.size())));
    if (!keepAlive())
        all.append(HeaderList::value_type("Connection", "close"));
    m_socket->write(head(status, all));
    if (m_request.method != "HEAD") {
        m_socket->write(body);
        // The whole body is counted as soon as it is queued, whereas a streamed body is counted as
        // it drains.
        if (m_counter)
            m_counter(body.size());
    }
    // Qt closes only after the pending bytes are written, so the answer is not cut short.
    if (!keepAlive())
        m_socket->disconnectFromHost();
    RequestLog::printLine(m_request, status);
}

void Exchange::stream(int status, const HeaderList &headers, qint64 from, qint64 length,
                      BodySource source, BodyEnd end, qint64 cutAt) {
    if (m_answered)
        return;
    m_answered = true;
    if (!isOpen()) {
        markGone();
        return;
    }
    // The full length is still announced: with length 1000 and a cut after 300, the client reads
    // Content-Length 1000 but gets 300 bytes. Other endings keep their own behaviour.
    if (m_cutAfter >= 0 && end == BodyEnd::Complete) {
        end = m_cutStalls ? BodyEnd::Stall : BodyEnd::Cut;
        cutAt = m_cutAfter;
    }
    HeaderList all = headers;
    if (end == BodyEnd::Close)
        all.append(HeaderList::value_type("Connection", "close"));
    else if (end == BodyEnd::Chunked)
        all.append(HeaderList::value_type("Transfer-Encoding", "chunked"));
    else
        all.append(HeaderList::value_type("Content-Length", QByteArray::number(length)));
    if (end == BodyEnd::Chunked && !keepAlive())
        all.append(HeaderList::value_type("Connection", "close"));
    m_socket->write(head(status, all));
    const char *note = end == BodyEnd::Stall   ? "(stalls)"
                       : end == BodyEnd::Abort ? "(aborts)"
                       : end == BodyEnd::Cut   ? "(cut)"
                                               : nullptr;
    RequestLog::printLine(m_request, status, note);
    // No BodyStream is made for HEAD, so the close it would have done happens here.
    if (m_request.method == "HEAD") {
        if (!keepAlive() || end == BodyEnd::Close)
            m_socket->disconnectFromHost();
        return;
    }
    // Changed only after the head is written, so the answer still carries its Content-Length while
    // the stream closes the connection at the end.
    if (end == BodyEnd::Complete && !keepAlive())
        end = BodyEnd::Close;
    // The socket owns the stream as its parent, and the stream deletes itself when done.
    new BodyStream(m_socket, from, length, std::move(source), end, cutAt,
                   end == BodyEnd::Chunked && !keepAlive(), m_counter);
}

void Exchange::cutBodyAfter(qint64 after, bool stalls) {
    m_cutAfter = after;
    m_cutStalls = stalls;
}

void Exchange::markGone() {
    m_answered = true;
    // Status 0 stands for no answer sent.
    RequestLog::printLine(m_request, 0, "(client gone)");
}

void Exchange::abandon() {
    if (!m_answered)
        markGone();
}

void Exchange::drop() {
    if (m_answered || !m_socket)
        return;
    m_answered = true;
    RequestLog::printLine(m_request, 0, "(dropped)");
    // Unlike disconnectFromHost, abort discards whatever is still waiting to be written.
    m_socket->abort();
}

} // namespace sim
