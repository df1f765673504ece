/*
 * Takes the audio page through extraction and saving in the real window, with a simulated service
 * answering its requests. Each test that needs the window builds its own ToolPageFixture, which
 * stands in for the clipboard, the directory chooser and the download folder and records the
 * messages shown. The usual path is to start, show the page, wait for the sign-in, fill the field,
 * press the action and wait for the result card; only then is there something to download. Service
 * faults and prices are set before the press they are meant to affect. The file name rule is
 * tested on its own, without a window.
 */
#include "pages/audio_page.h"
#include "platform/device_code.h"
#include "tool_page_fixture.h"
#include "widgets/icon_box.h"
#include "widgets/navigator.h"
#include "widgets/network_image.h"

#include <QRegularExpression>

// The audio extraction page in the real window against the local service: extraction, the
// offered file name and the save, the fixed price, the clipboard and refusals.
class TestAudioPage : public QObject {
    Q_OBJECT
private slots:
    void extractAndSave();
    void fileNameRule_data();
    void fileNameRule();
    void offeredFileName();
    void emptyOrUnreadableClipboardIsIgnored_data();
    void emptyOrUnreadableClipboardIsIgnored();
    void refusalOffersRechargeAndKeepsTheCard();
    void failingDirectoryChooserCountsAsCancel();
    void coverOrItsBox_data();
    void coverOrItsBox();
};

namespace {

// The link sits between other words, as in a copied share message; the page is expected to send
// the whole text and not just the link.
const QString shareText = QStringLiteral("看看这个 https://v.douyin.com/aUd10x/ 复制此链接");
const QString audioPath = QStringLiteral("/mp.douyin/audio");

// Index 1 is the audio page's place in the shell.
QWidget *audio(ToolPageFixture &f) {
    return f.show(1);
}

// Builds the body of a successful answer by hand, so that a test can choose the title and
// addresses itself. Without a cover the field is still present but empty. The strings are passed
// as UTF-8, which the JSON library requires for dump().
QByteArray audioAnswer(const QString &title, const QString &downloadUrl,
                       const QString &coverUrl = {}) {
    const nlohmann::json answer{{"code", 1},
                                {"msg", ""},
                                {"data",
                                 {{"title", title.toStdString()},
                                  {"cover_url", coverUrl.toStdString()},
                                  {"download_url", downloadUrl.toStdString()}}}};
    return QByteArray::fromStdString(answer.dump());
}

} // namespace

void TestAudioPage::extractAndSave() {
    ToolPageFixture f;
    f.start();
    QWidget *page = audio(f);
    // Fixed, before and after the sign-in.
    QCOMPARE(f.child<QLabel>(page, "priceTag")->text(), QStringLiteral("2 积分/次"));
    QVERIFY(f.signedIn());
    QCOMPARE(f.child<QLabel>(page, "priceTag")->text(), QStringLiteral("2 积分/次"));
    QVERIFY(f.child(page, "emptyView"));

    // The field must be reachable by its accessible name, and it must be the same widget the
    // fixture uses in the other tests.
    QCOMPARE(accessibleTextField(page, QStringLiteral("粘贴抖音分享文案，提取其中的音频")),
             f.input(page));
    // The line breaks and the space around the text are to be dropped on pasting: the field must
    // then equal shareText exactly.
    f.clipboardText = QStringLiteral("\n ") + shareText + QStringLiteral("\n");
    QVERIFY(pressAccessible(page, QStringLiteral("粘贴")));
    QTRY_COMPARE(f.input(page)->toPlainText(), shareText);
    f.sim.service().setFault(audioPath, sim::Fault::delayed(1000, 1)); // to see the busy button
    QVERIFY(pressAccessible(page, QStringLiteral("提取音频")));
    QTRY_VERIFY(f.action(page)->isLoading());
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "audioResultCard"), waitMs);
    QVERIFY(!f.action(page)->isLoading());
    QTRY_VERIFY(f.child(page, "audioResultCard")->isVisible());
    // value(0) yields a default record if no request arrived, so the comparison fails with a
    // readable message and no index runs out of range.
    QCOMPARE(
        f.sim.service().requests(audioPath).value(0).formValue(QStringLiteral("share_content")),
        shareText);
    const QString title = f.child<QLabel>(page, "audioTitle")->text();
    QVERIFY(!title.isEmpty());
    QCOMPARE(f.successes(), quint64(1));
    const QString deviceCode = waitTask(DeviceCode::get());
    // One extraction at 2 points takes the starting balance of 20 to 18.
    QCOMPARE(f.sim.service().balance(deviceCode), 18);

    QVERIFY(pressAccessible(page, QStringLiteral("下载音频")));
    // The message marks the end of the save, so the file is looked at only after it has appeared.
    QTRY_COMPARE_WITH_TIMEOUT(f.messages().size(), 1, waitMs);
    const QString saved = f.downloads.filePath(title + QStringLiteral(".mp3"));
    QCOMPARE(f.messages()[0], QStringLiteral("已保存：") + saved);
    QCOMPARE(f.downloaded(), QStringList{title + QStringLiteral(".mp3")});
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // An MP3 file with a leading tag starts with these three bytes; they show that the audio
    // itself was written, and not an error page under the right name.
    QCOMPARE(file.read(3), QByteArray("ID3"));
    // The service's address is downloaded directly: no check before it.
    QCOMPARE(f.sim.service().requests().last().header("range"), QByteArray());
}

