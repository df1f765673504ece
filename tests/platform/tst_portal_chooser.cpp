/*
 * Tests the directory chooser on a private D-Bus session bus where this process also plays the
 * desktop portal, over a second connection. The bus is started once and its address exported
 * before the session connection is first used here; each test then gets a fresh window and fake
 * chooser. Choosing runs as a coroutine that is not waited for, so a test can inspect or close the
 * dialog meanwhile and poll a flag for the end. The fake returns a request handle at once and
 * sends the result later as a signal on that handle.
 */
#include "app/toolkit_translations.h"
#include "platform/directory_chooser.h"

#include <optional>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
// Qt's name for the fake's connection inside this process, not a name on the bus. Being separate
// from sessionBus(), it makes calls between chooser and fake travel through the daemon.
const QString busName = QStringLiteral("fakePortal");

} // namespace

// A request the fake portal keeps open until the client closes it.
class FakeRequest : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Request")
public:
    bool closed = false;
public slots:
    void Close() { closed = true; }
};

// The desktop's file chooser portal as the test answers it, on the test session's bus.
class FakeFileChooser : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.FileChooser")
    Q_PROPERTY(uint version READ version)
public:
    // Read by the client as a D-Bus property. With 3 the portal is used; the toolkit test sets 2
    // to have it passed over.
    uint chooserVersion = 3;
    // 0 delivers the chosen URIs, 1 is a cancelled dialog, 2 one that ended otherwise.
    std::optional<uint> answer = 0U; // the response code; nothing keeps the dialog open
    QString chosenUri;
    int calls = 0;
    QString parent;
    QString title;
    QVariantMap options;
    // A member, so it is still there when the client calls Close after OpenFile has returned.
    FakeRequest request;

    uint version() const { return chooserVersion; }

public slots:
    // Qt fills in the trailing QDBusMessage itself; it is not part of the D-Bus signature and
    // serves to learn who called.
    QDBusObjectPath OpenFile(const QString &parentWindow, const QString &dialogTitle,
                             const QVariantMap &dialogOptions, const QDBusMessage &message) {
        ++calls;
        parent = parentWindow;
        title = dialogTitle;
        options = dialogOptions;
        // Builds the handle the way portal clients predict it, which lets them subscribe before
        // they call. A caller ":1.42" with token "t" gets .../request/1_42/t.
        QString sender = message.service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString handle = portalPath + QStringLiteral("/request/") + sender +
                               QLatin1Char('/') +
                               options.value(QStringLiteral("handle_token")).toString();
        // Looks up the connection opened by startPortal; this constructor does not open a new one.
        QDBusConnection bus(busName);
        if (!answer) {
            // No response will follow, but the handle has to exist on the bus for the client's
            // Close to arrive.
            bus.registerObject(handle, &request, QDBusConnection::ExportAllSlots);
        } else {
            const uint code = *answer;
            const QString uri = chosenUri;
            // The delay lets the method reply, sent when this slot returns, go out before the
            // signal. With this as context, the timer is dropped if the fake is destroyed first.
            QTimer::singleShot(20, this, [handle, code, uri] {
                QDBusMessage response = QDBusMessage::createSignal(
                    handle, QStringLiteral("org.freedesktop.portal.Request"),
                    QStringLiteral("Response"));
                // The code has to stay a uint: the signal carries an unsigned number followed by a
                // map, and D-Bus types are matched exactly.
                response << code
                         << QVariantMap{{QStringLiteral("uris"),
                                         uri.isEmpty() ? QStringList() : QStringList{uri}}};
                QDBusConnection(busName).send(response);
            });
        }
        return QDBusObjectPath(handle);
    }
};

// The directory chooser: the desktop's file chooser portal where one answers, else the
// toolkit's own dialog, titled and in Chinese.
class TestPortalChooser : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void portalChoosesTheDirectory_data();
    void portalChoosesTheDirectory();
    void portalDialogClosesWithItsCaller();
    void toolkitChooserWhenNoPortalAnswers_data();
    void toolkitChooserWhenNoPortalAnswers();

