/*
 * Prepares the stores and the simulated service as an earlier run could have left them, starts the
 * controllers and checks the profile, the stores and the requests that result. The table-driven
 * tests share one order: sign in and fill the stores, clear the request log, drop the memory
 * copies, and only then create the ProviderScope. Clearing the log last keeps the preparation's
 * own sign-ins out of the counts. Those counts show which way the client took: stored token,
 * account sign-in or device sign-in.
 */
#include "session_fixture.h"

#include <QPointer>

// Every start-up situation: the stores as a previous run left them, the service's answer,
// and who the user is afterwards.
class TestStartup : public QObject {
    Q_OBJECT
private slots:
    void startup_data();
    void startup();
    void firstStartGeneratesTheDeviceCode();
    void reloginKeepsAccountUnlessRefused_data();
    void reloginKeepsAccountUnlessRefused();
    void signInGoesOnWithoutTheController_data();
    void signInGoesOnWithoutTheController();
};

void TestStartup::startup_data() {
    QTest::addColumn<QString>("token"); // none | account | guest (a valid token of either)
    QTest::addColumn<bool>("expired");  // the service rejects every token issued so far
    QTest::addColumn<bool>("accountSaved");
    QTest::addColumn<QString>("password");      // empty: none saved
    QTest::addColumn<QByteArray>("infoAnswer"); // forced answer of the user information
    QTest::addColumn<qint64>("balance");        // of the published profile; -999: none
    QTest::addColumn<bool>("accountAfter");
    QTest::addColumn<bool>("passwordAfter");
    QTest::addColumn<QList<int>>("requests"); // device sign-ins, account sign-ins, user infos

    const QString right = SessionFixture::password;
    const qint64 account = SessionFixture::accountBalance;
    const qint64 guest = SessionFixture::guestBalance;
    const QByteArray none;
    // Code -2 marks a rejected token. Given as infoAnswer, it is the reply to every user
    // information request, however new the token is.
    const QByteArray rejected = R"({"code":-2,"msg":"登录已过期，请重新登录"})";
    // With no token the user information is not requested at all; the profile comes from the
    // answer to the sign-in.
    QTest::newRow("no token: device sign-in")
        << "none" << false << false << "" << none << guest << false << false << QList<int>{1, 0, 0};
    // A saved account and password are not used when the token is missing: the device signs in,
    // and both stay stored.
    QTest::newRow("no token: device sign-in, saved account stays")
        << "none" << false << true << right << none << guest << true << true << QList<int>{1, 0, 0};
    QTest::newRow("token accepted") << "account" << false << true << right << none << account
                                    << true << true << QList<int>{0, 0, 1};
    // Two user information requests: the first is rejected, the account sign-in brings a new
    // token, and the second is accepted.
    QTest::newRow("token rejected: silent account sign-in")
        << "account" << true << true << right << none << account << true << true
        << QList<int>{0, 1, 2};
    // The rejection leads to an account sign-in, its refusal to a device sign-in, and the user
    // information is then read as the guest. The refused name and password are both removed.
    QTest::newRow("token rejected, account sign-in fails: back to guest")
        << "account" << true << true << "pw-wrong" << none << guest << false << false
        << QList<int>{1, 1, 2};
    QTest::newRow("token rejected, no password: device sign-in, account name stays")
        << "account" << true << true << "" << none << guest << true << false << QList<int>{1, 0, 2};
    // Both user information requests are rejected, each followed by an account sign-in. The second
    // sign-in's own answer supplies the profile, so the client stops there and does not ask a
    // third time.
    QTest::newRow("still rejected after re-login: account sign-in")
        << "account" << false << true << right << rejected << account << true << true
        << QList<int>{0, 2, 2};
    // The same course for a guest: two rejections, two device sign-ins, and the profile taken from
    // the last one.
    QTest::newRow("still rejected after re-login: guest")
        << "guest" << false << false << "" << rejected << guest << false << false
        << QList<int>{2, 0, 2};
    // Code 0 is a failure but not a rejection of the token, so no sign-in follows and the stored
    // token stays.
    QTest::newRow("service failure: error, no sign-in")
        << "guest" << false << false << "" << QByteArray(R"({"code":0,"msg":"维护中"})")
        << qint64(-999) << false << false << QList<int>{0, 0, 1};
}

