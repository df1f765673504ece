/*
 * Gives the token, the account name and the password a small class each, which binds a stored name
 * to the storage it belongs in. The classes hold no state: memory copies and write counts live
 * behind SettingsStorage and CredentialStorage. Name and storage must stay paired, because a value
 * written through one storage is not found through the other.
 */
#pragma once

#include "api/session_storage.h"

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

// The session token the service issued (credential storage, `veldo_token`).
class TokenStore {
public:
    static QCoro::Task<std::optional<QString>> get() {
        return CredentialStorage::get(storedName::token);
    }
    static QCoro::Task<> set(QString token) {
        return CredentialStorage::set(storedName::token, std::move(token));
    }
    static QCoro::Task<> clear() { return CredentialStorage::clear(storedName::token); }
};

// The name of the saved account (settings store, `veldo_account`).
class AccountStore {
public:
    static QCoro::Task<std::optional<QString>> get() {
        return SettingsStorage::get(storedName::account);
    }
    static QCoro::Task<> set(QString account) {
        return SettingsStorage::set(storedName::account, std::move(account));
    }
    // Removes the account name alone; the password and the token are separate entries and have to
    // be cleared by their own classes.
    static QCoro::Task<> clear() { return SettingsStorage::clear(storedName::account); }
};

// The saved account's password (credential storage, `veldo_password`).
class CredentialStore {
public:
    static QCoro::Task<std::optional<QString>> get() {
        return CredentialStorage::get(storedName::password);
    }
    static QCoro::Task<> set(QString password) {
        return CredentialStorage::set(storedName::password, std::move(password));
    }
    static QCoro::Task<> clear() { return CredentialStorage::clear(storedName::password); }
};
