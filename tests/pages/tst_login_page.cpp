/*
 * Works the login page as a user would, by typing, clicking and pressing buttons by their labels,
 * and compares what it shows with what reached the local service. Each test builds its own
 * PageFixture, opens it and in most cases calls push(), which starts a coroutine that waits for
 * the page to be popped. The pop's value lands in m_result and then m_closed turns true, so a test
 * waits for m_closed before it reads the result. Tests that leave the page open end with
 * finishPush(). Widgets are found by object name, which ties these tests to the names the page
 * gives them.
 */
#include "log_capture.h"
#include "page_fixture.h"
#include "pages/login_page.h"
#include "pages/page_routes.h"
#include "widgets/gradient_button.h"

#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QToolButton>
#include <qcoro/qcorotask.h>

// The login page pushed over the real window, signing in against the local service.
class TestLoginPage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs the slots in this order on one object, so the members below carry over from
    // test to test until push() resets them.
    void opensInPasswordLogin();
    void fieldsFollowModeAndLoginType();
    void validatorsShowTheirMessages_data();
    void validatorsShowTheirMessages();
    void passwordCanBeShown();
    void passwordSignInClosesWithTrue();
    void signInFromTheParsePageEndsItsGuestNotice();
    void refusedSignInKeepsTheTypedValues();
    void smsSignInWithRequestedCode();
    void countdownRunsSixtyTicksThenAllowsAnother();
    void codeRequestFailures_data();
    void codeRequestFailures();
    void registrationSendsThePasswordAsTyped();
    void closingButtonsGiveTheirResults_data();
    void closingButtonsGiveTheirResults();
    void leavingDuringCountdownEndsTheTimer();
    void unexpectedFailureEndsBusy();
    void passwordStaysOutOfSettingsAndOutput();

private:
    // Pushes a login page over the window; `result` and `closed` follow its pop.
    LoginPage *push(PageFixture &f) {
        // Reset first, because an earlier test may have left its own result and a true m_closed
        // behind, and waiting on that would end at once.
        m_closed = false;
        m_result = QVariant();
        auto *page = static_cast<LoginPage *>(createLoginPage(f.scope()));
        // Has to be set before awaitPush is called: a QCoro task runs straight away up to its
        // first co_await, so the navigator is used within that call.
        m_navigator = &f.navigator();
        m_pushed = awaitPush(page);
        return page;
    }
    // Suspended from the push until the pop. The result is stored before m_closed is set, so
    // whoever sees m_closed true can read it.
    QCoro::Task<> awaitPush(QWidget *page) {
        m_result = co_await m_navigator->push(page);
        m_closed = true;
    }
    // Object names are the field's name plus "Input", so "account" finds "accountInput".
    static QLineEdit *input(QWidget *page, const char *name) {
        return page->findChild<QLineEdit *>(QString::fromLatin1(name) + QStringLiteral("Input"));
    }
    // The names come in the order of this list, not in the order on screen. All five inputs have
    // to exist in either mode, as the ones not in use are hidden, not removed.
    static QStringList shownInputs(QWidget *page) {
        QStringList names;
        for (const char *name : {"account", "mobile", "code", "password", "confirm"}) {
            if (input(page, name)->isVisible())
                names.append(QString::fromLatin1(name));
        }
        return names;
    }
    // Gives an empty string when the label is hidden, so text left over in a hidden label does not
    // count as a message. A label inside a hidden field is not visible either.
    static QString messageOf(QWidget *page, const char *name) {
        auto *field =
            page->findChild<QWidget *>(QString::fromLatin1(name) + QStringLiteral("Field"));
        auto *label = field->findChild<QLabel *>(QStringLiteral("fieldMessage"));
        return label->isVisible() ? label->text() : QString();
    }
    // The line under test is the form's common error, apart from the messages of single fields; as
    // there, hidden means empty.
    static QString errorLine(QWidget *page) {
        auto *label = page->findChild<QLabel *>(QStringLiteral("loginError"));
        return label->isVisible() ? label->text() : QString();
    }
    // Found as a child object of the page, which gives the tests access to the tick interval that
    // the page's widgets do not offer.
    static LoginFormState *formState(QWidget *page) {
        return page->findChild<LoginFormState *>(QStringLiteral("loginFormState"));
    }
    static QAbstractButton *button(QWidget *page, const char *name) {
        return page->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }
    // Ends the push while the fixture is still alive. m_pushed belongs to the test object and
    // would otherwise still be waiting on a navigator that goes with the fixture.
    void finishPush() {
        if (!m_closed)
            m_navigator->pop();
        QTRY_VERIFY(m_closed);
    }

    // Points into the fixture of the running test, so it is good only until that test returns;
    // push() sets it anew.
    Navigator *m_navigator = nullptr;
    QCoro::Task<> m_pushed;
    bool m_closed = false;
    // Three outcomes are told apart: true after signing in, false for going on as a guest, and an
    // invalid QVariant for the back button.
    QVariant m_result;
};

