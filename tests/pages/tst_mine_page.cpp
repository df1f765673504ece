/*
 * Checks the mine page by acting as a user would and comparing its labels, the navigator's depth,
 * the stored account and the number of requests the simulated service received. Every test opens a
 * new PageFixture as a guest, signs in through the account state if it needs an account, and then
 * selects tile 5. Service answers are changed after open(), so start-up and sign-in run normally
 * and only the refresh that follows sees the change. The guest starts with 20 points and the
 * account with 77, and the expected texts rely on these two values.
 */
#include "api/token_store.h"
#include "page_fixture.h"
#include "platform/platform_factory.h"
#include "utils/build_config.h"
#include "widgets/network_image.h"

#include <QDir>
#include <QSettings>

// The mine page in the real window against the local service: the guest and signed-in
// views, refresh, the entries that open pages over the shell, and sign-out with its
// confirmation.
class TestMinePage : public QObject {
    Q_OBJECT
private slots:
    void guestView();
    void headerTexts_data();
    void headerTexts();
    void signOutAsked_data();
    void signOutAsked();
    void signOutThatCannotClearTheStoresSaysSo();
    void historyOpensOverTheShellAndBack();
    void entriesOpenTheirPages_data();
    void entriesOpenTheirPages();
};

namespace {

QWidget *minePage(PageFixture &f) {
    return f.shellPage(5);
}

QString textOf(QWidget *page, const char *name) {
    return page->findChild<QLabel *>(QString::fromLatin1(name))->text();
}

// A dialog that was never created, has been deleted or is merely hidden gives null in each case,
// so !dialogOf(f) means closed however the dialog goes away.
QWidget *dialogOf(PageFixture &f) {
    auto *dialog = f.window->findChild<QWidget *>(QStringLiteral("confirmDialog"));
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

} // namespace

void TestMinePage::guestView() {
    PageFixture f;
    f.open();
    f.selectTile(5);
    QWidget *page = minePage(f);
    // A copy of the loaded profile, so the labels are compared with what the service sent at
    // start-up. The dereference needs open() to have finished the guest sign-in.
    const UserProfile profile = *f.scope().auth().state().value();
    QVERIFY(profile.nickname.startsWith(QStringLiteral("游客")));
    QCOMPARE(textOf(page, "mineName"), profile.nickname);
    QCOMPARE(textOf(page, "mineBalance"), QStringLiteral("积分 20"));
    QCOMPARE(textOf(page, "mineAccount"), QStringLiteral("未登录（游客）"));
    QCOMPARE(textOf(page, "minePlatform"), platform().platformName());
    // The expected version is written out here, so a change of the application's version has to be
    // made in this line too.
    QCOMPARE(textOf(page, "mineVersion"), QStringLiteral("1.1.24 (24)"));
    QVERIFY(findAccessible(page, QAccessible::PushButton, QStringLiteral("登录 / 注册")));
    QVERIFY(!findAccessible(page, QAccessible::PushButton, QStringLiteral("退出登录")));
    auto *avatar = page->findChild<NetworkImage *>(QStringLiteral("mineAvatar"));
    QCOMPARE(avatar->url(), profile.avatar);
    // The picture arrives after the profile, so its state is waited for. The default avatar gives
    // way only once the picture has loaded.
    QTRY_COMPARE_WITH_TIMEOUT(avatar->state(), NetworkImage::State::Loaded, 20000);
    QVERIFY(!page->findChild<QWidget *>(QStringLiteral("defaultAvatar"))->isVisible());

    // Refresh loads the profile again and shows the new balance.
    f.sim.service().setBalance(f.deviceCode(), 42);
    QVERIFY(pressAndWait(page, QStringLiteral("刷新")));
    QTRY_COMPARE_WITH_TIMEOUT(textOf(page, "mineBalance"), QStringLiteral("积分 42"), 20000);
}

void TestMinePage::headerTexts_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<QByteArray>("info"); // the user information the service answers with
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("balance");
    QTest::addColumn<bool>("defaultAvatar");
    // An empty nickname gives the guest a fixed wording, and an empty avatar address leaves the
    // default picture in place.
    QTest::newRow("guest without nickname")
        << false << QByteArray(R"({"nickname":"","avatar":"","remain_count":3})")
        << "游客（未登录）"
        << "积分 3" << true;
    // The nickname sits inside user_info here and at the top level in the other rows, and both
    // forms are read. Being signed in, an empty nickname falls back to alice instead of the guest
    // wording.
    QTest::newRow("account without nickname")
        << true << QByteArray(R"({"user_info":{"nickname":""},"remain_count":0})") << "alice"
        << "积分 0" << true;
    // A remain_count of -1 replaces the whole points text, so no number is shown.
    QTest::newRow("unlimited") << true << QByteArray(R"({"nickname":"小满","remain_count":-1})")
                               << "小满"
                               << "解析不限次" << true;
    // AVATAR is a marker that headerTexts replaces with a media address answering with a failure.
    // The address comes from the running fixture, so it cannot be written in the row.
    QTest::newRow("avatar that fails")
        << false << QByteArray(R"({"nickname":"阿青","avatar":"AVATAR","remain_count":5})")
        << "阿青"
        << "积分 5" << true;
}

