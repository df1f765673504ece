#include "sim_process.h"

#include <QTest>

class TestSimProcess : public QObject {
    Q_OBJECT
private slots:
    void announcesItsAddressOnAFreePort();
};

void TestSimProcess::announcesItsAddressOnAFreePort() {
    SimProcess first;
    SimProcess second;
    QVERIFY2(first.isRunning(), "veldo-sim did not announce its address");
    QVERIFY(second.isRunning());
    QVERIFY(first.apiBase() != second.apiBase());
    QVERIFY(first.apiBase().startsWith(QLatin1String("http://127.0.0.1:")));
}

QTEST_GUILESS_MAIN(TestSimProcess)
#include "tst_sim_process.moc"