void TestLoginPage::opensInPasswordLogin() {
    PageFixture f;
    f.open();
    LoginPage *page = push(f);
    QVERIFY(page->isVisible());
    // The page opens in login mode with the password type; the tests below count on that start and
    // press a switch only when they need another one.
    QCOMPARE(shownInputs(page), QStringList({"account", "password"}));
    QVERIFY(button(page, "passwordLoginChip")->property("selected").toBool());
    QVERIFY(!button(page, "smsLoginChip")->property("selected").toBool());
    QVERIFY(button(page, "loginTab")->property("selected").toBool());
    QCOMPARE(input(page, "password")->echoMode(), QLineEdit::Password);
    QVERIFY(button(page, "backButton")->isVisible());
    QCOMPARE(button(page, "loginSubmit")->text(), QStringLiteral("登录"));
    // A screen reader announces each field by its hint.
    for (const QString &hint :
         {QStringLiteral("账号：用户名或手机号"), QStringLiteral("密码：6~32 位")})
        QVERIFY2(findAccessible(page, QAccessible::EditableText, hint), qPrintable(hint));
    finishPush();
}

void TestLoginPage::fieldsFollowModeAndLoginType() {
    PageFixture f;
    f.open();
    LoginPage *page = push(f);
    QTest::keyClicks(input(page, "account"), QStringLiteral("alice"));
    QTest::keyClicks(input(page, "password"), QStringLiteral("secret-1"));

    // Buttons are pressed by their label here, so a changed label fails the test as well.
    QVERIFY(pressAndWait(page, QStringLiteral("验证码登录")));
    QCOMPARE(shownInputs(page), QStringList({"mobile", "code"}));
    QVERIFY(button(page, "smsLoginChip")->property("selected").toBool());
    QVERIFY(findAccessible(page, QAccessible::EditableText, QStringLiteral("手机号")));
    QVERIFY(findAccessible(page, QAccessible::EditableText, QStringLiteral("短信验证码")));
    QTest::keyClicks(input(page, "mobile"), QStringLiteral("13900000009"));

    // In login mode this label belongs to the register tab alone, as the submit button reads "登录".
    QVERIFY(pressAndWait(page, QStringLiteral("注册")));
    QCOMPARE(shownInputs(page), QStringList({"mobile", "code", "password", "confirm"}));
    QVERIFY(!button(page, "smsLoginChip")->isVisible());
    QCOMPARE(button(page, "loginSubmit")->text(), QStringLiteral("注册并登录"));
    // The shared fields keep what was typed in the other mode.
    QCOMPARE(input(page, "mobile")->text(), QStringLiteral("13900000009"));
    QCOMPARE(input(page, "password")->text(), QStringLiteral("secret-1"));
    QTest::keyClicks(input(page, "confirm"), QStringLiteral("secret-1"));

    // Means the tab: in register mode the submit button reads "注册并登录", so "登录" does not match it.
    QVERIFY(pressAndWait(page, QStringLiteral("登录")));
    QCOMPARE(shownInputs(page), QStringList({"mobile", "code"})); // the login type is kept
    QVERIFY(input(page, "confirm")->text().isEmpty());            // only confirm is emptied
    QVERIFY(pressAndWait(page, QStringLiteral("密码登录")));
    QCOMPARE(shownInputs(page), QStringList({"account", "password"}));
    // The account field was hidden through both switches and still holds its text.
    QCOMPARE(input(page, "account")->text(), QStringLiteral("alice"));
    finishPush();
}

