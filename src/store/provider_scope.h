#pragma once

#include <functional>
#include <vector>

#include <QObject>
#include <QPointer>

class AuthController;
class AccountController;
class PointsConfigProvider;
class ToolActivity;

// The root scope of the application's shared state: every state holder lives here,
// created on first read (which starts its first computation) and kept for the whole run.
// The application creates one.
class ProviderScope : public QObject {
    Q_OBJECT
public:
    explicit ProviderScope(QObject *parent = nullptr);
    ~ProviderScope() override;

    AuthController &auth();               // authProvider: the current user
    AccountController &account();         // accountProvider: the saved account name
    PointsConfigProvider &pointsConfig(); // pointsConfigProvider: the price list
    ToolActivity &toolActivity();         // the tool calls that succeeded in this run

    // Holders created while loads are held wait with their first computation (they stay
    // loading) until releaseLoads(). The window holds them until its first frame is on the
    // screen: the sign-in starts with a read of the credential storage, which loads the
    // storage's library and talks to its service, and the first requests start the network
    // stack; the frame need not wait for either.
    void holdLoads();
    void releaseLoads();

private:
    // Runs `load` now, or at releaseLoads() while loads are held.
    void _startLoad(std::function<void()> load);

    bool m_holding = false;
    std::vector<std::function<void()>> m_held;
    AuthController *m_auth = nullptr;
    AccountController *m_account = nullptr;
    PointsConfigProvider *m_pointsConfig = nullptr;
    ToolActivity *m_toolActivity = nullptr;
};
