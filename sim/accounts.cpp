/*
 * Keeps the simulated service's users, sessions and SMS codes in memory. Signing in finds or
 * creates an account, and issueToken then ties a random token to that account's id;
 * accountForToken goes back from the token to the account on later requests. Ids rather than
 * pointers link sessions to accounts. Codes are kept per mobile and are separate from sessions.
 */
#include "accounts.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

namespace sim {

namespace {

const QString kTestCode = QStringLiteral("123456");

// The bound is exclusive, so each byte ranges from 0 to 255. Salts and session tokens both come
// from here.
QByteArray randomBytes(int count) {
    QByteArray bytes(count, '\0');
    for (char &byte : bytes)
        byte = static_cast<char>(QRandomGenerator::system()->bounded(256));
    return bytes;
}

qint64 now() {
    return QDateTime::currentSecsSinceEpoch();
}

// Four digits that stay the same for the same device code.
QString guestDigits(const QString &deviceCode) {
    const QByteArray digest =
        QCryptographicHash::hash(deviceCode.toUtf8(), QCryptographicHash::Sha256);
    // The first two digest bytes form a number from 0 to 65535, which the next line folds into
    // 1000 to 9999. Bytes 0x12 0x34 give 4660, so the digits are 5660. Two device codes may share
    // digits, so they serve only as part of a nickname.
    const uint value = (static_cast<uchar>(digest[0]) << 8) | static_cast<uchar>(digest[1]);
    return QString::number(1000 + value % 9000);
}

} // namespace

Accounts::Accounts(bool testMode)
    : m_testMode(testMode) {}

// Takes ownership and assigns the next id. The account lives on the heap, so the returned
// reference stays valid when the vector grows.
Account &Accounts::add(std::unique_ptr<Account> account) {
    account->id = m_nextId++;
    m_accounts.push_back(std::move(account));
    return *m_accounts.back();
}

Account &Accounts::guestFor(const QString &deviceCode) {
    for (const auto &account : m_accounts) {
        if (account->isGuest() && account->deviceCode == deviceCode)
            return *account;
    }
    auto guest = std::make_unique<Account>();
    guest->deviceCode = deviceCode;
    guest->balance = kStartBalance;
    guest->nickname = QStringLiteral("游客") + guestDigits(deviceCode);
    Account &added = add(std::move(guest));
    // The avatar name contains the id, which exists only once add has run.
    added.avatarName = QStringLiteral("guest-%1.png").arg(added.id);
    return added;
}

// Does not look for an existing name or mobile; registerAccount does so first. The name must not
// be empty, because isGuest would then take the account for a guest.
Account &Accounts::create(const QString &name, const QString &password, qint64 balance,
                          const QString &mobile) {
    auto account = std::make_unique<Account>();
    account->name = name;
    account->mobile = mobile;
    account->salt = randomBytes(16);
    account->passwordHash = hashPassword(account->salt, password);
    account->balance = balance;
    account->nickname = mobile.size() >= 4 ? QStringLiteral("用户") + mobile.right(4) : name;
    Account &added = add(std::move(account));
    added.avatarName = QStringLiteral("user-%1.png").arg(added.id);
    return added;
}

Account *Accounts::findLogin(const QString &login) {
    // An account without a mobile stores an empty one, so an empty login would match it without
    // this check.
    if (login.isEmpty())
        return nullptr;
    for (const auto &account : m_accounts) {
        if (!account->isGuest() && (account->name == login || account->mobile == login))
            return account.get();
    }
    return nullptr;
}

Account *Accounts::findMobile(const QString &mobile) {
    if (mobile.isEmpty())
        return nullptr;
    for (const auto &account : m_accounts) {
        if (!account->isGuest() && account->mobile == mobile)
            return account.get();
    }
    return nullptr;
}

Account *Accounts::find(const QString &accountOrDeviceCode) {
    // Accounts come first: a text that is both an account's name and a guest's device code finds
    // the account.
    if (Account *account = findLogin(accountOrDeviceCode))
        return account;
    for (const auto &account : m_accounts) {
        if (account->isGuest() && account->deviceCode == accountOrDeviceCode)
            return account.get();
    }
    return nullptr;
}

const Account *Accounts::find(const QString &accountOrDeviceCode) const {
    // The cast only selects the other overload, which changes nothing while searching.
    return const_cast<Accounts *>(this)->find(accountOrDeviceCode);
}

// Salt first, then the password as UTF-8. Creating and checking both go through here, so the two
// hashes stay comparable.
QByteArray Accounts::hashPassword(const QByteArray &salt, const QString &password) {
    return QCryptographicHash::hash(QByteArray(salt + password.toUtf8()),
                                    QCryptographicHash::Sha256);
}

bool Accounts::checkPassword(const Account &account, const QString &password) {
    return !account.isGuest() && hashPassword(account.salt, password) == account.passwordHash;
}

QString Accounts::issueToken(const Account &account) {
    const QByteArray token = randomBytes(24).toHex();
    // The expiry is fixed now, so a later setTokenLifetime affects new tokens only. Earlier tokens
    // of the same account keep working.
    m_sessions.insert(token, Session{account.id, now() + m_tokenLifetime});
    return QString::fromLatin1(token);
}

// Writes `state` on every path, so it must not be null.
Account *Accounts::accountForToken(const QByteArray &token, TokenState *state) {
    if (token.isEmpty()) {
        *state = TokenState::Missing;
        return nullptr;
    }
    const auto it = m_sessions.constFind(token);
    if (it == m_sessions.constEnd()) {
        *state = TokenState::Unknown;
        return nullptr;
    }
    // The expiry second itself no longer counts: with a lifetime of 60, a token issued at 1000
    // works through 1059. The entry stays in the table, which keeps Expired distinct from Unknown.
    if (it->expiresAt <= now()) {
        *state = TokenState::Expired;
        return nullptr;
    }
    for (const auto &account : m_accounts) {
        if (account->id == it->accountId) {
            *state = TokenState::Valid;
            return account.get();
        }
    }
    *state = TokenState::Unknown;
    return nullptr;
}

QString Accounts::describeSession(const QByteArray &token) {
    TokenState state = TokenState::Missing;
    const Account *account = accountForToken(token, &state);
    switch (state) {
    case TokenState::Missing:
        return QStringLiteral("no token");
    case TokenState::Unknown:
        return QStringLiteral("unknown token");
    case TokenState::Expired:
        return QStringLiteral("expired token");
    case TokenState::Valid:
        break;
    }
    // Only Valid gets here, and it always comes with an account, so the pointer is not null.
    return account->isGuest() ? QStringLiteral("guest ") + account->nickname
                              : QStringLiteral("account ") + account->name;
}

void Accounts::expireAllTokens() {
    // Entries are aged rather than removed, so their tokens answer Expired instead of Unknown.
    for (auto &session : m_sessions)
        session.expiresAt = 0;
}

QString Accounts::sendCode(const QString &mobile) {
    // Padding keeps small numbers at six digits: 42 becomes 000042.
    const QString code = m_testMode ? kTestCode
                                    : QString::number(QRandomGenerator::system()->bounded(1000000))
                                          .rightJustified(6, QLatin1Char('0'));
    // Replaces the code sent to this mobile before; only the latest one counts.
    m_codes.insert(mobile, code);
    return code;
}

bool Accounts::useCode(const QString &mobile, const QString &code) {
    // Test mode ignores the recorded codes, so the fixed code works without sendCode and any
    // number of times.
    if (m_testMode)
        return code == kTestCode;
    const auto it = m_codes.constFind(mobile);
    if (code.isEmpty() || it == m_codes.constEnd() || it.value() != code)
        return false;
    // Removed on a match, so a code works once.
    m_codes.erase(it);
    return true;
}

} // namespace sim
