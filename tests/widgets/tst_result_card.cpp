#include "accessibility.h"
#include "desktop_hooks.h"
#include "sim_fixture.h"
#include "widgets/network_image.h"
#include "widgets/result_card.h"

#include <memory>

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

// The result card of a parsed work and its play-line rows, against the local service's media
// host: what the card shows, the check of a line, the save that follows and copying.
class TestResultCard : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void hostOfEachLine_data();
    void hostOfEachLine();
    void rowsOnlyForVideosWithLines_data();
    void rowsOnlyForVideosWithLines();
    void titleAuthorAndCover_data();
    void titleAuthorAndCover();
    void checkThenSave_data();
    void checkThenSave();
    void lineThatIgnoresTheRangeIsCheckedNotDownloaded();
    void rowIsBusyOnlyWhileItChecks();
    void copyPutsTheWholeAddressOnTheClipboard_data();
    void copyPutsTheWholeAddressOnTheClipboard();
    void failingDirectoryChooserCountsAsCancel();
    void controlsArePressedByTheirNames();

private:
    ResultCard *show(const DouyinDetail &detail);
    QList<QWidget *> rows() const {
        return m_window->findChildren<QWidget *>(QStringLiteral("playUrlRow"));
    }
    static QString mark(QWidget *row) {
        return row->findChild<QWidget *>(QStringLiteral("playUrlMark"))
            ->property("mark")
            .toString();
    }
    static QAbstractButton *button(QWidget *row, const char *name) {
        return row->findChild<QAbstractButton *>(QString::fromLatin1(name));
    }
    QStringList messages() const { return DesktopHooks::messagesIn(m_window.get()); }

    std::unique_ptr<SimFixture> m_sim;
    std::unique_ptr<DesktopHooks> m_desktop;
    std::unique_ptr<QWidget> m_window;
};

namespace {

constexpr int waitMs = 20000;

DouyinDetail video(const QStringList &lines, const QString &title = QStringLiteral("作品")) {
    DouyinDetail detail;
    detail.title = title;
    detail.type = 1;
    detail.playUrlList = lines;
    detail.nickname = QStringLiteral("作者");
    return detail;
}

} // namespace

void TestResultCard::init() {
    m_sim = std::make_unique<SimFixture>();
    m_desktop = std::make_unique<DesktopHooks>();
    m_window = std::make_unique<QWidget>();
    m_window->resize(520, 900);
    new QVBoxLayout(m_window.get());
}

void TestResultCard::cleanup() {
    m_window.reset();
    m_desktop.reset();
    m_sim.reset();
}

ResultCard *TestResultCard::show(const DouyinDetail &detail) {
    auto *card = new ResultCard(detail);
    m_window->layout()->addWidget(card);
    static_cast<QVBoxLayout *>(m_window->layout())->addStretch(1);
    m_window->show();
    if (!QTest::qWaitForWindowExposed(m_window.get()))
        qWarning("window not exposed");
    return card;
}

void TestResultCard::hostOfEachLine_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("host");
    QTest::newRow("scheme, host, port, path") << "http://v3-dy.example.com:8080/video/tos/a.mp4?x=1"
                                              << "v3-dy.example.com:8080";
    QTest::newRow("no path") << "https://v.douyin.com"
                             << "v.douyin.com";
    QTest::newRow("no scheme") << "cdn.example.com/a.mp4"
                               << "cdn.example.com";
    QTest::newRow("no scheme, no slash") << "just-a-text"
                                         << "just-a-text";
    QTest::newRow("leading slash") << "/media/a.mp4"
                                   << "/media/a.mp4";
    QTest::newRow("scheme mark first") << "://host/a"
                                       << ":";
}

void TestResultCard::hostOfEachLine() {
    QFETCH(QString, url);
    QFETCH(QString, host);
    show(video({url}));
    QCOMPARE(rows().size(), 1);
    QCOMPARE(rows()[0]->findChild<QLabel *>(QStringLiteral("playUrlHost"))->text(), host);
    QCOMPARE(rows()[0]->findChild<QLabel *>(QStringLiteral("playUrlIndex"))->text(),
             QStringLiteral("线路 1"));
}

