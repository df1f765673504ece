/*
 * Lays out the sign-in and register form once and then lets LoginFormState decide what it shows: a
 * press changes the state, its changed() signal runs _redraw(), and that sets the controls from
 * the state. Sending a code and submitting are coroutines that lock the state, wait for the
 * service and report back. After the wait they first check that the page still exists and is on
 * top. The page closes by popping itself with a result: true after a sign-in, false for staying a
 * guest, an empty value for the back button.
 */
#include "pages/login_page.h"

#include "api/api_client.h"
#include "api/auth_api.h"
#include "pages/login_field.h"
#include "pages/login_rules.h"
#include "pages/login_widgets.h"
#include "pages/page_labels.h"
#include "store/auth_provider.h"
#include "store/provider_scope.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/app_card.h"
#include "widgets/gradient_button.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"
#include "widgets/scroll_area.h"
#include "widgets/snack_bar.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int columnWidth = 420;

} // namespace

LoginPage::LoginPage(ProviderScope &scope, LoginMode initialMode, QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_state(new LoginFormState(
          initialMode, [this] { return _isShown(); }, this)) {
    setObjectName(QStringLiteral("loginPage"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    m_state->setObjectName(QStringLiteral("loginFormState"));
    connect(m_state, &LoginFormState::changed, this, &LoginPage::_redraw);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QScrollArea *scroll = makeVerticalScrollArea(this);
    outer->addWidget(scroll);

    auto *content = new QWidget;
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(24, 24, 24, 24);
    auto *columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(columnWidth);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    centring->addStretch(1);
    // The stretch of 100 against 1 and 1 lets the column take almost the whole width until it
    // meets its cap of 420; beyond that the side stretches share the rest. With 952 to fill, 532
    // is left over, 266 on each side.
    centring->addWidget(columnWidget, 100);
    centring->addStretch(1);

    m_back = makeLoginTextButton(QStringLiteral("返回"), QStringLiteral("backButton"), 14);
    m_back->setIcon(
        Icons::icon(QStringLiteral("arrow_back"), 18, QColor::fromRgba(AppTheme::primary)));
    m_back->setIconSize(QSize(18, 18));
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, [this] { _close(QVariant()); });
    column->addWidget(m_back, 0, Qt::AlignLeft);
    column->addStretch(1);
    column->addWidget(new LoginHeader(columnWidget));
    column->addSpacing(24);
    column->addWidget(new AppCard(_form(), QMargins(18, 18, 18, 18), columnWidget));
    column->addSpacing(16);
    auto *footer = makeLabel(QStringLiteral("游客模式：不登录也能解析，记录与积分仅绑定当前设备。"),
                             12, QFont::Normal, AppTheme::textGrey, columnWidget);
    footer->setObjectName(QStringLiteral("guestNote"));
    footer->setAlignment(Qt::AlignCenter);
    footer->setWordWrap(true);
    column->addWidget(footer);
    column->addStretch(1);
    scroll->setWidget(content);
    // Must come last: _redraw() uses the tabs, chips, fields and buttons that _form() has created,
    // and gives them their first state.
    _redraw();
}

void LoginPage::showEvent(QShowEvent *event) {
    const Navigator *navigator = Navigator::of(this);
    m_back->setVisible(navigator && navigator->hasPageBelow(this));
    QWidget::showEvent(event);
}

ModeTab *LoginPage::_tab(const QString &label, LoginMode mode) {
    auto *tab = new ModeTab(label);
    connect(tab, &ModeTab::clicked, this, [this, mode] {
        // False for the tab already chosen or while busy, and then typed text and messages stay.
        // On a real change the messages go, as they were judged by the other mode's fields; mobile
        // and password keep their text.
        if (m_state->switchMode(mode)) {
            m_confirm->edit()->clear();
            _clearFieldMessages();
        }
    });
    return tab;
}

QWidget *LoginPage::_modeTabs() {
    m_loginTab = _tab(QStringLiteral("登录"), LoginMode::Login);
    m_loginTab->setObjectName(QStringLiteral("loginTab"));
    m_registerTab = _tab(QStringLiteral("注册"), LoginMode::Register);
    m_registerTab->setObjectName(QStringLiteral("registerTab"));
    return new ModeTabStrip(m_loginTab, m_registerTab);
}

LoginTypeChip *LoginPage::_loginTypeChip(const QString &icon, const QString &label, bool sms) {
    auto *chip = new LoginTypeChip(icon, label);
    connect(chip, &LoginTypeChip::clicked, this, [this, sms] {
        if (m_state->switchLoginType(sms))
            _clearFieldMessages();
    });
    return chip;
}

QWidget *LoginPage::_loginTypeTabs() {
    m_typeChips = new QWidget;
    m_typeChips->setObjectName(QStringLiteral("loginTypeTabs"));
    auto *row = new QHBoxLayout(m_typeChips);
    // The gap of 16 below is the row's own margin, so it vanishes with the row when register mode
    // hides it.
    row->setContentsMargins(0, 0, 0, 16);
    row->setSpacing(10);
    m_smsChip = _loginTypeChip(QStringLiteral("sms"), QStringLiteral("验证码登录"), true);
    m_smsChip->setObjectName(QStringLiteral("smsLoginChip"));
    m_passwordChip = _loginTypeChip(QStringLiteral("lock"), QStringLiteral("密码登录"), false);
    m_passwordChip->setObjectName(QStringLiteral("passwordLoginChip"));
    row->addWidget(m_smsChip, 1);
    row->addWidget(m_passwordChip, 1);
    return m_typeChips;
}

QWidget *LoginPage::_form() {
    auto *form = new QWidget;
    auto *column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_modeTabs());
    column->addSpacing(16);
    column->addWidget(_loginTypeTabs());
    _buildFields(column);

    m_errorLine = makeLabel(QString(), 13, QFont::Normal, AppTheme::error, form);
    m_errorLine->setObjectName(QStringLiteral("loginError"));
    m_errorLine->setWordWrap(true);
    m_errorLine->setContentsMargins(0, 0, 0, 12);
    column->addWidget(m_errorLine);
    column->addSpacing(6);

    m_submit = new GradientButton(QStringLiteral("登录"), QStringLiteral("login"), form);
    m_submit->setObjectName(QStringLiteral("loginSubmit"));
    m_submit->setButtonHeight(50);
    m_submit->setOnPressed([this] { _submit(); });
    column->addWidget(m_submit);
    column->addSpacing(8);

    m_guest = makeLoginTextButton(QStringLiteral("暂不登录，继续以游客身份使用"),
                                  QStringLiteral("guestButton"), 14);
    connect(m_guest, &QPushButton::clicked, this, [this] { _close(false); });
    column->addWidget(m_guest, 0, Qt::AlignHCenter);
    return form;
}

void LoginPage::_buildFields(QVBoxLayout *column) {
    // All the fields are made once and later only shown or hidden, so text typed in one mode is
    // still there after a switch, apart from the confirm field.
    m_account = new LoginField(QStringLiteral("account"), QStringLiteral("账号：用户名或手机号"),
                               QStringLiteral("person_outline"));
    m_account->edit()->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_mobile = new LoginField(QStringLiteral("mobile"), QStringLiteral("手机号"),
                              QStringLiteral("phone_android"));
    m_mobile->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    m_code =
        new LoginField(QStringLiteral("code"), QStringLiteral("短信验证码"), QStringLiteral("sms"));
    m_code->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    m_password = new LoginField(QStringLiteral("password"), QStringLiteral("密码：6~32 位"),
                                QStringLiteral("lock_outline"));
    m_confirm = new LoginField(QStringLiteral("confirm"), QStringLiteral("确认密码"),
                               QStringLiteral("lock_outline"));
    // Both start masked, but _redraw() changes the echo mode of m_password alone, so the confirm
    // field stays masked whatever the toggle says.
    for (LoginField *secret : {m_password, m_confirm}) {
        secret->edit()->setEchoMode(QLineEdit::Password);
        secret->edit()->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                            Qt::ImhNoAutoUppercase);
    }

    m_sendCode =
        makeLoginTextButton(QStringLiteral("获取验证码"), QStringLiteral("sendCodeButton"), 13);
    // As wide as its longest text, so the field's text never runs under it.
    m_sendCode->setFixedWidth(m_sendCode->sizeHint().width() + 8);
    connect(m_sendCode, &QPushButton::clicked, this, [this] { _sendCode(); });
    m_code->setTrailing(m_sendCode);

    m_togglePassword = makeIconButton(QStringLiteral("visibility_off"), QStringLiteral("显示密码"),
                                      20, QColor::fromRgba(AppTheme::textGrey));
    m_togglePassword->setObjectName(QStringLiteral("passwordToggle"));
    connect(m_togglePassword, &QToolButton::clicked, m_state, &LoginFormState::togglePassword);
    m_password->setTrailing(m_togglePassword);

    for (LoginField *field : {m_account, m_mobile, m_code, m_password, m_confirm}) {
        // The gap belongs to the field itself, so a hidden field leaves no empty space behind.
        field->setContentsMargins(0, 0, 0, 14);
        connect(field->edit(), &QLineEdit::returnPressed, this,
                [this, field] { _enterPressed(field); });
        column->addWidget(field);
    }
}

