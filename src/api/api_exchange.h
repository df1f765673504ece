#pragma once

#include "api/api_client.h"

#include <optional>

#include <QByteArray>
#include <QNetworkRequest>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// What one exchange with the service gave: a transport failure, an answer that cannot be an
// envelope, or the body of a JSON answer.
struct ExchangeOutcome {
    std::optional<TransportFailure> failure;
    bool badFormat = false; // not declared as JSON, or longer than the answer cap
    QByteArray body;
};

// Sends `request` (`verb`, with `body` when there is one) and reads its answer within the time
// limits and at most `maxAnswerBytes` of it. Redirects are followed by hand, at most
// `maxRedirects`, and only within the origin (scheme, host, port) of the request's address;
// any other redirect is the bad status it is. A 301, 302 or 303 turns a request with a body
// into a GET without one; 307 and 308 send it again as it was. A reply deleted with its
// manager ends the exchange as cancelled. Never throws.
QCoro::Task<ExchangeOutcome> exchangeWithService(QNetworkAccessManager &http,
                                                 QNetworkRequest request, QByteArray verb,
                                                 std::optional<QByteArray> body, ApiLimits limits,
                                                 qint64 maxAnswerBytes, int maxRedirects);
