/*
 * Drives a result card through mouse clicks and accessible names, then reads the outcome from row
 * properties and marks, on-screen messages and the records kept by the fixture's desktop and local
 * service. A test shapes a DouyinDetail, sets service faults or desktop failures before the click
 * they affect, shows the card and looks its rows up in line order. Checks and saves run
 * asynchronously, so tests wait for one visible result and then compare the rest directly; those
 * direct comparisons also pin down which state must already be in place at that moment.
 */
#include "accessibility.h"
#include "result_card_fixture.h"
#include "widgets/network_image.h"

#include <optional>

#include <QLabel>
#include <QRegularExpression>

// The result card of a parsed work and its play-line rows, against the local service's media
// host: what the card shows, the file name a line saves to, a check of a line and the save that
// follows (the answers a check accepts are PlayLineCheck's, tested on their own), and copying.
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
    void fileNameOfEachLine_data();
    void fileNameOfEachLine();
    void checkThenSave_data();
    void checkThenSave();
    void rowIsBusyOnlyWhileItChecks();
    void copyPutsTheWholeAddressOnTheClipboard_data();
    void copyPutsTheWholeAddressOnTheClipboard();
    void failingDirectoryChooserCountsAsCancel();
    void controlsArePressedByTheirNames();

private:
    ResultCard *show(const DouyinDetail &detail) { return m_card->show(detail); }
    QList<QWidget *> rows() const { return m_card->rows(); }
    static QString mark(QWidget *row) { return ResultCardFixture::mark(row); }
    static QAbstractButton *button(QWidget *row, const char *name) {
        return ResultCardFixture::button(row, name);
    }
    QStringList messages() const { return m_card->messages(); }
    // Tests that pass no title rely on this default: it is where the expected file name "作品.mp4"
    // comes from.
    static DouyinDetail video(const QStringList &lines,
                              const QString &title = QStringLiteral("作品")) {
        return ResultCardFixture::video(lines, title);
    }

    // Optional because the test object lives for the whole run while the fixture has to be built
    // and destroyed around each data row.
    std::optional<ResultCardFixture> m_card;
};

namespace {

// Upper limit for the waits that depend on the service. The QTRY macros return as soon as their
// condition holds, so a large value costs time only when a test fails.
constexpr int waitMs = ResultCardFixture::waitMs;

} // namespace

// Qt Test calls this before each data row, not once per function. The exact counts of messages,
// chooser calls and requests in the tests depend on starting from a new fixture.
void TestResultCard::init() {
    m_card.emplace();
}

// Also runs after a row that failed, so a card or a check left halfway does not reach the next
// row.
void TestResultCard::cleanup() {
    m_card.reset();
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
    // A slash at position 0 does not end the host, so the text stays whole instead of becoming
    // empty.
    QTest::newRow("leading slash") << "/media/a.mp4"
                                   << "/media/a.mp4";
    // With nothing before it, "://" does not count as following a scheme. The text is then cut at
    // its first slash, at index 1, which leaves ":".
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
    // The column type must match the streamed values exactly, which is why the rows write
    // qint64(1): a plain 1 is an int and Qt Test would reject it.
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
    // The fetched int named rows hides the member function of the same name, so the function is
    // reached through this.
    QCOMPARE(this->rows().size(), rows);
    // The heading exists exactly when there are rows; an image set with 5 lines has neither.
    QCOMPARE(bool(m_card->window->findChild<QWidget *>(QStringLiteral("playUrlHeading"))),
             rows > 0);
    // The index property counts from 1, as the "线路 1" labels do, while rows() counts from 0.
    for (int i = 0; i < rows; ++i)
        QCOMPARE(this->rows()[i]->property("index").toInt(), i + 1);
    QVERIFY(m_card->window->findChild<QWidget *>(QStringLiteral("resultTitle"))->isVisible());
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
    // Unlike the 404 row, this request gets media data back, but the data is no picture. Both ways
    // of failing must end in the placeholder.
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
    // An empty cell stays an empty address instead of becoming a media one, so the card really has
    // no cover to load.
    detail.coverUrl = cover.isEmpty() ? QString() : m_card->sim.mediaUrl(cover);
    show(detail);

    QCOMPARE(m_card->window->findChild<QLabel *>(QStringLiteral("resultTitle"))->text(),
             shownTitle);
    auto *author = m_card->window->findChild<QLabel *>(QStringLiteral("resultAuthor"));
    // A missing author label counts as empty text, so the rows without a nickname pass whether the
    // card leaves the label out or shows it empty.
    QCOMPARE(author ? author->text() : QString(), nickname);
    auto *image = m_card->window->findChild<NetworkImage *>(QStringLiteral("resultCover"));
    // Waits for any state other than Loading, because half of the rows never reach Loaded. The
    // comparisons below are meaningful only once the load has settled.
    QTRY_VERIFY_WITH_TIMEOUT(image->state() != NetworkImage::State::Loading, waitMs);
    QCOMPARE(image->height(), ResultCard::coverHeight);
    // findChildren also returns hidden boxes, so finding one proves nothing; only a visible one
    // counts as shown.
    bool boxShown = false;
    for (QWidget *box : image->findChildren<QWidget *>(QStringLiteral("coverPlaceholder")))
        boxShown |= box->isVisible();
    QCOMPARE(boxShown, placeholder);
    QCOMPARE(image->state() == NetworkImage::State::Loaded, !placeholder);
}

