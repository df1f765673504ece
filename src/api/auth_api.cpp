#include "api/auth_api.h"

#include "api/token_store.h"

namespace {

const QString platformName = QStringLiteral("windows");

QCoro::Task<ApiResponse> post(QString path, FormFields fields) {
    return ApiClient::instance().request(std::move(path), QByteArray("POST"), std::move(fields),
                                         std::nullopt, false);
}

} // namespace

QCoro::Task<LoginResult> AuthApi::login(QString deviceCode) {
    FormFields fields;
    fields.append({QStringLiteral("code"), deviceCode});
    fields.append({QStringLiteral("platform"), platformName});
    const ApiResponse response = co_await post(QStringLiteral("/mp.user/login"), fields);
    co_return co_await _resolve(response, QStringLiteral("登录失败"));
}

QCoro::Task<LoginResult> AuthApi::loginByAccount(QString account, QString password) {
    FormFields fields;
    fields.append({QStringLiteral("account"), account});
    fields.append({QStringLiteral("password"), password});
    fields.append({QStringLiteral("platform"), platformName});
    const ApiResponse response = co_await post(QStringLiteral("/mp.account/login"), fields);
    co_return co_await _resolve(response, QStringLiteral("登录失败"));
}

QCoro::Task<LoginResult> AuthApi::loginBySms(QString mobile, QString smsCode) {
    FormFields fields;
    fields.append({QStringLiteral("mobile"), mobile});
    fields.append({QStringLiteral("sms_code"), smsCode});
    fields.append({QStringLiteral("platform"), platformName});
    const ApiResponse response = co_await post(QStringLiteral("/mp.account/smsLogin"), fields);
    co_return co_await _resolve(response, QStringLiteral("登录失败"));
}

QCoro::Task<LoginResult> AuthApi::registerAccount(QString mobile, QString password,
                                                  QString smsCode) {
    FormFields fields;
    fields.append({QStringLiteral("mobile"), mobile});
    fields.append({QStringLiteral("sms_code"), smsCode});
    fields.append({QStringLiteral("password"), password});
    fields.append({QStringLiteral("platform"), platformName});
    const ApiResponse response = co_await post(QStringLiteral("/mp.account/register"), fields);
    co_return co_await _resolve(response, QStringLiteral("注册失败"));
}

QCoro::Task<QString> AuthApi::sendRegisterCode(QString mobile) {
    FormFields fields;
    fields.append({QStringLiteral("mobile"), mobile});
    const ApiResponse response = co_await post(QStringLiteral("/mp.account/sendCode"), fields);
    if (response.code != 1)
        throw ApiException::fromResponse(response, QStringLiteral("验证码发送失败"));
    co_return response.msg;
}

QCoro::Task<LoginResult> AuthApi::_resolve(ApiResponse response, QString failText) {
    if (response.code != 1)
        throw ApiException::fromResponse(response, failText);
    const JsonMap data = asMap(response.data);
    const QString token = asString(valueAt(data, "token"));
    if (token.isEmpty())
        throw ApiException{1, failText + QStringLiteral("：未返回 token")};
    co_await TokenStore::set(token);
    co_return LoginResult::fromJson(data);
}
