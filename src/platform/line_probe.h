#pragma once

#include "utils/http_request.h"

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

// The limits of one check: connecting and the TLS handshake, then the answer's headers, 20 s
// each on every hop, and 40 s for the whole check.
inline constexpr HttpDeadlines lineProbeDeadlines{
    std::chrono::seconds(20), std::chrono::seconds(20), std::chrono::seconds(20),
    std::chrono::seconds(40)};

// Checks a play line: asks `url` for its first two bytes with the download client's identity
// (User-Agent and Douyin referer) and yields the final answer's HTTP status, or nothing when
// no answer came (a malformed or non-http(s) address, no connection, a time limit, a refused
// redirect). Any status counts as an answer. It stops as soon as the final status is known:
// the answer's body is never read, so a server that ignores the range costs no download.
QCoro::Task<std::optional<int>> probeLine(QString url,
                                          HttpDeadlines deadlines = lineProbeDeadlines);
