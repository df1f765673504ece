/*
 * Checks that the device code is made once and then kept, both across runs and between overlapping
 * calls. The tests clear the stored code and then drop the copies held in memory, so that the next
 * read has to go to the storage. Dropping them again later plays the part of a new run.
 */
#include "platform/device_code.h"
#include "storage_probe.h"
#include "task_wait.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <qcoro/qcorotask.h>

// The device code against the real credential storage.
class TestDeviceCode : public QObject {
    Q_OBJECT
private slots:
    void generatedCodesAreRandomVersion4Uuids();
    void firstUseGeneratesAndKeepsTheCode_data();
    void firstUseGeneratesAndKeepsTheCode();
    void overlappingFirstUsesShareOneCode();
};

void TestDeviceCode::generatedCodesAreRandomVersion4Uuids() {
    // 32 digits without dashes: 12, the version digit 4, 3 more, a variant digit from 8 to b, then
    // 15.
    static const QRegularExpression shape(
        QStringLiteral("^[0-9a-f]{12}4[0-9a-f]{3}[89ab][0-9a-f]{15}$"));
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i) {
        const QString code = DeviceCode::generate();
        QVERIFY2(shape.match(code).hasMatch(), qPrintable(code));
        seen.insert(code);
    }
    // The set drops duplicates, so a single repeated code would make it smaller than 200.
    QCOMPARE(seen.size(), 200);
}

void TestDeviceCode::firstUseGeneratesAndKeepsTheCode_data() {
    QTest::addColumn<bool>("storedEmpty"); // the stored code is the empty text
    QTest::newRow("nothing stored") << false;
    QTest::newRow("empty text stored") << true;
}

void TestDeviceCode::firstUseGeneratesAndKeepsTheCode() {
    QFETCH(bool, storedEmpty);
    waitTask(CredentialStorage::clear(storedName::deviceCode));
    // An empty stored text must count as no code: get() still has to return 32 digits.
    if (storedEmpty)
        waitTask(DeviceCodeStore::set(QString()));
    StorageProbe::forgetMemoryCopies();

    const QString first = waitTask(DeviceCode::get());
    QCOMPARE(first.size(), 32);
    QCOMPARE(waitTask(DeviceCode::get()), first);

    StorageProbe::forgetMemoryCopies(); // the next run
    // The store is read before DeviceCode::get(), which could otherwise make a new code and hide
    // that the first was not written.
    QCOMPARE(waitTask(DeviceCodeStore::get()), first);
    QCOMPARE(waitTask(DeviceCode::get()), first);
}

void TestDeviceCode::overlappingFirstUsesShareOneCode() {
    waitTask(CredentialStorage::clear(storedName::deviceCode));
    StorageProbe::forgetMemoryCopies();

    // A QCoro task starts running when it is called, so both calls are under way before either is
    // waited for. If each made its own code, the two results or the stored one would differ.
    QCoro::Task<QString> first = DeviceCode::get();
    QCoro::Task<QString> second = DeviceCode::get(); // starts before the first one has a code
    const QString code = waitTask(std::move(first));
    QCOMPARE(code.size(), 32);
    QCOMPARE(waitTask(std::move(second)), code);
    StorageProbe::forgetMemoryCopies();
    QCOMPARE(waitTask(DeviceCodeStore::get()), code);
}

QTEST_GUILESS_MAIN(TestDeviceCode)
#include "tst_device_code.moc"