void TestMinePage::headerTexts() {
    QFETCH(bool, signedIn);
    QFETCH(QByteArray, info);
    QFETCH(QString, name);
    QFETCH(QString, balance);
    QFETCH(bool, defaultAvatar);
    PageFixture f;
    f.open();
    // Signing in comes before the fault is set, so the profile loaded with the account is the
    // ordinary one and the refresh below is what brings in the row's data.
    if (signedIn)
        waitTask(f.scope().account().signIn(f.account, f.password));
    info.replace("AVATAR", f.sim.mediaUrl(QStringLiteral("fail/404")).toUtf8());
    f.sim.service().setFault(QStringLiteral("/mp.user/info"),
                             sim::Fault::rawBody(R"({"code":1,"msg":"","data":)" + info + '}'));
    f.selectTile(5);
    QWidget *page = minePage(f);
    QVERIFY(pressAndWait(page, QStringLiteral("刷新")));
    // The expected balances (3, 0, unlimited, 5) all differ from the starting 20 and 77, so this
    // wait cannot be met by the old profile. The name belongs to the same profile and needs no
    // wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(textOf(page, "mineBalance"), balance, 20000);
    QCOMPARE(textOf(page, "mineName"), name);
    // The default picture is waited for separately, because a failing download ends some time
    // after the texts have changed.
    QTRY_COMPARE_WITH_TIMEOUT(
        page->findChild<QWidget *>(QStringLiteral("defaultAvatar"))->isVisible(), defaultAvatar,
        20000);
}

void TestMinePage::signOutAsked_data() {
    // Either the text of a dialog button to press, or one of the words outside and escape, which
    // signOutAsked turns into a mouse click or a key press.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("signsOut");
    QTest::newRow("退出") << "退出" << true;
    QTest::newRow("取消") << "取消" << false;
    QTest::newRow("beside the dialog") << "outside" << false;
    QTest::newRow("Escape") << "escape" << false;
}

