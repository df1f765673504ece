/*
 * Runs saveFileWithDialog() with real widgets and checks what the user sees, which requests reach
 * the service and which files remain in the folder. start() launches the flow as a detached
 * coroutine and returns a shared Run, so a test can act on the dialogs while the flow is suspended
 * and then poll for its end. The coroutine runs at once up to its first suspension, so the
 * chooser's answer, hooks and faults have to be set before start(). The window, page, service and
 * target folder come from the fixture, which is set up and torn down around each data row.
 */
#include "desktop_hooks.h"
#include "fake_file_manager.h"
#include "http_probe.h"
#include "platform/directory_chooser.h"
#include "save_flow_fixture.h"
#include "sim_fixture.h"
#include "utils/file_saver.h"
#include "widgets/navigator.h"

#include <memory>

#include <QAbstractButton>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

// The save flow as the user meets it: the directory chooser, the progress dialog and the
// message that reports the result, against the local service's media host.
class TestSaveFlow : public QObject, private SaveFlowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cancelledChooserDoesNothing();
    void successShowsPathAndOpens();
    void failureShowsReason_data();
    void failureShowsReason();
    void progressDialogFollowsDownload();
    void oneSaveFlowAtATime();
    void pageClosesDuringTheFlow_data();
    void pageClosesDuringTheFlow();

private:
    // An empty result is a normal ending, for a cancelled or a failed save, so done is what tells
    // an ended flow from a running one.
    struct Run {
        bool done = false;
        std::optional<QString> result;
    };
    // Starts the flow; it runs while the test runs the event loop.
    std::shared_ptr<Run> start(const QString &fileName, const QString &url,
                               QWidget *caller = nullptr);
};

std::shared_ptr<TestSaveFlow::Run> TestSaveFlow::start(const QString &fileName, const QString &url,
                                                       QWidget *caller) {
    auto run = std::make_shared<Run>();
    // The lambda captures nothing on purpose: captures live in the closure, which is gone at the
    // end of this statement, while parameters are copied into the coroutine's frame and last as
    // long as it does. Sharing the Run keeps it valid even if the test returns before the flow
    // ends.
    [](QWidget *context, QString name, QString address,
       std::shared_ptr<Run> into) -> QCoro::Task<> {
        into->result = co_await saveFileWithDialog(context, name, address);
        // Set after the result, so a test that sees done can read the final value.
        into->done = true;
    }(caller ? caller : m_page, fileName, url, run);
    return run;
}

void TestSaveFlow::init() {
    // When this check fails, Qt Test skips the test function, so no test runs on a half-built
    // fixture.
    QVERIFY(setUpSaveFlow());
}

void TestSaveFlow::cleanup() {
    tearDownSaveFlow();
}

void TestSaveFlow::cancelledChooserDoesNothing() {
    // An empty choice is how the chooser reports that the user cancelled.
    m_chosen.clear();
    const auto run = start(QStringLiteral("作品.mp4"), m_sim->mediaUrl("video/a.mp4"));
    QTRY_VERIFY(run->done);

    QCOMPARE(m_chooserAsked, 1);
    QVERIFY(!run->result);
    QVERIFY(messages().isEmpty());
    QVERIFY(!progressDialog());
    // The folder is asked for before any network traffic, so cancelling costs no request.
    QCOMPARE(m_sim->service().requests().size(), 0);
}

void TestSaveFlow::successShowsPathAndOpens() {
    FakeFileManager fileManager;
    QVERIFY(fileManager.isRegistered());

    const auto run = start(QStringLiteral("作品.MP4"), m_sim->mediaUrl("video/a.mp4"));
    QTRY_VERIFY(run->done);

    // The requested name ends in ".MP4" and the saved one in ".mp4": the flow lowers the case of
    // the extension.
    const QString path = m_dir->filePath(QStringLiteral("作品.mp4"));
    QCOMPARE(run->result, std::optional<QString>(path));
    QCOMPARE(QFileInfo(path).size(), 512 * 1024);
    QTRY_VERIFY(!progressDialog());
    QCOMPARE(messages().size(), 1);
    QFrame *message = messages().first();
    QCOMPARE(textOf(message), QStringLiteral("已保存：") + path);
    auto *open = message->findChild<QAbstractButton *>(QStringLiteral("snackBarAction"));
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("打开"));

    // A message with an action does not go away by itself.
    QVERIFY(DesktopHooks::waitPastTransientMessage());
    QCOMPARE(messages().size(), 1);

    QTest::mouseClick(open, Qt::LeftButton);
    // One call with one address is expected. FullyEncoded matters because the file name is not
    // ASCII and appears percent-encoded in the address.
    QTRY_COMPARE(fileManager.shown,
                 QList<QStringList>{{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)}});
    QTRY_VERIFY(messages().isEmpty());
}