void TestAudioPage::fileNameRule_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("file"); // a pattern
    // The title already ends in .mp3 and the address in .MP3. The result has the extension once
    // and in small letters; the pattern is anchored at both ends, so "clip.mp3.mp3" would not
    // match.
    QTest::newRow("extension in capitals") << "clip.mp3"
                                           << "http://h/audio/x.MP3"
                                           << "^clip\\.mp3$";
    // The query is no part of the extension: "x.M4A?t=1" gives "m4a".
    QTest::newRow("other extension kept") << "歌曲"
                                          << "http://h/audio/x.M4A?t=1"
                                          << "^歌曲\\.m4a$";
    QTest::newRow("no extension") << "歌曲"
                                  << "http://h/audio/x"
                                  << "^歌曲\\.mp3$";
    // An ending as long as "longext" is not taken for an extension, and the name falls back to
    // .mp3.
    QTest::newRow("too long to be an extension") << "歌曲"
                                                 << "http://h/audio/x.longext"
                                                 << "^歌曲\\.mp3$";
    // Slash and colon each become an underscore, so a title can't lead into another folder.
    QTest::newRow("forbidden characters") << "a/b:c"
                                          << "http://h/audio/x.mp3"
                                          << "^a_b_c\\.mp3$";
    // The fallback name contains 13 digits that differ from run to run, which is why this column
    // holds patterns.
    QTest::newRow("no title") << ""
                              << "http://h/audio/x.mp3"
                              << "^veldo_\\d{13}\\.mp3$";
}

void TestAudioPage::fileNameRule() {
    QFETCH(QString, title);
    QFETCH(QString, address);
    QFETCH(QString, file);
    // The rule depends on the title and the download address; the cover, the middle member, is
    // left empty.
    const QString name = AudioPage::fileNameFor(AudioResult{title, QString(), address});
    QVERIFY2(QRegularExpression(file).match(name).hasMatch(), qPrintable(name));
}

// The name offered for the card's result reaches the saved file; a work without a title shows
// "音频" and is saved under the fallback name.
void TestAudioPage::offeredFileName() {
    const QString title;
    // The capital letters of the extension show whether the rule from fileNameFor() is applied on
    // the way to the disk: the saved file must end in .m4a.
    const QString media = QStringLiteral("audio/x.M4A");
    const QString file = QStringLiteral("^veldo_\\d{13}\\.m4a$");
    const QString shownTitle = QStringLiteral("音频");
    ToolPageFixture f;
    f.sim.service().setFault(audioPath,
                             sim::Fault::rawBody(audioAnswer(title, f.sim.mediaUrl(media))));
    f.start();
    QWidget *page = audio(f);
    QVERIFY(f.signedIn());
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "audioResultCard"), waitMs);
    QCOMPARE(f.child<QLabel>(page, "audioTitle")->text(), shownTitle);

    QTest::mouseClick(f.child<QAbstractButton>(page, "downloadAudio"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(f.messages().size(), 1, waitMs);
    // Only the start of the message is compared, because the digits of the fallback name aren't
    // known beforehand.
    QVERIFY2(f.messages()[0].startsWith(QStringLiteral("已保存：")), qPrintable(f.messages()[0]));
    const QStringList files = f.downloaded();
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(file).match(files[0]).hasMatch(), qPrintable(files[0]));
}

void TestAudioPage::emptyOrUnreadableClipboardIsIgnored_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("empty") << false;
    QTest::newRow("cannot be read") << true;
}

void TestAudioPage::emptyOrUnreadableClipboardIsIgnored() {
    QFETCH(bool, fails);
    ToolPageFixture f;
    f.start();
    QWidget *page = audio(f);
    f.input(page)->setPlainText(QStringLiteral("原来的文字"));
    f.clipboardText.clear();
    // The two rows differ only here: the clipboard is empty in both, and in one of them reading it
    // fails as well.
    f.clipboardReadFails = fails;
    QTest::mouseClick(f.child<QAbstractButton>(page, "pasteButton"), Qt::LeftButton);
    f.clipboardText = QStringLiteral("second");
    f.clipboardReadFails = false;
    // A later paste lands, so the first one has been handled.
    QTest::mouseClick(f.child<QAbstractButton>(page, "pasteButton"), Qt::LeftButton);
    // The field holds exactly "second", so a paste replaces the earlier text and doesn't add to
    // it.
    QTRY_COMPARE(f.input(page)->toPlainText(), QStringLiteral("second"));
    // Neither the empty clipboard nor the failed read may show a message.
    QCOMPARE(f.messages(), QStringList());
}

