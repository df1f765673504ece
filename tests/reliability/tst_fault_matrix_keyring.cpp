#include "secret_watch.h"
#include "tool_page_fixture.h"

#include <QDirIterator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

// The fault matrix, storage row: a session without credential storage (no D-Bus session bus;
// the test runs with a bus address that leads nowhere). Start-up ends in its error state, the
// window stays usable, and a sign-in the service accepts (a password sent, a token issued)
// fails without writing either anywhere else instead.
class TestFaultMatrixKeyring : public QObject {
    Q_OBJECT
private slots:
    void startsWithoutCredentialStorage();
};

void TestFaultMatrixKeyring::startsWithoutCredentialStorage() {
    SecretWatch watch;
    // ClientFixture would first clear the credential storage, which fails here.
    SimFixture sim;
    QTemporaryDir settingsDir;
    QVERIFY(settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    ApiClient client(QUrl(sim.apiBase()), ClientFixture::shortLimits());
    ApiClient::installInstance(&client);
    auto restore = qScopeGuard([] {
        ApiClient::installInstance(nullptr);
        StorageProbe::forgetMemoryCopies();
    });
    DesktopHooks desktop;
    auto app = std::make_unique<VeldoApp>();
    app->prepareWindow();
    app->showAndFocus();
    QVERIFY(QTest::qWaitForWindowExposed(app.get()));
    ProviderScope &scope = app->scope();
    QTRY_VERIFY_WITH_TIMEOUT(scope.auth().state().hasError(), waitMs);
    QVERIFY(!scope.auth().state().value().has_value());

    // The window answers: another page shows, and a parse ends with a message, not a crash.
    QTest::mouseClick(app->findChild<QAbstractButton *>(QStringLiteral("navTile1")),
                      Qt::LeftButton);
    QTRY_VERIFY(app->shell()->page(1)->isVisible());
    QTest::mouseClick(app->findChild<QAbstractButton *>(QStringLiteral("navTile0")),
                      Qt::LeftButton);
    QWidget *page = app->shell()->page(0);
    QTRY_VERIFY(page->isVisible());
    ToolPageFixture::input(page)->setPlainText(
        QStringLiteral("复制打开抖音，看看【作品】 https://v.douyin.com/iRNBho5/"));
    QTest::mouseClick(ToolPageFixture::action(page), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!ToolPageFixture::action(page)->isLoading(), waitMs);
    // The token cannot be read: a failure other than the service's, so the page's own text.
    QCOMPARE(ToolPageFixture::error(page), std::optional(QStringLiteral("解析失败，请稍后重试")));

    // A sign-in: the service takes the password and issues a token, which cannot be kept.
    sim.service().addAccount(QStringLiteral("alice"), QStringLiteral("pw-keyring-1"));
    QString failure;
    try {
        waitTask(scope.account().signIn(QStringLiteral("alice"), QStringLiteral("pw-keyring-1")));
    } catch (const StorageException &e) {
        failure = e.message;
    }
    QVERIFY2(failure.startsWith(QStringLiteral("写入安全存储失败")), qPrintable(failure));
    QVERIFY(!scope.account().state().value());

    // Nothing of the session went to the settings store in place of the credential storage.
    QDirIterator files(settingsDir.path(), QDir::Files | QDir::Hidden,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        for (const char *name : {"veldo_token", "veldo_device_code", "veldo_password"})
            QVERIFY2(!stored.contains(name), name);
    }
    // Nor to any folder the client writes to, nor to what it printed.
    const QSet<QString> secrets = SecretWatch::secretsSentTo(sim.service());
    QVERIFY(secrets.contains(QStringLiteral("pw-keyring-1")));
    QCOMPARE(sim.service().issuedTokens().size(), 1);
    QVERIFY(secrets.contains(QString::fromLatin1(sim.service().issuedTokens().constFirst())));
    QCOMPARE(watch.leaked(secrets, settingsDir.path()), QStringList());
    for (const auto location : {QStandardPaths::AppDataLocation, QStandardPaths::CacheLocation,
                                QStandardPaths::AppConfigLocation}) {
        const QString folder = QStandardPaths::writableLocation(location);
        if (QFileInfo::exists(folder))
            QCOMPARE(watch.leaked(secrets, folder), QStringList());
    }
}

QTEST_MAIN(TestFaultMatrixKeyring)
#include "tst_fault_matrix_keyring.moc"
