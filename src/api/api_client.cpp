/*
 * Sends requests to the service and turns each outcome into an envelope or an ApiException.
 * request() calls _send(), which reads the stored token, builds the HTTP request and passes it to
 * exchangeWithService(). A code of -1 or -2 on an authenticated request leads through
 * _refreshToken() to one more _send(). The client can be destroyed while a coroutine waits, so the
 * coroutines take their arguments by value and test a QPointer before touching members again.
 */
#include "api/api_client.h"

#include "api/api_exchange.h"
#include "api/token_store.h"
#include "utils/app_lifetime.h"
#include "utils/build_config.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace {

// Clears itself when the installed client is destroyed, and instance() then falls back to its own.
QPointer<ApiClient> installedClient;

QByteArray encodeFields(const FormFields &fields) {
    QByteArray out;
    for (const auto &[key, value] : fields) {
        if (!out.isEmpty())
            out += '&';
        // A literal percent sign becomes "%25", so the replacement hits encoded blanks alone.
        // Separators inside a value are encoded as well: "a b&c" becomes "a+b%26c".
        out += QUrl::toPercentEncoding(key).replace("%20", "+");
        out += '=';
        out += QUrl::toPercentEncoding(value).replace("%20", "+");
    }
    return out;
}

} // namespace

QString ApiException::toString() const {
    return QStringLiteral("ApiException(%1): %2").arg(code).arg(message);
}

ApiException ApiException::fromResponse(const ApiResponse &response, const QString &fallback) {
    return ApiException{response.code, response.msg.isEmpty() ? fallback : response.msg};
}

ApiClient::ApiClient(const QUrl &baseUrl, Limits limits, QObject *parent)
    : QObject(parent)
    , m_baseUrl(baseUrl)
    , m_limits(limits)
    , m_http(new QNetworkAccessManager(this)) {
    // Certificates are always verified (no error is ever ignored). Redirects follow the
    // network layer's policy: the token travels as a credential, never to another origin.
}

ApiClient::~ApiClient() = default;

ApiClient &ApiClient::instance() {
    if (installedClient)
        return *installedClient;
    // A QPointer, so that a call after the client's deletion builds a new one and does not return
    // a dangling reference.
    static QPointer<ApiClient> own;
    if (!own) {
        own = new ApiClient(QUrl(QString::fromUtf16(veldo::build::apiBase)), standardLimits);
        deleteBeforeAppEnds(own);
    }
    return *own;
}

void ApiClient::installInstance(ApiClient *client) {
    installedClient = client;
}

void ApiClient::setReloginHook(ReloginHook hook) {
    m_reloginHook = std::move(hook);
}

QCoro::Task<ApiResponse> ApiClient::request(QString path, QByteArray method,
                                            std::optional<FormFields> data,
                                            std::optional<FormFields> queryParameters, bool auth) {
    QPointer<ApiClient> self(this);
    // Passed as copies, because the second sending below needs the same arguments.
    ApiResponse response = co_await _send(path, auth, data, method, queryParameters);
    // `self` is tested first, since reading m_reloginHook needs a living client. Without `auth` no
    // token was sent, so signing in again could not help.
    if (!self || !auth || (response.code != -1 && response.code != -2) || !m_reloginHook)
        co_return response;
    const bool renewed = co_await _refreshToken();
    if (!self || !renewed)
        co_return response;
    // _refreshToken() yields only a bool, so the new token reaches this sending through
    // TokenStore; the hook has to have stored it by then. The second answer is returned whatever
    // its code, which rules out a loop.
    co_return co_await _send(path, auth, data, method, queryParameters);
}

QCoro::Task<ApiResponse> ApiClient::_send(QString path, bool auth, std::optional<FormFields> data,
                                          QByteArray method,
                                          std::optional<FormFields> queryParameters) {
    QPointer<ApiClient> self(this);
    QByteArray token;
    if (auth) {
        const std::optional<QString> stored = co_await TokenStore::get();
        token = stored.value_or(QString()).toUtf8();
        if (token.isNull())
            token = QByteArray("", 0); // the header still goes out, with an empty value
        // The client may have gone during the wait for the store, and the lines below read its
        // members.
        if (!self) {
            TransportFailure cancelled;
            cancelled.kind = TransportFailure::Kind::Cancelled;
            throw ApiException{0, _describeTransportError(cancelled)};
        }
    }

    QUrl url = m_baseUrl;
    // The two paths are joined as they are: "/api" and "/mp.user/info" give "/api/mp.user/info",
    // so the slash has to come from one side only.
    url.setPath(m_baseUrl.path() + path);
    if (queryParameters)
        url.setQuery(QString::fromLatin1(encodeFields(*queryParameters)), QUrl::StrictMode);

    HttpRequest request;
    request.url = url;
    request.verb = method.toUpper();
    request.headers = {{"Content-Type", "application/x-www-form-urlencoded"},
                       {"Accept", "application/json"},
                       {"platform", "windows"}};
    if (auth)
        request.credentials = {{"token", token}};
    if (data)
        request.body = encodeFields(*data);
    // After this wait only locals and static functions are used, so no further test of `self` is
    // needed.
    const ExchangeOutcome outcome =
        co_await exchangeWithService(*m_http, std::move(request), m_limits, maxAnswerBytes);
    if (outcome.failure)
        throw ApiException{0, _describeTransportError(*outcome.failure)};
    // Returned as an envelope, not thrown: the exchange worked, but its answer was unusable.
    if (outcome.badFormat)
        co_return ApiResponse::badFormat();
    co_return ApiResponse::fromBody(outcome.body);
}

namespace {

// One re-login through the hook: it succeeded when the hook yields a non-empty token. Its
// failure is swallowed; the rejected requests then keep their rejection.
QCoro::Task<bool> reloginOnce(ApiClient::ReloginHook hook) {
    bool succeeded = false;
    try {
        // `hook` is a by-value parameter and lives in this coroutine's frame, so the callable
        // outlasts the task it started even if setReloginHook() replaces the member meanwhile.
        const std::optional<QString> token = co_await hook();
        succeeded = token && !token->isEmpty();
    } catch (...) {
        succeeded = false;
    }
    co_return succeeded;
}

} // namespace

QCoro::Task<bool> ApiClient::_refreshToken() {
    if (!m_reloginHook)
        co_return false;
    // Started outside the co_await, so that no temporary lives across the wait.
    QCoro::Task<bool> relogin =
        _pendingRelogin.run([hook = m_reloginHook] { return reloginOnce(hook); });
    co_return co_await std::move(relogin);
}

QString ApiClient::_describeTransportError(const TransportFailure &failure) {
    using Kind = TransportFailure::Kind;
    // Has no default, and just Other falls through to the detail text below; the other kinds
    // ignore `detail`.
    switch (failure.kind) {
    case Kind::Timeout:
        return QStringLiteral("请求超时，请检查网络");
    case Kind::Certificate:
        return QStringLiteral("证书校验失败");
    case Kind::BadStatus:
        // Status 503 gives "服务异常（503）"; 0 means that no status is known, so the number is left
        // out.
        return failure.status > 0 ? QStringLiteral("服务异常（%1）").arg(failure.status)
                                  : QStringLiteral("服务异常");
    case Kind::Cancelled:
        return QStringLiteral("请求已取消");
    case Kind::Connection:
        return QStringLiteral("网络连接失败，请检查网络");
    case Kind::Other:
        break;
    }
    if (!failure.detail.isEmpty())
        return QStringLiteral("网络异常：") + failure.detail;
    return QStringLiteral("网络异常，请稍后重试");
}
