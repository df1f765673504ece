#include "api/douyin_api.h"
#include "session_fixture.h"

#include <optional>

// A session operation of the user (sign-out, sign-in) while a sign-in of the client's own is
// still waiting for the service: whichever answers last, the user's operation decides whose
// session every later request carries, in this run and the next.
class TestSessionOverlap : public QObject {
    Q_OBJECT
private slots:
    void signOutDuringSlowReloginStaysSignedOut();
    void signInDuringSlowReloginOfAnother_data();
    void signInDuringSlowReloginOfAnother();
    void signInDuringSlowGuestSignInAfterSignOut();
};

namespace {

using namespace std::chrono_literals;

const QString accountLogin = QStringLiteral("/mp.account/login");
const QString deviceLogin = QStringLiteral("/mp.user/login");
const QString bob = QStringLiteral("bob");
const QString bobPassword = QStringLiteral("pw-bob");
constexpr qint64 bobBalance = 55;
const QString share = QStringLiteral("复制打开抖音 https://v.douyin.com/iRNBho6u/");

// Held answers wait as long as a test needs; the client must not give up on them first.
ApiLimits patientLimits() {
    return ApiLimits{60000ms, 60000ms, 60000ms};
}

quint64 lastRequestId(SessionFixture &f) {
    const QList<sim::RecordedRequest> all = f.sim.service().requests();
    return all.isEmpty() ? 0 : all.last().id;
}

// "path session" of every request the service received after `mark`.
QStringList sessionsAfter(SessionFixture &f, quint64 mark) {
    QStringList seen;
    for (const sim::RecordedRequest &request : f.sim.service().requests()) {
        if (request.id > mark)
            seen.append(request.path.mid(4) + u' ' + request.session);
    }
    return seen;
}

// Starts as the device's guest, then signs in as alice. Yields the guest's session as the
// service names it.
QString startSignedIn(SessionFixture &f, ProviderScope &scope) {
    AuthController &auth = scope.auth();
    scope.account();
    if (!QTest::qWaitFor([&] { return !auth.state().isLoading(); }, 20000))
        return QStringLiteral("no guest");
    const QString guest =
        QStringLiteral("guest ") + auth.state().value().value_or(UserProfile{}).nickname;
    waitTask(scope.account().signIn(f.account, f.password));
    return guest;
}

// Who the client is from here on: a paid tool call and a refresh go out in `who`'s session,
// and the published account and profile are theirs (`balance`: after that call).
void checkTheClientIs(SessionFixture &f, ProviderScope &scope, const QString &who,
                      const std::optional<QString> &account, qint64 balance) {
    const quint64 mark = lastRequestId(f);
    waitTask(DouyinApi::parse(share));
    waitTask(scope.auth().refresh());
    QCOMPARE(sessionsAfter(f, mark),
             (QStringList{"/mp.douyin/parse " + who, "/mp.user/info " + who}));
    QCOMPARE(scope.account().state().value(), account);
    QCOMPARE(balanceOf(scope.auth()), balance);
}

// The next run of the client on this computer starts as `who`.
void checkTheNextRunIs(SessionFixture &f, const QString &who, const std::optional<QString> &account,
                       qint64 balance) {
    StorageProbe::forgetMemoryCopies();
    const quint64 mark = lastRequestId(f);
    ProviderScope next;
    AuthController &auth = next.auth();
    AccountController &accountState = next.account();
    QTRY_VERIFY(!auth.state().isLoading() && !accountState.state().isLoading());
    QCOMPARE(sessionsAfter(f, mark), QStringList{"/mp.user/info " + who});
    QCOMPARE(accountState.state().value(), account);
    QCOMPARE(balanceOf(auth), balance);
}

} // namespace