// One field of each kind through the whole page (every rule: tst_login_form).
void TestLoginPage::validatorsShowTheirMessages_data() {
    QTest::addColumn<QString>("mode"); // password, sms or register
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    // A submission goes to one of three paths: by login type in login mode, and to the register
    // path in register mode.
    QTest::addColumn<QString>("path"); // where the corrected form goes
    const QString login = QStringLiteral("/mp.account/login");
    const QString sms = QStringLiteral("/mp.account/smsLogin");
    QTest::newRow("account") << "password"
                             << "account"
                             << "ab"
                             << "请输入手机号或字母开头的 3~20 位账号" << login;
    QTest::newRow("mobile") << "sms"
                            << "mobile"
                            << "1391234567"
                            << "手机号格式不正确" << sms;
    QTest::newRow("code") << "sms"
                          << "code"
                          << "   "
                          << "请输入验证码" << sms;
    QTest::newRow("password") << "password"
                              << "password"
                              << "12345"
                              << "密码长度需为 6~32 位" << login;
    // The trailing blank is the whole difference from the password "secret-1", so this row fails
    // if the page trims either of the two.
    QTest::newRow("confirm") << "register"
                             << "confirm"
                             << "secret-1 "
                             << "两次输入的密码不一致"
                             << "/mp.account/register";
}

void TestLoginPage::validatorsShowTheirMessages() {
    QFETCH(QString, mode);
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, path);
    PageFixture f;
    f.open();
    LoginPage *page = push(f);
    // There is no branch for "password", as the page opens in that state.
    if (mode == u"sms")
        QVERIFY(pressAndWait(page, QStringLiteral("验证码登录")));
    else if (mode == u"register")
        QVERIFY(pressAndWait(page, QStringLiteral("注册")));
    // Every field valid but the row's own; the service refuses the code and the password.
    const QList<std::pair<const char *, QString>> valid = {{"account", f.account},
                                                           {"mobile", f.mobile},
                                                           {"code", QStringLiteral("654321")},
                                                           {"password", "secret-1"},
                                                           {"confirm", "secret-1"}};
    // The hidden inputs are filled too, which does no harm and lets one list serve all three
    // modes.
    for (const auto &[name, value] : valid)
        input(page, name)->setText(value);
    // Kept as a QByteArray because it can be passed on as a C string and also compares by content
    // with the names in the list; two plain pointers would compare by address.
    const QByteArray name = field.toLatin1();
    input(page, name.constData())->setText(text);
    // Drops whatever opening the window has sent, so that the counts below cover this form alone.
    f.sim.service().clearRequests();

    auto *submit = page->findChild<GradientButton *>(QStringLiteral("loginSubmit"));
    QTest::mouseClick(submit, Qt::LeftButton);
    // Compared without waiting: validation runs within the click, before any event is processed.
    QCOMPARE(messageOf(page, name.constData()), message);
    for (const auto &[other, value] : valid) {
        if (input(page, other)->isVisible() && name != other)
            QCOMPARE(messageOf(page, other), QString());
    }
    // Refused on the spot: a submission would be busy from the press on.
    QVERIFY(!submit->isLoading());

    // The corrected form goes out and is answered; it is the only request.
    for (const auto &[other, value] : valid) {
        if (name == other)
            input(page, other)->setText(value);
    }
    QTest::mouseClick(submit, Qt::LeftButton);
    // The busy state begins within the click as well, which gives the check before it its meaning:
    // had the faulty form gone out, the button would be loading there.
    QVERIFY(submit->isLoading());
    // Waits for any error text at all. The answer is a refusal in every row, and its wording is
    // not the concern here.
    QTRY_VERIFY_WITH_TIMEOUT(!errorLine(page).isEmpty(), 20000);
    QCOMPARE(f.sim.service().requests(path).size(), 1);
    // The total is 1 as well as the count for the path, so the faulty form sent nothing to any
    // path.
    QCOMPARE(f.sim.service().requests().size(), 1);
    QCOMPARE(messageOf(page, name.constData()), QString());
    finishPush();
}

