#pragma once

#include "api/persisted_value.h"

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

// The operations of a store over one persisted value (see PersistedValue).
template<PersistedValue &(*value)()>
class PersistedStore {
public:
    static QCoro::Task<std::optional<QString>> get() { return value().get(); }
    static QCoro::Task<> set(QString text) { return value().set(std::move(text)); }
    static QCoro::Task<> clear() { return value().clear(); }
};

// The session token the service issued (credential storage, `veldo_token`).
class TokenStore : public PersistedStore<&persisted::token> {};

// The name of the saved account (settings store, `veldo_account`).
class AccountStore : public PersistedStore<&persisted::account> {};

// The saved account's password (credential storage, `veldo_password`).
class CredentialStore : public PersistedStore<&persisted::password> {};
