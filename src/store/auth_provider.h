#pragma once

#include "api/auth_api.h"
#include "api/models/user.h"
#include "store/async_value.h"
#include "store/session_generation.h"

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

class ProviderScope;

// authProvider: the current user. Signs in at start-up (stored token, saved account or
// device code), signs in again when the service rejects the token, refreshes the profile and
// signs in as guest.
class AuthController : public QObject {
    Q_OBJECT
public:
    AuthController(ProviderScope &scope, QObject *parent = nullptr);

    const AsyncValue<UserProfile> &state() const { return m_published.state(); }
    // Runs the start-up sign-in again (the last profile stays readable meanwhile).
    void invalidate();

    // The start-up decision; installs relogin as the client's re-login hook first.
    QCoro::Task<> build();
    // Signs in again with the saved account, else the device code; yields the new token.
    // Only a refusal of the saved account by the service returns to guest; when the service
    // cannot be reached or answers improperly, the re-login fails and the account stays.
    // A re-login that a sign-in or sign-out overtook stores and publishes nothing and yields
    // the token stored now (empty when there is none).
    QCoro::Task<QString> relogin();
    // Loads the profile again; failures only reach the published state.
    QCoro::Task<> refresh();
    // A device sign-in; publishes nothing itself. Needs no controller, so it may run after
    // any wait. Its token lands only in `session`; a newer one fails it with SignInOvertaken.
    static QCoro::Task<UserProfile> login(SessionGeneration session = SessionGeneration::current());
    // A device sign-in, published; failures only reach the published state.
    QCoro::Task<> loginAsGuest();
    // The saved account's sign-in, or nothing when account or password is not saved. Needs
    // no controller, like login(), and lands only in `session` as well.
    static QCoro::Task<std::optional<UserProfile>>
    loginWithCredentials(SessionGeneration session = SessionGeneration::current());

signals:
    void changed();

private:
    void _installReloginHook();
    QCoro::Task<UserProfile> startUp();
    QCoro::Task<QString> signInAgain();

    ProviderScope &m_scope;
    Published<UserProfile> m_published{[this] {
        emit changed();
    }};
};

// accountProvider: the name of the saved account, or nothing for a guest. Performs the
// sign-ins, registration, sign-out and the return to guest, keeping the stores in step.
class AccountController : public QObject {
    Q_OBJECT
public:
    AccountController(ProviderScope &scope, QObject *parent = nullptr);

    const AsyncValue<QString> &state() const { return m_published.state(); }
    void invalidate();

    QCoro::Task<> build();
    // Each raises the sign-in's failure after publishing the previous account again, and
    // completes only once the new user's profile is published. Each raises "请求已取消"
    // when the controller goes while it waits (signOut too).
    QCoro::Task<> signIn(QString account, QString password);
    QCoro::Task<> signInBySms(QString mobile, QString smsCode);
    QCoro::Task<> signUp(QString mobile, QString password, QString smsCode);
    // Clears account name, password and token (in this order), then signs in as guest.
    QCoro::Task<> signOut();
    // Forgets the saved account (name and password); leaves the token alone. Yields the
    // session it begins, in which the caller's device sign-in is to land.
    QCoro::Task<SessionGeneration> toGuest();

signals:
    void changed();

private:
    using SignInAction = std::function<QCoro::Task<LoginResult>(TokenGate)>;
    QCoro::Task<> _submit(QString account, QString password, SignInAction action);

    ProviderScope &m_scope;
    Published<QString> m_published{[this] {
        emit changed();
    }};
};
