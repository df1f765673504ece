/*
 * Forwards each call to one shared object of the persisted namespace and returns that object's
 * task directly, with no coroutine of its own; failures therefore reach whoever awaits the task.
 */
#include "api/token_store.h"

#include "api/persisted_value.h"

QCoro::Task<std::optional<QString>> TokenStore::get() {
    return persisted::token().get();
}

QCoro::Task<> TokenStore::set(QString value) {
    return persisted::token().set(std::move(value));
}

QCoro::Task<> TokenStore::clear() {
    return persisted::token().clear();
}

QCoro::Task<std::optional<QString>> AccountStore::get() {
    return persisted::account().get();
}

QCoro::Task<> AccountStore::set(QString value) {
    return persisted::account().set(std::move(value));
}

QCoro::Task<> AccountStore::clear() {
    return persisted::account().clear();
}

// Despite the general name, this class reaches the password alone; the token has its own class.
QCoro::Task<std::optional<QString>> CredentialStore::get() {
    return persisted::password().get();
}

QCoro::Task<> CredentialStore::set(QString value) {
    return persisted::password().set(std::move(value));
}

QCoro::Task<> CredentialStore::clear() {
    return persisted::password().clear();
}
