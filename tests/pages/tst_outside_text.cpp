/*
 * Foreign text is carried from the service's answers or the directory chooser to the label that
 * shows it, and the label is checked to draw it letter for letter. Each data row picks a place and
 * a way of naming the image file; the text then goes through the real window, which is painted so
 * that a label running markup would load the image. OpenWitness reports whether the file was
 * opened, and a second check compares what the label draws with the text it was given. Prepared
 * answers have to be in place before the request they serve. The last test follows one title from
 * the parse answer to the name of the saved file.
 */
#include "desktop_hooks.h"
#include "open_witness.h"
#include "page_fixture.h"
#include "pages/page_routes.h"
#include "widgets/text_area.h"

#include <QRegularExpression>
#include <QTextDocument>
#include <nlohmann/json.hpp>

// Text that came from outside the program (titles, names, the service's messages, file paths)
// in every place that shows it: drawn as the text itself, never run as markup. The markup
// names an image file that nothing may open.
class TestOutsideText : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with shownAsText by the _data suffix and runs that test once for
    // each row added here.
    void shownAsText_data();
    void shownAsText();
    void markupTitleWithEmojiAtTheLimit();
};

namespace {

// Each enumerator has a case in bringToPlace and a row in shownAsText_data; a new place needs
// both, or it is either not run or ends without a label name.
enum class Place {
    ResultTitle,
    ResultAuthor,
    PlayLine,
    ParseError,
    AudioTitle,
    TranscribeTitle,
    TranscribeInfo,
    TranscribeText,
    HistoryTitle,
    HistoryFailure,
    MineName,
    MineAccount,
    LoginError,
    ServiceMessage,
    SavedPath,
    Package,
};

// How the markup names the file: by its absolute address, or by its bare name (resolved in the
// working directory) where a slash would end the text before the markup does (a host, a
// folder's name).
enum class Naming { Address, BareName };

// The bases are built in the order listed and destroyed in reverse, so the hooks go before the
// page fixture does.
struct Fixture : PageFixture, DesktopHooks {};

// Upper bound in milliseconds; a wait given it ends as soon as its condition holds.
constexpr int waitMs = 20000;
const QString shareText = QStringLiteral("看看这个 https://v.douyin.com/aB3dE9/ 复制此链接");
// The account is added and signed in with this same value, so the two calls in bringToPlace agree.
// Its 10 characters also fit the 6 to 32 the login field's hint asks for.
const QString password = QStringLiteral("pw-right-1");

// The service's envelope around `data`. Code 1 is the success case and the default; refusal() uses
// 0. The strings go in as UTF-8, which dump() requires, as it throws on malformed bytes.
QByteArray answer(const nlohmann::json &data, int code = 1, const QString &msg = {}) {
    const nlohmann::json envelope{{"code", code}, {"msg", msg.toStdString()}, {"data", data}};
    return QByteArray::fromStdString(envelope.dump());
}

// The data is JSON null, so the message is the only thing a page can show from this answer.
QByteArray refusal(const QString &msg) {
    return answer(nullptr, 0, msg);
}

// Replaces the service's answer for one path. Call it before the request goes out; a request
// already answered is not affected.
void answerWith(Fixture &f, const char *path, const QByteArray &body) {
    f.sim.service().setFault(QString::fromLatin1(path), sim::Fault::rawBody(body));
}

// The text a label draws: its text as it is, or what is left of it once read as markup.
QString drawnText(const QLabel *label) {
    // A Qt::AutoText label decides from its content, by the same Qt::mightBeRichText test, so the
    // format alone does not tell whether tags are run.
    const bool markup = label->textFormat() == Qt::RichText ||
                        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!markup)
        return label->text();
    // Escaped text survives this reading: "&lt;b&gt;" comes back as "<b>". A tag that was run
    // leaves no "<b>" behind, so the caller's comparison with the original markup fails.
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// Waits for a visible label named `objectName` that was given `text` (as it is, or escaped as
// markup that shows it).
QLabel *shownLabel(QWidget *root, const QString &objectName, const QString &text) {
    // Stays null when the time runs out, which is why the wait's own result can be dropped:
    // callers check the pointer.
    QLabel *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // The labels are looked up again at each poll, since a page may build its card only
            // after the answer arrives. If several match in one poll, the last one is taken.
            for (QLabel *label : root->findChildren<QLabel *>(objectName)) {
                if (label->isVisible() &&
                    (label->text().contains(text) || label->text().contains(text.toHtmlEscaped())))
                    found = label;
            }
            return found != nullptr;
        },
        waitMs);
    return found;
}

