#include "api/token_store.h"
#include "app/veldo_app.h"
#include "client_fixture.h"
#include "pages/app_shell.h"
#include "platform/device_code.h"
#include "store/auth_provider.h"
#include "store/points_config_provider.h"
#include "store/provider_scope.h"

#include <memory>

#include <QLabel>
#include <QTest>

// What building the window starts: the pages read the session holders, so the start-up
// sign-in runs and the re-login hook is installed on every start, before any page is shown.
class TestStartupWiring : public QObject {
    Q_OBJECT
private slots:
    void firstStartThenAForgottenToken();
};

namespace {

constexpr int waitMs = 20000;
const QString loginPath = QStringLiteral("/mp.user/login");
const QString infoPath = QStringLiteral("/mp.user/info");

QString balanceShown(VeldoApp &app) {
    auto *tag = app.shell()->page(0)->findChild<QLabel *>(QStringLiteral("remainTag"));
    return tag ? tag->text() : QString();
}

} // namespace

void TestStartupWiring::firstStartThenAForgottenToken() {
    ClientFixture f;
    QVERIFY(!f.client.hasReloginHook());

    // First start: nothing stored; a device code is made and the guest signs in with it.
    auto app = std::make_unique<VeldoApp>();
    QVERIFY(f.client.hasReloginHook());
    QCOMPARE(f.sim.service().requests().size(), 0); // nothing has gone out yet
    app->prepareWindow();
    app->showAndFocus();
    QTRY_COMPARE_WITH_TIMEOUT(balanceShown(*app), QStringLiteral("积分 20"), waitMs);
    // The other pages' first loads end too (sent before there was a token, they are repeated
    // after a re-login), so that nothing of this start is still under way in the next one.
    QTRY_VERIFY_WITH_TIMEOUT(!app->scope().pointsConfig().state().isLoading(), waitMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        !app->shell()->page(4)->findChild<QWidget *>(QStringLiteral("historyLoading")), waitMs);
    const QString deviceCode = waitTask(DeviceCode::get());
    QCOMPARE(deviceCode.size(), 32);
    // The points centre and the history load at start-up too, before any token exists; their
    // rejection adds a re-login with the same device code, whose timing decides whether it
    // is one of its own.
    QVERIFY(f.sim.service().requestCount(loginPath) >= 1);
    for (const auto &login : f.sim.service().requests(loginPath))
        QCOMPARE(login.formValue(QStringLiteral("code")), deviceCode);
    QCOMPARE(f.sim.service().requestCount(infoPath), 0);
    const std::optional<QString> firstToken = waitTask(TokenStore::get());
    QVERIFY(firstToken);
    QVERIFY(!app->scope().account().state().value());
    app.reset();

    // Second start: the service has forgotten the stored token. The user information is
    // rejected, one device sign-in follows, and the rejected call is repeated once.
    f.sim.service().expireAllTokens();
    f.sim.service().clearRequests();
    // (Were the hook of this start missing, the rejection would not be repeated.)
    app = std::make_unique<VeldoApp>();
    app->prepareWindow();
    app->showAndFocus();
    QTRY_COMPARE_WITH_TIMEOUT(balanceShown(*app), QStringLiteral("积分 20"), waitMs);
    QTRY_VERIFY(!app->scope().auth().state().isLoading());
    QVERIFY(!app->scope().auth().state().hasError());
    QVERIFY(f.sim.service().requestCount(loginPath) >= 1);
    for (const auto &login : f.sim.service().requests(loginPath))
        QCOMPARE(login.formValue(QStringLiteral("code")), deviceCode);
    QTRY_COMPARE_WITH_TIMEOUT(f.sim.service().requestCount(infoPath), 2, waitMs);
    const auto infos = f.sim.service().requests(infoPath);
    QCOMPARE(infos[0].header("token"), firstToken->toUtf8());
    const std::optional<QString> secondToken = waitTask(TokenStore::get());
    QVERIFY(secondToken && *secondToken != *firstToken);
    QVERIFY(!infos[1].header("token").isEmpty());
    QVERIFY(infos[1].header("token") != firstToken->toUtf8());
}

QTEST_MAIN(TestStartupWiring)
#include "tst_startup_wiring.moc"
