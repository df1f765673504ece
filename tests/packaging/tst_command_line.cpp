#include <QProcess>
#include <QTest>

// The installed client's command line: --version and --help answer on the console and need
// no display; an unknown option is refused.
class TestCommandLine : public QObject {
    Q_OBJECT
private slots:
    void versionPrintsTheClientVersion_data();
    void versionPrintsTheClientVersion();
    void helpListsTheOptions();
    void unknownOptionIsRefused();
};

namespace {

struct Run {
    bool finished = false;
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real client. With the X11 platform and no DISPLAY, any attempt to open a window
// fails, so an answer proves that the option needed no display.
Run runClient(const QStringList &arguments, const QString &platform = QStringLiteral("xcb")) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELDO_EXECUTABLE), arguments);
    Run run;
    run.finished = process.waitForFinished(60'000) && process.exitStatus() == QProcess::NormalExit;
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished();
    }
    run.exitCode = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

void TestCommandLine::versionPrintsTheClientVersion_data() {
    QTest::addColumn<QString>("option");
    QTest::newRow("long") << QStringLiteral("--version");
    QTest::newRow("short") << QStringLiteral("-v");
}

void TestCommandLine::versionPrintsTheClientVersion() {
    QFETCH(QString, option);
    const Run run = runClient({option});
    QVERIFY2(run.finished, qPrintable(run.err));
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringLiteral("veldo 1.1.24 (24)\n"));
}

void TestCommandLine::helpListsTheOptions() {
    const Run run = runClient({QStringLiteral("--help")});
    QVERIFY2(run.finished, qPrintable(run.err));
    QCOMPARE(run.exitCode, 0);
    QVERIFY2(run.out.contains(QStringLiteral("柚米米工具")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("--help")), qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("--version")), qPrintable(run.out));
}

void TestCommandLine::unknownOptionIsRefused() {
    // Offscreen, so that the client could start: it must stop at the option instead.
    const Run run = runClient({QStringLiteral("--no-such-option")}, QStringLiteral("offscreen"));
    QVERIFY2(run.finished, "the client did not stop at an unknown option");
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.err.contains(QStringLiteral("no-such-option")), qPrintable(run.err));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_command_line.moc"
