/*
 * Keeps the login form's state as a small state machine: the begin calls check and lock, the end
 * and fail calls release, and changed() follows so that the page can draw the result. The code
 * request and the submission have separate flags, and each stays set until its own end or fail
 * call. No request is made here.
 */
#include "pages/login_form_state.h"

#include "pages/login_rules.h"

namespace {

constexpr int countdownSeconds = 60;

} // namespace

LoginFormState::LoginFormState(LoginMode mode, std::function<bool()> isShown, QObject *parent)
    : QObject(parent)
    , m_isShown(std::move(isShown))
    , _mode(mode) {
    connect(&_countdownTimer, &QTimer::timeout, this, &LoginFormState::_tick);
}

QList<LoginFormState::Field> LoginFormState::shownFields() const {
    // Register mode is tested first because _smsLogin keeps its value across a change of mode and
    // means nothing while registering.
    if (isRegister())
        return {Field::Mobile, Field::Code, Field::Password, Field::Confirm};
    if (_smsLogin)
        return {Field::Mobile, Field::Code};
    return {Field::Account, Field::Password};
}

QString LoginFormState::sendCodeText() const {
    return _countdown > 0 ? QString::number(_countdown) + QStringLiteral(" s")
                          : QStringLiteral("获取验证码");
}

bool LoginFormState::canSendCode() const {
    return !_sendingCode && _countdown == 0 && !_busy;
}

bool LoginFormState::switchMode(LoginMode mode) {
    if (_busy || mode == _mode)
        return false;
    _mode = mode;
    _error.reset();
    emit changed();
    return true;
}

bool LoginFormState::switchLoginType(bool sms) {
    if (_busy || sms == _smsLogin)
        return false;
    _smsLogin = sms;
    _error.reset();
    emit changed();
    return true;
}

void LoginFormState::togglePassword() {
    _obscurePassword = !_obscurePassword;
    emit changed();
}

std::optional<QString> LoginFormState::beginSendCode(const QString &mobile) {
    if (!canSendCode())
        return std::nullopt;
    const QString number = mobile.trimmed();
    if (!login_rules::isMobile(number)) {
        _error = QStringLiteral("请输入正确的手机号");
        emit changed();
        return std::nullopt;
    }
    _sendingCode = true;
    _error.reset();
    emit changed();
    return number;
}

void LoginFormState::endSendCode(const std::optional<QString> &failure) {
    _sendingCode = false;
    // A failure starts no countdown, so the button does not have to wait before another try. On
    // success the changed() signal comes from _startCountdown().
    if (failure) {
        _error = failure;
        emit changed();
        return;
    }
    _startCountdown();
}

bool LoginFormState::beginSubmit() {
    if (_busy)
        return false;
    _busy = true;
    _error.reset();
    emit changed();
    return true;
}

void LoginFormState::failSubmit(const std::optional<QString> &message) {
    _busy = false;
    _error = message ? *message
                     : (isRegister() ? QStringLiteral("注册失败，请稍后重试")
                                     : QStringLiteral("登录失败，请稍后重试"));
    emit changed();
}

void LoginFormState::setTickInterval(std::chrono::milliseconds interval) {
    m_tickInterval = interval;
    if (_countdownTimer.isActive())
        _countdownTimer.setInterval(interval);
}

void LoginFormState::_startCountdown() {
    _countdownTimer.stop();
    // The count is set before changed() goes out, so the button passes from the request's lock
    // straight into the countdown's without becoming pressable in between.
    _countdown = countdownSeconds;
    emit changed();
    _countdownTimer.setInterval(m_tickInterval);
    _countdownTimer.start();
}

void LoginFormState::_tick() {
    if (m_isShown && !m_isShown()) {
        _countdownTimer.stop();
        return;
    }
    // Starting at 60, the first tick shows 59 and the sixtieth reaches 0, which stops the timer
    // and lifts the countdown's lock on the send-code button.
    if (--_countdown <= 0) {
        _countdown = 0;
        _countdownTimer.stop();
    }
    emit changed();
}