void TestStartup::startup() {
    QFETCH(QString, token);
    QFETCH(bool, expired);
    QFETCH(bool, accountSaved);
    QFETCH(QString, password);
    QFETCH(QByteArray, infoAnswer);
    QFETCH(qint64, balance);
    QFETCH(bool, accountAfter);
    QFETCH(bool, passwordAfter);
    QFETCH(QList<int>, requests);

    SessionFixture f;
    if (token == u"account")
        waitTask(AuthApi::loginByAccount(f.account, f.password));
    else if (token == u"guest")
        waitTask(AuthApi::login(f.deviceCode));
    // Taken before the start, to tell afterwards whether the client kept its token or got another.
    // It is empty in the rows without a token.
    const std::optional<QString> previousToken = waitTask(TokenStore::get());
    // This has to follow the sign-in above: it affects tokens issued so far, while those from a
    // later re-login are valid.
    if (expired)
        f.sim.service().expireAllTokens();
    if (accountSaved)
        waitTask(AccountStore::set(f.account));
    if (!password.isEmpty())
        waitTask(CredentialStore::set(password));
    if (!infoAnswer.isEmpty()) {
        sim::Fault fault;
        fault.body = infoAnswer;
        f.sim.service().setFault(QStringLiteral("/mp.user/info"), fault);
    }
    // The sign-in that produced the token was logged too; left in, it would add one to the counts
    // below.
    f.sim.service().clearRequests();
    StorageProbe::forgetMemoryCopies(); // a new run

    ProviderScope scope;
    AuthController &auth = scope.auth();
    AccountController &account = scope.account();
    QTRY_VERIFY(!auth.state().isLoading());
    // Requests may still be on their way when the first wait ends, so each count is waited for,
    // and the loading state once more before the results are read. The list is ordered device,
    // account, user information, hence the indexes.
    QTRY_COMPARE(f.count("/mp.user/info"), requests[2]);
    QTRY_COMPARE(f.count("/mp.user/login"), requests[0]);
    QTRY_COMPARE(f.count("/mp.account/login"), requests[1]);
    QTRY_VERIFY(!auth.state().isLoading());

    QCOMPARE(auth.state().hasError(), balance == -999);
    // balanceOf gives -999 when there is no profile, so the failure row passes through the same
    // comparison as the others.
    QCOMPARE(balanceOf(auth), balance);
    QCOMPARE(account.state().value().has_value(), accountAfter);
    QCOMPARE(f.stored(&AccountStore::get).has_value(), accountAfter);
    QCOMPARE(f.stored(&CredentialStore::get).has_value(), passwordAfter);
    QCOMPARE(f.stored(&DeviceCodeStore::get), f.deviceCode);
    const std::optional<QString> tokenAfter = f.stored(&TokenStore::get);
    QVERIFY(tokenAfter);
    // Without a sign-in the token must be the very same one; after any sign-in it must differ. In
    // the rows that began without a token, any stored token differs from the empty one.
    if (requests[0] + requests[1] == 0)
        QCOMPARE(tokenAfter, previousToken);
    else
        QVERIFY(tokenAfter != previousToken);
    // Whatever led to a device sign-in, it sends the stored device code, so the user gets the same
    // guest again.
    for (const auto &request : f.sim.service().requests(QStringLiteral("/mp.user/login")))
        QCOMPARE(request.formValue(QStringLiteral("code")), f.deviceCode);
}

void TestStartup::firstStartGeneratesTheDeviceCode() {
    SessionFixture f;
    // The fixture provides a device code of its own, which must be removed to get a true first
    // start.
    waitTask(CredentialStorage::clear(storedName::deviceCode)); // nothing stored at all
    StorageProbe::forgetMemoryCopies();

    ProviderScope scope;
    AuthController &auth = scope.auth();
    AccountController &account = scope.account();
    QTRY_VERIFY(!auth.state().isLoading() && !account.state().isLoading());
    QVERIFY(!auth.state().hasError());
    QCOMPARE(account.state().value(), std::nullopt);

    const std::optional<QString> code = f.stored(&DeviceCodeStore::get);
    QVERIFY(code);
    QCOMPARE(code->size(), 32);
    // Shows that the code was newly made and not the fixture's, kept somewhere in memory.
    QVERIFY(*code != f.deviceCode);
    // The service is asked for the balance under the new code, which ties the published profile to
    // the guest created for it.
    QCOMPARE(balanceOf(auth), f.sim.service().balance(*code)); // the new guest's
    QVERIFY(f.stored(&TokenStore::get));
    const auto logins = f.sim.service().requests(QStringLiteral("/mp.user/login"));
    QCOMPARE(logins.size(), 1);
    QCOMPARE(logins[0].formValue(QStringLiteral("code")), *code);
}

void TestStartup::reloginKeepsAccountUnlessRefused_data() {
    QTest::addColumn<QString>("signIn"); // how the saved account's sign-in goes
    QTest::addColumn<QString>("error");  // the published failure; empty: the guest's profile
    QTest::newRow("service unreachable") << "dropped"
                                         << "网络连接失败，请检查网络";
    QTest::newRow("bad status") << "502"
                                << "服务异常（502）";
    QTest::newRow("answer is not JSON") << "html"
                                        << "服务端返回格式异常";
    // The empty error marks the one row in which the service itself turns the password down; the
    // other three only fail to give a usable answer.
    QTest::newRow("password refused: back to guest") << "refused"
                                                     << "";
}