void TestLoginPage::passwordCanBeShown() {
    PageFixture f;
    f.open();
    LoginPage *page = push(f);
    auto *toggle = page->findChild<QToolButton *>(QStringLiteral("passwordToggle"));
    // The label names what a press will do, not the present state: it offers to show while the
    // password is hidden.
    QCOMPARE(toggle->toolTip(), QStringLiteral("显示密码"));
    QVERIFY(pressAndWait(page, QStringLiteral("显示密码")));
    QCOMPARE(input(page, "password")->echoMode(), QLineEdit::Normal);
    QCOMPARE(toggle->toolTip(), QStringLiteral("隐藏密码"));
    QVERIFY(pressAndWait(page, QStringLiteral("隐藏密码")));
    QCOMPARE(input(page, "password")->echoMode(), QLineEdit::Password);
    // The tooltip and the accessible name have to change together, so the test looks at one after
    // the first press and the other after the second.
    QCOMPARE(toggle->accessibleName(), QStringLiteral("显示密码"));
    finishPush();
}

void TestLoginPage::passwordSignInClosesWithTrue() {
    PageFixture f;
    f.open();
    QVERIFY(!f.scope().account().state().value());
    LoginPage *page = push(f);
    // The outer blanks are there for the check on the request below, which expects the plain
    // account name.
    QTest::keyClicks(input(page, "account"), QStringLiteral("  alice "));
    QTest::keyClicks(input(page, "password"), f.password);
    // The answer comes late, so the busy state can be looked at.
    f.sim.service().setFault(QStringLiteral("/mp.account/login"), sim::Fault::delayed(600, 1));
    // In login mode the password is the last field, so Return submits; in register mode it moves
    // on to the confirmation instead.
    QTest::keyClick(input(page, "password"), Qt::Key_Return);

    QVERIFY(page->findChild<GradientButton *>()->isLoading());
    // These would change the form or close the page under a running submission, so they are
    // disabled until the answer comes.
    for (const char *name : {"loginTab", "registerTab", "smsLoginChip", "passwordLoginChip",
                             "guestButton", "passwordToggle"})
        QVERIFY2(!button(page, name)->isEnabled(), name);
    for (const char *name : {"account", "password"})
        QVERIFY2(!input(page, name)->isEnabled(), name);
    // Pressing the switches and the guest button while busy does nothing.
    QTest::mouseClick(button(page, "registerTab"), Qt::LeftButton);
    QTest::mouseClick(button(page, "smsLoginChip"), Qt::LeftButton);
    // The return value is left unread, as the button is disabled; what counts is that the fields
    // stay the same and the page stays open.
    pressAndWait(page, QStringLiteral("暂不登录，继续以游客身份使用"));
    QCOMPARE(shownInputs(page), QStringList({"account", "password"}));
    QVERIFY(!m_closed);

    QTRY_VERIFY_WITH_TIMEOUT(m_closed, 20000);
    QCOMPARE(m_result, QVariant(true));
    const auto login = f.sim.service().requests(QStringLiteral("/mp.account/login"));
    QCOMPARE(login.size(), 1);
    QCOMPARE(login.constFirst().formValue(QStringLiteral("account")), f.account); // trimmed
    // The account state was empty before the page was pushed, so this value can come only from the
    // sign-in. The balance on the next line shows that the auth state followed too.
    QCOMPARE(f.scope().account().state().value(), std::optional<QString>(f.account));
    QCOMPARE(f.scope().auth().state().value()->remainCount, f.accountBalance);

    // The mine page shows the account and offers to sign out.
    f.selectTile(5);
    QWidget *mine = f.shellPage(5);
    QCOMPARE(mine->findChild<QLabel *>(QStringLiteral("mineAccount"))->text(), f.account);
    QVERIFY(findAccessible(mine, QAccessible::PushButton, QStringLiteral("退出登录")));
    // The sign-in offer has to go as the sign-out button comes; finding only the latter would not
    // show that.
    QVERIFY(!findAccessible(mine, QAccessible::PushButton, QStringLiteral("登录 / 注册")));
}