void TestResultCard::fileNameOfEachLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("file");
    // Each forbidden character becomes one underscore and none is dropped: "a/b:c?" turns into
    // "a_b_c_". The extension .webm is kept from the address.
    QTest::newRow("title with forbidden characters") << "http://a/video/a.webm"
                                                     << "a/b:c?"
                                                     << "^a_b_c_\\.webm$";
    // An empty title falls back to "veldo_" and 13 digits. The pattern fixes only the number of
    // digits, and a path without an extension gets .mp4.
    QTest::newRow("no title, no extension") << "http://a/video/clip"
                                            << ""
                                            << "^veldo_\\d{13}\\.mp4$";
    QTest::newRow("extension outside the video list") << "http://a/video/a.m4a"
                                                      << "作品"
                                                      << "^作品\\.mp4$";
}

void TestResultCard::fileNameOfEachLine() {
    QFETCH(QString, line);
    QFETCH(QString, title);
    QFETCH(QString, file);
    show(video({line}, title));
    // The name is already on the row once the card is shown, so nothing is clicked or fetched and
    // the host "a" need not exist.
    const QString name = rows()[0]->property("fileName").toString();
    QVERIFY2(QRegularExpression(file).match(name).hasMatch(), qPrintable(name));
}

// The whole row, one line that saves and one that fails.
void TestResultCard::checkThenSave_data() {
    QTest::addColumn<QString>("line"); // media path
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("shownMark");
    QTest::addColumn<QString>("message"); // a pattern
    QTest::addColumn<QString>("file");    // a pattern; empty: no file
    QTest::newRow("206, title with forbidden characters") << "video/a.webm"
                                                          << "a/b:c?"
                                                          << "ok"
                                                          << "^已保存：.*/a_b_c_\\.webm$"
                                                          << "^a_b_c_\\.webm$";
    // The brackets in this message are full-width characters, so the pattern matches them
    // literally and they need no escaping.
    QTest::newRow("403") << "fail/403"
                         << "作品"
                         << "failed"
                         << "^线路 2 不可用（HTTP 403），请换下一条$"
                         << "";
}

void TestResultCard::checkThenSave() {
    QFETCH(QString, line);
    QFETCH(QString, title);
    QFETCH(QString, shownMark);
    QFETCH(QString, message);
    QFETCH(QString, file);
    // The tested line comes second, so its message must say "线路 2", and the first row serves as a
    // witness that a check leaves other rows' marks alone.
    show(video({m_card->sim.mediaUrl("video/first.mp4"), m_card->sim.mediaUrl(line)}, title));
    QWidget *row = rows()[1];
    QCOMPARE(mark(row), QStringLiteral("none"));
    QTest::mouseClick(button(row, "playUrlDownload"), Qt::LeftButton);

    // The message ends both the saving and the failing case, so it is the one thing to wait for.
    // The mark, the button and the saved file are then read without waiting and must be settled by
    // the time it appears.
    QTRY_COMPARE_WITH_TIMEOUT(messages().size(), 1, waitMs);
    QVERIFY2(QRegularExpression(message).match(messages()[0]).hasMatch(),
             qPrintable(messages()[0]));
    QCOMPARE(mark(row), shownMark);
    QCOMPARE(mark(rows()[0]), QStringLiteral("none"));
    QVERIFY(button(row, "playUrlDownload")->isEnabled());
    // The directory is asked for only after a check succeeds; a refused line must not open the
    // chooser.
    QCOMPARE(m_card->desktop.chooserAsked, shownMark == u"ok" ? 1 : 0);
    const QStringList files = m_card->desktop.downloaded();
    if (file.isEmpty()) {
        QCOMPARE(files, QStringList());
    } else {
        QCOMPARE(files.size(), 1);
        QVERIFY2(QRegularExpression(file).match(files[0]).hasMatch(), qPrintable(files[0]));
    }
}

