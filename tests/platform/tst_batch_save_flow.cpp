/*
 * Starts batch saves from a shown window against the local media service, then checks the dialog,
 * the closing message, the folder's entries and the requests the service saw. A test builds its
 * works, hands them to start(), which returns while the batch still runs, and uses the service's
 * request counts to tell how far the batch has come. A delayed answer holds the batch on one work
 * long enough to read the dialog or press a key. The fixture's service, folder and window are made
 * anew for each test, so the counts begin at zero.
 */
#include "accessibility.h"
#include "fake_file_manager.h"
#include "platform/directory_chooser.h"
#include "save_flow_fixture.h"
#include "sim_fixture.h"
#include "utils/batch_save_flow.h"

#include <memory>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>

// Saving a batch as the user meets it: one directory choice for all, one progress dialog that
// shows the work at hand and can stop after the file at hand, and one closing message.
class TestBatchSaveFlow : public QObject, private SaveFlowFixture {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void oneChoiceOneDialogOneMessage();
    void cancelKeepsWhatWasSaved();
    void cancelledChooserDoesNothing();

private:
    // Shared by the test and the running batch. `result` is empty while the batch runs and stays
    // empty when the chooser was cancelled, so only `done` tells that it has ended.
    struct Run {
        bool done = false;
        std::optional<BatchSaveResult> result;
    };
    std::shared_ptr<Run> start(const QList<DouyinDetail> &works);
    // Puts the media in the order given, as alternative addresses of one work. Needs the service
    // that init() starts.
    DouyinDetail work(const QString &title, const QStringList &media) const {
        DouyinDetail detail;
        detail.title = title;
        for (const QString &path : media)
            detail.playUrlList.append(m_sim->mediaUrl(path));
        return detail;
    }
    // Call it only while the dialog is up. A missing label reads as empty text, so the comparison
    // fails instead of the test crashing.
    QString dialogText(const char *name) const {
        auto *label = progressDialog()->findChild<QLabel *>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    }
    // Counts every request for the path, so a probe and a download of one file make two.
    int requests(const QString &media) const {
        return m_sim->service().requestCount(QStringLiteral("/media/") + media);
    }
};

std::shared_ptr<TestBatchSaveFlow::Run> TestBatchSaveFlow::start(const QList<DouyinDetail> &works) {
    auto run = std::make_shared<Run>();
    // Page, list and run are passed as parameters because the coroutine keeps its own copies of
    // them; captures would go away with the temporary lambda at the end of this statement. The
    // returned task is dropped, and the batch goes on as the event loop turns.
    [](QWidget *page, QList<DouyinDetail> list, std::shared_ptr<Run> into) -> QCoro::Task<> {
        into->result = co_await saveAllWithDialog(page, list);
        // Set last, so that whoever sees `done` can read a final `result`.
        into->done = true;
    }(m_page, works, run);
    return run;
}

void TestBatchSaveFlow::init() {
    QVERIFY(setUpSaveFlow());
}

void TestBatchSaveFlow::cleanup() {
    tearDownSaveFlow();
}

