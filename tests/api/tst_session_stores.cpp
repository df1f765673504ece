/*
 * Runs the token, account and password stores through the same scenarios and compares what they
 * return with what lies in storage beneath them. store() turns a row's name into a set of function
 * pointers, so one test body serves all three, and readStorage and writeStorage go around the
 * stores' memory copies. The stores keep state across tests, so the settings are first redirected
 * to a temporary directory, and storage and memory are emptied before each row. waitTask runs each
 * coroutine to its end from an ordinary test slot.
 */
#include "api/token_store.h"
#include "storage_probe.h"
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
    void newerWriteWinsOverRunningRead_data();
    void newerWriteWinsOverRunningRead();

private:
    // Holds the settings file for the whole run and removes it when the test object goes, so it
    // must outlive every test.
    QTemporaryDir m_settingsDir;
};

namespace {

using Getter = QCoro::Task<std::optional<QString>> (*)();
using Setter = QCoro::Task<> (*)(QString);
using Clearer = QCoro::Task<> (*)();

// Passed by value to the coroutines below, so that each keeps its own copy while it is suspended.
struct Store {
    Getter get;
    Setter set;
    Clearer clear;
    QString name;    // the name in storage
    bool inSettings; // the settings store, else the credential storage
};

// Any name other than "token" or "account" selects the password store.
Store store(const QString &name) {
    if (name == u"token")
        return {&TokenStore::get, &TokenStore::set, &TokenStore::clear, storedName::token, false};
    if (name == u"account")
        return {&AccountStore::get, &AccountStore::set, &AccountStore::clear, storedName::account,
                true};
    return {&CredentialStore::get, &CredentialStore::set, &CredentialStore::clear,
            storedName::password, false};
}

// Reads or writes the storage directly, behind the store's back.
QCoro::Task<std::optional<QString>> readStorage(Store s) {
    if (s.inSettings) {
        QSettings settings(QCoreApplication::applicationName(),
                           QCoreApplication::applicationName());
        const QVariant v = settings.value(s.name);
        // An invalid value means the key is absent, while an empty stored text is valid. Keeping
        // the two apart is what lets emptyTextReadsAsNothing see that an entry exists.
        co_return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
    }
    QKeychain::ReadPasswordJob job(QCoreApplication::applicationName());
    // The job lives in the coroutine's frame; deleting itself after finishing would destroy it
    // twice.
    job.setAutoDelete(false);
    job.setKey(s.name);
    job.start();
    co_await qCoro(&job, &QKeychain::Job::finished);
    // Only a missing entry is an ordinary answer. Any other error means the credential storage
    // itself does not work, and the run ends there.
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        qFatal("keychain: %s", qPrintable(job.errorString()));
    co_return job.textData();
}

QCoro::Task<> writeStorage(Store s, QString text) {
    if (s.inSettings) {
        QSettings settings(QCoreApplication::applicationName(),
                           QCoreApplication::applicationName());
        // The value is written back at the latest when settings goes out of scope on return.
        settings.setValue(s.name, text);
        co_return;
    }
    QKeychain::WritePasswordJob job(QCoreApplication::applicationName());
    job.setAutoDelete(false);
    job.setKey(s.name);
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
    // This has to come before the first QSettings object, as existing ones keep their old path.
    // With the native format it takes effect only on Unix systems other than macOS.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
}

// Runs before every row, not just every test. Clearing storage alone would not do, since a
// remembered value could still answer the next get.
void TestSessionStores::init() {
    for (const char *name : {"token", "account", "password"})
        waitTask(store(QString::fromLatin1(name)).clear());
    StorageProbe::forgetMemoryCopies();
}

void TestSessionStores::roundTrip_data() {
    addStoreRows();
}

void TestSessionStores::roundTrip() {
    QFETCH(QString, name);
    const Store s = store(name);
    QCOMPARE(waitTask(s.get()), std::nullopt);
    // The non-ASCII letter also checks that the text encoding survives both kinds of storage.
    waitTask(s.set(QStringLiteral("värde 1")));
    QCOMPARE(waitTask(readStorage(s)), QStringLiteral("värde 1"));

    StorageProbe::forgetMemoryCopies(); // the next run reads what this one wrote
    QCOMPARE(waitTask(s.get()), QStringLiteral("värde 1"));

    waitTask(s.clear());
    QCOMPARE(waitTask(readStorage(s)), std::nullopt);
    QCOMPARE(waitTask(s.get()), std::nullopt);
}

void TestSessionStores::memoryCopyStandsInFrontOfStorage_data() {
    addStoreRows();
}

void TestSessionStores::memoryCopyStandsInFrontOfStorage() {
    QFETCH(QString, name);
    const Store s = store(name);
    waitTask(s.set(QStringLiteral("mine")));
    waitTask(writeStorage(s, QStringLiteral("changed behind the store")));
    // Storage now holds the other text, so "mine" can only come from memory.
    QCOMPARE(waitTask(s.get()), QStringLiteral("mine"));

    // After clear, get reads storage again.
    waitTask(s.clear());
    waitTask(writeStorage(s, QStringLiteral("from storage")));
    QCOMPARE(waitTask(s.get()), QStringLiteral("from storage"));
}

void TestSessionStores::emptyTextReadsAsNothing_data() {
    addStoreRows();
}

void TestSessionStores::emptyTextReadsAsNothing() {
    QFETCH(QString, name);
    const Store s = store(name);
    waitTask(s.set(QString()));
    // The empty text really is stored: an absent entry would read as nullopt and fail here. It is
    // get that turns it into nothing, first from memory and then, after the copies are dropped,
    // from storage.
    QCOMPARE(waitTask(readStorage(s)), QString());
    QCOMPARE(waitTask(s.get()), std::nullopt);
    StorageProbe::forgetMemoryCopies();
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
    // This shows that the right file was read and already holds what the stores wrote. Without it
    // the checks below would also pass on an empty file.
    QVERIFY(onDisk.contains("veldo_account=alice"));
    QVERIFY(!onDisk.contains("tok-secret-1"));
    QVERIFY(!onDisk.contains("pw-secret-2"));
    // Not even the names of the secret entries may appear.
    QVERIFY(!onDisk.contains("veldo_token"));
    QVERIFY(!onDisk.contains("veldo_password"));
}

void TestSessionStores::newerWriteWinsOverRunningRead_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("clears"); // the newer write is clear() rather than set()
    // Only the credential storage makes a read wait.
    QTest::newRow("token set") << "token" << false;
    QTest::newRow("token clear") << "token" << true;
    QTest::newRow("password set") << "password" << false;
    QTest::newRow("password clear") << "password" << true;
}