void TestResultCard::rowsOnlyForVideosWithLines_data() {
    QTest::addColumn<qint64>("type");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("rows");
    QTest::newRow("video with lines") << qint64(1) << 3 << 3;
    QTest::newRow("video with duplicate lines") << qint64(1) << -2 << 2;
    QTest::newRow("video without lines") << qint64(1) << 0 << 0;
    QTest::newRow("image set with lines") << qint64(2) << 5 << 0;
    QTest::newRow("other type") << qint64(0) << 2 << 0;
}

void TestResultCard::rowsOnlyForVideosWithLines() {
    QFETCH(qint64, type);
    QFETCH(int, lines);
    QFETCH(int, rows);
    QStringList urls;
    for (int i = 0; i < std::abs(lines); ++i)
        urls.append(lines < 0 ? QStringLiteral("http://a/same.mp4")
                              : QStringLiteral("http://a/%1.mp4").arg(i));
    DouyinDetail detail = video(urls);
    detail.type = type;
    show(detail);
    QCOMPARE(this->rows().size(), rows);
    QCOMPARE(bool(m_window->findChild<QWidget *>(QStringLiteral("playUrlHeading"))), rows > 0);
    for (int i = 0; i < rows; ++i)
        QCOMPARE(this->rows()[i]->property("index").toInt(), i + 1);
    QVERIFY(m_window->findChild<QWidget *>(QStringLiteral("resultTitle"))->isVisible());
}

void TestResultCard::titleAuthorAndCover_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("nickname");
    QTest::addColumn<QString>("cover"); // media path; empty: none
    QTest::addColumn<QString>("shownTitle");
    QTest::addColumn<bool>("placeholder"); // the pink box shows instead of the image
    QTest::newRow("everything") << "作品"
                                << "作者"
                                << "cover/a.png"
                                << "作品" << false;
    QTest::newRow("no title, no author, no cover") << ""
                                                   << ""
                                                   << ""
                                                   << "未命名作品" << true;
    QTest::newRow("cover that fails") << "作品"
                                      << "作者"
                                      << "fail/404"
                                      << "作品" << true;
    QTest::newRow("cover that is no image") << "作品"
                                            << ""
                                            << "video/a.mp4"
                                            << "作品" << true;
}

void TestResultCard::titleAuthorAndCover() {
    QFETCH(QString, title);
    QFETCH(QString, nickname);
    QFETCH(QString, cover);
    QFETCH(QString, shownTitle);
    QFETCH(bool, placeholder);
    DouyinDetail detail = video({}, title);
    detail.nickname = nickname;
    detail.coverUrl = cover.isEmpty() ? QString() : m_sim->mediaUrl(cover);
    show(detail);

    QCOMPARE(m_window->findChild<QLabel *>(QStringLiteral("resultTitle"))->text(), shownTitle);
    auto *author = m_window->findChild<QLabel *>(QStringLiteral("resultAuthor"));
    QCOMPARE(author ? author->text() : QString(), nickname);
    auto *image = m_window->findChild<NetworkImage *>(QStringLiteral("resultCover"));
    QTRY_VERIFY_WITH_TIMEOUT(image->state() != NetworkImage::State::Loading, waitMs);
    QCOMPARE(image->height(), ResultCard::coverHeight);
    bool boxShown = false;
    for (QWidget *box : image->findChildren<QWidget *>(QStringLiteral("coverPlaceholder")))
        boxShown |= box->isVisible();
    QCOMPARE(boxShown, placeholder);
    QCOMPARE(image->state() == NetworkImage::State::Loaded, !placeholder);
}