void TestLoginPage::signInFromTheParsePageEndsItsGuestNotice() {
    PageFixture f;
    f.open();
    QWidget *parsePage = f.shellPage(0);
    // Looks the box up anew at each call and treats a missing one like a hidden one, so it works
    // whether the page hides the notice or deletes it.
    const auto notice = [parsePage] {
        auto *box = parsePage->findChild<QWidget *>(QStringLiteral("guestNotice"));
        return box && box->isVisible();
    };
    QVERIFY(notice());
    QVERIFY(pressAndWait(parsePage, QStringLiteral("登录")));
    // The parse page pushed this one itself, not push(), so m_closed and m_result do not follow
    // it. The test watches the navigator's depth instead.
    QWidget *page = f.navigator().top();
    QCOMPARE(page->objectName(), QStringLiteral("loginPage"));
    QVERIFY(button(page, "backButton")->isVisible());
    input(page, "account")->setText(f.account);
    input(page, "password")->setText(f.password);
    // Taken by object name, since in login mode the login tab and the submit button both read
    // "登录".
    QVERIFY(pressAndWait(button(page, "loginSubmit")));
    QTRY_COMPARE_WITH_TIMEOUT(f.navigator().depth(), 1, 20000);
    QVERIFY(parsePage->isVisible());
    // Waited for, as the notice follows the account state and need not be gone at the moment the
    // page is popped.
    QTRY_VERIFY(!notice());
}

void TestLoginPage::refusedSignInKeepsTheTypedValues() {
    PageFixture f;
    f.open();
    LoginPage *page = push(f);
    input(page, "account")->setText(f.account);
    input(page, "password")->setText(QStringLiteral("pw-wrong"));
    QVERIFY(pressAndWait(button(page, "loginSubmit")));
    QTRY_COMPARE_WITH_TIMEOUT(errorLine(page), QStringLiteral("账号或密码错误"), 20000);
    // A refusal leaves the page open with both values in place, so that the user can correct one
    // and try again. The checks below make sure the form is usable again and nobody is signed in.
    QVERIFY(!m_closed);
    QCOMPARE(input(page, "account")->text(), f.account);
    QCOMPARE(input(page, "password")->text(), QStringLiteral("pw-wrong"));
    QVERIFY(input(page, "account")->isEnabled() && button(page, "guestButton")->isEnabled());
    QVERIFY(!page->findChild<GradientButton *>()->isLoading());
    QVERIFY(!f.scope().account().state().value());

    // Switching the login type clears the error line.
    QVERIFY(pressAndWait(page, QStringLiteral("验证码登录")));
    QCOMPARE(errorLine(page), QString());
    finishPush();
}