private:
    // Puts the fake portal on the bus; without a file chooser when `chooser` is null.
    void startPortal(FakeFileChooser *chooser);

    QTemporaryFile m_busConfig;
    QProcess m_bus;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<FakeFileChooser> m_chooser;
    QString m_chosen;
    // Needed next to m_chosen, since an empty path is a valid answer and could not be told from no
    // answer yet.
    bool m_answered = false;
    std::optional<QCoro::Task<>> m_running;

    void choose() {
        m_answered = false;
        // The lambda captures nothing and takes self as a parameter: parameters are copied into
        // the coroutine's frame, while captures would die with the temporary lambda at the end of
        // this statement.
        m_running = [](TestPortalChooser *self) -> QCoro::Task<> {
            self->m_chosen = co_await chooseDirectory(self->m_window.get());
            // Set last, so whoever sees the flag can already read m_chosen.
            self->m_answered = true;
        }(this);
    }
};

void TestPortalChooser::initTestCase() {
    // A session bus of this test's own, without service activation: a desktop portal
    // installed on the machine is never started here, and the fake one can take its name.
    m_busConfig.setFileTemplate(QDir::tempPath() + QStringLiteral("/portal-bus-XXXXXX.conf"));
    QVERIFY(m_busConfig.open());
    m_busConfig.write(
        R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)");
    // Flushes the configuration before the daemon reads it; the file stays on disk until the
    // object is destroyed.
    m_busConfig.close();
    // Without forking, the daemon remains the direct child that cleanupTestCase kills. It prints
    // its address to standard output, where the next lines pick it up.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--nofork"), QStringLiteral("--print-address=1"),
                 QStringLiteral("--config-file=") + m_busConfig.fileName()});
    QVERIFY2(m_bus.waitForStarted(), "dbus-daemon is not installed");
    QTRY_VERIFY(m_bus.canReadLine());
    const QByteArray address = m_bus.readLine().trimmed();
    QVERIFY(!address.isEmpty());
    // Has to come before sessionBus() below, as Qt connects the shared session bus once and keeps
    // that connection.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    // Passed the C locale, yet the toolkit test expects Chinese labels: the translations must not
    // depend on the locale given.
    installToolkitTranslations(*qApp, QLocale(QLocale::C));
}

void TestPortalChooser::cleanupTestCase() {
    m_bus.kill();
    m_bus.waitForFinished();
}

void TestPortalChooser::init() {
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_chooser = std::make_unique<FakeFileChooser>();
}

// Order matters: the task and the window go first, then the bus registrations, and the fake is
// freed once nothing on the bus refers to it.
void TestPortalChooser::cleanup() {
    m_running.reset();
    m_window.reset();
    QDBusConnection bus(busName);
    bus.unregisterService(portalService);
    // The request handles lie below this path, so removing the tree takes them along.
    bus.unregisterObject(portalPath, QDBusConnection::UnregisterTree);
    // Otherwise the next connectToBus under this name would return the old connection.
    QDBusConnection::disconnectFromBus(busName);
    m_chooser.reset();
}

void TestPortalChooser::startPortal(FakeFileChooser *chooser) {
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, busName);
    QVERIFY(bus.isConnected());
    // The object goes up before the service name, so a client that sees the name finds the chooser
    // there. Exporting the properties is what makes the version readable. With null the name is
    // owned but calls to the path fail.
    if (chooser)
        QVERIFY(bus.registerObject(portalPath, chooser,
                                   QDBusConnection::ExportAllSlots |
                                       QDBusConnection::ExportAllProperties));
    QVERIFY(bus.registerService(portalService));
}

void TestPortalChooser::portalChoosesTheDirectory_data() {
    QTest::addColumn<uint>("response");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("chosen");
    // The percent-encoded bytes decode to 视频, so the path must come back as readable text and not
    // in URL form.
    QTest::newRow("chosen") << 0U << "file:///home/user/%E8%A7%86%E9%A2%91"
                            << "/home/user/视频";
    QTest::newRow("cancelled") << 1U << ""
                               << "";
    QTest::newRow("ended otherwise") << 2U << ""
                                     << "";
    // A successful response whose URI has no local path counts as nothing chosen.
    QTest::newRow("not a local folder") << 0U << "sftp://host/videos"
                                        << "";
}

