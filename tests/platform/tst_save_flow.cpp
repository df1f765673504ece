#include "fake_file_manager.h"
#include "platform/directory_chooser.h"
#include "sim_fixture.h"
#include "utils/file_saver.h"

#include <memory>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

// The save flow as the user meets it: the directory chooser, the progress dialog and the
// message that reports the result, against the local service's media host.
class TestSaveFlow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cancelledChooserDoesNothing();
    void successShowsPathAndOpens();
    void failureShowsReason_data();
    void failureShowsReason();
    void progressDialogFollowsDownload();

private:
    struct Run {
        bool done = false;
        std::optional<QString> result;
    };
    // Starts the flow; it runs while the test runs the event loop.
    std::shared_ptr<Run> start(const QString &fileName, const QString &url);
    QList<QFrame *> messages() const {
        return m_window->findChildren<QFrame *>(QStringLiteral("snackBar"));
    }
    static QString textOf(QWidget *message) {
        return message->findChild<QLabel *>(QStringLiteral("snackBarText"))->text();
    }
    QWidget *progressDialog() const {
        return m_window->findChild<QWidget *>(QStringLiteral("downloadProgressDialog"));
    }

    std::unique_ptr<SimFixture> m_sim;
    std::unique_ptr<QTemporaryDir> m_dir;
    QWidget *m_window = nullptr;
    QWidget *m_page = nullptr;
    QString m_chosen;
    int m_chooserAsked = 0;
};

std::shared_ptr<TestSaveFlow::Run> TestSaveFlow::start(const QString &fileName,
                                                       const QString &url) {
    auto run = std::make_shared<Run>();
    [](QWidget *context, QString name, QString address,
       std::shared_ptr<Run> into) -> QCoro::Task<> {
        into->result = co_await saveFileWithDialog(context, name, address);
        into->done = true;
    }(m_page, fileName, url, run);
    return run;
}

void TestSaveFlow::init() {
    m_sim = std::make_unique<SimFixture>();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_chosen = m_dir->path();
    m_chooserAsked = 0;
    setDirectoryChooserHook([this](QWidget *) {
        ++m_chooserAsked;
        return m_chosen;
    });
    m_window = new QWidget;
    m_window->resize(900, 640);
    m_page = new QWidget(m_window);
    auto *layout = new QVBoxLayout(m_window);
    layout->addWidget(m_page);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void TestSaveFlow::cleanup() {
    setDirectoryChooserHook({});
    delete m_window;
    m_dir.reset();
    m_sim.reset();
}

void TestSaveFlow::cancelledChooserDoesNothing() {
    m_chosen.clear();
    const auto run = start(QStringLiteral("作品.mp4"), m_sim->mediaUrl("video/a.mp4"));
    QTRY_VERIFY(run->done);

    QCOMPARE(m_chooserAsked, 1);
    QVERIFY(!run->result);
    QVERIFY(messages().isEmpty());
    QVERIFY(!progressDialog());
    QCOMPARE(m_sim->service().requests().size(), 0);
}

void TestSaveFlow::successShowsPathAndOpens() {
    FakeFileManager fileManager;
    QVERIFY(fileManager.isRegistered());

    const auto run = start(QStringLiteral("作品.MP4"), m_sim->mediaUrl("video/a.mp4"));
    QTRY_VERIFY(run->done);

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
    QTest::qWait(4500);
    QCOMPARE(messages().size(), 1);

    QTest::mouseClick(open, Qt::LeftButton);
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
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

void TestSaveFlow::progressDialogFollowsDownload() {
    // The answer states 2048 bytes, sends 1024 and then holds the connection open.
    const auto run = start(QStringLiteral("作品.mp4"), m_sim->mediaUrl("stall/p.mp4?size=2048"));

    // Nothing has arrived yet: the dialog is up and waits for a size.
    QWidget *dialog = progressDialog();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("下载中"));
    auto *text = dialog->findChild<QLabel *>(QStringLiteral("downloadProgressText"));
    auto *bar = dialog->findChild<QProgressBar *>(QStringLiteral("downloadProgressBar"));
    QCOMPARE(text->text(), QStringLiteral("准备中…"));
    QCOMPARE(bar->maximum(), 0); // indeterminate

    QTRY_COMPARE(text->text(), QStringLiteral("50%"));
    QCOMPARE(double(bar->value()) / bar->maximum(), 0.5);

    // The user cannot close it; the service going away ends the download.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QVERIFY(dialog->isVisible());
    m_sim.reset();
    QTRY_VERIFY(run->done);
    QVERIFY(!run->result);
    QTRY_VERIFY(!progressDialog());
    QCOMPARE(messages().size(), 1);
    QVERIFY(textOf(messages().first()).startsWith(QStringLiteral("保存失败：")));
    QVERIFY(QDir(m_dir->path()).isEmpty());
}

QTEST_MAIN(TestSaveFlow)
#include "tst_save_flow.moc"
