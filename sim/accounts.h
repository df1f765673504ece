#pragma once

#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>

namespace sim {

// One parsed work in a user's history.
struct HistoryEntry {
    qint64 id = 0;
    QString title;
    QString coverUrl;
    int type = 1;
    qint64 createTime = 0; // Unix seconds
};

// A user of the service: a guest bound to a device code, or an account with a password.
struct Account {
    qint64 id = 0;
    QString name;       // account name; empty for a guest
    QString mobile;     // empty when none
    QString deviceCode; // guests only
    QByteArray salt;
    QByteArray passwordHash; // salted SHA-256; empty for a guest
    qint64 balance = 0;      // negative = unlimited
    QString nickname;
    QString avatarName;          // file name under /media/avatar/
    QList<HistoryEntry> history; // newest first
    qint64 nextHistoryId = 1;

    bool isGuest() const { return name.isEmpty(); }
};

// How a token given in a request stands.
enum class TokenState { Missing, Unknown, Expired, Valid };

// Users, their session tokens and the SMS codes sent to mobiles.
class Accounts {
public:
    static constexpr qint64 kStartBalance = 20;

    explicit Accounts(bool testMode);

    // The guest of `deviceCode`, created with the start balance on first use.
    Account &guestFor(const QString &deviceCode);
    // A new account; `mobile` may be empty.
    Account &create(const QString &name, const QString &password, qint64 balance,
                    const QString &mobile);
    // An account whose name or mobile is `login`; guests never match.
    Account *findLogin(const QString &login);
    Account *findMobile(const QString &mobile);
    // An account name, a mobile, or the device code of a guest.
    Account *find(const QString &accountOrDeviceCode);
    const Account *find(const QString &accountOrDeviceCode) const;
    static bool checkPassword(const Account &account, const QString &password);

    QString issueToken(const Account &account);
    Account *accountForToken(const QByteArray &token, TokenState *state);
    // Whose session `token` stands for, never the token itself (see RecordedRequest::session).
    QString describeSession(const QByteArray &token);
    void setTokenLifetime(qint64 seconds) { m_tokenLifetime = seconds; }
    qint64 tokenLifetime() const { return m_tokenLifetime; }
    void expireAllTokens();

    // Sends (records) a new code for `mobile` and returns it.
    QString sendCode(const QString &mobile);
    QString lastCode(const QString &mobile) const { return m_codes.value(mobile); }
    // True when `code` is the code sent to `mobile` (in test mode: 123456 always); a code
    // outside test mode is used up by a successful check.
    bool useCode(const QString &mobile, const QString &code);

private:
    struct Session {
        qint64 accountId = 0;
        qint64 expiresAt = 0; // Unix seconds
    };
    Account &add(std::unique_ptr<Account> account);
    static QByteArray hashPassword(const QByteArray &salt, const QString &password);

    bool m_testMode;
    qint64 m_tokenLifetime = 7 * 24 * 3600;
    qint64 m_nextId = 10001;
    std::vector<std::unique_ptr<Account>> m_accounts;
    QHash<QByteArray, Session> m_sessions;
    QHash<QString, QString> m_codes;
};

} // namespace sim