void TestResultCard::checkThenSave_data() {
    QTest::addColumn<QString>("line"); // media path, or a whole address
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownMark");
    QTest::addColumn<QString>("message"); // a pattern
    QTest::addColumn<QString>("file");    // a pattern; empty: no file
    QTest::newRow("206, title with forbidden characters") << "video/a.webm"
                                                          << "a/b:c?"
                                                          << "ok"
                                                          << "^已保存：.*/a_b_c_\\.webm$"
                                                          << "^a_b_c_\\.webm$";
    QTest::newRow("206, no title, no extension") << "video/clip"
                                                 << ""
                                                 << "ok"
                                                 << "^已保存："
                                                 << "^veldo_\\d{13}\\.mp4$";
    QTest::newRow("206, extension outside the video list") << "video/a.m4a"
                                                           << "作品"
                                                           << "ok"
                                                           << "^已保存："
                                                           << "^作品\\.mp4$";
    QTest::newRow("redirected to 206") << "redirect/2"
                                       << "作品"
                                       << "ok"
                                       << "^已保存："
                                       << "^作品\\.mp4$";
    QTest::newRow("403") << "fail/403"
                         << "作品"
                         << "failed"
                         << "^线路 2 不可用（HTTP 403），请换下一条$"
                         << "";
    QTest::newRow("500") << "fail/500"
                         << "作品"
                         << "failed"
                         << "^线路 2 不可用（HTTP 500），请换下一条$"
                         << "";
    QTest::newRow("host that does not resolve") << "http://no-such-host.invalid/a.mp4"
                                                << "作品"
                                                << "failed"
                                                << "^线路 2 连接失败，请换下一条$"
                                                << "";
    QTest::newRow("too many redirects") << "redirect/6"
                                        << "作品"
                                        << "failed"
                                        << "^线路 2 连接失败，请换下一条$"
                                        << "";
    QTest::newRow("200 with a web page: saved, then refused by the file check")
        << "fail/html"
        << "作品"
        << "ok"
        << "^保存失败：下载被拒绝（返回的是网页），请换一条线路重试$"
        << "";
}

void TestResultCard::checkThenSave() {
    QFETCH(QString, line);
    QFETCH(QString, title);
    QFETCH(QString, shownMark);
    QFETCH(QString, message);
    QFETCH(QString, file);
    const QString url = line.contains(QStringLiteral("://")) ? line : m_sim->mediaUrl(line);
    show(video({m_sim->mediaUrl("video/first.mp4"), url}, title));
    QWidget *row = rows()[1];
    QCOMPARE(mark(row), QStringLiteral("none"));
    QTest::mouseClick(button(row, "playUrlDownload"), Qt::LeftButton);

    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, waitMs);
    QVERIFY2(QRegularExpression(message).match(messages()[0]).hasMatch(),
             qPrintable(messages()[0]));
    QCOMPARE(mark(row), shownMark);
    QCOMPARE(mark(rows()[0]), QStringLiteral("none"));
    QVERIFY(button(row, "playUrlDownload")->isEnabled());
    QCOMPARE(m_desktop->chooserAsked, shownMark == u"ok" ? 1 : 0);
    const QStringList files = m_desktop->downloaded();
    if (file.isEmpty()) {
        QCOMPARE(files, QStringList());
    } else {
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(file).match(files[0]).hasMatch(), qPrintable(files[0]));
    }
}

