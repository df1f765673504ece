/*
 * Signs users in, registers them and requests SMS codes. The sign-in and registration methods
 * differ in path, fields and failure text and meet in one helper, which adds the platform, posts
 * the form and hands the answer to _resolve. There the answer either becomes an exception or has
 * its token stored and is yielded as a LoginResult. The SMS code request uses the same post helper
 * but stores nothing.
 */
#include "api/auth_api.h"

#include "api/token_store.h"

namespace {

// Every request of this class passes through here, so the arguments that keep the token off are
// written once.
QCoro::Task<ApiResponse> post(QString path, FormFields fields) {
    return ApiClient::instance().request(std::move(path), QByteArray("POST"), std::move(fields),
                                         std::nullopt, false);
}

// One sign-in or registration: the fields, then the platform field, sent without the token.
QCoro::Task<LoginResult> signInAt(QString path, FormFields fields, QString failText,
                                  TokenGate mayStore) {
    fields.append({QStringLiteral("platform"), QStringLiteral("windows")});
    const ApiResponse response = co_await post(std::move(path), std::move(fields));
    co_return co_await AuthApi::_resolve(response, failText, std::move(mayStore));
}

} // namespace

QCoro::Task<LoginResult> AuthApi::login(QString deviceCode, TokenGate mayStore) {
    return signInAt(QStringLiteral("/mp.user/login"), {{QStringLiteral("code"), deviceCode}},
                    QStringLiteral("登录失败"), std::move(mayStore));
}

QCoro::Task<LoginResult> AuthApi::loginByAccount(QString account, QString password,
                                                 TokenGate mayStore) {
    return signInAt(QStringLiteral("/mp.account/login"),
                    {{QStringLiteral("account"), account}, {QStringLiteral("password"), password}},
                    QStringLiteral("登录失败"), std::move(mayStore));
}

QCoro::Task<LoginResult> AuthApi::loginBySms(QString mobile, QString smsCode, TokenGate mayStore) {
    return signInAt(QStringLiteral("/mp.account/smsLogin"),
                    {{QStringLiteral("mobile"), mobile}, {QStringLiteral("sms_code"), smsCode}},
                    QStringLiteral("登录失败"), std::move(mayStore));
}

QCoro::Task<LoginResult> AuthApi::registerAccount(QString mobile, QString password, QString smsCode,
                                                  TokenGate mayStore) {
    // The parameters run mobile, password, smsCode, while the fields are listed with sms_code
    // second. All are QString, so a call with two of them swapped still compiles.
    return signInAt(QStringLiteral("/mp.account/register"),
                    {{QStringLiteral("mobile"), mobile},
                     {QStringLiteral("sms_code"), smsCode},
                     {QStringLiteral("password"), password}},
                    QStringLiteral("注册失败"), std::move(mayStore));
}

QCoro::Task<QString> AuthApi::sendRegisterCode(QString mobile) {
    FormFields fields;
    fields.append({QStringLiteral("mobile"), mobile});
    const ApiResponse response = co_await post(QStringLiteral("/mp.account/sendCode"), fields);
    // A refusal and an unusable answer both end as a plain ApiException here; fromService is not
    // consulted, unlike in _resolve.
    if (response.code != 1)
        throw ApiException::fromResponse(response, QStringLiteral("验证码发送失败"));
    co_return response.msg;
}

QCoro::Task<LoginResult> AuthApi::_resolve(ApiResponse response, QString failText,
                                           TokenGate mayStore) {
    if (response.code != 1) {
        const ApiException failure = ApiException::fromResponse(response, failText);
        // The code alone cannot tell a refusal from a bad format: the service may answer 0 with
        // its own message, and badFormat() has code 0 too.
        if (response.fromService)
            throw SignInRefusal{failure};
        throw failure;
    }
    const JsonMap data = asMap(response.data);
    const QString token = asString(valueAt(data, "token"));
    // The exception carries code 1, the envelope's success code, so a handler must not take that
    // code as a sign that the sign-in worked.
    if (token.isEmpty())
        throw ApiException{1, failText + QStringLiteral("：未返回 token")};
    // Asked last, with no suspension between the gate's yes and the start of the store, so other
    // work on this thread cannot change the session in between.
    if (mayStore && !mayStore())
        throw SignInOvertaken{{0, QStringLiteral("请求已取消")}};
    // A StorageException from here passes on to the caller, and no LoginResult is yielded although
    // the service accepted the sign-in.
    co_await TokenStore::set(token);
    co_return LoginResult::fromJson(data);
}
