#pragma once

#include "api/api_client.h"
#include "api/models/user.h"

#include <QString>
#include <qcoro/qcorotask.h>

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