void TestResultCard::rowIsBusyOnlyWhileItChecks() {
    m_card->desktop.chosenDirectory.clear();
    // The fault is keyed by the service's path, with "/media/" in front of what mediaUrl takes.
    // The 800 ms delay keeps the check open long enough to observe the busy row.
    m_card->sim.service().setFault(QStringLiteral("/media/video/slow.mp4"),
                                   sim::Fault::delayed(800));
    show(video({m_card->sim.mediaUrl("video/slow.mp4"), m_card->sim.mediaUrl("fail/403")}));
    QWidget *slow = rows()[0];
    QWidget *refused = rows()[1];
    // Gives this row a "failed" mark first; without it, the later removal of the mark could not be
    // seen.
    QTest::mouseClick(button(refused, "playUrlDownload"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(mark(refused), QStringLiteral("failed"), waitMs);

    QTest::mouseClick(button(slow, "playUrlDownload"), Qt::LeftButton);
    // Read straight after the click with no waiting: the row must turn busy within the click
    // itself, or a second press could get in.
    QVERIFY(slow->property("checking").toBool());
    QVERIFY(!button(slow, "playUrlDownload")->isEnabled());
    QVERIFY(button(slow, "playUrlCopy")->isEnabled());
    // The other row keeps its own state and can check again meanwhile.
    QVERIFY(button(refused, "playUrlDownload")->isEnabled());
    QTest::mouseClick(button(refused, "playUrlDownload"), Qt::LeftButton);
    QCOMPARE(mark(refused), QStringLiteral("none")); // a new check removes the last mark
    QTRY_COMPARE_WITH_TIMEOUT(mark(refused), QStringLiteral("failed"), waitMs);

    // Once the mark is "ok" the row must already be free again, hence the plain checks after this
    // wait.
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
    m_card->desktop.clipboardWriteFails = fails;
    QStringList lines;
    for (int i = 1; i <= 4; ++i)
        lines.append(QStringLiteral("https://v%1.example.com/video/a.mp4?sig=%1&t=9").arg(i));
    show(video(lines));
    QTest::mouseClick(button(rows()[3], "playUrlCopy"), Qt::LeftButton);
    if (fails) {
        // The clipboard answers at once: a message would be there already. A later copy that
        // succeeds shows that the row reports copies at all, and is the only message.
        QCOMPARE(messages(), QStringList());
        m_card->desktop.clipboardWriteFails = false;
        // Uses another row than the refused copy, so the line number in the message tells which
        // press produced it.
        QTest::mouseClick(button(rows()[2], "playUrlCopy"), Qt::LeftButton);
        QTRY_COMPARE(messages(), QStringList{QStringLiteral("线路 3 地址已复制")});
        QCOMPARE(m_card->desktop.clipboardWrites, QStringList{lines[2]});
        return;
    }
    QTRY_COMPARE(messages(), QStringList{QStringLiteral("线路 4 地址已复制")});
    QCOMPARE(m_card->desktop.clipboardWrites, QStringList{lines[3]});
    // Copying must not trigger a check, so the service has seen no request.
    QCOMPARE(m_card->sim.service().requests().size(), 0);
}

void TestResultCard::failingDirectoryChooserCountsAsCancel() {
    m_card->desktop.chooserFails = true;
    show(video({m_card->sim.mediaUrl("video/a.mp4")}));
    QWidget *row = rows()[0];
    QTest::mouseClick(button(row, "playUrlDownload"), Qt::LeftButton);
    // Reaching the chooser shows that the check passed, so what follows is about the chooser's
    // failure and not about the line.
    QTRY_COMPARE_WITH_TIMEOUT(m_card->desktop.chooserAsked, 1, waitMs);
    QTRY_VERIFY(button(row, "playUrlDownload")->isEnabled());
    // The mark reports the check and not the save, so it stays "ok" although nothing was written;
    // the failure also brings no message.
    QCOMPARE(mark(row), QStringLiteral("ok"));
    QCOMPARE(messages(), QStringList());
    QCOMPARE(m_card->desktop.downloaded(), QStringList());

    // The row still works afterwards.
    m_card->desktop.chooserFails = false;
    QTest::mouseClick(button(row, "playUrlDownload"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(m_card->desktop.downloaded(), QStringList{QStringLiteral("作品.mp4")},
                              waitMs);
}

void TestResultCard::controlsArePressedByTheirNames() {
    m_card->desktop.chosenDirectory.clear();
    const QString url = m_card->sim.mediaUrl("video/a.mp4?x=1");
    // A single row keeps the accessible names unique in the window, so each press below can only
    // reach this line's buttons.
    show(video({url}));
    QVERIFY(pressAccessible(m_card->window.get(), QStringLiteral("复制完整地址")));
    QTRY_COMPARE(m_card->desktop.clipboardWrites, QStringList{url});
    QTRY_COMPARE(messages(), QStringList{QStringLiteral("线路 1 地址已复制")});
    QVERIFY(pressAccessible(m_card->window.get(), QStringLiteral("检测并下载该线路")));
    QTRY_COMPARE_WITH_TIMEOUT(m_card->desktop.chooserAsked, 1, waitMs);
    // Not waited for: the mark has to be set before the chooser is asked.
    QCOMPARE(mark(rows()[0]), QStringLiteral("ok"));
}

// Widgets need a QApplication, which this macro creates before it runs the slots. The moc include
// has to follow because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestResultCard)
#include "tst_result_card.moc"