void TestBatchSaveFlow::oneChoiceOneDialogOneMessage() {
    FakeFileManager fileManager;
    QVERIFY(fileManager.isRegistered());
    // The second work's file answers late, so the dialog can be read while it is on it.
    m_sim->service().setFault(QStringLiteral("/media/video/b.mp4"), sim::Fault::delayed(1500));
    // One work saves at once, one saves from its second address after the first fails, and one has
    // no address that works: 2 saved and 1 failed, although three addresses fail in all.
    const auto run = start({work(QStringLiteral("春日"), {"video/a.mp4"}),
                            work(QStringLiteral("夏夜"), {"fail/html", "video/b.mp4"}),
                            work(QStringLiteral("坏的"), {"fail/403", "fail/empty"})});

    QTRY_VERIFY(requests("video/b.mp4") >= 2); // the probe and the download
    QVERIFY(progressDialog() && progressDialog()->isVisible() && progressDialog()->isModal());
    QCOMPARE(dialogText("downloadProgressPosition"), QStringLiteral("第 2 / 3 个"));
    QCOMPARE(dialogText("downloadProgressName"), QStringLiteral("夏夜"));
    // The download's answer is still being held back, so there is no progress to show yet.
    QCOMPARE(dialogText("downloadProgressText"), QStringLiteral("准备中…"));
    QTRY_VERIFY_WITH_TIMEOUT(run->done, 30000);

    QCOMPARE(m_chooserAsked, 1);
    QVERIFY(run->result);
    QCOMPARE(run->result->saved, 2);
    QCOMPARE(run->result->failed, 1);
    QVERIFY(!run->result->cancelled);
    // Sorted by name, not in the order of saving. Hidden entries are listed too, so a leftover
    // temporary file would fail this.
    QCOMPARE(entries(), (QStringList{QStringLiteral("夏夜.mp4"), QStringLiteral("春日.mp4")}));
    QTRY_VERIFY(!progressDialog());
    QCOMPARE(messageTexts(), QStringList{QStringLiteral("已保存 2 个，失败 1 个")});
    // "打开" shows the folder, with the first saved file selected.
    auto *open = m_window->findChild<QAbstractButton *>(QStringLiteral("snackBarAction"));
    QVERIFY(open);
    QCOMPARE(open->text(), QStringLiteral("打开"));
    QTest::mouseClick(open, Qt::LeftButton);
    const QString first = m_dir->filePath(QStringLiteral("春日.mp4"));
    // The call arrives over the bus, so it is waited for. The address is compared in its
    // percent-encoded form, and a second call would make the lists differ.
    QTRY_COMPARE(fileManager.shown,
                 QList<QStringList>{{QUrl::fromLocalFile(first).toString(QUrl::FullyEncoded)}});
}

void TestBatchSaveFlow::cancelKeepsWhatWasSaved() {
    m_sim->service().setFault(QStringLiteral("/media/video/b.mp4"), sim::Fault::delayed(1500));
    const auto run = start({work(QStringLiteral("一"), {"video/a.mp4"}),
                            work(QStringLiteral("二"), {"video/b.mp4"}),
                            work(QStringLiteral("三"), {"video/c.mp4"})});
    // One request is the probe, still waiting for its delayed answer, so the stop comes before the
    // second work's download begins.
    QTRY_VERIFY(requests("video/b.mp4") >= 1);
    // Esc asks to stop as "取消" does; the file at hand still ends.
    QTest::keyClick(progressDialog(), Qt::Key_Escape);
    auto *cancel =
        progressDialog()->findChild<QAbstractButton *>(QStringLiteral("downloadProgressCancel"));
    QVERIFY(cancel);
    // Read without waiting: the button changes as the key is handled, while the dialog stays up
    // until the batch has ended.
    QCOMPARE(cancel->text(), QStringLiteral("正在停止…"));
    QVERIFY(!cancel->isEnabled());
    QVERIFY(progressDialog()->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(run->done, 30000);

    // A stopped batch still gives a result, unlike a cancelled chooser. The work it was stopped on
    // counts neither as saved nor as failed, which is why the message below names no failures.
    QVERIFY(run->result && run->result->cancelled);
    QCOMPARE(run->result->failed, 0);
    // The second work's probe was out when the user stopped: it is never downloaded.
    QCOMPARE(requests("video/b.mp4"), 1);
    QCOMPARE(requests("video/c.mp4"), 0);
    QCOMPARE(entries(), QStringList{QStringLiteral("一.mp4")});
    QTRY_VERIFY(!progressDialog());
    QCOMPARE(messageTexts(), QStringList{QStringLiteral("已保存 1 个")});
}

void TestBatchSaveFlow::cancelledChooserDoesNothing() {
    // An empty path is the chooser's answer when the user cancels it.
    m_chosen.clear();
    const auto run = start({work(QStringLiteral("一"), {"video/a.mp4"})});
    QTRY_VERIFY(run->done);
    QCOMPARE(m_chooserAsked, 1);
    QVERIFY(!run->result);
    QVERIFY(!progressDialog());
    QVERIFY(messageTexts().isEmpty());
    // The folder is asked for before anything is sent, so not even a probe went out.
    QCOMPARE(m_sim->service().requests().size(), 0);
}

QTEST_MAIN(TestBatchSaveFlow)
#include "tst_batch_save_flow.moc"