bool LoginPage::_isShown() const {
    const Navigator *navigator = Navigator::of(this);
    // Without a navigator the page counts as shown, so a page used on its own still gets its
    // results.
    return navigator ? navigator->top() == this : true;
}

void LoginPage::_close(const QVariant &result) {
    Navigator *navigator = Navigator::of(this);
    // pop() takes off the top page, so without this test a late close would remove another page
    // lying above this one.
    if (navigator && navigator->top() == this)
        navigator->pop(result);
}

void LoginPage::_clearFieldMessages() {
    for (LoginField *field : {m_account, m_mobile, m_code, m_password, m_confirm})
        field->setMessage(QString());
}

LoginField *LoginPage::_field(LoginFormState::Field field) const {
    using Field = LoginFormState::Field;
    switch (field) {
    case Field::Account:
        return m_account;
    case Field::Mobile:
        return m_mobile;
    case Field::Code:
        return m_code;
    case Field::Password:
        return m_password;
    case Field::Confirm:
        break;
    }
    return m_confirm;
}

bool LoginPage::_validate() {
    using namespace login_rules;
    // Every check runs up front, hidden fields included, and the loop then drops what the mode
    // does not show. One press therefore marks all the faulty fields at once instead of stopping
    // at the first.
    const std::pair<LoginField *, std::optional<QString>> checks[] = {
        {m_account, validateAccount(m_account->text())},
        {m_mobile, validateMobile(m_mobile->text())},
        {m_code, validateCode(m_code->text())},
        {m_password, validatePassword(m_password->text())},
        {m_confirm, validateConfirm(m_confirm->text(), m_password->text())},
    };
    bool valid = true;
    for (const auto &[field, message] : checks) {
        // isHidden() reports the field's own flag, set by _redraw(), and does not depend on
        // whether the page itself is on screen.
        const bool shown = !field->isHidden();
        field->setMessage(shown ? message.value_or(QString()) : QString());
        // A hidden field never makes the form invalid. In an SMS sign-in a message for the account
        // counts for nothing, while one for the code turns valid false, and no later field can
        // turn it back.
        valid &= !shown || !message;
    }
    return valid;
}

