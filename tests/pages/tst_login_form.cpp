/*
 * Drives a LoginFormState directly, with no widgets, and checks the validator functions beside it.
 * The tests play the page's part: they call beginSendCode or beginSubmit, then report the outcome
 * themselves with endSendCode or failSubmit, and read the state back in between. No network is
 * involved, so a request counts as running until the test ends it. Time enters through the tick
 * interval, which the tests shrink to a millisecond to watch a countdown or stretch to an hour to
 * hold it still.
 */
#include "pages/login_form_state.h"
#include "pages/login_rules.h"

#include <QSignalSpy>
#include <QTest>

// The login form's rules and state, without the page: the validators, which fields show,
// the SMS code request with its countdown, and the busy state of a submission.
class TestLoginForm : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name plus `_data` and runs it once for each
    // row added there, so the two names have to change together.
    void validators_data();
    void validators();
    void fieldsFollowModeAndLoginType();
    void switchesClearTheErrorAndWaitWhileBusy();
    void codeRequestNeedsAMobileNumber_data();
    void codeRequestNeedsAMobileNumber();
    void codeRequestThatFailsShowsWhy();
    void countdownRunsSixtyTicksThenAllowsAnother();
    void tickAfterThePageWentStopsTheCountdown();
    void failedSubmissionTexts_data();
    void failedSubmissionTexts();
};

using Field = LoginFormState::Field;

namespace {

// Runs the countdown of `state` (a code request that succeeded) with a fast tick.
void startCountdown(LoginFormState &state) {
    // Set before the request succeeds, so the countdown runs at this pace from its first tick. At
    // 1 ms, the 60 ticks fit well within the default wait of QTRY_VERIFY.
    state.setTickInterval(std::chrono::milliseconds(1));
    QVERIFY(state.beginSendCode(QStringLiteral("13900000001")));
    // No error text means the request succeeded, and this is what starts the countdown;
    // beginSendCode alone does not.
    state.endSendCode(std::nullopt);
}

} // namespace

// The rows sit on both sides of each limit: 3 and 20 characters pass for an account while 2 and 21
// do not, and 6 and 32 pass for a password while 5 and 33 do not. Account, mobile and code ignore
// outer blanks; password and confirm count them.
void TestLoginForm::validators_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message"); // empty: accepted

    const QString account = QStringLiteral("请输入手机号或字母开头的 3~20 位账号");
    const QString mobile = QStringLiteral("手机号格式不正确");
    const QString length = QStringLiteral("密码长度需为 6~32 位");
    QTest::newRow("account empty") << "account"
                                   << "  "
                                   << "请输入账号";
    QTest::newRow("account abc") << "account"
                                 << "abc"
                                 << "";
    QTest::newRow("account a_1") << "account"
                                 << "a_1"
                                 << "";
    QTest::newRow("account mobile") << "account"
                                    << "13912345678"
                                    << "";
    QTest::newRow("account trimmed") << "account"
                                     << " alice "
                                     << "";
    QTest::newRow("account ab") << "account"
                                << "ab" << account;
    QTest::newRow("account 21 characters") << "account" << QString(21, u'a') << account;
    QTest::newRow("account 20 characters") << "account" << QString(20, u'a') << "";
    // Four characters would be long enough, so it is the leading digit that refuses this one. A
    // leading digit is accepted in the mobile number form alone, as in the row with 13912345678.
    QTest::newRow("account starts with a digit") << "account"
                                                 << "9abc" << account;
    QTest::newRow("account 12 digits") << "account"
                                       << "139123456789" << account;
    // Eleven digits that are not ASCII. A check built on QChar::isDigit would take them for a
    // mobile number and fail this row.
    QTest::newRow("account full-width digits")
        << "account" << QStringLiteral("１３９１２３４５６７８") << account;

    QTest::newRow("mobile blanks") << "mobile"
                                   << "   "
                                   << "请输入手机号";
    QTest::newRow("mobile 10 digits") << "mobile"
                                      << "1391234567" << mobile;
    QTest::newRow("mobile 12 digits") << "mobile"
                                      << "139123456789" << mobile;
    QTest::newRow("mobile starts with 2") << "mobile"
                                          << "23912345678" << mobile;
    QTest::newRow("mobile trimmed") << "mobile"
                                    << " 13912345678 "
                                    << "";

    QTest::newRow("code blanks") << "code"
                                 << "   "
                                 << "请输入验证码";
    // The validator asks only for something that is not blank; whether the code is right is left
    // to the service.
    QTest::newRow("code anything") << "code"
                                   << "x1"
                                   << "";

    QTest::newRow("password empty") << "password"
                                    << ""
                                    << "请输入密码";
    QTest::newRow("password 5") << "password"
                                << "12345" << length;
    QTest::newRow("password 6") << "password"
                                << "123456"
                                << "";
    QTest::newRow("password 32") << "password" << QString(32, u'p') << "";
    QTest::newRow("password 33") << "password" << QString(33, u'p') << length;
    // Two blanks and four digits make 6 characters, which is accepted. Trimmed, it would be 4 and
    // refused.
    QTest::newRow("password blanks count") << "password"
                                           << "  1234"
                                           << "";
    // Blanks are characters here, so the complaint is about the length and not the message for an
    // empty password.
    QTest::newRow("password of five blanks") << "password"
                                             << "     " << length;

    // The password field holds "secret-1".
    QTest::newRow("confirm equal") << "confirm"
                                   << "secret-1"
                                   << "";
    QTest::newRow("confirm trailing blank") << "confirm"
                                            << "secret-1 "
                                            << "两次输入的密码不一致";
    QTest::newRow("confirm empty") << "confirm"
                                   << ""
                                   << "两次输入的密码不一致";
}

