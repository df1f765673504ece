/*
 * Puts the session through each user operation against a simulated service, then compares what the
 * controllers publish with what the stores hold and which requests went out. Every test builds its
 * SessionFixture before its ProviderScope, so the controllers are gone before the service they
 * talk to. Every test also goes through startAsGuest first, so the start-up sign-in is finished
 * before the operation under test begins. Tests that count requests clear the service's log after
 * their preparation, or allow for the earlier requests in the expected number.
 */
#include "log_capture.h"
#include "session_fixture.h"
#include "store/points_config_provider.h"

#include <QFile>
#include <QSettings>

// The session operations after start-up: sign-ins, registration, sign-out, return to guest,
// refresh, and the price list holder.
class TestSession : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls a slot ending in _data before the slot of the same name and runs that one once
    // per row, so the two names must stay in step.
    void signInsSaveTheAccount_data();
    void signInsSaveTheAccount();
    void failedSignInKeepsThePreviousAccount();
    void smsAccountFallsBackToDeviceOnRejection();
    void signOutClearsAndSignsInAsGuest();
    void toGuestLeavesTheToken();
    void failedRefreshKeepsTheLastProfile();
    void operationsRaiseWhenTheControllerGoes_data();
    void operationsRaiseWhenTheControllerGoes();
    void unreachableReloginKeepsAccountAndRejection();
    void secretsStayOutOfSettingsAndDebugOutput();
    void priceListIsFetchedOnceUntilInvalidated();
};

namespace {

// Starts a run as the device's guest and waits for it.
void startAsGuest(ProviderScope &scope) {
    AuthController &auth = scope.auth();
    scope.account();
    // The wait runs the event loop, which lets the start-up requests finish.
    QTRY_VERIFY(!auth.state().isLoading());
    QCOMPARE(balanceOf(auth), SessionFixture::guestBalance);
}

// Records the forms an AccountController publishes from now on.
struct FormRecorder {
    // The lambda keeps a pointer to this recorder and a reference to the controller. With context
    // as the receiver, the connection ends when the recorder is destroyed.
    explicit FormRecorder(AccountController &account) {
        QObject::connect(&account, &AccountController::changed, &context, [this, &account] {
            const auto &state = account.state();
            // Loading is tested first, so a state that is loading is recorded as such even if it
            // still holds an account name.
            forms.append(state.isLoading() ? QStringLiteral("loading")
                                           : state.value().value_or(QStringLiteral("nothing")));
        });
    }
    QObject context;
    QList<QString> forms;
};

} // namespace

void TestSession::signInsSaveTheAccount_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("savedAccount");
    QTest::addColumn<bool>("passwordSaved");
    // Only a sign-in that had a password leaves one in CredentialStore, which is why the SMS row
    // expects false.
    QTest::newRow("password") << "signIn" << SessionFixture::account << true;
    QTest::newRow("sms") << "signInBySms" << SessionFixture::mobile << false;
    QTest::newRow("registration") << "signUp"
                                  << "13900000002" << true;
}

void TestSession::signInsSaveTheAccount() {
    QFETCH(QString, operation);
    QFETCH(QString, savedAccount);
    QFETCH(bool, passwordSaved);
    SessionFixture f;
    ProviderScope scope;
    startAsGuest(scope);
    // Read before the sign-in, so that the last check can tell the new user's token from the
    // guest's.
    const std::optional<QString> guestToken = waitTask(TokenStore::get());
    AccountController &account = scope.account();

    // In the registration row savedAccount is also the number being registered, so the same column
    // serves as input and as expected result.
    if (operation == u"signIn")
        waitTask(account.signIn(f.account, f.password));
    else if (operation == u"signInBySms")
        waitTask(account.signInBySms(f.mobile, QStringLiteral("123456")));
    else
        waitTask(
            account.signUp(savedAccount, QStringLiteral("pw-new-22"), QStringLiteral("123456")));

    // The new user's profile is published before the operation completes.
    QVERIFY(!scope.auth().state().isLoading());
    // A newly registered user starts with 20 in the simulated service, while the password and SMS
    // rows both expect the fixture's account balance.
    QCOMPARE(balanceOf(scope.auth()),
             operation == u"signUp" ? qint64(20) : SessionFixture::accountBalance);
    // The name is checked twice: as published by the controller, and as read back from the store.
    QCOMPARE(account.state().value(), savedAccount);
    QCOMPARE(f.stored(&AccountStore::get), savedAccount);
    QCOMPARE(f.stored(&CredentialStore::get).has_value(), passwordSaved);
    QVERIFY(f.stored(&TokenStore::get) != guestToken);
}

