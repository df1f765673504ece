#pragma once

#include "api/api_client.h"

#include <optional>

#include <QByteArray>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// What one exchange with the service gave: a transport failure, an answer that cannot be an
// envelope, or the body of a JSON answer.
struct ExchangeOutcome {
    std::optional<TransportFailure> failure;
    bool badFormat = false; // not declared as JSON, or longer than the answer cap
    QByteArray body;
};

// Sends `request` through the network layer within `limits` and reads at most
// `maxAnswerBytes` of its answer. A redirect the layer refuses is the bad status it is; a
// request whose client went away meanwhile ends as cancelled. Never throws.
QCoro::Task<ExchangeOutcome> exchangeWithService(QNetworkAccessManager &http, HttpRequest request,
                                                 ApiLimits limits, qint64 maxAnswerBytes);