// Enter walks down the visible fields and submits on the last one: the code ends an SMS sign-in
// but leads on to the password when registering. The tab reason makes the line edit select its
// text, so typing replaces it.
void LoginPage::_enterPressed(LoginField *field) {
    const bool register_ = m_state->isRegister();
    if (field == m_account)
        m_password->edit()->setFocus(Qt::TabFocusReason);
    else if (field == m_mobile)
        m_code->edit()->setFocus(Qt::TabFocusReason);
    else if (field == m_code && register_)
        m_password->edit()->setFocus(Qt::TabFocusReason);
    else if (field == m_password && register_)
        m_confirm->edit()->setFocus(Qt::TabFocusReason);
    else
        _submit();
}

QCoro::Task<> LoginPage::_sendCode() {
    // The state decides whether to go on: it returns the trimmed number and locks the button, or
    // returns nothing, having set the error line itself if the number was wrong.
    const std::optional<QString> mobile = m_state->beginSendCode(m_mobile->text());
    if (!mobile)
        co_return;
    QPointer<LoginPage> self(this);
    QString message;
    std::optional<QString> failure;
    try {
        message = co_await AuthApi::sendRegisterCode(*mobile);
    } catch (const ApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = QStringLiteral("验证码发送失败，请稍后重试");
    }
    // self is tested first because _isShown() is a call on the page, which may have been destroyed
    // during the wait.
    if (!self || !_isShown())
        co_return;
    m_state->endSendCode(failure);
    // This is the service's answer to a successful request; an empty one shows no snack bar, and
    // the countdown alone tells that it worked.
    if (!failure && !message.isEmpty())
        showSnackBar(this, message);
}