void TestLoginPage::smsSignInWithRequestedCode() {
    PageFixture f;
    f.open();
    LoginPage *page = push(f);
    QVERIFY(pressAndWait(page, QStringLiteral("验证码登录")));
    QTest::keyClicks(input(page, "mobile"), f.mobile);
    QVERIFY(pressAndWait(page, QStringLiteral("获取验证码")));
    // The snack reports success, and the countdown starts with it, so the button is read straight
    // after, before a tick turns 60 into 59.
    QTRY_COMPARE_WITH_TIMEOUT(snackTexts(f.window.get()), QStringList({"验证码已发送"}), 20000);
    QCOMPARE(button(page, "sendCodeButton")->text(), QStringLiteral("60 s"));
    QVERIFY(!button(page, "sendCodeButton")->isEnabled());
    const auto sent = f.sim.service().requests(QStringLiteral("/mp.account/sendCode"));
    QCOMPARE(sent.size(), 1);
    // The whole form is compared, not a single value, so an extra field in the request fails too.
    QCOMPARE(sent.constFirst().form, (QList<QPair<QString, QString>>{{"mobile", f.mobile}}));

    const QString code = f.sim.service().lastSmsCode(f.mobile);
    QVERIFY(!code.isEmpty());
    // A leading blank, as pasting may bring. The request below has to carry the code without it.
    QTest::keyClicks(input(page, "code"), QStringLiteral(" ") + code);
    QTest::keyClick(input(page, "code"), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(m_closed, 20000);
    QCOMPARE(m_result, QVariant(true));
    const auto login = f.sim.service().requests(QStringLiteral("/mp.account/smsLogin"));
    QCOMPARE(login.size(), 1);
    QCOMPARE(login.constFirst().formValue(QStringLiteral("sms_code")), code);
    // Signed in by SMS, the account goes by its mobile number.
    QCOMPARE(f.scope().account().state().value(), std::optional<QString>(f.mobile));
}

// The page draws its countdown (its rules: tst_login_form).
void TestLoginPage::countdownRunsSixtyTicksThenAllowsAnother() {
    PageFixture f;
    f.open();
    LoginPage *page = push(f);
    LoginFormState *state = formState(page);
    state->setTickInterval(std::chrono::hours(1)); // still while the first reading is taken
    QVERIFY(pressAndWait(page, QStringLiteral("注册")));
    QTest::keyClicks(input(page, "mobile"), QStringLiteral("13900000123"));
    QAbstractButton *send = button(page, "sendCodeButton");
    QVERIFY(pressAndWait(page, QStringLiteral("获取验证码")));
    QTRY_COMPARE_WITH_TIMEOUT(send->text(), QStringLiteral("60 s"), 20000);
    QVERIFY(!send->isEnabled());

    // The countdown goes on across mode and type switches.
    QVERIFY(pressAndWait(page, QStringLiteral("登录")));
    QVERIFY(pressAndWait(page, QStringLiteral("验证码登录")));
    QCOMPARE(send->text(), QStringLiteral("60 s"));

    // A fast countdown from here: the button reads each second, then is pressable again.
    QStringList readings;
    // Qt calls slots in the order they were connected. This one comes after those made while the
    // page was built, so the button already shows the new text when it is read.
    connect(state, &LoginFormState::changed, page, [&] { readings.append(send->text()); });
    // Takes effect on the countdown already running; without that, the next tick would be an hour
    // away and the wait below would time out.
    state->setTickInterval(std::chrono::milliseconds(5));
    QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 20000);
    QCOMPARE(send->text(), QStringLiteral("获取验证码"));
    // The last reading is the idle text, so the one before it is the final second. value() gives
    // an empty string for an index out of range, which fails the comparison instead of ending the
    // program.
    QCOMPARE(readings.value(readings.size() - 2), QStringLiteral("1 s"));

    // Another code may be asked for now.
    QVERIFY(pressAndWait(page, QStringLiteral("获取验证码")));
    // Two in total: the request that started the countdown and this one.
    QTRY_COMPARE_WITH_TIMEOUT(f.sim.service().requestCount(QStringLiteral("/mp.account/sendCode")),
                              2, 20000);
    finishPush();
}

void TestLoginPage::codeRequestFailures_data() {
    QTest::addColumn<QString>("mobile");
    QTest::addColumn<QByteArray>("answer"); // empty: the connection is dropped
    QTest::addColumn<QString>("error");
    QTest::addColumn<int>("requests");
    // The first two rows are refused by the form itself, so the service sees 0 requests.
    QTest::newRow("empty") << "" << QByteArray() << "请输入正确的手机号" << 0;
    QTest::newRow("malformed") << "1390000" << QByteArray() << "请输入正确的手机号" << 0;
    QTest::newRow("refused") << "13900000002"
                             << QByteArray(R"({"code":0,"msg":"发送太频繁","data":null})")
                             << "发送太频繁" << 1;
    // A refusal that brings no text gets the page's own wording, so the error line is not left
    // empty.
    QTest::newRow("refused without message")
        << "13900000002" << QByteArray(R"({"code":0,"msg":"","data":null})") << "验证码发送失败"
        << 1;
    // One press, yet 2 requests: a dropped connection is tried once more before the error shows.
    // The refusals above were answered and are not repeated.
    QTest::newRow("no connection")
        << "13900000002" << QByteArray("drop") << "网络连接失败，请检查网络" << 2;
}