void TestMinePage::signOutAsked() {
    QFETCH(QString, answer);
    QFETCH(bool, signsOut);
    PageFixture f;
    f.open();
    waitTask(f.scope().account().signIn(f.account, f.password));
    f.selectTile(5);
    QWidget *page = minePage(f);
    QCOMPARE(textOf(page, "mineAccount"), f.account);
    QCOMPARE(textOf(page, "mineBalance"), QStringLiteral("积分 77"));

    QVERIFY(pressAndWait(page, QStringLiteral("退出登录")));
    QWidget *dialog = dialogOf(f);
    QVERIFY(dialog);
    // The dialog covers the whole window, not just its visible box, which is how it receives
    // clicks beside the box.
    QCOMPARE(dialog->geometry(), f.window->rect());
    QCOMPARE(visibleTexts(dialog, QStringLiteral("confirmDialogTitle")), QStringList{"退出登录"});
    QCOMPARE(visibleTexts(dialog, QStringLiteral("confirmDialogText")),
             QStringList{"退出后将回到游客身份，解析记录与积分余额以账号为准，重新登录即可恢复。"});
    // Both counts are taken with the dialog open and before it is answered, so any later increase
    // comes from the answer.
    const int infoRequests = f.sim.service().requestCount(QStringLiteral("/mp.user/info"));
    const int guestSignIns = f.sim.service().requestCount(QStringLiteral("/mp.user/login"));

    if (answer == u"outside") {
        // A click on the refresh button behind the dialog only closes the dialog: once it is
        // closed, a refresh would be loading.
        auto *refresh = page->findChild<QWidget *>(QStringLiteral("mineRefresh"));
        const QPoint at = refresh->mapTo(f.window.get(), refresh->rect().center());
        // The click goes to the native window at the button's position, so Qt decides which widget
        // receives it. Sent to the button itself, it would bypass the dialog and prove nothing.
        QTest::mouseClick(f.window->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(!dialogOf(f));
        QVERIFY(!f.scope().auth().state().isLoading());
        QCOMPARE(f.sim.service().requestCount(QStringLiteral("/mp.user/info")), infoRequests);
    } else if (answer == u"escape")
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QVERIFY(pressAndWait(dialog, answer));
    QTRY_VERIFY(!dialogOf(f));

    if (signsOut) {
        QTRY_COMPARE_WITH_TIMEOUT(textOf(page, "mineAccount"), QStringLiteral("未登录（游客）"),
                                  20000);
        QVERIFY(findAccessible(page, QAccessible::PushButton, QStringLiteral("登录 / 注册")));
        // The guest's profile replaces the account's once the guest sign-in is done.
        QTRY_COMPARE_WITH_TIMEOUT(textOf(page, "mineBalance"), QStringLiteral("积分 20"), 20000);
        QVERIFY(textOf(page, "mineName").startsWith(QStringLiteral("游客")));
        // The stored account must be gone as well, or it would still be there for the next start.
        QCOMPARE(waitTask(AccountStore::get()), std::nullopt);
    } else {
        // The answer has been taken (the dialog is gone): a sign-out would have begun.
        QVERIFY(!f.scope().account().state().isLoading());
        QCOMPARE(f.scope().account().state().value(), std::optional<QString>(f.account));
        QCOMPARE(textOf(page, "mineAccount"), f.account);
        QVERIFY(findAccessible(page, QAccessible::PushButton, QStringLiteral("退出登录")));
        QCOMPARE(waitTask(AccountStore::get()), std::optional<QString>(f.account));
        // Going back to the guest needs a guest sign-in, so an unchanged count shows that no
        // sign-out ran.
        QCOMPARE(f.sim.service().requestCount(QStringLiteral("/mp.user/login")), guestSignIns);
    }
}

// Sign-out has to clear what is stored. If that fails, the page must keep showing the account and
// report the reason instead of pretending to be a guest.
void TestMinePage::signOutThatCannotClearTheStoresSaysSo() {
    PageFixture f;
    f.open();
    waitTask(f.scope().account().signIn(f.account, f.password));
    f.selectTile(5);
    QWidget *page = minePage(f);
    // The settings file can no longer be written.
    const QSettings settings;
    // A directory takes the place of the file, so writing to that path fails. This comes after the
    // sign-in, which has to be able to store the account.
    QVERIFY(QFile::remove(settings.fileName()));
    QVERIFY(QDir().mkpath(settings.fileName()));

    QVERIFY(pressAndWait(page, QStringLiteral("退出登录")));
    QVERIFY(pressAndWait(dialogOf(f), QStringLiteral("退出")));
    QTRY_COMPARE_WITH_TIMEOUT(snackTexts(f.window.get()),
                              QStringList{"退出登录失败：设置存储不可用"}, 20000);
    QCOMPARE(textOf(page, "mineAccount"), f.account);
    QVERIFY(findAccessible(page, QAccessible::PushButton, QStringLiteral("退出登录")));
    // Frees the path again, because the tests that follow use the same settings file.
    QVERIFY(QDir(settings.fileName()).removeRecursively());
}

void TestMinePage::historyOpensOverTheShellAndBack() {
    PageFixture f;
    f.open();
    f.selectTile(5);
    QWidget *page = minePage(f);
    QVERIFY(pressAndWait(page, QStringLiteral("解析记录")));
    // The shell counts as the first level, so one opened page makes a depth of 2.
    QCOMPARE(f.navigator().depth(), 2);
    QWidget *history = f.navigator().top();
    QCOMPARE(history->objectName(), QStringLiteral("historyPage"));
    // The page must fill the window from its top left corner, side bar included, and not just the
    // shell's content area.
    QCOMPARE(QRect(history->mapTo(f.window.get(), QPoint()), history->size()), f.window->rect());
    QVERIFY(!f.window->findChild<QWidget *>(QStringLiteral("sideBar"))->isVisible());
    // A fresh page loads its own list.
    QTRY_COMPARE_WITH_TIMEOUT(visibleTexts(history, QStringLiteral("emptyTitle")),
                              QStringList{"暂无记录"}, 20000);

    QVERIFY(pressAndWait(history, QStringLiteral("返回")));
    QCOMPARE(f.navigator().depth(), 1);
    // Closing the page must uncover the shell as it was left, with tile 5 still selected and the
    // balance still shown.
    QCOMPARE(f.window->shell()->currentIndex(), 5);
    QVERIFY(page->isVisible());
    QCOMPARE(textOf(page, "mineBalance"), QStringLiteral("积分 20"));
}

void TestMinePage::entriesOpenTheirPages_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("page");
    QTest::newRow("points centre") << "积分中心"
                                   << "memberPage";
    QTest::newRow("login") << "登录 / 注册"
                           << "loginPage";
}

// Runs as a guest because the login entry is offered only in the guest view. The points centre is
// pushed over the shell here, giving depth 2, although the shell also has it as a tile.
void TestMinePage::entriesOpenTheirPages() {
    QFETCH(QString, entry);
    QFETCH(QString, page);
    PageFixture f;
    f.open();
    f.selectTile(5);
    QVERIFY(pressAndWait(minePage(f), entry));
    QCOMPARE(f.navigator().depth(), 2);
    QCOMPARE(f.navigator().top()->objectName(), page);
    QVERIFY(pressAndWait(f.navigator().top(), QStringLiteral("返回")));
    QCOMPARE(f.navigator().depth(), 1);
    QVERIFY(minePage(f)->isVisible());
}

// The organization name has to be set before the first test, because a QSettings created without
// arguments, as in the failing sign-out test, derives its file from it.
int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    // The executable's own name keeps its keychain entries apart from tests running beside it.
    QCoreApplication::setOrganizationName(QStringLiteral("Veldo"));
    TestMinePage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mine_page.moc"