void TestSaveFlow::failureShowsReason_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("message");

    QTest::newRow("403") << "fail/403"
                         << "保存失败：服务器返回错误（HTTP 403）";
    QTest::newRow("empty") << "fail/empty"
                           << "保存失败：下载失败，文件内容为空";
    QTest::newRow("web page") << "fail/html"
                              << "保存失败：下载被拒绝（返回的是网页），请换一条线路重试";
    QTest::newRow("six redirects") << "redirect/6"
                                   << "保存失败：重定向次数过多（超过 5 次）";
    QTest::newRow("file scheme") << "file:///etc/hostname"
                                 << "保存失败：只能下载 http 或 https 地址";
}

void TestSaveFlow::failureShowsReason() {
    QFETCH(QString, path);
    QFETCH(QString, message);

    const QString url = path.contains(QLatin1Char(':')) ? path : m_sim->mediaUrl(path);
    const auto run = start(QStringLiteral("作品.mp4"), url);
    QTRY_VERIFY(run->done);

    QVERIFY(!run->result);
    QTRY_VERIFY(!progressDialog());
    QCOMPARE(messages().size(), 1);
    QCOMPARE(textOf(messages().first()), message);
    QVERIFY(!messages().first()->findChild<QAbstractButton *>(QStringLiteral("snackBarAction")));
    // A failed save leaves the folder empty, without a target or a partial file.
    QCOMPARE(entries(), QStringList());
}

void TestSaveFlow::progressDialogFollowsDownload() {
    // The answer states 2048 bytes, sends 1024 and then holds the connection open.
    const auto run = start(QStringLiteral("作品.mp4"), m_sim->mediaUrl("stall/p.mp4?size=2048"));

    // Nothing has arrived yet: the dialog is up and waits for a size.
    QWidget *dialog = progressDialog();
    // Checked directly, without QTRY: start() has already opened the dialog, and turning the event
    // loop here could let data arrive and replace the first text.
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("下载中"));
    auto *text = dialog->findChild<QLabel *>(QStringLiteral("downloadProgressText"));
    auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("downloadProgressBar"));
    QCOMPARE(text->text(), QStringLiteral("准备中…"));
    QCOMPARE(bar->maximum(), 0); // indeterminate

    QTRY_COMPARE(text->text(), QStringLiteral("50%"));
    // The ratio does not depend on the range the bar uses, and the cast avoids an integer division
    // that would give 0.
    QCOMPARE(double(bar->value()) / bar->maximum(), 0.5);

    // The user cannot close it; the service going away ends the download.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    // This destroys the service, so m_sim must not be used in the rest of the test.
    m_sim.reset();
    QTRY_VERIFY(run->done);
    QVERIFY(!run->result);
    QTRY_VERIFY(!progressDialog());
    QCOMPARE(messages().size(), 1);
    QVERIFY(textOf(messages().first()).startsWith(QStringLiteral("保存失败：")));
    // The 1024 bytes that had arrived are removed along with the failed save.
    QCOMPARE(entries(), QStringList());
}