void TestLoginPage::codeRequestFailures() {
    QFETCH(QString, mobile);
    QFETCH(QByteArray, answer);
    QFETCH(QString, error);
    QFETCH(int, requests);
    PageFixture f;
    f.open();
    LoginPage *page = push(f);
    QVERIFY(pressAndWait(page, QStringLiteral("验证码登录")));
    input(page, "mobile")->setText(mobile);
    const QString path = QStringLiteral("/mp.account/sendCode");
    // The word "drop" makes the service cut the connection, and other text is sent back as the
    // body of the answer. An empty value sets no fault, which suits the rows that send nothing.
    if (answer == "drop")
        f.sim.service().setFault(path, sim::Fault::dropped());
    else if (!answer.isEmpty())
        f.sim.service().setFault(path, sim::Fault::rawBody(answer));
    QVERIFY(pressAndWait(page, QStringLiteral("获取验证码")));
    QTRY_COMPARE_WITH_TIMEOUT(errorLine(page), error, 20000);
    QCOMPARE(f.sim.service().requestCount(path), requests);
    QAbstractButton *send = button(page, "sendCodeButton");
    // The idle text shows that a failure starts no countdown.
    QCOMPARE(send->text(), QStringLiteral("获取验证码"));
    QVERIFY(send->isEnabled());
    QCOMPARE(input(page, "mobile")->text(), mobile);
    finishPush();
}

void TestLoginPage::registrationSendsThePasswordAsTyped() {
    PageFixture f;
    f.open();
    LoginPage *page = push(f);
    QVERIFY(pressAndWait(page, QStringLiteral("注册")));
    // Blanks at both ends and in the middle, 10 characters in all, so trimming or folding anywhere
    // on the way to the service would show.
    const QString password = QStringLiteral(" pw new 7 ");
    input(page, "mobile")->setText(QStringLiteral("13900000077"));
    input(page, "code")->setText(QStringLiteral("123456"));
    input(page, "password")->setText(password);
    // Enter in the password field moves on in register mode.
    input(page, "password")->setFocus();
    // The confirmation is still empty here, so submitting from this field would be too early.
    QTest::keyClick(input(page, "password"), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), input(page, "confirm"));
    QVERIFY(!m_closed);
    // Typed without a click into the field, as the step before has already moved the focus there.
    QTest::keyClicks(input(page, "confirm"), password);
    QVERIFY(pressAndWait(page, QStringLiteral("注册并登录")));
    QTRY_VERIFY_WITH_TIMEOUT(m_closed, 20000);
    QCOMPARE(m_result, QVariant(true));
    const auto registered = f.sim.service().requests(QStringLiteral("/mp.account/register"));
    QCOMPARE(registered.size(), 1);
    QCOMPARE(registered.constFirst().formValue(QStringLiteral("password")), password);
    // Registering signs the user in as well, with the mobile number as the account name.
    QCOMPARE(f.scope().account().state().value(), std::optional<QString>("13900000077"));
}

void TestLoginPage::closingButtonsGiveTheirResults_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QVariant>("result");
    QTest::newRow("guest") << "暂不登录，继续以游客身份使用" << QVariant(false);
    // An invalid QVariant, not false: going back makes no choice, while the guest button makes
    // one.
    QTest::newRow("back") << "返回" << QVariant();
}

void TestLoginPage::closingButtonsGiveTheirResults() {
    QFETCH(QString, label);
    QFETCH(QVariant, result);
    PageFixture f;
    f.open();
    // A QPointer turns null when its object is deleted, which lets the test see the page go. A
    // plain pointer would dangle.
    QPointer<LoginPage> page = push(f);
    QVERIFY(pressAndWait(page, label));
    QTRY_VERIFY(m_closed);
    QCOMPARE(m_result, result);
    // Waited for separately, because the page is deleted some time after the pop has been
    // reported.
    QTRY_VERIFY(page.isNull());
    QCOMPARE(f.navigator().depth(), 1);
    QVERIFY(!f.scope().account().state().value());
}

