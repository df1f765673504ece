#pragma once

#include "pages/login_form_state.h"

#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

class GradientButton;
class LoginField;
class LoginTypeChip;
class ModeTab;
class ProviderScope;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// Where a guest signs in (account and password, or mobile number and SMS code) or
// registers. The page owns only the form: it builds the fields, validates them and draws its
// LoginFormState (which fields show, the SMS code request with its 60-second countdown, the
// busy state and the error line); signing in is AccountController's work. It is pushed over the
// shell and pops itself with true after a sign-in or registration, with false for
// "暂不登录，继续以游客身份使用", and without a result for "返回".
class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(ProviderScope &scope, LoginMode initialMode = LoginMode::Login,
                       QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *_modeTabs();
    ModeTab *_tab(const QString &label, LoginMode mode);
    QWidget *_loginTypeTabs();
    LoginTypeChip *_loginTypeChip(const QString &icon, const QString &label, bool sms);
    QWidget *_form();
    void _buildFields(QVBoxLayout *column);

    QCoro::Task<> _sendCode();
    QCoro::Task<> _submit();
    // Runs the validators of the shown fields and shows their messages; true when all pass.
    bool _validate();
    void _enterPressed(LoginField *field);
    // True while the page is on screen for the user: not popped from its navigator.
    bool _isShown() const;
    void _close(const QVariant &result);
    void _clearFieldMessages();
    LoginField *_field(LoginFormState::Field field) const;
    void _redraw();

    ProviderScope &m_scope;
    // The page's state; its countdown goes with the page.
    LoginFormState *m_state = nullptr;

    QPushButton *m_back = nullptr;
    ModeTab *m_loginTab = nullptr;
    ModeTab *m_registerTab = nullptr;
    QWidget *m_typeChips = nullptr;
    LoginTypeChip *m_smsChip = nullptr;
    LoginTypeChip *m_passwordChip = nullptr;
    LoginField *m_account = nullptr;
    LoginField *m_mobile = nullptr;
    LoginField *m_code = nullptr;
    LoginField *m_password = nullptr;
    LoginField *m_confirm = nullptr;
    QPushButton *m_sendCode = nullptr;
    QToolButton *m_togglePassword = nullptr;
    QLabel *m_errorLine = nullptr;
    GradientButton *m_submit = nullptr;
    QPushButton *m_guest = nullptr;
};
