#include "store/provider_scope.h"

#include "store/auth_provider.h"
#include "store/points_config_provider.h"
#include "store/tool_activity.h"

ProviderScope::ProviderScope(QObject *parent)
    : QObject(parent) {}

ProviderScope::~ProviderScope() = default;

AuthController &ProviderScope::auth() {
    if (!m_auth) {
        m_auth = new AuthController(*this, this);
        m_auth->invalidate();
    }
    return *m_auth;
}

AccountController &ProviderScope::account() {
    if (!m_account) {
        m_account = new AccountController(*this, this);
        m_account->invalidate();
    }
    return *m_account;
}

PointsConfigProvider &ProviderScope::pointsConfig() {
    if (!m_pointsConfig) {
        m_pointsConfig = new PointsConfigProvider(this);
        m_pointsConfig->invalidate();
    }
    return *m_pointsConfig;
}

ToolActivity &ProviderScope::toolActivity() {
    if (!m_toolActivity)
        m_toolActivity = new ToolActivity(this);
    return *m_toolActivity;
}