void TestSessionStores::newerWriteWinsOverRunningRead() {
    QFETCH(QString, name);
    QFETCH(bool, clears);
    const Store s = store(name);
    // Puts "older" in storage and then drops the memory copy, so the get below has to go to
    // storage.
    waitTask(s.set(QStringLiteral("older"))); // left by a previous run
    StorageProbe::forgetMemoryCopies();

    // A QCoro task starts at once and runs to its first suspension. The read is thus already under
    // way when the write begins on the next line, and swapping the two would no longer test the
    // overlap.
    QCoro::Task<std::optional<QString>> reading = s.get(); // waits for the storage
    QCoro::Task<> writing = clears ? s.clear() : s.set(QStringLiteral("newer"));
    const std::optional<QString> newest =
        clears ? std::nullopt : std::optional<QString>(QStringLiteral("newer"));
    // The read began while storage held "older", yet it must return the result of the later write.
    QCOMPARE(waitTask(std::move(reading)), newest);
    waitTask(std::move(writing));

    // Checks first that the late read did not put "older" back into memory, then, with the copies
    // dropped, that storage holds the newest state too.
    QCOMPARE(waitTask(s.get()), newest);
    StorageProbe::forgetMemoryCopies();
    QCOMPARE(waitTask(s.get()), newest);
}

QTEST_GUILESS_MAIN(TestSessionStores)
#include "tst_session_stores.moc"