void TestLoginForm::validators() {
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    using namespace login_rules;
    // A validator returns no value for accepted text and the message for refused text.
    std::optional<QString> result;
    if (field == u"account")
        result = validateAccount(text);
    else if (field == u"mobile")
        result = validateMobile(text);
    else if (field == u"code")
        result = validateCode(text);
    else if (field == u"password")
        result = validatePassword(text);
    else
        result = validateConfirm(text, QStringLiteral("secret-1"));
    QCOMPARE(result.value_or(QString()), message);
    // value_or turns "no value" and "an empty message" into the same string, so the comparison
    // above cannot tell them apart. This one makes sure that accepted text gives no value at all.
    QCOMPARE(result.has_value(), !message.isEmpty());
}

void TestLoginForm::fieldsFollowModeAndLoginType() {
    LoginFormState state(LoginMode::Login);
    QCOMPARE(state.shownFields(), QList<Field>({Field::Account, Field::Password}));
    QVERIFY(state.obscurePassword());

    QVERIFY(state.switchLoginType(true));
    QCOMPARE(state.shownFields(), QList<Field>({Field::Mobile, Field::Code}));
    // Switching returns whether anything changed, so asking for the type already in use gives
    // false.
    QVERIFY(!state.switchLoginType(true)); // already

    QVERIFY(state.switchMode(LoginMode::Register));
    // Registration has one set of fields, whichever login type was chosen before.
    QCOMPARE(state.shownFields(),
             QList<Field>({Field::Mobile, Field::Code, Field::Password, Field::Confirm}));
    QVERIFY(!state.switchMode(LoginMode::Register));

    // Back in login mode, the login type chosen before.
    QVERIFY(state.switchMode(LoginMode::Login));
    QCOMPARE(state.shownFields(), QList<Field>({Field::Mobile, Field::Code}));

    LoginFormState registering(LoginMode::Register);
    QVERIFY(registering.shows(Field::Confirm));
}