void TestSession::failedSignInKeepsThePreviousAccount() {
    SessionFixture f;
    ProviderScope scope;
    startAsGuest(scope);
    AccountController &account = scope.account();
    const FormRecorder recorder(account);
    const QList<QString> &forms = recorder.forms;

    try {
        waitTask(account.signIn(f.account, QStringLiteral("pw-wrong")));
        // Without this line a sign-in that wrongly succeeded would skip the catch block and go on
        // to the later checks.
        QFAIL("the sign-in should fail");
    } catch (const ApiException &e) {
        QCOMPARE(e.message, QStringLiteral("账号或密码错误"));
    }
    // The state passes through loading and returns to having no account, because the client was a
    // guest before the attempt.
    QCOMPARE(forms, (QList<QString>{"loading", "nothing"}));
    QCOMPARE(f.stored(&AccountStore::get), std::nullopt);
    QCOMPARE(f.stored(&CredentialStore::get), std::nullopt);
    QCOMPARE(balanceOf(scope.auth()), SessionFixture::guestBalance);
}

void TestSession::smsAccountFallsBackToDeviceOnRejection() {
    SessionFixture f;
    ProviderScope scope;
    startAsGuest(scope);
    waitTask(scope.account().signInBySms(f.mobile, QStringLiteral("123456")));
    QCOMPARE(f.stored(&CredentialStore::get), std::nullopt);

    // Expiring the tokens makes the refresh meet a rejection; clearing the log leaves only the
    // requests of that refresh to be counted.
    f.sim.service().expireAllTokens();
    f.sim.service().clearRequests();
    waitTask(scope.auth().refresh());
    // No password was saved, so no account sign-in is tried and the device signs in instead. The
    // profile becomes the guest's, yet the account name stays, both published and stored.
    QCOMPARE(f.count("/mp.account/login"), 0);
    QCOMPARE(f.count("/mp.user/login"), 1);
    QCOMPARE(balanceOf(scope.auth()), SessionFixture::guestBalance);
    QCOMPARE(scope.account().state().value(), f.mobile);
    QCOMPARE(f.stored(&AccountStore::get), f.mobile);
}

void TestSession::signOutClearsAndSignsInAsGuest() {
    SessionFixture f;
    ProviderScope scope;
    startAsGuest(scope);
    AccountController &account = scope.account();
    waitTask(account.signIn(f.account, f.password));
    QCOMPARE(balanceOf(scope.auth()), SessionFixture::accountBalance);
    const FormRecorder recorder(account);
    const QList<QString> &forms = recorder.forms;
    // When the account publishes "guest", its name, password and token are already gone.
    std::optional<bool> clearedWhenPublished;
    // The stores are read inside the signal, at the moment of publication. Only the first state
    // that is not loading counts: once the optional is set, later signals leave it alone.
    connect(&account, &AccountController::changed, this, [&] {
        if (!account.state().isLoading() && !clearedWhenPublished)
            clearedWhenPublished = !f.stored(&AccountStore::get) &&
                                   !f.stored(&CredentialStore::get) && !f.stored(&TokenStore::get);
    });
    // Cleared after the sign-ins above, so the single device sign-in counted below belongs to the
    // sign-out.
    f.sim.service().clearRequests();

    waitTask(account.signOut());
    QCOMPARE(forms, (QList<QString>{"loading", "nothing"}));
    // An optional that was never set differs from true as well, so this also fails if no finished
    // state was published.
    QCOMPARE(clearedWhenPublished, true);
    QCOMPARE(balanceOf(scope.auth()), SessionFixture::guestBalance);
    // The device code outlives the sign-out, and the guest's sign-in sends that same code, so the
    // user returns to the same guest rather than a new one.
    QCOMPARE(f.stored(&DeviceCodeStore::get), f.deviceCode);
    QVERIFY(f.stored(&TokenStore::get)); // the guest's new token
    const auto logins = f.sim.service().requests(QStringLiteral("/mp.user/login"));
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins[0].formValue(QStringLiteral("code")), f.deviceCode);
}

