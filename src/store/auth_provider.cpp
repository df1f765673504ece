#include "store/auth_provider.h"

#include "api/api_client.h"
#include "api/auth_api.h"
#include "api/token_store.h"
#include "api/user_api.h"
#include "platform/device_code.h"
#include "store/provider_scope.h"

#include <QPointer>

namespace {

bool isTokenRejection(const ApiException &e) {
    return EnvelopeCode::rejectsToken(e.code);
}

// What an operation raises when its controller went away while it waited.
ApiException cancelled() {
    return ApiException{0, QStringLiteral("请求已取消")};
}

// The gate of a sign-in made for `session`: its token is stored only while no newer session
// has begun.
TokenGate landsIn(SessionGeneration session) {
    return [session] {
        return session.isCurrent();
    };
}

// After a sign-in for `session` has stored its token: a newer session that began meanwhile
// overtakes it all the same (its own operation clears or replaces the token).
void checkStillCurrent(SessionGeneration session) {
    if (!session.isCurrent())
        throw SignInOvertaken{cancelled()};
}

// An overtaken sign-in publishes nothing: the operation that began the newer session
// publishes its own outcome.
bool isOvertaken(const std::exception_ptr &failure) {
    if (!failure)
        return false;
    try {
        std::rethrow_exception(failure);
    } catch (const SignInOvertaken &) {
        return true;
    } catch (...) {
    }
    return false;
}

QCoro::Task<std::optional<QString>> reloginThrough(QPointer<AuthController> controller) {
    if (!controller)
        co_return std::nullopt;
    co_return co_await controller->relogin();
}

} // namespace

// ---- AuthController ----

AuthController::AuthController(ProviderScope &scope, QObject *parent)
    : QObject(parent)
    , m_scope(scope) {
    // A request refused for its token signs in again through this controller, also before
    // its first build has started.
    _installReloginHook();
}

void AuthController::invalidate() {
    build();
}

void AuthController::_installReloginHook() {
    QPointer<AuthController> self(this);
    ApiClient::instance().setReloginHook([self] { return reloginThrough(self); });
}

QCoro::Task<> AuthController::build() {
    _installReloginHook();
    return m_published.load(
        this, [this] { return startUp(); }, &isOvertaken);
}

QCoro::Task<UserProfile> AuthController::startUp() {
    QPointer<AuthController> self(this);
    const SessionGeneration begun = SessionGeneration::current();
    if (!co_await TokenStore::get())
        co_return co_await login(begun);

    try {
        co_return co_await UserApi::info();
    } catch (const ApiException &e) {
        if (!isTokenRejection(e))
            throw;
    }
    // Signs in with what the stores hold as this step begins; a sign-in or sign-out from here
    // on overtakes it.
    const SessionGeneration retry = SessionGeneration::current();
    const std::optional<UserProfile> profile = co_await loginWithCredentials(retry);
    if (profile)
        co_return *profile;
    if (!self)
        throw cancelled();
    checkStillCurrent(retry);
    const SessionGeneration guest = co_await m_scope.account().toGuest();
    co_return co_await login(guest);
}

QCoro::Task<QString> AuthController::relogin() {
    try {
        co_return co_await signInAgain();
    } catch (const SignInOvertaken &) {
    }
    // The requests that waited are repeated with the token stored now, or keep their
    // rejection when there is none.
    co_return (co_await TokenStore::get()).value_or(QString());
}

QCoro::Task<QString> AuthController::signInAgain() {
    QPointer<AuthController> self(this);
    SessionGeneration session = SessionGeneration::current();
    const std::optional<QString> account = co_await AccountStore::get();
    const std::optional<QString> password = co_await CredentialStore::get();
    if (account && password) {
        // Only the service's refusal of the saved account leads back to guest. When the
        // service could not be reached or did not answer properly, the failure is the
        // re-login's and the account stays saved for the next try.
        std::optional<LoginResult> result;
        try {
            result = co_await AuthApi::loginByAccount(*account, *password, landsIn(session));
        } catch (const SignInRefusal &) {
        }
        checkStillCurrent(session); // a refusal after a sign-out returns nothing to guest
        if (result) {
            if (self)
                m_published.publishData(result->profile);
            co_return result->token;
        }
        if (!self)
            throw cancelled();
        session = co_await m_scope.account().toGuest();
    }
    const LoginResult result =
        co_await AuthApi::login(co_await DeviceCode::get(), landsIn(session));
    checkStillCurrent(session);
    if (self)
        m_published.publishData(result.profile);
    co_return result.token;
}

