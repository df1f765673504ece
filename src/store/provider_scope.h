#pragma once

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

private:
    AuthController *m_auth = nullptr;
    AccountController *m_account = nullptr;
    PointsConfigProvider *m_pointsConfig = nullptr;
    ToolActivity *m_toolActivity = nullptr;
};