void TestStartup::reloginKeepsAccountUnlessRefused() {
    QFETCH(QString, signIn);
    QFETCH(QString, error);
    // One flag decides all expectations: a published error goes together with a kept account, and
    // no error with a return to guest.
    const bool kept = !error.isEmpty();
    SessionFixture f;
    waitTask(AuthApi::loginByAccount(f.account, f.password));
    f.sim.service().expireAllTokens();
    waitTask(AccountStore::set(f.account));
    // The refused row needs no fault: the simulated service rejects the wrong password by itself.
    waitTask(CredentialStore::set(signIn == u"refused" ? QStringLiteral("pw-wrong") : f.password));
    const QString accountLogin = QStringLiteral("/mp.account/login");
    if (signIn == u"dropped")
        f.sim.service().setFault(accountLogin, sim::Fault::dropped());
    else if (signIn == u"502")
        f.sim.service().setFault(accountLogin, sim::Fault::answer(502));
    else if (signIn == u"html")
        f.sim.service().setFault(accountLogin,
                                 sim::Fault::rawBody("<html>maintenance</html>", "text/html"));
    f.sim.service().clearRequests();
    StorageProbe::forgetMemoryCopies(); // a new run

    ProviderScope scope;
    AuthController &auth = scope.auth();
    AccountController &account = scope.account();
    QTRY_VERIFY(!auth.state().isLoading() && !account.state().isLoading());

    // The first user information request is rejected in every row, as the tokens have expired, so
    // the outcome depends on the re-login alone.
    QCOMPARE(auth.state().hasError(), kept);
    if (kept) {
        try {
            std::rethrow_exception(auth.state().error());
        } catch (const ApiException &e) {
            QCOMPARE(e.message, error);
        }
    } else {
        QCOMPARE(balanceOf(auth), SessionFixture::guestBalance);
    }
    // A device sign-in happens only after a refusal. If the service was merely unreachable,
    // signing in as guest would replace the user's session.
    QCOMPARE(f.count("/mp.user/login"), kept ? 0 : 1);
    QCOMPARE(account.state().value().has_value(), kept);
    QCOMPARE(f.stored(&AccountStore::get).has_value(), kept); // read back from storage
    // The password must survive along with the name, since the retry below signs in with it.
    QCOMPARE(f.stored(&CredentialStore::get),
             kept ? std::optional<QString>(f.password) : std::nullopt);
    if (!kept)
        return;

    // The next request tries again, and signs in with the saved account.
    f.sim.service().clearFaults();
    // The stored token is still an expired one, so this refresh is rejected too and has to go
    // through the account sign-in, which now works.
    waitTask(auth.refresh());
    QVERIFY(!auth.state().hasError());
    QCOMPARE(balanceOf(auth), SessionFixture::accountBalance);
}

void TestStartup::signInGoesOnWithoutTheController_data() {
    QTest::addColumn<bool>("tokenRejected"); // else no token is stored
    QTest::addColumn<QString>("signInPath");
    QTest::newRow("no token: device sign-in") << false << "/mp.user/login";
    QTest::newRow("token rejected: saved account's sign-in") << true << "/mp.account/login";
}

void TestStartup::signInGoesOnWithoutTheController() {
    QFETCH(bool, tokenRejected);
    QFETCH(QString, signInPath);
    SessionFixture f;
    if (tokenRejected) {
        waitTask(AuthApi::loginByAccount(f.account, f.password));
        f.sim.service().expireAllTokens();
        waitTask(AccountStore::set(f.account));
        waitTask(CredentialStore::set(f.password));
    }
    // Empty in the first row and the expired token in the second; in both, a change shows that the
    // sign-in stored its result.
    const std::optional<QString> previousToken = f.stored(&TokenStore::get);
    f.sim.service().clearRequests();
    StorageProbe::forgetMemoryCopies(); // a new run

    // Gone while start-up waits: for the token read, or, when a token is stored, for the
    // answer to the user information, as that request reaches the service.
    QPointer<ProviderScope> scope = new ProviderScope;
    // The scope is the receiver, so the connection ends with it, and later user information
    // requests cannot trigger a second delete.
    connect(&f.sim.service(), &sim::SimService::requestReceived, scope,
            [&scope](const sim::RecordedRequest &request) {
                if (request.path.endsWith(u"/mp.user/info"))
                    delete scope.data();
            });
    // Asking for the controller begins the start-up. In the row without a token the scope is
    // deleted right after, before control returns to the event loop.
    scope->auth();
    if (!tokenRejected)
        delete scope.data();
    // The QPointer becomes null once the scope is destroyed. With a stored token that happens
    // during this wait, when the user information request arrives.
    QTRY_VERIFY(!scope);

    // The sign-in that follows runs to its end without the controller.
    QTRY_VERIFY(f.stored(&TokenStore::get) != previousToken);
    // Exactly one sign-in, on the path that fits the stored state: no token leads to the device's,
    // a rejected token to the saved account's.
    QCOMPARE(f.sim.service().requestCount(signInPath), 1);
    QCOMPARE(f.stored(&AccountStore::get).has_value(), tokenRejected);

    // Neither sign-in needs a controller at all.
    QCOMPARE(waitTask(AuthController::login()).remainCount, SessionFixture::guestBalance);
    // Yields no profile when no account is saved, which the comparison turns into -1. In the other
    // row it still finds the saved account after the device sign-in just above, so login() leaves
    // name and password in place.
    const std::optional<UserProfile> account = waitTask(AuthController::loginWithCredentials());
    QCOMPARE(account ? account->remainCount : -1,
             tokenRejected ? SessionFixture::accountBalance : -1);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
