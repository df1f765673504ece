#pragma once

#include "api/api_client.h"
#include "api/models/user.h"

#include <QString>
#include <qcoro/qcorotask.h>

// A sign-in or registration that the service itself refused: its answer was an envelope
// with a failure code (a wrong password, an unknown account). A transport failure, a bad
// status, an answer that is not an envelope and a success without a token stay plain
// ApiException. Everywhere else it is caught as the ApiException it is.
struct SignInRefusal : ApiException {};

// The service's sign-in and registration endpoints. Every successful sign-in or
// registration stores the new session token before it yields. None sends the token.
class AuthApi {
public:
    static QCoro::Task<LoginResult> login(QString deviceCode);
    static QCoro::Task<LoginResult> loginByAccount(QString account, QString password);
    static QCoro::Task<LoginResult> loginBySms(QString mobile, QString smsCode);
    static QCoro::Task<LoginResult> registerAccount(QString mobile, QString password,
                                                    QString smsCode);
    // Asks for a registration SMS code; yields the service's message (may be empty).
    static QCoro::Task<QString> sendRegisterCode(QString mobile);

    // Code 1 with a token: store it and yield the result; otherwise the failure.
    static QCoro::Task<LoginResult> _resolve(ApiResponse response, QString failText);
};