void TestSession::toGuestLeavesTheToken() {
    SessionFixture f;
    ProviderScope scope;
    startAsGuest(scope);
    waitTask(scope.account().signIn(f.account, f.password));
    const std::optional<QString> token = f.stored(&TokenStore::get);
    const FormRecorder recorder(scope.account());
    const QList<QString> &forms = recorder.forms;

    waitTask(scope.account().toGuest());
    // There is no loading step here, unlike in signOut: the account is dropped in one publication,
    // and the token stays the one the account signed in with.
    QCOMPARE(forms, (QList<QString>{"nothing"}));
    QCOMPARE(f.stored(&AccountStore::get), std::nullopt);
    QCOMPARE(f.stored(&CredentialStore::get), std::nullopt);
    QCOMPARE(f.stored(&TokenStore::get), token);
}

void TestSession::failedRefreshKeepsTheLastProfile() {
    SessionFixture f;
    ProviderScope scope;
    startAsGuest(scope);
    sim::Fault fault;
    fault.status = 502;
    f.sim.service().setFault(QStringLiteral("/mp.user/info"), fault);

    // A failed refresh does not throw here; the failure is published in the state, next to the
    // last profile.
    waitTask(scope.auth().refresh());
    QVERIFY(scope.auth().state().hasError());
    QCOMPARE(balanceOf(scope.auth()), SessionFixture::guestBalance);
    try {
        // The state keeps the failure as an exception pointer, so it has to be thrown again to
        // read its message.
        std::rethrow_exception(scope.auth().state().error());
    } catch (const ApiException &e) {
        QCOMPARE(e.message, QStringLiteral("服务异常（502）"));
    }

    f.sim.service().clearFaults();
    // The guest's balance is filed under the device code. Changing it to 5 shows that the second
    // refresh fetched a new profile and did not just clear the error.
    f.sim.service().setBalance(f.deviceCode, 5);
    waitTask(scope.auth().refresh());
    QVERIFY(!scope.auth().state().hasError());
    QCOMPARE(balanceOf(scope.auth()), 5);
}

void TestSession::operationsRaiseWhenTheControllerGoes_data() {
    QTest::addColumn<QString>("operation");
    QTest::newRow("sign-in") << "signIn";
    QTest::newRow("sms sign-in") << "signInBySms";
    QTest::newRow("registration") << "signUp";
    QTest::newRow("sign-out") << "signOut";
}

void TestSession::operationsRaiseWhenTheControllerGoes() {
    QFETCH(QString, operation);
    SessionFixture f;
    // Allocated on the heap so that the test can destroy it, and the controllers with it, in the
    // middle of an operation.
    auto *scope = new ProviderScope;
    startAsGuest(*scope);
    AccountController &account = scope->account();
    // A QCoro task starts running when it is created, so the operation is already under way when
    // the scope is deleted. The reference to the controller must not be used after that.
    QCoro::Task<> task = operation == u"signIn" ? account.signIn(f.account, f.password)
                         : operation == u"signInBySms"
                             ? account.signInBySms(f.mobile, QStringLiteral("123456"))
                         : operation == u"signUp"
                             ? account.signUp(QStringLiteral("13900000003"),
                                              QStringLiteral("pw-new-33"), QStringLiteral("123456"))
                             : account.signOut();
    delete scope; // the controller goes while the operation waits

    // The task outlives the controller and still has to finish, here with the message for a
    // cancelled request.
    const auto failure = failureOf(std::move(task));
    QVERIFY(failure); // never reported as done
    QCOMPARE(failure->message, QStringLiteral("请求已取消"));
}