void TestLoginForm::switchesClearTheErrorAndWaitWhileBusy() {
    LoginFormState state(LoginMode::Login);
    // Refused input is used as a quick way to raise an error, which the following switch then has
    // to clear.
    QVERIFY(!state.beginSendCode(QStringLiteral("12")));
    QVERIFY(state.error());
    QVERIFY(state.switchLoginType(true));
    QCOMPARE(state.error(), std::nullopt);
    QVERIFY(!state.beginSendCode(QString()));
    QVERIFY(state.switchMode(LoginMode::Register));
    QCOMPARE(state.error(), std::nullopt);

    QVERIFY(state.beginSubmit());
    QVERIFY(state.busy());
    QVERIFY(!state.beginSubmit()); // one at a time
    QVERIFY(!state.canSendCode());
    QVERIFY(!state.beginSendCode(QStringLiteral("13900000001")));
    // Created after beginSubmit, so that it counts signals from the two refused switches and not
    // the one for becoming busy.
    QSignalSpy changed(&state, &LoginFormState::changed);
    // Both targets differ from the present state, register mode with the SMS type chosen earlier.
    // The refusals therefore come from the busy state and not from there being nothing to switch.
    QVERIFY(!state.switchMode(LoginMode::Login));
    QVERIFY(!state.switchLoginType(false));
    QCOMPARE(changed.size(), 0);
    QVERIFY(state.isRegister());

    state.failSubmit(QStringLiteral("手机号已注册"));
    QVERIFY(!state.busy());
    QCOMPARE(state.error(), std::optional<QString>(QStringLiteral("手机号已注册")));
    // The same switch that was refused above works once failSubmit has ended the busy state.
    QVERIFY(state.switchMode(LoginMode::Login));
}

void TestLoginForm::codeRequestNeedsAMobileNumber_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent"); // empty: no request
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("blanks") << "   "
                            << "";
    QTest::newRow("too short") << "1390000"
                               << "";
    QTest::newRow("starts with 2") << "23900000001"
                                   << "";
    QTest::newRow("mobile number, trimmed") << " 13900000001 "
                                            << "13900000001";
}

void TestLoginForm::codeRequestNeedsAMobileNumber() {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    LoginFormState state(LoginMode::Login);
    // The result is the number to send, already trimmed, or no value when no request may go out.
    const std::optional<QString> request = state.beginSendCode(typed);
    QCOMPARE(request.value_or(QString()), sent);
    if (sent.isEmpty()) {
        // One text covers both empty and malformed numbers here, unlike validateMobile, which has
        // a message for each.
        QCOMPARE(state.error(), std::optional<QString>(QStringLiteral("请输入正确的手机号")));
        QVERIFY(state.canSendCode());
        return;
    }
    QCOMPARE(state.error(), std::nullopt);
    // While the request runs the button stays "获取验证码" and cannot be pressed again.
    QCOMPARE(state.sendCodeText(), QStringLiteral("获取验证码"));
    QVERIFY(!state.canSendCode());
    // The number is valid, so it is the running request that stands in the way.
    QVERIFY(!state.beginSendCode(typed));
    // Submitting meanwhile is allowed.
    QVERIFY(state.beginSubmit());
}

void TestLoginForm::codeRequestThatFailsShowsWhy() {
    LoginFormState state(LoginMode::Register);
    QVERIFY(state.beginSendCode(QStringLiteral("13900000001")));
    // A text passed here means failure: it becomes the error, and no countdown starts, so the user
    // can try again at once.
    state.endSendCode(QStringLiteral("发送太频繁"));
    QCOMPARE(state.error(), std::optional<QString>(QStringLiteral("发送太频繁")));
    QCOMPARE(state.countdown(), 0);
    QVERIFY(!state.countdownRunning());
    QVERIFY(state.canSendCode());
    QCOMPARE(state.sendCodeText(), QStringLiteral("获取验证码"));
}