QCoro::Task<> AuthController::refresh() {
    return m_published.load(this, &UserApi::info);
}

QCoro::Task<UserProfile> AuthController::login(SessionGeneration session) {
    const LoginResult result =
        co_await AuthApi::login(co_await DeviceCode::get(), landsIn(session));
    checkStillCurrent(session);
    co_return result.profile;
}

QCoro::Task<> AuthController::loginAsGuest() {
    const SessionGeneration session = SessionGeneration::current();
    return m_published.load(
        this, [session] { return login(session); }, &isOvertaken);
}

QCoro::Task<std::optional<UserProfile>>
AuthController::loginWithCredentials(SessionGeneration session) {
    const std::optional<QString> account = co_await AccountStore::get();
    const std::optional<QString> password = co_await CredentialStore::get();
    if (!account || !password)
        co_return std::nullopt;
    const LoginResult result =
        co_await AuthApi::loginByAccount(*account, *password, landsIn(session));
    checkStillCurrent(session);
    co_return result.profile;
}

// ---- AccountController ----

AccountController::AccountController(ProviderScope &scope, QObject *parent)
    : QObject(parent)
    , m_scope(scope) {}

void AccountController::invalidate() {
    build();
}

QCoro::Task<> AccountController::build() {
    QPointer<AccountController> self(this);
    m_published.publishLoading();
    std::optional<QString> account;
    std::exception_ptr failure;
    try {
        account = co_await AccountStore::get();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        m_published.publishError(failure);
    else
        m_published.publishData(account);
}

QCoro::Task<> AccountController::signIn(QString account, QString password) {
    return _submit(account, password, [account, password](TokenGate gate) {
        return AuthApi::loginByAccount(account, password, std::move(gate));
    });
}

QCoro::Task<> AccountController::signInBySms(QString mobile, QString smsCode) {
    // No password is available after an SMS sign-in: the empty text reads back as nothing.
    return _submit(mobile, QString(), [mobile, smsCode](TokenGate gate) {
        return AuthApi::loginBySms(mobile, smsCode, std::move(gate));
    });
}

QCoro::Task<> AccountController::signUp(QString mobile, QString password, QString smsCode) {
    return _submit(mobile, password, [mobile, password, smsCode](TokenGate gate) {
        return AuthApi::registerAccount(mobile, password, smsCode, std::move(gate));
    });
}

QCoro::Task<> AccountController::_submit(QString account, QString password, SignInAction action) {
    QPointer<AccountController> self(this);
    const std::optional<QString> previous = m_published.state().value();
    // Overtakes every sign-in still out (a slow re-login with the previous account's password,
    // the start-up's); and once this one's token lands, every one begun while it waited.
    const SessionGeneration session = SessionGeneration::begin();
    const TokenGate landsFirst = [session] {
        if (!session.isCurrent())
            return false;
        SessionGeneration::begin();
        return true;
    };
    m_published.publishLoading();
    std::exception_ptr failure;
    try {
        co_await action(landsFirst);
        co_await AccountStore::set(account);
        co_await CredentialStore::set(password);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        std::rethrow_exception(failure ? failure : std::make_exception_ptr(cancelled()));
    if (failure) {
        if (!isOvertaken(failure))
            m_published.publishData(previous);
        std::rethrow_exception(failure);
    }
    m_published.publishData(account);
    co_await m_scope.auth().refresh();
}

QCoro::Task<> AccountController::signOut() {
    QPointer<AccountController> self(this);
    SessionGeneration::begin(); // a sign-in still out lands nothing now
    m_published.publishLoading();
    std::exception_ptr failure;
    try {
        co_await AccountStore::clear();
        co_await CredentialStore::clear();
        co_await TokenStore::clear();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        std::rethrow_exception(failure ? failure : std::make_exception_ptr(cancelled()));
    if (failure) {
        m_published.publishError(failure);
        std::rethrow_exception(failure);
    }
    m_published.publishData(std::nullopt);
    co_await m_scope.auth().loginAsGuest();
}

QCoro::Task<SessionGeneration> AccountController::toGuest() {
    QPointer<AccountController> self(this);
    const SessionGeneration guest = SessionGeneration::begin();
    co_await AccountStore::clear();
    co_await CredentialStore::clear();
    if (self)
        m_published.publishData(std::nullopt);
    co_return guest;
}