void TestSession::unreachableReloginKeepsAccountAndRejection() {
    SessionFixture f;
    ProviderScope scope;
    startAsGuest(scope);
    waitTask(scope.account().signIn(f.account, f.password));
    f.sim.service().expireAllTokens();
    // A 503 says nothing about the password, so it must not count as a refusal that would clear
    // the account.
    f.sim.service().setFault(QStringLiteral("/mp.account/login"), sim::Fault::answer(503));
    f.sim.service().clearRequests();

    waitTask(scope.auth().refresh()); // rejected; the re-login cannot sign in
    QVERIFY(scope.auth().state().hasError());
    try {
        std::rethrow_exception(scope.auth().state().error());
    } catch (const ApiException &e) {
        // The refresh first gets the rejection with code -2, then the re-login gets 503. The
        // published error is the first of the two.
        QCOMPARE(e.code, -2); // the request keeps its rejection
    }
    QCOMPARE(balanceOf(scope.auth()), SessionFixture::accountBalance);
    // One account sign-in and no device sign-in: the client does not turn into a guest when the
    // re-login fails this way.
    QCOMPARE(f.count("/mp.account/login"), 1);
    QCOMPARE(f.count("/mp.user/login"), 0);
    QCOMPARE(scope.account().state().value(), f.account);
    QCOMPARE(f.stored(&AccountStore::get), f.account);
    QCOMPARE(f.stored(&CredentialStore::get), f.password);

    // The next request signs in with the saved account again.
    f.sim.service().clearFaults();
    f.sim.service().setBalance(f.account, 12);
    waitTask(scope.auth().refresh());
    QVERIFY(!scope.auth().state().hasError());
    QCOMPARE(balanceOf(scope.auth()), 12);
    // The log was not cleared in between, so 2 is the failed re-login plus the one that now
    // succeeds.
    QCOMPARE(f.count("/mp.account/login"), 2);
}

void TestSession::secretsStayOutOfSettingsAndDebugOutput() {
    SessionFixture f;
    QString debugOutput;
    {
        // Created before the scope, so the output of the start-up is captured too.
        const LogCapture log(true);
        ProviderScope scope;
        startAsGuest(scope);
        // The SMS sign-in comes first, so the account and password of the second one are what the
        // stores hold for the silent re-login and the checks on disk.
        waitTask(scope.account().signInBySms(f.mobile, QStringLiteral("123456")));
        waitTask(scope.account().signIn(f.account, f.password));
        f.sim.service().expireAllTokens();
        waitTask(scope.auth().refresh()); // a silent re-login with the saved password
        debugOutput = log.printed();
    }

    const QString token = f.stored(&TokenStore::get).value_or(QString());
    // Any text contains the empty string, so the searches below need a token that is not empty.
    QVERIFY(!token.isEmpty());
    for (const QString &secret : {token, f.password, f.deviceCode, QStringLiteral("123456")})
        QVERIFY2(!debugOutput.contains(secret), qPrintable(debugOutput));

    const QSettings settings(QCoreApplication::applicationName(),
                             QCoreApplication::applicationName());
    QFile file(settings.fileName());
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(settings.fileName()));
    const QByteArray onDisk = file.readAll();
    // Finding the account name shows that this is the file the client writes to; otherwise the
    // missing secrets below would prove nothing.
    QVERIFY(onDisk.contains(f.account.toUtf8()));
    for (const QString &secret : {token, f.password, f.deviceCode})
        QVERIFY2(!onDisk.contains(secret.toUtf8()), qPrintable(onDisk));
}

void TestSession::priceListIsFetchedOnceUntilInvalidated() {
    SessionFixture f;
    ProviderScope scope;
    startAsGuest(scope);
    PointsConfigProvider &points = scope.pointsConfig();
    QTRY_VERIFY(!points.state().isLoading());
    QCOMPARE(points.state().value()->douyinAudio,
             f.sim.service().price(QStringLiteral("douyin_audio")));
    // Asking the scope again yields the same object and, as the count shows, no second request.
    QCOMPARE(&scope.pointsConfig(), &points);
    QCOMPARE(f.count("/mp.user/points_config"), 1);

    sim::Fault fault;
    fault.status = 500;
    f.sim.service().setFault(QStringLiteral("/mp.user/points_config"), fault);
    points.invalidate();
    // The provider is loading as soon as invalidate returns, before the event loop runs again.
    QVERIFY(points.state().isLoading());
    QVERIFY(points.state().value()); // the last price list stays readable
    QTRY_VERIFY(points.state().hasError());
    // After the failed fetch the state has an error and the earlier price list at once, so readers
    // must not take an error to mean that there is no value.
    QVERIFY(points.state().value());

    f.sim.service().clearFaults();
    f.sim.service().setPrice(QStringLiteral("douyin_audio"), 8);
    points.invalidate();
    QTRY_VERIFY(!points.state().isLoading());
    QCOMPARE(points.state().value()->douyinAudio, 8);
    // Three fetches in all: the first one, the one that failed with 500, and the one that brought
    // the price of 8.
    QCOMPARE(f.count("/mp.user/points_config"), 3);
}

QTEST_GUILESS_MAIN(TestSession)
#include "tst_session.moc"