QCoro::Task<> LoginPage::_submit() {
    // Enter in a field also lands here, so the busy test cannot be left to the submit button. It
    // comes first, so that a running submission is not validated again.
    if (m_state->busy() || !_validate())
        co_return;
    // Done before beginSubmit(), whose redraw disables the fields: Qt hands the focus of a
    // disabled widget on to the next one. The ancestor test leaves a focus outside this page
    // alone.
    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    QPointer<LoginPage> self(this);
    m_state->beginSubmit();

    AccountController &account = m_scope.account();
    std::optional<QString> failure;
    // Kept apart from the text, because an exception other than ApiException fails without one;
    // failSubmit() then picks a text by mode.
    bool failed = false;
    try {
        // Mobile, code and account are trimmed, but the password goes as typed, since spaces may
        // be part of it. The mode cannot change during the wait, as the state refuses switches
        // while busy.
        if (m_state->isRegister())
            co_await account.signUp(m_mobile->text().trimmed(), m_password->text(),
                                    m_code->text().trimmed());
        else if (m_state->smsLogin())
            co_await account.signInBySms(m_mobile->text().trimmed(), m_code->text().trimmed());
        else
            co_await account.signIn(m_account->text().trimmed(), m_password->text());
    } catch (const ApiException &e) {
        failed = true;
        failure = e.message;
    } catch (...) {
        failed = true;
    }
    if (!self || !_isShown())
        co_return;
    if (!failed) {
        _close(true);
        co_return;
    }
    m_state->failSubmit(failure);
}

void LoginPage::_redraw() {
    const LoginFormState &state = *m_state;
    const bool registering = state.isRegister();
    const bool busy = state.busy();
    m_loginTab->setSelected(!registering);
    m_registerTab->setSelected(registering);
    m_typeChips->setVisible(!registering);
    m_smsChip->setSelected(state.smsLogin());
    m_passwordChip->setSelected(!state.smsLogin());
    for (QWidget *control : std::initializer_list<QWidget *>{m_loginTab, m_registerTab, m_smsChip,
                                                             m_passwordChip, m_guest})
        control->setEnabled(!busy);

    using Field = LoginFormState::Field;
    for (Field field :
         {Field::Account, Field::Mobile, Field::Code, Field::Password, Field::Confirm})
        _field(field)->setVisible(state.shows(field));
    for (LoginField *field : {m_account, m_mobile, m_code, m_password, m_confirm})
        field->edit()->setEnabled(!busy);

    const bool obscure = state.obscurePassword();
    m_password->edit()->setEchoMode(obscure ? QLineEdit::Password : QLineEdit::Normal);
    // The text names what a press will do, not the present state: a masked password offers to show
    // it.
    const QString toggleText = obscure ? QStringLiteral("显示密码") : QStringLiteral("隐藏密码");
    m_togglePassword->setIcon(
        Icons::icon(obscure ? QStringLiteral("visibility_off") : QStringLiteral("visibility"), 20,
                    QColor::fromRgba(AppTheme::textGrey)));
    m_togglePassword->setToolTip(toggleText);
    m_togglePassword->setAccessibleName(toggleText);
    m_togglePassword->setEnabled(!busy);

    m_sendCode->setText(state.sendCodeText());
    m_sendCode->setEnabled(state.canSendCode());

    m_errorLine->setText(state.error().value_or(QString()));
    // Hidden without an error, so the line takes no room in the layout.
    m_errorLine->setVisible(state.error().has_value());

    m_submit->setText(registering ? QStringLiteral("注册并登录") : QStringLiteral("登录"));
    m_submit->setIconName(registering ? QStringLiteral("person_add") : QStringLiteral("login"));
    m_submit->setLoading(busy);
}
