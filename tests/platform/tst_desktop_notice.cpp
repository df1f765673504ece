#include "fake_notifications.h"
#include "platform/directory_chooser.h"
#include "platform/linux_adapter.h"
#include "platform/platform_factory.h"
#include "sim_fixture.h"
#include "utils/build_config.h"
#include "utils/file_saver.h"

#include <memory>

#include <QDialog>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// Word when a save is done: a desktop notification through the session bus's notification
// service when the save ends behind another window, none while the window is in front;
// clicking it brings the window forward.
class TestDesktopNotice : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void saveBehindAnotherWindow_data();
    void saveBehindAnotherWindow();
    void noneWhileTheWindowIsInFront();
    void bodyIsPlainText_data();
    void bodyIsPlainText();

private:
    // Starts a save of `url` from the window's page; `done` turns true when it has ended.
    void startSave(const QString &url, bool *done);
    // Runs a save of `url` from the window's page to its end.
    bool save(const QString &url);
    // Brings `window` to the front and waits until it is the active window.
    static bool activate(QWidget *window);

    std::unique_ptr<SimFixture> m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<QWidget> m_window;
    QWidget *m_page = nullptr;
    std::unique_ptr<QWidget> m_other;
};

void TestDesktopNotice::init() {
    m_sim = std::make_unique<SimFixture>();
    m_dir = std::make_unique<QTemporaryDir>();
    const QString chosen = m_dir->path();
    setDirectoryChooserHook([chosen](QWidget *) { return chosen; });
    m_window = std::make_unique<QWidget>();
    m_window->resize(800, 600);
    m_page = new QWidget(m_window.get());
    (new QVBoxLayout(m_window.get()))->addWidget(m_page);
    m_other = std::make_unique<QWidget>();
    m_other->resize(300, 200);
}

void TestDesktopNotice::cleanup() {
    setDirectoryChooserHook({});
    m_other.reset();
    m_window.reset();
    m_dir.reset();
    m_sim.reset();
}

bool TestDesktopNotice::activate(QWidget *window) {
    window->show();
    window->raise();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void TestDesktopNotice::startSave(const QString &url, bool *done) {
    [](QWidget *page, QString address, bool *into) -> QCoro::Task<> {
        co_await saveFileWithDialog(page, QStringLiteral("作品.mp4"), address);
        *into = true;
    }(m_page, url, done);
}

bool TestDesktopNotice::save(const QString &url) {
    bool done = false;
    startSave(url, &done);
    return QTest::qWaitFor([&done] { return done; }, 20000);
}

void TestDesktopNotice::saveBehindAnotherWindow_data() {
    QTest::addColumn<QString>("media");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("body");
    QTest::newRow("saved") << "video/a.mp4"
                           << "下载完成" << QStringLiteral("已保存：%1/作品.mp4");
    QTest::newRow("failed") << "fail/empty"
                            << "下载失败" << QStringLiteral("保存失败：下载失败，文件内容为空");
}

void TestDesktopNotice::saveBehindAnotherWindow() {
    QFETCH(QString, media);
    QFETCH(QString, summary);
    QFETCH(QString, body);
    FakeNotifications service;
    QVERIFY(service.isRegistered());
    QVERIFY(activate(m_window.get()));
    // The answer comes late: the user turns to another window while the dialog is up.
    m_sim->service().setFault(QStringLiteral("/media/") + media, sim::Fault::delayed(800));
    bool done = false;
    startSave(m_sim->mediaUrl(media), &done);
    QTRY_VERIFY(m_window->findChild<QDialog *>(QStringLiteral("downloadProgressDialog")));
    QVERIFY(activate(m_other.get()));
    QVERIFY(!m_window->isActiveWindow());
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);

    QTRY_COMPARE(service.shown.size(), 1);
    const FakeNotifications::Shown shown = service.shown.first();
    QCOMPARE(shown.appName, QStringLiteral("柚米米工具"));
    QCOMPARE(shown.summary, summary);
    QCOMPARE(shown.body, body.contains(QLatin1String("%1")) ? body.arg(m_dir->path()) : body);
    QCOMPARE(shown.hints.value(QStringLiteral("desktop-entry")).toString(),
             QString::fromUtf16(veldo::build::appId));
    QVERIFY(shown.actions.contains(QStringLiteral("default")));

    // Clicking it brings the window forward.
    QVERIFY(!m_window->isActiveWindow());
    service.click(shown.id);
    QTRY_VERIFY(m_window->isActiveWindow());
}

void TestDesktopNotice::noneWhileTheWindowIsInFront() {
    FakeNotifications service;
    QVERIFY(service.isRegistered());
    QVERIFY(activate(m_window.get()));
    QVERIFY(save(m_sim->mediaUrl("video/a.mp4")));
    QVERIFY(QFileInfo::exists(m_dir->filePath(QStringLiteral("作品.mp4"))));

    // A notification sent after the save reaches the service after any the save sent.
    platform().showNotification(QStringLiteral("witness"), QString(), {});
    QTRY_VERIFY(!service.shown.isEmpty());
    QCOMPARE(service.shown.first().summary, QStringLiteral("witness"));
    QCOMPARE(service.shown.size(), 1);
}

void TestDesktopNotice::bodyIsPlainText_data() {
    QTest::addColumn<bool>("markup");
    QTest::addColumn<QString>("body");
    const QString text = QStringLiteral("保存失败：<b>作品</b> & <img src=\"/etc/x.png\">");
    QTest::newRow("a service that reads markup gets it escaped") << true << text.toHtmlEscaped();
    QTest::newRow("a service that shows plain text gets it as it is") << false << text;
}

void TestDesktopNotice::bodyIsPlainText() {
    QFETCH(bool, markup);
    QFETCH(QString, body);
    FakeNotifications service(markup);
    QVERIFY(service.isRegistered());
    LinuxAdapter adapter; // asks the service afresh what it reads
    adapter.showNotification(QStringLiteral("下载失败"),
                             QStringLiteral("保存失败：<b>作品</b> & <img src=\"/etc/x.png\">"),
                             {});
    QTRY_COMPARE(service.shown.size(), 1);
    QCOMPARE(service.shown.first().body, body);
}

QTEST_MAIN(TestDesktopNotice)
#include "tst_desktop_notice.moc"