void TestLoginForm::countdownRunsSixtyTicksThenAllowsAnother() {
    {
        // A tick that never comes while the first reading is taken.
        LoginFormState state(LoginMode::Login);
        state.setTickInterval(std::chrono::hours(1));
        QVERIFY(state.beginSendCode(QStringLiteral("13900000001")));
        state.endSendCode(std::nullopt);
        QCOMPARE(state.sendCodeText(), QStringLiteral("60 s"));
        QVERIFY(!state.canSendCode());
        QVERIFY(!state.beginSendCode(QStringLiteral("13900000001")));
        // It goes on across mode and type switches.
        QVERIFY(state.switchMode(LoginMode::Register));
        QVERIFY(state.switchMode(LoginMode::Login));
        QVERIFY(state.switchLoginType(true));
        // Still 60 because no tick has come; a switch that reset or restarted the countdown would
        // show in one of these two checks.
        QCOMPARE(state.countdown(), 60);
        QVERIFY(state.countdownRunning());
    }

    LoginFormState state(LoginMode::Login);
    QStringList readings;
    // Connected before the request begins, since its first signal belongs to the count below. The
    // text is read inside the slot, so each entry is the button as it stood at that signal.
    connect(&state, &LoginFormState::changed, &state,
            [&] { readings.append(state.sendCodeText()); });
    startCountdown(state);
    QTRY_VERIFY(!state.countdownRunning());
    // The request itself, the start at 60 s, then one reading a tick.
    QCOMPARE(readings.size(), 2 + 60);
    QCOMPARE(readings.at(1), QStringLiteral("60 s"));
    QCOMPARE(readings.at(2), QStringLiteral("59 s"));
    QCOMPARE(readings.at(60), QStringLiteral("1 s"));
    QCOMPARE(readings.last(), QStringLiteral("获取验证码"));
    QVERIFY(state.canSendCode());
    QVERIFY(state.beginSendCode(QStringLiteral("13900000001")));
}

void TestLoginForm::tickAfterThePageWentStopsTheCountdown() {
    bool shown = true;
    // The callback tells the state whether its page is still there. It holds `shown` by reference,
    // so `shown` is declared first and outlives the state.
    LoginFormState state(LoginMode::Login, [&shown] { return shown; });
    startCountdown(state);
    // At least one tick has to pass with the page shown, to prove that the countdown was really
    // running before the page goes.
    QTRY_VERIFY(state.countdown() < 60);
    shown = false;
    // Events are not processed between here and the wait below, so no tick slips in while the page
    // still counts as shown.
    QSignalSpy changed(&state, &LoginFormState::changed);
    QTRY_VERIFY(!state.countdownRunning());
    // Seconds are left over, so the countdown was stopped by the missing page and did not simply
    // run out.
    QVERIFY(state.countdown() > 0);
    QCOMPARE(changed.size(), 0); // the closed page is not drawn again
}

void TestLoginForm::failedSubmissionTexts_data() {
    QTest::addColumn<bool>("registering");
    QTest::addColumn<QString>("message"); // the service's; empty: any other failure
    QTest::addColumn<QString>("error");
    QTest::newRow("refused") << false << "账号或密码错误"
                             << "账号或密码错误";
    QTest::newRow("other failure, login") << false << ""
                                          << "登录失败，请稍后重试";
    QTest::newRow("other failure, register") << true << ""
                                             << "注册失败，请稍后重试";
}

void TestLoginForm::failedSubmissionTexts() {
    QFETCH(bool, registering);
    QFETCH(QString, message);
    QFETCH(QString, error);
    // The mode matters when the failure brings no message: it picks between the login and the
    // registration wording.
    LoginFormState state(registering ? LoginMode::Register : LoginMode::Login);
    QVERIFY(state.beginSubmit());
    // An empty column stands for a failure without a message of its own and has to be passed as no
    // value, not as an empty string.
    state.failSubmit(message.isEmpty() ? std::nullopt : std::optional(message));
    QCOMPARE(state.error(), std::optional(error));
    QVERIFY(!state.busy());
}

// A QCoreApplication is enough, as no widget is made, but it is needed: the countdown's ticks
// arrive through its event loop.
QTEST_GUILESS_MAIN(TestLoginForm)
#include "tst_login_form.moc"