// Runs the tool on tile `page` (0 parse, 1 audio, 2 transcription) by pressing the button named
// `action`. A failed QVERIFY here returns from this helper only, so the test has to ask
// currentTestFailed() afterwards.
void runTool(Fixture &f, int page, const QString &action) {
    f.selectTile(page);
    f.shellPage(page)->findChild<TextArea *>(QStringLiteral("toolInput"))->setPlainText(shareText);
    QVERIFY(pressAndWait(f.shellPage(page), action));
}

// Returns once the login page is on top, because the callers go on to look up fields and buttons
// in navigator().top(). The window must be open already.
void pushLoginPage(Fixture &f) {
    (void)f.navigator().push(createLoginPage(f.scope()));
    QTRY_VERIFY(f.navigator().top()->objectName() == QStringLiteral("loginPage"));
}

// Finds the field by its accessible hint and sends it real key events. The check stops the helper
// before a null field would reach keyClicks.
void typeInto(QWidget *root, const QString &hint, const QString &text) {
    QWidget *field = accessibleTextField(root, hint);
    QVERIFY2(field, qPrintable(hint));
    QTest::keyClicks(field, text);
}

// Brings `markup` to its place through the service (or the directory chooser) and the real
// window; returns the name of the label that shows it there.
QString bringToPlace(Fixture &f, Place place, const QString &markup) {
    const QString video = f.sim.mediaUrl(QStringLiteral("video/a.mp4"));
    switch (place) {
    case Place::ResultTitle:
        f.sim.service().setWorkTitle(markup);
        f.open();
        runTool(f, 0, QStringLiteral("开始解析"));
        return QStringLiteral("resultTitle");
    case Place::ResultAuthor:
        // The whole body is replaced to put the markup in the nickname alone; the title stays
        // plain, so an opened file points to the author label.
        answerWith(f, "/mp.douyin/parse",
                   answer({{"title", "作品"},
                           {"type", 1},
                           {"nickname", markup.toStdString()},
                           {"play_url_list", nlohmann::json::array({video.toStdString()})}}));
        f.open();
        runTool(f, 0, QStringLiteral("开始解析"));
        return QStringLiteral("resultAuthor");
    case Place::PlayLine:
        answerWith(f, "/mp.douyin/parse",
                   answer({{"title", "作品"},
                           {"type", 1},
                           {"play_url_list",
                            nlohmann::json::array(
                                {QString(u"http://" + markup + u"/v.mp4").toStdString()})}}));
        f.open();
        runTool(f, 0, QStringLiteral("开始解析"));
        return QStringLiteral("playUrlHost");
    case Place::ParseError:
        answerWith(f, "/mp.douyin/parse", refusal(markup));
        f.open();
        runTool(f, 0, QStringLiteral("开始解析"));
        return QStringLiteral("toolError");
    case Place::AudioTitle:
        f.sim.service().setWorkTitle(markup);
        f.open();
        runTool(f, 1, QStringLiteral("提取音频"));
        return QStringLiteral("audioTitle");
    case Place::TranscribeTitle:
        f.sim.service().setWorkTitle(markup);
        f.open();
        runTool(f, 2, QStringLiteral("提取文案"));
        return QStringLiteral("transcribeTitle");
    case Place::TranscribeInfo:
    case Place::TranscribeText: {
        // One answer serves both cases, but only the field under test carries the markup. For
        // TranscribeInfo the text is "文案"; for TranscribeText the duration is "00:12".
        const bool info = place == Place::TranscribeInfo;
        answerWith(f, "/mp.douyin/transcribe",
                   answer({{"title", "作品"},
                           {"duration", info ? markup.toStdString() : "00:12"},
                           {"text", info ? "文案" : markup.toStdString()},
                           {"processing_time", "1.0s"}}));
        f.open();
        runTool(f, 2, QStringLiteral("提取文案"));
        return info ? QStringLiteral("transcribeInfo") : QStringLiteral("transcribeText");
    }
    case Place::HistoryTitle:
        // The explicit array() keeps the one-element list an array; the inner braces, being pairs
        // that start with a string, become an object.
        answerWith(f, "/mp.user/history",
                   answer({{"list", nlohmann::json::array({nlohmann::json{
                                        {"title", markup.toStdString()}, {"type", 1}}})}}));
        f.open();
        f.selectTile(4);
        return QStringLiteral("historyTitle");
    case Place::HistoryFailure:
        answerWith(f, "/mp.user/history", refusal(markup));
        f.open();
        f.selectTile(4);
        return QStringLiteral("emptySubtitle");
    case Place::MineName:
    case Place::MineAccount:
        // An account added without a mobile is named after itself.
        f.sim.service().addAccount(markup, password);
        f.open();
        // Signs in through the account object rather than the login page, and waits for the task
        // to end before the mine page is chosen.
        waitTask(f.scope().account().signIn(markup, password));
        f.selectTile(5);
        return place == Place::MineName ? QStringLiteral("mineName")
                                        : QStringLiteral("mineAccount");
    case Place::LoginError:
        f.open();
        pushLoginPage(f);
        // Set after the page is pushed but before the submit button is pressed, which is the
        // request it has to answer.
        answerWith(f, "/mp.account/login", refusal(markup));
        typeInto(f.navigator().top(), QStringLiteral("账号：用户名或手机号"), PageFixture::account);
        typeInto(f.navigator().top(), QStringLiteral("密码：6~32 位"), password);
        (void)pressAndWait(
            f.navigator().top()->findChild<QAbstractButton *>(QStringLiteral("loginSubmit")));
        return QStringLiteral("loginError");
    case Place::ServiceMessage:
        f.open();
        pushLoginPage(f);
        // Code 1 with a message, unlike refusal(): here the text of a successful answer is what
        // the transient message shows.
        answerWith(f, "/mp.account/sendCode", answer(nullptr, 1, markup));
        (void)pressAndWait(f.navigator().top(), QStringLiteral("验证码登录"));
        typeInto(f.navigator().top(), QStringLiteral("手机号"), PageFixture::mobile);
        (void)pressAndWait(f.navigator().top(), QStringLiteral("获取验证码"));
        return QStringLiteral("snackBarText");
    case Place::SavedPath:
        // The markup becomes the name of the chosen folder, so it turns up inside the saved file's
        // path. filePath() only joins the names and creates nothing.
        f.chosenDirectory = QDir(f.downloads.path()).filePath(markup);
        f.open();
        runTool(f, 1, QStringLiteral("提取音频"));
        (void)QTest::qWaitFor(
            [&] { return pressAccessible(f.shellPage(1), QStringLiteral("下载音频")); }, waitMs);
        return QStringLiteral("snackBarText");
    case Place::Package:
        answerWith(f, "/mp.user/points_config",
                   answer({{"rate", 10},
                           {"packages",
                            nlohmann::json::array({nlohmann::json{{"id", 1},
                                                                  {"name", markup.toStdString()},
                                                                  {"amount", 6},
                                                                  {"points", 60},
                                                                  {"text", ""}}})}}));
        f.open();
        f.selectTile(3);
        return QStringLiteral("benefitText");
    }
    // Every enumerator returns from the switch above, so this is reached only by a value outside
    // the enumeration.
    return {};
}

} // namespace

