#pragma once

#include <chrono>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

struct LineProbeLimits {
    // Longest wait, once a request is out, for the answer's headers (per hop). Connecting
    // has no limit of its own.
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(20);
    int maxRedirects = 5;
};

// Checks a play line: asks `url` for its first two bytes with the download client's identity
// (User-Agent and Douyin referer) and yields the final answer's HTTP status, or nothing when
// no answer came (a malformed or non-http(s) address, no connection, the time limit, more than
// `maxRedirects` redirects, a refused redirect). Any status counts as an answer. It stops as
// soon as the final status is known: the answer's body is never read, so a server that
// ignores the range costs no download.
QCoro::Task<std::optional<int>> probeLine(QString url, LineProbeLimits limits = {});
