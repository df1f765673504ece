#pragma once

#include "http_exchange.h"

#include <QHash>
#include <nlohmann/json.hpp>

namespace sim {

using Handler = std::function<void(const ExchangePtr &)>;
// An API handler answers with the envelope {code, msg, data}.
using ApiHandler = std::function<nlohmann::json(const RecordedRequest &)>;

// The envelope of every API answer.
nlohmann::json envelope(int code, const QString &msg, nlohmann::json data = nullptr);
QByteArray toBody(const nlohmann::json &value);
std::string toStd(const QString &text);

// Path -> handler table: exact paths first, then the longest matching prefix.
class Router {
public:
    void add(const QString &path, Handler handler);
    void addPrefix(const QString &prefix, Handler handler);
    // An API path under "/api"; `method` is the only method it accepts.
    void addApi(const QByteArray &method, const QString &apiPath, ApiHandler handler);

    // Runs the handler of the exchange's path, or answers 404.
    void dispatch(const ExchangePtr &exchange) const;

private:
    QHash<QString, Handler> m_exact;
    QList<QPair<QString, Handler>> m_prefixes;
};

} // namespace sim
