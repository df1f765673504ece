#include <QSignalSpy>
#include <QTest>
#include <qt6keychain/keychain.h>

// The test command runs every test inside a throwaway D-Bus session with an unlocked
// keyring; this checks that the credential storage there really stores and returns values.
class TestKeychainSession : public QObject {
    Q_OBJECT
private slots:
    void writesReadsAndDeletes();
};

void TestKeychainSession::writesReadsAndDeletes() {
    const QString service = QStringLiteral("veldo-test");
    const QString key = QStringLiteral("probe");

    QKeychain::WritePasswordJob write(service);
    write.setAutoDelete(false);
    write.setKey(key);
    write.setTextData(QStringLiteral("s3cret"));
    QSignalSpy written(&write, &QKeychain::Job::finished);
    write.start();
    QVERIFY(written.wait(10000));
    QCOMPARE(write.error(), QKeychain::NoError);

    QKeychain::ReadPasswordJob read(service);
    read.setAutoDelete(false);
    read.setKey(key);
    QSignalSpy readDone(&read, &QKeychain::Job::finished);
    read.start();
    QVERIFY(readDone.wait(10000));
    QCOMPARE(read.error(), QKeychain::NoError);
    QCOMPARE(read.textData(), QStringLiteral("s3cret"));

    QKeychain::DeletePasswordJob remove(service);
    remove.setAutoDelete(false);
    remove.setKey(key);
    QSignalSpy removed(&remove, &QKeychain::Job::finished);
    remove.start();
    QVERIFY(removed.wait(10000));
    QCOMPARE(remove.error(), QKeychain::NoError);
}

QTEST_GUILESS_MAIN(TestKeychainSession)
#include "tst_keychain_session.moc"