void TestSessionOverlap::signOutDuringSlowReloginStaysSignedOut() {
    SessionFixture f(patientLimits());
    QString guest;
    {
        ProviderScope scope;
        guest = startSignedIn(f, scope);
        f.sim.service().expireAllTokens();
        f.sim.service().setFault(accountLogin, sim::Fault::heldBack(1));

        QCoro::Task<> refresh = scope.auth().refresh(); // rejected: alice's re-login waits
        QTRY_COMPARE(f.count("/mp.account/login"), 2);
        const quint64 signOut = lastRequestId(f);
        waitTask(scope.account().signOut());
        QCOMPARE(balanceOf(scope.auth()), SessionFixture::guestBalance);

        QVERIFY(f.sim.service().releaseHeld(accountLogin)); // alice's token, late
        waitTask(std::move(refresh));
        QCOMPARE(f.count("/mp.account/login"), 2);
        // After the sign-out nothing goes out as alice: the refresh is repeated as the guest.
        const QStringList after = sessionsAfter(f, signOut);
        QVERIFY2(!after.join(u'\n').contains(u"account alice"), qPrintable(after.join(u'\n')));
        QCOMPARE(after.last(), "/mp.user/info " + guest);

        checkTheClientIs(f, scope, guest, std::nullopt, SessionFixture::guestBalance - 1);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.sim.service().balance(f.account), SessionFixture::accountBalance);
        QCOMPARE(f.stored(&AccountStore::get), std::nullopt);
        QCOMPARE(f.stored(&CredentialStore::get), std::nullopt);
    }
    checkTheNextRunIs(f, guest, std::nullopt, SessionFixture::guestBalance - 1);
}

void TestSessionOverlap::signInDuringSlowReloginOfAnother_data() {
    QTest::addColumn<bool>("reloginAnswersFirst");
    QTest::newRow("the re-login answers after the sign-in") << false;
    QTest::newRow("the re-login answers while the sign-in waits") << true;
}

void TestSessionOverlap::signInDuringSlowReloginOfAnother() {
    QFETCH(bool, reloginAnswersFirst);
    SessionFixture f(patientLimits());
    f.sim.service().addAccount(bob, bobPassword, bobBalance);
    const QString asBob = QStringLiteral("account ") + bob;
    {
        ProviderScope scope;
        startSignedIn(f, scope);
        f.sim.service().expireAllTokens();
        f.sim.service().setFault(accountLogin, sim::Fault::heldBack(reloginAnswersFirst ? 2 : 1));

        QCoro::Task<> refresh = scope.auth().refresh(); // rejected: alice's re-login waits
        QTRY_COMPARE(f.count("/mp.account/login"), 2);
        const quint64 signIn = lastRequestId(f);
        QCoro::Task<> signInAsBob = scope.account().signIn(bob, bobPassword);
        QTRY_COMPARE(f.count("/mp.account/login"), 3);
        if (reloginAnswersFirst) {
            QVERIFY(f.sim.service().releaseHeld(accountLogin)); // alice's
            waitTask(std::move(refresh));
            QVERIFY(f.sim.service().releaseHeld(accountLogin)); // bob's
            waitTask(std::move(signInAsBob));
        } else {
            waitTask(std::move(signInAsBob));
            QVERIFY(f.sim.service().releaseHeld(accountLogin)); // alice's, after bob's
            waitTask(std::move(refresh));
        }
        const QStringList after = sessionsAfter(f, signIn);
        QVERIFY2(!after.join(u'\n').contains(u"account alice"), qPrintable(after.join(u'\n')));

        checkTheClientIs(f, scope, asBob, bob, bobBalance - 1);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.sim.service().balance(f.account), SessionFixture::accountBalance);
        QCOMPARE(f.stored(&AccountStore::get), bob);
        QCOMPARE(f.stored(&CredentialStore::get), bobPassword);
    }
    checkTheNextRunIs(f, asBob, bob, bobBalance - 1);
}

void TestSessionOverlap::signInDuringSlowGuestSignInAfterSignOut() {
    SessionFixture f(patientLimits());
    {
        ProviderScope scope;
        startSignedIn(f, scope);
        f.sim.service().setFault(deviceLogin, sim::Fault::heldBack(1));

        QCoro::Task<> signOut = scope.account().signOut(); // the guest's sign-in waits
        QTRY_COMPARE(f.count("/mp.user/login"), 2);
        waitTask(scope.account().signIn(f.account, f.password));
        QVERIFY(f.sim.service().releaseHeld(deviceLogin)); // the guest's token, late
        waitTask(std::move(signOut));

        checkTheClientIs(f, scope, "account " + f.account, f.account,
                         SessionFixture::accountBalance - 1);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(f.stored(&AccountStore::get), f.account);
    }
    checkTheNextRunIs(f, "account " + f.account, f.account, SessionFixture::accountBalance - 1);
}

QTEST_GUILESS_MAIN(TestSessionOverlap)
#include "tst_session_overlap.moc"