// The countdown belongs to the page: it goes when the page is closed (a tick that comes
// between the close and the page's deletion: tst_login_form).
void TestLoginPage::leavingDuringCountdownEndsTheTimer() {
    PageFixture f;
    f.open();
    QPointer<LoginPage> page = push(f);
    QPointer<LoginFormState> state = formState(page);
    // At 20 ms, 60 ticks take 1.2 seconds: quick enough to tick during the test, slow enough for
    // the back button to be pressed while it runs.
    state->setTickInterval(std::chrono::milliseconds(20));
    QVERIFY(pressAndWait(page, QStringLiteral("验证码登录")));
    input(page, "mobile")->setText(f.mobile);
    QVERIFY(pressAndWait(page, QStringLiteral("获取验证码")));
    // The countdown starts only when the service has answered, so leaving any earlier would close
    // the page with a request still running.
    QTRY_VERIFY_WITH_TIMEOUT(state->countdownRunning(), 20000);
    QVERIFY(pressAndWait(page, QStringLiteral("返回")));
    QTRY_VERIFY(m_closed);
    QTRY_VERIFY(page.isNull());
    // No wait is needed, as the state is a child of the page and is deleted together with it.
    QVERIFY(state.isNull());
    QCOMPARE(f.navigator().depth(), 1);
    QVERIFY(f.window->shell()->isVisible());
}

void TestLoginPage::unexpectedFailureEndsBusy() {
    PageFixture f;
    f.open();
    LoginPage *page = push(f);
    // The settings file cannot be written: the sign-in itself succeeds, saving the account
    // name fails.
    const QSettings settings;
    // Makes a directory where the settings file belongs, so that opening it for writing fails. The
    // path comes from a QSettings built from the application's names.
    QVERIFY(QDir().mkpath(settings.fileName()));
    input(page, "account")->setText(f.account);
    input(page, "password")->setText(f.password);
    QVERIFY(pressAndWait(button(page, "loginSubmit")));
    // The failure comes from inside the program and has no text from the service, so the general
    // login message is shown.
    QTRY_COMPARE_WITH_TIMEOUT(errorLine(page), QStringLiteral("登录失败，请稍后重试"), 20000);
    QVERIFY(!page->findChild<GradientButton *>()->isLoading());
    QVERIFY(input(page, "account")->isEnabled());
    QVERIFY(!m_closed);
    // Clears the path again, as the next test reads the settings file from the same place.
    QVERIFY(QDir(settings.fileName()).removeRecursively());
    finishPush();
}

void TestLoginPage::passwordStaysOutOfSettingsAndOutput() {
    PageFixture f;
    f.open();
    QString printed;
    {
        // The capture covers the whole life of the page, from its creation to the answer, and its
        // text is copied out before the block ends and `log` goes.
        const LogCapture log(true);
        LoginPage *page = push(f);
        input(page, "account")->setText(f.account);
        input(page, "password")->setText(f.password);
        QVERIFY(pressAndWait(button(page, "loginSubmit")));
        QTRY_VERIFY_WITH_TIMEOUT(m_closed, 20000);
        printed = log.printed();
    }
    QCOMPARE(m_result, QVariant(true));

    QVERIFY2(!printed.contains(f.password), qPrintable(printed));
    const QSettings settings;
    QFile file(settings.fileName());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(settings.fileName()));
    const QByteArray onDisk = file.readAll();
    // Finding the account name proves that the sign-in was really written to this file; without
    // that, the missing password would prove nothing.
    QVERIFY(onDisk.contains(f.account.toUtf8()));
    QVERIFY2(!onDisk.contains(f.password.toUtf8()), onDisk.constData());
}

// Written out instead of using QTEST_MAIN, because the organization name has to be set before the
// tests run: the QSettings objects made without arguments take their file from it.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The executable's own name keeps its keychain entries apart from tests running beside it.
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    TestLoginPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_login_page.moc"
