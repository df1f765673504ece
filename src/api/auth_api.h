#pragma once

#include "api/api_client.h"
#include "api/models/user.h"

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

// A sign-in or registration that the service itself refused: its answer was an envelope
// with a failure code (a wrong password, an unknown account). A transport failure, a bad
// status, an answer that is not an envelope and a success without a token stay plain
// ApiException. Everywhere else it is caught as the ApiException it is.
struct SignInRefusal : ApiException {};

// A sign-in whose caller no longer wanted its token when the answer came (see TokenGate): the
// stored token was left as it was. Carries "请求已取消".
struct SignInOvertaken : ApiException {};

// Asked once a sign-in or registration has succeeded, just before its token is stored: false
// leaves the stored token alone and fails the sign-in with SignInOvertaken. The caller knows
// whether the session it signed in for is still the one wanted; without a gate the token is
// always stored.
using TokenGate = std::function<bool()>;

// The service's sign-in and registration endpoints. Every successful sign-in or
// registration stores the new session token before it yields, unless its gate says no. None
// sends the token.
class AuthApi {
public:
    static QCoro::Task<LoginResult> login(QString deviceCode, TokenGate mayStore = {});
    static QCoro::Task<LoginResult> loginByAccount(QString account, QString password,
                                                   TokenGate mayStore = {});
    static QCoro::Task<LoginResult> loginBySms(QString mobile, QString smsCode,
                                               TokenGate mayStore = {});
    static QCoro::Task<LoginResult> registerAccount(QString mobile, QString password,
                                                    QString smsCode, TokenGate mayStore = {});
    // Asks for a registration SMS code; yields the service's message (may be empty).
    static QCoro::Task<QString> sendRegisterCode(QString mobile);

    // Code 1 with a token: store it (when the gate lets it) and yield the result; otherwise
    // the failure.
    static QCoro::Task<LoginResult> _resolve(ApiResponse response, QString failText,
                                             TokenGate mayStore = {});
};
