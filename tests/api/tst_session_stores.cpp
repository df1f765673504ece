#include "api/persisted_value.h"
#include "api/token_store.h"
#include "task_wait.h"

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>
#include <qt6keychain/keychain.h>

// The session stores against the real credential storage and a real settings file in a
// temporary directory.
class TestSessionStores : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void roundTrip_data();
    void roundTrip();
    void memoryCopyStandsInFrontOfStorage_data();
    void memoryCopyStandsInFrontOfStorage();
    void emptyTextReadsAsNothing_data();
    void emptyTextReadsAsNothing();
    void secretsNeverReachTheSettingsFile();

private:
    QTemporaryDir m_settingsDir;
};

namespace {

using Getter = QCoro::Task<std::optional<QString>> (*)();
using Setter = QCoro::Task<> (*)(QString);
using Clearer = QCoro::Task<> (*)();

struct Store {
    Getter get;
    Setter set;
    Clearer clear;
    PersistedValue *value;
};

Store store(const QString &name) {
    if (name == u"token")
        return {&TokenStore::get, &TokenStore::set, &TokenStore::clear, &persisted::token()};
    if (name == u"account")
        return {&AccountStore::get, &AccountStore::set, &AccountStore::clear,
                &persisted::account()};
    return {&CredentialStore::get, &CredentialStore::set, &CredentialStore::clear,
            &persisted::password()};
}

// Reads or writes the storage directly, behind the store's back.
QCoro::Task<std::optional<QString>> readStorage(const PersistedValue *value) {
    if (value->storage() == PersistedValue::Storage::Settings) {
        QSettings settings(QCoreApplication::applicationName(),
                           QCoreApplication::applicationName());
        const QVariant v = settings.value(value->name());
        co_return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
    QKeychain::ReadPasswordJob job(QCoreApplication::applicationName());
    job.setAutoDelete(false);
    job.setKey(value->name());
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        qFatal("keychain: %s", qPrintable(job.errorString()));
    co_return job.textData();
}

QCoro::Task<> writeStorage(const PersistedValue *value, QString text) {
    if (value->storage() == PersistedValue::Storage::Settings) {
        QSettings settings(QCoreApplication::applicationName(),
                           QCoreApplication::applicationName());
        settings.setValue(value->name(), text);
        co_return;
    }
    QKeychain::WritePasswordJob job(QCoreApplication::applicationName());
    job.setAutoDelete(false);
    job.setKey(value->name());
    job.setTextData(text);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    if (job.error() != QKeychain::NoError)
        qFatal("keychain: %s", qPrintable(job.errorString()));
}

void addStoreRows() {
    QTest::addColumn<QString>("name");
    QTest::newRow("token (credential storage)") << "token";
    QTest::newRow("account (settings)") << "account";
    QTest::newRow("password (credential storage)") << "password";
}

} // namespace

void TestSessionStores::initTestCase() {
    QVERIFY(m_settingsDir.isValid());
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
}

void TestSessionStores::init() {
    for (const char *name : {"token", "account", "password"})
        waitTask(store(QString::fromLatin1(name)).clear());
    persisted::forgetMemoryCopies();
}

void TestSessionStores::roundTrip_data() {
    addStoreRows();
}

void TestSessionStores::roundTrip() {
    QFETCH(QString, name);
    const Store s = store(name);
    QCOMPARE(waitTask(s.get()), std::nullopt);
    waitTask(s.set(QStringLiteral("värde 1")));
    QCOMPARE(waitTask(readStorage(s.value)), QStringLiteral("värde 1"));

    s.value->forgetMemoryCopy(); // the next run reads what this one wrote
    QCOMPARE(waitTask(s.get()), QStringLiteral("värde 1"));

    waitTask(s.clear());
    QCOMPARE(waitTask(readStorage(s.value)), std::nullopt);
    QCOMPARE(waitTask(s.get()), std::nullopt);
}

void TestSessionStores::memoryCopyStandsInFrontOfStorage_data() {
    addStoreRows();
}

void TestSessionStores::memoryCopyStandsInFrontOfStorage() {
    QFETCH(QString, name);
    const Store s = store(name);
    waitTask(s.set(QStringLiteral("mine")));
    waitTask(writeStorage(s.value, QStringLiteral("changed behind the store")));
    QCOMPARE(waitTask(s.get()), QStringLiteral("mine"));

    // After clear, get reads storage again.
    waitTask(s.clear());
    waitTask(writeStorage(s.value, QStringLiteral("from storage")));
    QCOMPARE(waitTask(s.get()), QStringLiteral("from storage"));
}

void TestSessionStores::emptyTextReadsAsNothing_data() {
    addStoreRows();
}

void TestSessionStores::emptyTextReadsAsNothing() {
    QFETCH(QString, name);
    const Store s = store(name);
    waitTask(s.set(QString()));
    QCOMPARE(waitTask(readStorage(s.value)), QString());
    QCOMPARE(waitTask(s.get()), std::nullopt);
    s.value->forgetMemoryCopy();
    QCOMPARE(waitTask(s.get()), std::nullopt);
}

void TestSessionStores::secretsNeverReachTheSettingsFile() {
    waitTask(TokenStore::set(QStringLiteral("tok-secret-1")));
    waitTask(CredentialStore::set(QStringLiteral("pw-secret-2")));
    waitTask(AccountStore::set(QStringLiteral("alice")));

    QSettings settings(QCoreApplication::applicationName(), QCoreApplication::applicationName());
    QFile file(settings.fileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray onDisk = file.readAll();
    QVERIFY(onDisk.contains("veldo_account=alice"));
    QVERIFY(!onDisk.contains("tok-secret-1"));
    QVERIFY(!onDisk.contains("pw-secret-2"));
    QVERIFY(!onDisk.contains("veldo_token"));
    QVERIFY(!onDisk.contains("veldo_password"));
}

QTEST_GUILESS_MAIN(TestSessionStores)
#include "tst_session_stores.moc"
