/*
 * Keeps the received requests in order of arrival and prints the log lines on stderr. Ids rise
 * with the position in the list, which addBodyBytes relies on, and both queries share one path
 * test, so a count agrees with the list it describes.
 */
#include "request_log.h"

#include <cstdio>

namespace sim {

quint64 RequestLog::record(RecordedRequest request) {
    request.id = ++m_lastId;
    m_requests.append(std::move(request));
    return m_lastId;
}

void RequestLog::addBodyBytes(quint64 id, qint64 bytes) {
    // Searches from the newest entry back; once an id is smaller than the wanted one, that request
    // is no longer kept.
    for (auto it = m_requests.rbegin(); it != m_requests.rend(); ++it) {
        if (it->id == id) {
            it->bodyBytesSent += bytes;
            return;
        }
        if (it->id < id)
            return;
    }
}

bool RequestLog::matches(const RecordedRequest &request, const QString &path) {
    if (path.isEmpty() || request.path == path)
        return true;
    // Dropping four characters keeps the slash: "/api/user" matches "/user".
    return request.path.startsWith(QLatin1String("/api/")) && request.path.mid(4) == path;
}

QList<RecordedRequest> RequestLog::requests(const QString &path) const {
    QList<RecordedRequest> found;
    for (const auto &request : m_requests) {
        if (matches(request, path))
            found.append(request);
    }
    return found;
}

int RequestLog::count(const QString &path) const {
    int n = 0;
    for (const auto &request : m_requests) {
        if (matches(request, path))
            ++n;
    }
    return n;
}

void RequestLog::clear() {
    // The id counter runs on, so late bytes of a forgotten request cannot be added to a newer one.
    m_requests.clear();
}

void RequestLog::printLine(const RecordedRequest &request, int status, const char *note) {
    std::fprintf(stderr, "%s %s %d%s%s [%s]\n", request.method.constData(),
                 request.path.toUtf8().constData(), status, note ? " " : "", note ? note : "",
                 request.session.toUtf8().constData());
    std::fflush(stderr);
}

void RequestLog::printNote(const QString &text) {
    std::fprintf(stderr, "veldo-sim: %s\n", text.toUtf8().constData());
    std::fflush(stderr);
}

} // namespace sim
