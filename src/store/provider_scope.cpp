/*
 * Builds the shared state holders on demand, each as a child of the scope, and routes their first
 * loads through `_startLoad`. That runs a load at once or, between `holdLoads()` and
 * `releaseLoads()`, queues it in `m_held`.
 */
#include "store/provider_scope.h"

#include "store/auth_provider.h"
#include "store/points_config_provider.h"
#include "store/tool_activity.h"

#include <utility>

ProviderScope::ProviderScope(QObject *parent)
    : QObject(parent) {}

ProviderScope::~ProviderScope() = default;

AuthController &ProviderScope::auth() {
    if (!m_auth) {
        m_auth = new AuthController(*this, this);
        // The member is set before the load starts, so a load that reads `auth()` again gets this
        // holder, not a second one.
        _startLoad([auth = m_auth] { auth->invalidate(); });
    }
    return *m_auth;
}

AccountController &ProviderScope::account() {
    if (!m_account) {
        m_account = new AccountController(*this, this);
        _startLoad([account = m_account] { account->invalidate(); });
    }
    return *m_account;
}

PointsConfigProvider &ProviderScope::pointsConfig() {
    if (!m_pointsConfig) {
        m_pointsConfig = new PointsConfigProvider(this);
        _startLoad([config = m_pointsConfig] { config->invalidate(); });
    }
    return *m_pointsConfig;
}

ToolActivity &ProviderScope::toolActivity() {
    if (!m_toolActivity)
        m_toolActivity = new ToolActivity(this);
    return *m_toolActivity;
}

void ProviderScope::holdLoads() {
    m_holding = true;
}

void ProviderScope::releaseLoads() {
    // Cleared before the queue runs: a holder first read by one of these loads then starts at once
    // instead of waiting in the emptied queue.
    m_holding = false;
    // In the order the holders were first read.
    for (const std::function<void()> &load : std::exchange(m_held, {}))
        load();
}

void ProviderScope::_startLoad(std::function<void()> load) {
    if (m_holding)
        m_held.push_back(std::move(load));
    else
        load();
}