// Lets the enum travel through addColumn and QFETCH. The macro specialises a Qt template, so it
// has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(Naming)

void TestOutsideText::shownAsText_data() {
    // One row for each Place. Only the play line and the saved path take the bare name; the other
    // rows use the address.
    QTest::addColumn<Place>("place");
    QTest::addColumn<Naming>("naming");

    QTest::newRow("work title on the result card") << Place::ResultTitle << Naming::Address;
    QTest::newRow("author on the result card") << Place::ResultAuthor << Naming::Address;
    QTest::newRow("play line on the result card") << Place::PlayLine << Naming::BareName;
    QTest::newRow("service message in the parse page's error line")
        << Place::ParseError << Naming::Address;
    QTest::newRow("work title on the audio card") << Place::AudioTitle << Naming::Address;
    QTest::newRow("work title on the transcription card")
        << Place::TranscribeTitle << Naming::Address;
    QTest::newRow("duration on the transcription card") << Place::TranscribeInfo << Naming::Address;
    QTest::newRow("recognised text") << Place::TranscribeText << Naming::Address;
    QTest::newRow("work title in the history") << Place::HistoryTitle << Naming::Address;
    QTest::newRow("service message of a failed history load")
        << Place::HistoryFailure << Naming::Address;
    QTest::newRow("nickname on the mine page") << Place::MineName << Naming::Address;
    QTest::newRow("account name on the mine page") << Place::MineAccount << Naming::Address;
    QTest::newRow("service message in the login page's error line")
        << Place::LoginError << Naming::Address;
    QTest::newRow("service message in a transient message")
        << Place::ServiceMessage << Naming::Address;
    QTest::newRow("saved file's path in a transient message")
        << Place::SavedPath << Naming::BareName;
    QTest::newRow("package name on the points centre") << Place::Package << Naming::Address;
}