void TestResultCard::lineThatIgnoresTheRangeIsCheckedNotDownloaded() {
    // 1 GiB that ignores the range: usable; the save flow then asks for a directory, and
    // the user cancels: the mark stays, nothing else happens.
    m_desktop->chosenDirectory.clear();
    show(video({m_sim->mediaUrl("norange/big.mp4?size=1073741824")}));
    QWidget *row = rows()[0];
    QTest::mouseClick(button(row, "playUrlDownload"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->chooserAsked, 1, waitMs);
    QCOMPARE(mark(row), QStringLiteral("ok"));
    QVERIFY(button(row, "playUrlDownload")->isEnabled());
    QCOMPARE(messages(), QStringList());
    QCOMPARE(m_desktop->downloaded(), QStringList());
    QCOMPARE(m_sim->service().requestCount(QStringLiteral("/media/norange/big.mp4")), 1);
}

void TestResultCard::rowIsBusyOnlyWhileItChecks() {
    m_desktop->chosenDirectory.clear();
    m_sim->service().setFault(QStringLiteral("/media/video/slow.mp4"), sim::Fault::delayed(800));
    show(video({m_sim->mediaUrl("video/slow.mp4"), m_sim->mediaUrl("fail/403")}));
    QWidget *slow = rows()[0];
    QWidget *refused = rows()[1];
    QTest::mouseClick(button(refused, "playUrlDownload"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(mark(refused), QStringLiteral("failed"), waitMs);

    QTest::mouseClick(button(slow, "playUrlDownload"), Qt::LeftButton);
    QVERIFY(slow->property("checking").toBool());
    QVERIFY(!button(slow, "playUrlDownload")->isEnabled());
    QVERIFY(button(slow, "playUrlCopy")->isEnabled());
    // The other row keeps its own state and can check again meanwhile.
    QVERIFY(button(refused, "playUrlDownload")->isEnabled());
    QTest::mouseClick(button(refused, "playUrlDownload"), Qt::LeftButton);
    QCOMPARE(mark(refused), QStringLiteral("none")); // a new check removes the last mark
    QTRY_COMPARE_WITH_TIMEOUT(mark(refused), QStringLiteral("failed"), waitMs);

    QTRY_COMPARE_WITH_TIMEOUT(mark(slow), QStringLiteral("ok"), waitMs);
    QVERIFY(!slow->property("checking").toBool());
    QVERIFY(button(slow, "playUrlDownload")->isEnabled());
}

void TestResultCard::copyPutsTheWholeAddressOnTheClipboard_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("copied") << false;
    QTest::newRow("clipboard refuses") << true;
}

void TestResultCard::copyPutsTheWholeAddressOnTheClipboard() {
    QFETCH(bool, fails);
    m_desktop->clipboardWriteFails = fails;
    QStringList lines;
    for (int i = 1; i <= 4; ++i)
        lines.append(QStringLiteral("https://v%1.example.com/video/a.mp4?sig=%1&t=9").arg(i));
    show(video(lines));
    QTest::mouseClick(button(rows()[3], "playUrlCopy"), Qt::LeftButton);
    if (fails) {
        QTest::qWait(200);
        QCOMPARE(messages(), QStringList());
        return;
    }
    QTRY_COMPARE(messages(), QStringList{QStringLiteral("线路 4 地址已复制")});
    QCOMPARE(m_desktop->clipboardWrites, QStringList{lines[3]});
    QCOMPARE(m_sim->service().requests().size(), 0);
}

void TestResultCard::failingDirectoryChooserCountsAsCancel() {
    m_desktop->chooserFails = true;
    show(video({m_sim->mediaUrl("video/a.mp4")}));
    QWidget *row = rows()[0];
    QTest::mouseClick(button(row, "playUrlDownload"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->chooserAsked, 1, waitMs);
    QTRY_VERIFY(button(row, "playUrlDownload")->isEnabled());
    QCOMPARE(mark(row), QStringLiteral("ok"));
    QCOMPARE(messages(), QStringList());
    QCOMPARE(m_desktop->downloaded(), QStringList());

    // The row still works afterwards.
    m_desktop->chooserFails = false;
    QTest::mouseClick(button(row, "playUrlDownload"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->downloaded(), QStringList{QStringLiteral("作品.mp4")},
                              waitMs);
}

void TestResultCard::controlsArePressedByTheirNames() {
    m_desktop->chosenDirectory.clear();
    const QString url = m_sim->mediaUrl("video/a.mp4?x=1");
    show(video({url}));
    QVERIFY(pressAccessible(m_window.get(), QStringLiteral("复制完整地址")));
    QTRY_COMPARE(m_desktop->clipboardWrites, QStringList{url});
    QTRY_COMPARE(messages(), QStringList{QStringLiteral("线路 1 地址已复制")});
    QVERIFY(pressAccessible(m_window.get(), QStringLiteral("检测并下载该线路")));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->chooserAsked, 1, waitMs);
    QCOMPARE(mark(rows()[0]), QStringLiteral("ok"));
}

QTEST_MAIN(TestResultCard)
#include "tst_result_card.moc"
