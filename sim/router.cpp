/*
 * Finds the handler for a request path and wraps API answers in their JSON envelope. Routes are
 * filled in first; dispatch then tries the exact table, the prefixes and finally a 404. API
 * handlers only return JSON, and the wrapper made by addApi checks the method and sends the
 * answer.
 */
#include "router.h"

namespace sim {

nlohmann::json envelope(int code, const QString &msg, nlohmann::json data) {
    return nlohmann::json{{"code", code}, {"msg", toStd(msg)}, {"data", std::move(data)}};
}

QByteArray toBody(const nlohmann::json &value) {
    const std::string text = value.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toStd(const QString &text) {
    return text.toStdString();
}

void Router::add(const QString &path, Handler handler) {
    // Adding the same path again replaces its handler.
    m_exact.insert(path, std::move(handler));
}

void Router::addPrefix(const QString &prefix, Handler handler) {
    m_prefixes.append({prefix, std::move(handler)});
    // Longest first, so dispatch can stop at the first match: "/a/b/" is tried before "/a/".
    std::sort(m_prefixes.begin(), m_prefixes.end(),
              [](const auto &a, const auto &b) { return a.first.size() > b.first.size(); });
}

void Router::addApi(const QByteArray &method, const QString &apiPath, ApiHandler handler) {
    add(QStringLiteral("/api") + apiPath,
        [method, handler = std::move(handler)](const ExchangePtr &exchange) {
            static const QByteArray json = "application/json; charset=utf-8";
            // The method is compared exactly, in upper case as requests are recorded. A mismatch
            // never reaches the handler.
            if (exchange->request().method != method) {
                exchange->respond(405, json, toBody(envelope(0, QStringLiteral("请求方式错误"))),
                                  {{"Allow", method}});
                return;
            }
            exchange->respond(200, json, toBody(handler(exchange->request())));
        });
}

void Router::dispatch(const ExchangePtr &exchange) const {
    const QString &path = exchange->request().path;
    if (const auto it = m_exact.constFind(path); it != m_exact.constEnd()) {
        it.value()(exchange);
        return;
    }
    for (const auto &[prefix, handler] : m_prefixes) {
        if (path.startsWith(prefix)) {
            handler(exchange);
            return;
        }
    }
    // Unknown API paths still get an envelope, so a client can parse the failure like other API
    // answers.
    if (path.startsWith(QLatin1String("/api/"))) {
        exchange->respond(404, "application/json; charset=utf-8",
                          toBody(envelope(0, QStringLiteral("接口不存在"))));
        return;
    }
    exchange->respond(404, "text/plain; charset=utf-8", "Not Found");
}

} // namespace sim
