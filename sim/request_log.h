#pragma once

#include "sim_types.h"

namespace sim {

// Every request received, for tests, and the one-line-per-request log on stderr.
class RequestLog {
public:
    // Keeps `request` and gives it the next id, which it returns.
    quint64 record(RecordedRequest request);
    // Adds to the body bytes sent for the request with `id` (nothing once it is forgotten).
    void addBodyBytes(quint64 id, qint64 bytes);
    // `path` with or without the leading "/api"; empty = all.
    QList<RecordedRequest> requests(const QString &path) const;
    int count(const QString &path) const;
    void clear();

    // "METHOD /path STATUS [note] [session]" on stderr, the session as RecordedRequest names
    // it. Only the path is printed: no query, no headers, no body, so no token, password or SMS
    // code reaches the log.
    static void printLine(const RecordedRequest &request, int status, const char *note = nullptr);
    // Free text on stderr, prefixed "veldo-sim: ".
    static void printNote(const QString &text);

private:
    static bool matches(const RecordedRequest &request, const QString &path);
    QList<RecordedRequest> m_requests;
    quint64 m_lastId = 0;
};

} // namespace sim