void TestSaveFlow::oneSaveFlowAtATime() {
    // Two rows whose checks end together ask for two saves of the same name. The first
    // download answers late; the second flow waits until the first has ended.
    QList<int> messagesWhenAsked;
    // Notes how many messages are on screen each time a chooser opens, which later shows the order
    // of the two flows.
    setDirectoryChooserHook([this, &messagesWhenAsked](QWidget *) {
        messagesWhenAsked.append(int(messages().size()));
        return m_chosen;
    });
    // The 1500 ms keep the first flow busy long enough for a second one that did not wait to be
    // noticed.
    m_sim->service().setFault(QStringLiteral("/media/video/first.mp4"), sim::Fault::delayed(1500));
    const auto first = start(QStringLiteral("作品.mp4"), m_sim->mediaUrl("video/first.mp4"));
    const auto second = start(QStringLiteral("作品.mp4"), m_sim->mediaUrl("video/second.mp4"));
    QCOMPARE(messagesWhenAsked, QList<int>{0}); // only the first chooser so far
    QTRY_VERIFY(m_sim->service().requestCount(QStringLiteral("/media/video/first.mp4")) == 1);
    QCOMPARE(m_sim->service().requestCount(QStringLiteral("/media/video/second.mp4")), 0);
    QCOMPARE(progressDialog() ? 1 : 0, 1);

    QTRY_VERIFY_WITH_TIMEOUT(first->done && second->done, 30000);
    // The second chooser opened only once the first save had told its result.
    QCOMPARE(messagesWhenAsked, (QList<int>{0, 1}));
    const QString path = m_dir->filePath(QStringLiteral("作品.mp4"));
    QCOMPARE(first->result, std::optional<QString>(path));
    QCOMPARE(second->result, std::optional<QString>(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    HttpProbe probe;
    // Both saves report the same path, so the content decides which one is there: it must equal a
    // fresh fetch of second.mp4, the later save.
    QVERIFY(saved.readAll() == probe.get(m_sim->mediaUrl("video/second.mp4")).body);
    QCOMPARE(entries(), QStringList{QStringLiteral("作品.mp4")});
}

void TestSaveFlow::pageClosesDuringTheFlow_data() {
    QTest::addColumn<bool>("whileChoosing"); // false: while downloading
    QTest::newRow("directory chooser open") << true;
    QTest::newRow("download running") << false;
}

void TestSaveFlow::pageClosesDuringTheFlow() {
    QFETCH(bool, whileChoosing);
    // The page is pushed over the shell; the save runs from it.
    auto *home = new QWidget;
    auto *navigator = new Navigator(home, m_page);
    navigator->resize(m_page->size());
    navigator->show();
    auto *page = new QWidget;
    navigator->push(page);
    QString url = m_sim->mediaUrl("video/late.mp4");
    if (whileChoosing) {
        // The fixture's hook would answer at once and leave no moment in which the page could
        // close under an open dialog.
        setDirectoryChooserHook({}); // the real chooser
    } else {
        m_sim->service().setFault(QStringLiteral("/media/video/late.mp4"),
                                  sim::Fault::delayed(1500));
    }
    const auto run = start(QStringLiteral("作品.mp4"), url, page);
    // The page may be closed only after the flow has reached the intended stage; popping it
    // earlier would test a different case.
    if (whileChoosing)
        QTRY_VERIFY(m_window->findChild<QFileDialog *>() &&
                    m_window->findChild<QFileDialog *>()->isVisible());
    else
        QTRY_VERIFY(m_sim->service().requestCount(QStringLiteral("/media/video/late.mp4")) == 1);

    // This takes away the widget the flow was started from, so page is not touched afterwards. The
    // flow still has to reach its end, or run->done would stay false.
    QVERIFY(navigator->pop());
    QTRY_VERIFY_WITH_TIMEOUT(run->done, 30000);
    QTRY_VERIFY(!m_window->findChild<QFileDialog *>());
    QTRY_VERIFY(!progressDialog());
    // In both rows the result goes unreported, even when the download succeeds.
    QVERIFY(messages().isEmpty());
    if (whileChoosing) {
        // Closing the page while choosing counts as a cancelled choice: no result, no request and
        // no file.
        QVERIFY(!run->result);
        QCOMPARE(m_sim->service().requests().size(), 0);
        QCOMPARE(entries(), QStringList());
    } else {
        // The download cannot be cancelled: it ends, quietly.
        QCOMPARE(run->result, std::optional<QString>(m_dir->filePath(QStringLiteral("作品.mp4"))));
        QCOMPARE(entries(), QStringList{QStringLiteral("作品.mp4")});
    }
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestSaveFlow)
#include "tst_save_flow.moc"