void TestPortalChooser::portalChoosesTheDirectory() {
    QFETCH(uint, response);
    QFETCH(QString, uri);
    QFETCH(QString, chosen);
    m_chooser->answer = response;
    m_chooser->chosenUri = uri;
    startPortal(m_chooser.get());

    choose();
    QTRY_VERIFY_WITH_TIMEOUT(m_answered, 15000);
    QCOMPARE(m_chosen, chosen);
    QCOMPARE(m_chooser->calls, 1);
    QCOMPARE(m_chooser->title, QStringLiteral("选择保存位置"));
    QCOMPARE(m_chooser->options.value(QStringLiteral("accept_label")).toString(),
             QStringLiteral("保存到此处"));
    QCOMPARE(m_chooser->options.value(QStringLiteral("directory")).toBool(), true);
    QCOMPARE(m_chooser->options.value(QStringLiteral("modal")).toBool(), true);
    QVERIFY(!m_chooser->options.contains(QStringLiteral("current_folder")));
    // Holds for the cancelled rows as well: a portal that answered, even without a folder, must
    // not be followed by the toolkit's dialog.
    QVERIFY(!m_window->findChild<QFileDialog *>());
}

void TestPortalChooser::portalDialogClosesWithItsCaller() {
    // No answer means no Response signal, so the choice stays pending until the caller goes away.
    m_chooser->answer.reset();
    startPortal(m_chooser.get());
    // A child widget of its own can be deleted while the main window lives on.
    auto *caller = new QWidget(m_window.get());
    m_answered = false;
    m_running = [](QWidget *from, QString *out, bool *answered) -> QCoro::Task<> {
        *out = co_await chooseDirectory(from);
        *answered = true;
    }(caller, &m_chosen, &m_answered);
    // Waits until the request is open; deleting the caller sooner would leave nothing to close.
    QTRY_COMPARE_WITH_TIMEOUT(m_chooser->calls, 1, 15000);
    QVERIFY(!m_answered);
    delete caller;
    QTRY_VERIFY(m_answered);
    QCOMPARE(m_chosen, QString());
    // Polled, because Close arrives as a bus message and may come after the choice has already
    // ended.
    QTRY_VERIFY(m_chooser->request.closed);
}

void TestPortalChooser::toolkitChooserWhenNoPortalAnswers_data() {
    QTest::addColumn<bool>("hasChooser");
    QTest::addColumn<uint>("version");
    // The version is not read in this row, as no object is registered to ask.
    QTest::newRow("portal without a file chooser") << false << 0U;
    QTest::newRow("file chooser that cannot choose directories") << true << 2U;
}

void TestPortalChooser::toolkitChooserWhenNoPortalAnswers() {
    QFETCH(bool, hasChooser);
    QFETCH(uint, version);
    m_chooser->chooserVersion = version;
    startPortal(hasChooser ? m_chooser.get() : nullptr);

    choose();
    QPointer<QFileDialog> dialog;
    // The dialog is found as a child of the window, so it must be parented to the caller. It is
    // created only after the portal was asked, hence the polling, and QPointer turns null if it
    // goes away.
    QTRY_VERIFY_WITH_TIMEOUT((dialog = m_window->findChild<QFileDialog *>()) && dialog->isVisible(),
                             15000);
    // Asking for the version is not counted; OpenFile itself must not be called.
    QCOMPARE(m_chooser->calls, 0);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("选择保存位置"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>();
    QVERIFY(buttons);
    QStringList labels;
    for (QAbstractButton *button : buttons->buttons())
        labels.append(button->text());
    QVERIFY2(labels.contains(QStringLiteral("保存到此处")), qPrintable(labels.join(u'|')));
    QVERIFY2(labels.contains(QStringLiteral("取消")), qPrintable(labels.join(u'|')));
    // "Look in:", "Directory:", "Files of type:" in the toolkit's Chinese.
    for (const char *name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        // These object names belong to Qt's own widget dialog. CJK ideographs start at 0x4E00, so
        // an untranslated "Look in:" fails with its L at 0x4C.
        const QString text = dialog->findChild<QLabel *>(QLatin1String(name))->text();
        QVERIFY2(!text.isEmpty() && text.at(0).unicode() >= 0x4E00, qPrintable(text));
    }
    // Ends the dialog as a cancel would, which has to finish the coroutine with an empty path.
    dialog->reject();
    QTRY_VERIFY(m_answered);
    QCOMPARE(m_chosen, QString());
}

QTEST_MAIN(TestPortalChooser)
#include "tst_portal_chooser.moc"