void TestOutsideText::shownAsText() {
    QFETCH(Place, place);
    QFETCH(Naming, naming);

    OpenWitness witness;
    // Without a working watch, opened() staying false would prove nothing.
    QVERIFY(witness.watching());
    // The bold tag is left open on purpose of form: an end tag contains a slash, which the
    // bare-name places cannot take. With a bare name the result is "<img src=NAME><b>粗体".
    const QString markup =
        (naming == Naming::Address ? witness.markup()
                                   : QStringLiteral("<img src=%1>").arg(OpenWitness::fileName())) +
        QStringLiteral("<b>粗体");
    const QString previousDirectory = QDir::currentPath();
    // A bare file name now resolves to the witness's file, so a label that ran the markup would
    // find it.
    QDir::setCurrent(witness.directory());
    // Runs on every way out, including a failed check. Being declared after the witness and before
    // the fixture, it restores the directory once the window is gone and before the witness is
    // destroyed.
    const auto restore = qScopeGuard([&] { QDir::setCurrent(previousDirectory); });

    Fixture f;
    const QString name = bringToPlace(f, place, markup);
    // Failures inside bringToPlace's helpers do not leave this function by themselves; this stops
    // the test before it searches for a label that cannot be there.
    QVERIFY(!QTest::currentTestFailed());
    QLabel *label = shownLabel(f.window.get(), name, markup);
    QVERIFY2(label, qPrintable(name));
    // Drawing the window lays out and paints every label in it.
    (void)f.window->grab();

    // Asked before drawnText hands the label's text to a document of its own, so the report
    // concerns the window alone.
    QVERIFY2(!witness.opened(), "a label ran the markup and opened the file it names");
    // A containment test, because some labels add words around the text, such as the prefix before
    // a saved path.
    QVERIFY2(drawnText(label).contains(markup), qPrintable(drawnText(label)));
}

// A title of markup naming a local file, with an emoji across the 60-unit limit of file names,
// from the service's answer through the result card and the history to the saved file.
void TestOutsideText::markupTitleWithEmojiAtTheLimit() {
    OpenWitness witness;
    QVERIFY(witness.watching());
    const QString head = witness.markup() + QStringLiteral("标题");
    // Leaves room for at least one filler character; a longer head would make the filler's length
    // zero or negative.
    QVERIFY2(head.size() <= 58, qPrintable(head));
    // The emoji (two code units) starts at unit 59 of the name: the limit falls inside it.
    const QString filler(59 - head.size(), QLatin1Char('x'));
    // With a head of 50 units the filler has 9, the emoji takes units 59 and 60 counted from 0,
    // and the last character is unit 61. A plain cut after 60 units would keep half of the emoji's
    // surrogate pair.
    const QString title = head + filler + QStringLiteral("\U0001F600") + QStringLiteral("尾");

    Fixture f;
    f.sim.service().setWorkTitle(title);
    f.open();
    runTool(f, 0, QStringLiteral("开始解析"));
    QLabel *resultTitle = shownLabel(f.window.get(), QStringLiteral("resultTitle"), title);
    QVERIFY(resultTitle);
    (void)f.window->grab();
    QVERIFY(!witness.opened());
    QCOMPARE(drawnText(resultTitle), title);

    // A history opened from the mine page loads the list afresh.
    f.selectTile(5);
    QVERIFY(pressAndWait(f.shellPage(5), QStringLiteral("解析记录")));
    QWidget *history = f.navigator().top();
    QLabel *historyTitle = nullptr;
    // The row appears only when the list has loaded. The pointer is assigned inside the condition,
    // so it is set once the wait succeeds.
    QTRY_VERIFY_WITH_TIMEOUT(
        (historyTitle = history->findChild<QLabel *>(QStringLiteral("historyTitle"))), waitMs);
    QTRY_VERIFY(historyTitle->isVisible());
    (void)f.window->grab();
    QVERIFY(!witness.opened());
    // The accessible name must be the whole title, while the drawn text is compared with the
    // label's own text, so a row that shortens its title to fit still passes.
    QCOMPARE(historyTitle->accessibleName(), title);
    QCOMPARE(drawnText(historyTitle), historyTitle->text());
    QVERIFY(pressAndWait(history, QStringLiteral("返回")));

    f.selectTile(0);
    // The parse page still holds the result from the start of the test, so no second parse is
    // needed before the download.
    auto *download =
        f.shellPage(0)->findChild<QAbstractButton *>(QStringLiteral("playUrlDownload"));
    QVERIFY(pressAndWait(download));
    // Each character Windows refuses became "_", and the name ends before the emoji.
    const QString saved =
        QString(head).replace(QRegularExpression(QStringLiteral("[<>\":/]")), QStringLiteral("_")) +
        filler + QStringLiteral(".mp4");
    // Each replaced character gives exactly one "_", so the expected stem keeps its 59 units,
    // followed by ".mp4". The message comes first, then the folder is checked to hold that one
    // file.
    QTRY_COMPARE_WITH_TIMEOUT(DesktopHooks::messagesIn(f.window.get()),
                              QStringList{QStringLiteral("已保存：") + f.downloads.filePath(saved)},
                              waitMs);
    QCOMPARE(f.downloaded(), QStringList{saved});
    QVERIFY(!witness.opened());
}

QTEST_MAIN(TestOutsideText)
#include "tst_outside_text.moc"
