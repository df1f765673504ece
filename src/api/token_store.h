#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

// The session token the service issued (credential storage, `veldo_token`).
class TokenStore {
public:
    static QCoro::Task<std::optional<QString>> get();
    static QCoro::Task<> set(QString value);
    static QCoro::Task<> clear();
};

// The name of the saved account (settings store, `veldo_account`).
class AccountStore {
public:
    static QCoro::Task<std::optional<QString>> get();
    static QCoro::Task<> set(QString value);
    static QCoro::Task<> clear();
};

// The saved account's password (credential storage, `veldo_password`).
class CredentialStore {
public:
    static QCoro::Task<std::optional<QString>> get();
    static QCoro::Task<> set(QString value);
    static QCoro::Task<> clear();
};