void TestAudioPage::refusalOffersRechargeAndKeepsTheCard() {
    ToolPageFixture f;
    f.start();
    QWidget *page = audio(f);
    QVERIFY(f.signedIn());
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "audioResultCard"), waitMs);
    // Kept in order to prove later that the refused call left this very card in place and didn't
    // build another.
    QWidget *card = f.child(page, "audioResultCard");

    // Far more than the balance, so the service refuses the second extraction although the first
    // one went through.
    f.sim.service().setPrice(QStringLiteral("douyin_audio"), 1000);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!f.action(page)->isLoading(), waitMs);
    QCOMPARE(f.error(page), std::optional(QStringLiteral("积分不足，请先充值")));
    QVERIFY(f.rechargeShown(page));
    QCOMPARE(f.child(page, "audioResultCard"), card);

    QVERIFY(pressAccessible(page, QStringLiteral("去充值")));
    // Recharging opens a page over the shell, depth 2. Going back must return to depth 1 with the
    // audio page still selected.
    QTRY_COMPARE(f.app->navigator()->depth(), 2);
    QVERIFY(pressAccessible(f.app->navigator()->top(), QStringLiteral("返回")));
    QTRY_COMPARE(f.app->navigator()->depth(), 1);
    QCOMPARE(f.app->shell()->currentIndex(), 1);

    // Empty input: the page's own message, nothing sent.
    const int sent = f.requests(audioPath);
    // Blanks and line breaks count as empty. The message is checked without waiting, since no
    // request is involved.
    f.input(page)->setPlainText(QStringLiteral(" \n "));
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QCOMPARE(f.error(page), std::optional(QStringLiteral("请先粘贴抖音分享文案")));
    QCOMPARE(f.requests(audioPath), sent);
}

void TestAudioPage::failingDirectoryChooserCountsAsCancel() {
    ToolPageFixture f;
    f.chooserFails = true;
    f.start();
    QWidget *page = audio(f);
    QVERIFY(f.signedIn());
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "audioResultCard"), waitMs);
    auto *download = f.child<QAbstractButton>(page, "downloadAudio");
    QTest::mouseClick(download, Qt::LeftButton);
    // The counter shows that the chooser was really asked; without this wait the two empty lists
    // below would hold before anything had happened.
    QTRY_COMPARE(f.chooserAsked, 1);
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.downloaded(), QStringList());

    // A cancelled choice: nothing either; the button stays usable.
    f.chooserFails = false;
    // An empty directory is how the fixture's chooser reports a cancelled choice.
    f.chosenDirectory.clear();
    QVERIFY(download->isEnabled());
    QTest::mouseClick(download, Qt::LeftButton);
    // The same button leads to the chooser a second time, so the failure before it has not blocked
    // later downloads.
    QTRY_COMPARE(f.chooserAsked, 2);
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.downloaded(), QStringList());
}

void TestAudioPage::coverOrItsBox_data() {
    QTest::addColumn<QString>("cover"); // media path; empty: none
    QTest::addColumn<QString>("shown"); // image | note box | plain box
    QTest::newRow("cover") << "cover/a.png"
                           << "image";
    QTest::newRow("no cover") << ""
                              << "note box";
    QTest::newRow("cover that fails") << "fail/404"
                                      << "plain box";
}

void TestAudioPage::coverOrItsBox() {
    QFETCH(QString, cover);
    QFETCH(QString, shown);
    ToolPageFixture f;
    // The answer is fixed before the start. An empty cover is passed on as empty and is not turned
    // into a media address, so the page sees a work without a cover.
    f.sim.service().setFault(audioPath, sim::Fault::rawBody(audioAnswer(
                                            QStringLiteral("歌曲"), f.sim.mediaUrl("audio/x.mp3"),
                                            cover.isEmpty() ? QString() : f.sim.mediaUrl(cover))));
    f.start();
    QWidget *page = audio(f);
    QVERIFY(f.signedIn());
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "audioResultCard"), waitMs);
    QWidget *box = f.child(page, "audioCover");
    QCOMPARE(box->size(), QSize(84, 84));
    // Without a cover address the box itself is an IconBox with a note. With one it is a
    // NetworkImage, which has its own plain box for a failed load.
    if (shown == u"note box") {
        QCOMPARE(qobject_cast<IconBox *>(box)->icon(), QStringLiteral("music_note"));
        return;
    }
    auto *image = qobject_cast<NetworkImage *>(box);
    QVERIFY(image);
    // Waits for loading to end either way, so the row with the failing cover doesn't run into the
    // timeout.
    QTRY_VERIFY_WITH_TIMEOUT(image->state() != NetworkImage::State::Loading, waitMs);
    // Both sides are conditions: for "fail/404" the image isn't Loaded and the row doesn't expect
    // "image", so false equals false.
    QCOMPARE(image->state() == NetworkImage::State::Loaded, shown == u"image");
    auto *fallback = image->findChild<IconBox *>();
    QCOMPARE(fallback->isVisible(), shown == u"plain box");
    QCOMPARE(fallback->icon(), QString());
}

QTEST_MAIN(TestAudioPage)
#include "tst_audio_page.moc"
