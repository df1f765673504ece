#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// The mode the login page shows: sign in to an existing account, or create one and sign in
// with it.
enum class LoginMode { Login, Register };

// The login page's state and its rules: the mode and login type (which fields show), the
// hidden or shown password, the SMS code request with its 60-second countdown, the busy state
// of a submission and the error line. The page draws it after every changed() and runs the
// requests; the transitions here say what each press and each outcome does.
class LoginFormState : public QObject {
    Q_OBJECT
public:
    // The form's fields, in the order they show.
    enum class Field { Account, Mobile, Code, Password, Confirm };

    // `isShown` tells whether the page is still on screen; a countdown tick after it went
    // stops the countdown and changes nothing.
    explicit LoginFormState(LoginMode mode, std::function<bool()> isShown = {},
                            QObject *parent = nullptr);

    LoginMode mode() const { return _mode; }
    bool isRegister() const { return _mode == LoginMode::Register; }
    bool smsLogin() const { return _smsLogin; }
    bool busy() const { return _busy; }
    bool obscurePassword() const { return _obscurePassword; }
    const std::optional<QString> &error() const { return _error; }
    int countdown() const { return _countdown; }
    bool countdownRunning() const { return _countdownTimer.isActive(); }

    // Which fields show: account and password; mobile and code for an SMS sign-in; mobile,
    // code, password and confirm to register.
    QList<Field> shownFields() const;
    bool shows(Field field) const { return shownFields().contains(field); }
    // The send-code button: "获取验证码", or the seconds left and " s" while counting down;
    // pressable only with no code request running, no countdown and not busy.
    QString sendCodeText() const;
    bool canSendCode() const;

    // A press of a mode tab or a login-type chip; ignored while busy. True when it changed
    // something (the error line is then cleared; on a change of mode the page empties the
    // confirm field).
    bool switchMode(LoginMode mode);
    bool switchLoginType(bool sms);
    void togglePassword();

    // A press of the send-code button with `mobile` as typed: the trimmed number to request
    // a code for, or nothing (a request or countdown running, busy, or no mobile number: the
    // last sets the error line).
    std::optional<QString> beginSendCode(const QString &mobile);
    // The code request ended: with the message to show, or nothing when it succeeded, which
    // starts the countdown.
    void endSendCode(const std::optional<QString> &failure);

    // A submission that passed validation; false while one is running.
    bool beginSubmit();
    // The submission failed: with the service's message, or nothing for any other failure
    // (a text of the mode's own). A successful one closes the page and stays busy.
    void failSubmit(const std::optional<QString> &message);

    // The countdown's tick, also of a countdown running now; one second but in tests.
    void setTickInterval(std::chrono::milliseconds interval);

signals:
    void changed();

private:
    void _startCountdown();
    void _tick();

    std::function<bool()> m_isShown;
    LoginMode _mode;
    bool _smsLogin = false;
    bool _busy = false;
    bool _obscurePassword = true;
    std::optional<QString> _error;
    QTimer _countdownTimer;
    int _countdown = 0;
    bool _sendingCode = false;
    std::chrono::milliseconds m_tickInterval{1000};
};
