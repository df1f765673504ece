#pragma once

#include "api/api_response.h"
#include "utils/http_request.h"
#include "utils/single_flight.h"

#include <functional>
#include <optional>
#include <type_traits>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// The one failure type of the service layer; thrown and caught by value.
struct ApiException {
    qint64 code = 0; // the envelope's code; 0 for a transport failure
    QString message; // the text pages show

    QString toString() const;

    // The failure for an answer whose code is not success: the service's message, or
    // `fallback` when it sent none.
    static ApiException fromResponse(const ApiResponse &response, const QString &fallback);
};

// Form fields or query parameters, in the order they are sent.
using FormFields = QList<QPair<QString, QString>>;

// A transport failure as the HTTP layer classifies it.
struct TransportFailure {
    enum class Kind { Timeout, Certificate, BadStatus, Cancelled, Connection, Other };
    Kind kind = Kind::Other;
    int status = 0; // the HTTP status, when the answer had one
    QString detail; // the failure's own message
};

// Time limits of one exchange, one for each phase of the request.
using ApiLimits = HttpDeadlines;

// The client of the service API: adds the platform marker and the session token, turns
// answers into envelopes and transport failures into ApiException, and signs in again once
// (shared by every request rejected meanwhile) when the service rejects the token.
class ApiClient : public QObject {
    Q_OBJECT
public:
    using Limits = ApiLimits;
    // 20 s to connect, 20 s for the answer's headers and for each silence of its body, a
    // minute for the whole exchange.
    static constexpr Limits standardLimits{std::chrono::seconds(20), std::chrono::seconds(20),
                                           std::chrono::seconds(20), std::chrono::seconds(60)};
    // The longest answer read; a longer one is a bad answer, read no further (real answers are
    // a few KiB).
    static constexpr qint64 maxAnswerBytes = 4 * 1024 * 1024;
    // Signs in again and yields the new session token, or nothing.
    using ReloginHook = std::function<QCoro::Task<std::optional<QString>>()>;

    explicit ApiClient(const QUrl &baseUrl, Limits limits = standardLimits,
                       QObject *parent = nullptr);
    ~ApiClient() override;

    // The client the endpoint groups use: the build's service address with the standard
    // limits, created on first use.
    static ApiClient &instance();
    // Makes `client` the one instance() yields (tests point it at a local service);
    // nullptr returns to the build's own client.
    static void installInstance(ApiClient *client);

    void setReloginHook(ReloginHook hook);
    bool hasReloginHook() const { return static_cast<bool>(m_reloginHook); }
    QUrl baseUrl() const { return m_baseUrl; }

    // One exchange, repeated once after a re-login when the token was rejected. Throws
    // ApiException for transport failures only; failed envelopes are returned.
    QCoro::Task<ApiResponse> request(QString path, QByteArray method = QByteArray("GET"),
                                     std::optional<FormFields> data = std::nullopt,
                                     std::optional<FormFields> queryParameters = std::nullopt,
                                     bool auth = true);

    // An authenticated request whose success yields parser(data); any other code throws.
    template<typename Parser>
    auto call(QString path, Parser parser, QByteArray method = QByteArray("GET"),
              std::optional<FormFields> data = std::nullopt)
        -> QCoro::Task<std::invoke_result_t<Parser, const JsonValue &>> {
        const ApiResponse response = co_await request(std::move(path), std::move(method),
                                                      std::move(data), std::nullopt, true);
        if (response.code != 1)
            throw ApiException::fromResponse(response, QStringLiteral("请求失败"));
        co_return parser(response.data);
    }

    QCoro::Task<ApiResponse> _send(QString path, bool auth, std::optional<FormFields> data,
                                   QByteArray method, std::optional<FormFields> queryParameters);
    QCoro::Task<bool> _refreshToken();
    static QString _describeTransportError(const TransportFailure &failure);

private:
    friend class TestApiClient; // counts the requests that wait for the re-login in flight

    QUrl m_baseUrl;
    Limits m_limits;
    QNetworkAccessManager *m_http;
    ReloginHook m_reloginHook;
    // The re-login in progress, shared by every request rejected while it runs.
    SingleFlight<bool> _pendingRelogin;
};
