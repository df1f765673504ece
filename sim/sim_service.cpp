/*
 * Joins the accounts, faults, log, prices, media and server into one object through which a test
 * steers the local service. The constructor registers the routes, listen opens the port, and the
 * setters change state that is read when requests are answered. Refusals and leading lines are
 * stored by the key of a work, so different links to one work share an entry.
 */
#include "sim_service.h"

#include "accounts.h"
#include "api_endpoints.h"
#include "douyin_works.h"
#include "fault_table.h"
#include "media_host.h"
#include "request_log.h"
#include "sim_server.h"

#include <QHostAddress>

namespace sim {

SimService::SimService(bool testMode, QObject *parent)
    : QObject(parent)
    , m_testMode(testMode)
    , m_accounts(std::make_unique<Accounts>(testMode))
    , m_faults(std::make_unique<FaultTable>())
    , m_log(std::make_unique<RequestLog>())
    , m_prices(std::make_unique<Prices>())
    , m_media(std::make_unique<MediaHost>(*this))
    , m_server(new SimServer(*this, this)) {
    // Routes are added last, when the members their handlers reach through this service exist.
    Router &router = m_server->router();
    addAuthEndpoints(router, *this);
    addUserEndpoints(router, *this);
    addDouyinEndpoints(router, *this);
    m_media->addRoutes(router);
}

// As a child object the server would otherwise be deleted by the QObject base, after the accounts
// and the log are already gone.
SimService::~SimService() {
    // The server's sockets may still hold answers that refer to this service.
    delete m_server;
}

quint16 SimService::listen(quint16 port) {
    // Port 0 lets the system choose; the port actually obtained is then reused for IPv6. A result
    // of 0 means that listening failed.
    m_port = m_server->listen(QHostAddress::LocalHost, port);
    if (m_port != 0)
        m_server->listen(QHostAddress::LocalHostIPv6, m_port); // best effort, for "localhost"
    return m_port;
}

QString SimService::origin() const {
    // Correct only after listen has succeeded, as the port is read at the time of the call.
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void SimService::setFault(const QString &path, const Fault &fault) {
    m_faults->set(path, fault);
}

void SimService::clearFaults() {
    // Empties the table only; answers already held stay in the server until releaseHeld lets them
    // go.
    m_faults->clear();
}

bool SimService::releaseHeld(const QString &path) {
    return m_server->releaseHeld(path);
}

QList<RecordedRequest> SimService::requests(const QString &path) const {
    return m_log->requests(path);
}

int SimService::requestCount(const QString &path) const {
    return m_log->count(path);
}

void SimService::clearRequests() {
    m_log->clear();
}

void SimService::addAccount(const QString &account, const QString &password, qint64 balance,
                            const QString &mobile) {
    m_accounts->create(account, password, balance, mobile);
}

QString SimService::lastSmsCode(const QString &mobile) const {
    return m_accounts->lastCode(mobile);
}

void SimService::setTokenLifetime(qint64 seconds) {
    m_accounts->setTokenLifetime(seconds);
}

qint64 SimService::tokenLifetime() const {
    return m_accounts->tokenLifetime();
}

QList<QByteArray> SimService::issuedTokens() const {
    return m_accounts->issuedTokens();
}

void SimService::expireAllTokens() {
    m_accounts->expireAllTokens();
}

void SimService::setBalance(const QString &accountOrDeviceCode, qint64 points) {
    // An unknown non-empty name creates a guest account, so a balance can be set before the
    // device's first request. An empty name changes nothing.
    Account *account = m_accounts->find(accountOrDeviceCode);
    if (!account && !accountOrDeviceCode.isEmpty())
        account = &m_accounts->guestFor(accountOrDeviceCode); // a device that has not signed in yet
    if (account)
        account->balance = points;
}

qint64 SimService::balance(const QString &accountOrDeviceCode) const {
    // Reading, unlike setBalance, creates no account.
    const Account *account = m_accounts->find(accountOrDeviceCode);
    return account ? account->balance : kUnknownBalance;
}

void SimService::setPrice(const QString &priceKey, qint64 points) {
    // Only prices that already exist can be changed; an unknown key is ignored here and reads as
    // -1 in price().
    if (qint64 *price = m_prices->find(priceKey))
        *price = points;
}

qint64 SimService::price(const QString &priceKey) const {
    const qint64 *price = m_prices->find(priceKey);
    return price ? *price : -1;
}

int SimService::historySize(const QString &accountOrDeviceCode) const {
    const Account *account = m_accounts->find(accountOrDeviceCode);
    return account ? static_cast<int>(account->history.size()) : -1;
}

void SimService::setMediaRevision(const QString &mediaPath, int revision) {
    // 0 is what mediaRevision reports for a path without an entry, so removing the entry is the
    // same as storing 0. The path must be the full request path, such as "/media/video/a.mp4",
    // because that is what the media host looks up.
    if (revision == 0)
        m_revisions.remove(mediaPath);
    else
        m_revisions.insert(mediaPath, revision);
}

int SimService::mediaRevision(const QString &mediaPath) const {
    return m_revisions.value(mediaPath, 0);
}

namespace {

// The key of the work that `link` names; empty when it names none.
QString workKeyOf(const QString &link) {
    const auto work = findDouyinWork(link);
    return work ? work->key : QString();
}

} // namespace

void SimService::refuseWork(const QString &link, int code, const QString &msg) {
    // An empty message lifts the refusal. A link that names no work has an empty key and is not
    // stored, or all such links would share one entry.
    const QString key = workKeyOf(link);
    if (msg.isEmpty())
        m_refusals.remove(key);
    else if (!key.isEmpty())
        m_refusals.insert(key, {code, msg});
}

std::optional<std::pair<int, QString>> SimService::workRefusal(const QString &workKey) const {
    const auto found = m_refusals.constFind(workKey);
    // No value means that the work is not refused.
    if (found == m_refusals.constEnd())
        return std::nullopt;
    return *found;
}

void SimService::setLeadingLine(const QString &link, const QString &mediaPath) {
    const QString key = workKeyOf(link);
    // Works like refuseWork: an empty path removes the entry, and a link without a work adds none.
    if (mediaPath.isEmpty())
        m_leadingLines.remove(key);
    else if (!key.isEmpty())
        m_leadingLines.insert(key, mediaPath);
}

} // namespace sim
