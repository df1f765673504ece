/*
 * Transcription is exercised through the real window, with the local service either answering
 * normally or returning a body prepared by the test. Most tests follow one path: start the
 * fixture, show the page, wait for the sign-in, run an extraction and read the finished card.
 * Prepared answers, prices and clipboard failures are set before the step they affect. The wording
 * of the information line is checked separately on parsed data, so its many variants need no
 * window.
 */
#include "pages/tool_layout.h"
#include "pages/transcribe_page.h"
#include "tool_page_fixture.h"
#include "widgets/navigator.h"

#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocumentFragment>

// The transcription page in the real window against the local service: the card with its
// information line and text, copying, the fixed price and how a long text scrolls.
class TestTranscribePage : public QObject {
    Q_OBJECT
private slots:
    void extractAndCopy();
    void informationLineRule_data();
    void informationLineRule();
    void informationLine_data();
    void informationLine();
    void emptyText_data();
    void emptyText();
    void refusalOffersRecharge();
    void longTextScrolls_data();
    void longTextScrolls();
};

namespace {

const QString shareText = QStringLiteral("https://www.douyin.com/video/7301234567890123456");
const QString transcribePath = QStringLiteral("/mp.douyin/transcribe");

// The transcription page is number 2 in the shell, and showing it returns the widget the other
// helpers search in.
QWidget *transcribe(ToolPageFixture &f) {
    return f.show(2);
}

// The recognised text as shown (without its markup).
QString shownText(QWidget *page) {
    // The label must exist, so call this only once the card has been shown.
    auto *label = ToolPageFixture::child<QLabel>(page, "transcribeText");
    return QTextDocumentFragment::fromHtml(label->text()).toPlainText();
}

// Wraps `data` in a success envelope. Fields left out of `data` stay absent, which lets a test
// show the card with parts missing.
QByteArray transcribeAnswer(const nlohmann::json &data) {
    return QByteArray::fromStdString(
        nlohmann::json{{"code", 1}, {"msg", ""}, {"data", data}}.dump());
}

// Runs one extraction with the field's text and waits for its card.
bool extract(ToolPageFixture &f, QWidget *page) {
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    // Two waits in this order: the card is built only when a result arrives, and the second
    // condition would dereference null if the first had not held. A timeout in either gives false.
    return QTest::qWaitFor([&] { return f.child(page, "transcribeCard") != nullptr; }, waitMs) &&
           QTest::qWaitFor([&] { return f.child(page, "transcribeCard")->isVisible(); }, waitMs);
}

} // namespace

void TestTranscribePage::extractAndCopy() {
    ToolPageFixture f;
    f.start();
    QWidget *page = transcribe(f);
    // Read before the sign-in has been waited for, as the price on the tag does not depend on the
    // account.
    QCOMPARE(f.child<QLabel>(page, "priceTag")->text(), QStringLiteral("5 积分/次"));
    QVERIFY(f.signedIn());
    // The field found by its spoken hint has to be the very widget the fixture types into.
    QCOMPARE(accessibleTextField(page, QStringLiteral("粘贴抖音分享文案，识别视频中的语音内容")),
             f.input(page));
    f.clipboardText = shareText;
    QVERIFY(pressAccessible(page, QStringLiteral("粘贴")));
    QTRY_COMPARE(f.input(page)->toPlainText(), shareText);
    QVERIFY(pressAccessible(page, QStringLiteral("提取文案")));
    QTRY_VERIFY_WITH_TIMEOUT(f.child(page, "transcribeCard"), waitMs);
    QTRY_VERIFY(f.child(page, "transcribeCard")->isVisible());
    QCOMPARE(f.successes(), quint64(1));

    QVERIFY(!f.child<QLabel>(page, "transcribeTitle")->text().isEmpty());
    const QString info = f.child<QLabel>(page, "transcribeInfo")->text();
    // Anchored at both ends, so nothing may stand around the two parts. "时长 00:12 · 耗时 1.0s"
    // matches; a duration of one digit or a time without its decimal does not.
    QVERIFY2(QRegularExpression(QStringLiteral("^时长 \\d\\d:\\d\\d · 耗时 \\d+\\.\\ds$"))
                 .match(info)
                 .hasMatch(),
             qPrintable(info));
    const QString text = shownText(page);
    QVERIFY(text.size() > 10);
    auto *label = f.child<QLabel>(page, "transcribeText");
    QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));

    QVERIFY(pressAccessible(page, QStringLiteral("复制")));
    QTRY_COMPARE(f.messages(), QStringList{QStringLiteral("文案已复制")});
    // The copy is the text as read, without the label's markup.
    QCOMPARE(f.clipboardWrites, QStringList{text});
    // One extraction at 5 points leaves 15, so the account began with 20. The balance is read on
    // page 0 although the call ran on page 2, which shows that the charge reaches the other pages.
    QTRY_COMPARE_WITH_TIMEOUT(f.shownBalance(f.page(0)), 15, waitMs);
}

void TestTranscribePage::informationLineRule_data() {
    // The columns hold JSON source rather than values, so a row can give a string, a number or
    // null.
    QTest::addColumn<QByteArray>("duration"); // JSON
    QTest::addColumn<QByteArray>("processing");
    QTest::addColumn<QString>("info"); // empty: no line
    QTest::newRow("both") << QByteArray(R"("01:23")") << QByteArray(R"("4.2s")")
                          << "时长 01:23 · 耗时 4.2s";
    QTest::newRow("duration only")
        << QByteArray(R"("01:23")") << QByteArray(R"("")") << "时长 01:23";
    // Expects the duration's caption to stay with nothing after it, hence the two spaces before
    // the dot.
    QTest::newRow("processing time only")
        << QByteArray(R"("")") << QByteArray(R"("4.2s")") << "时长  · 耗时 4.2s";
    // Null and an empty string both count as missing, and with both parts missing there is no
    // line.
    QTest::newRow("neither") << QByteArray("null") << QByteArray(R"("")") << "";
    // Numbers are shown as they are: 95 does not become 01:35, and 3.5 gets no unit.
    QTest::newRow("numbers") << QByteArray("95") << QByteArray("3.5") << "时长 95 · 耗时 3.5";
}

// The line as the card builds it from the answer's data.
void TestTranscribePage::informationLineRule() {
    QFETCH(QByteArray, duration);
    QFETCH(QByteArray, processing);
    QFETCH(QString, info);
    const nlohmann::json data{{"duration", nlohmann::json::parse(duration.toStdString())},
                              {"processing_time", nlohmann::json::parse(processing.toStdString())}};
    // The data goes through text and the program's own parser, so the conversion of numbers and
    // nulls is tested along with the wording.
    const JsonValue read = parseJson(QByteArray::fromStdString(data.dump()));
    QCOMPARE(TranscribePage::informationLine(TranscribeResult::fromJson(asMap(read))), info);
}

// The card with and without the line (the rule itself: informationLineRule).
void TestTranscribePage::informationLine_data() {
    QTest::addColumn<QByteArray>("duration"); // JSON
    QTest::addColumn<QByteArray>("processing");
    QTest::addColumn<QString>("info"); // empty: no line
    QTest::newRow("both") << QByteArray(R"("01:23")") << QByteArray(R"("4.2s")")
                          << "时长 01:23 · 耗时 4.2s";
    QTest::newRow("neither") << QByteArray("null") << QByteArray(R"("")") << "";
}

void TestTranscribePage::informationLine() {
    QFETCH(QByteArray, duration);
    QFETCH(QByteArray, processing);
    QFETCH(QString, info);
    ToolPageFixture f;
    // Only the two values from the row vary; title and text stay fixed so that the card's other
    // parts are the same in both runs.
    f.sim.service().setFault(
        transcribePath, sim::Fault::rawBody(transcribeAnswer(
                            {{"title", "标题"},
                             {"duration", nlohmann::json::parse(duration.toStdString())},
                             {"processing_time", nlohmann::json::parse(processing.toStdString())},
                             {"text", "第一句。"}})));
    f.start();
    QWidget *page = transcribe(f);
    QVERIFY(f.signedIn());
    QVERIFY(extract(f, page));
    auto *line = f.child<QLabel>(page, "transcribeInfo");
    // A missing label counts as empty text, which matches the row that expects no line.
    QCOMPARE(line ? line->text() : QString(), info);
    // Without the line the divider follows the title row directly, 12 px below it.
    const auto bottom = [&](QWidget *w) {
        // Measured in the page's coordinates, so that widgets with different parents can be
        // compared.
        return w->mapTo(page, QPoint(0, w->height())).y();
    };
    // The title and the copy button share a row, and the lower of the two edges ends it.
    const int rowBottom =
        std::max(bottom(f.child(page, "transcribeTitle")), bottom(f.child(page, "copyTranscript")));
    QWidget *divider = f.child(page, "transcribeDivider");
    // Measured from the line when there is one, otherwise from the row. If that edge is at 240,
    // the divider has to start at 252 in either case; a hidden line that still took up space would
    // widen the gap.
    const int gap = divider->mapTo(page, QPoint()).y() - (line ? bottom(line) : rowBottom);
    QCOMPARE(gap, 12);
}

void TestTranscribePage::emptyText_data() {
    QTest::addColumn<bool>("copyFails");
    QTest::newRow("copied") << false;
    QTest::newRow("clipboard refuses") << true;
}

void TestTranscribePage::emptyText() {
    QFETCH(bool, copyFails);
    ToolPageFixture f;
    // Title and text are empty, and the duration and processing time are absent, so the card has
    // to fall back on its own words.
    f.sim.service().setFault(transcribePath,
                             sim::Fault::rawBody(transcribeAnswer({{"title", ""}, {"text", ""}})));
    // Makes clipboard writes fail from the start; the test switches it off again before its second
    // copy.
    f.clipboardWriteFails = copyFails;
    f.start();
    QWidget *page = transcribe(f);
    QVERIFY(f.signedIn());
    QVERIFY(extract(f, page));
    QCOMPARE(f.child<QLabel>(page, "transcribeTitle")->text(), QStringLiteral("文案内容"));
    QCOMPARE(shownText(page), QStringLiteral("未识别到内容"));
    QVERIFY(!f.child(page, "transcribeInfo"));

    auto *copy = f.child<QAbstractButton>(page, "copyTranscript");
    QTest::mouseClick(copy, Qt::LeftButton);
    if (copyFails) {
        // A second copy that works: once its message shows, the failed one has been handled,
        // and it showed nothing of its own.
        f.clipboardWriteFails = false;
        QTest::mouseClick(copy, Qt::LeftButton);
    }
    QTRY_VERIFY(!f.messages().isEmpty());
    QCOMPARE(f.messages(), QStringList{QStringLiteral("文案已复制")});
    // What is copied is the empty text itself, not the "未识别到内容" shown in its place. The single
    // entry also shows that the refused attempt left no write behind.
    QCOMPARE(f.clipboardWrites, QStringList{QString()});
}

void TestTranscribePage::refusalOffersRecharge() {
    ToolPageFixture f;
    // Puts the price above what the account holds, so the service refuses the call for lack of
    // points.
    f.sim.service().setPrice(QStringLiteral("douyin_transcribe"), 1000);
    f.start();
    QWidget *page = transcribe(f);
    QVERIFY(f.signedIn());
    f.input(page)->setPlainText(shareText);
    QTest::mouseClick(f.action(page), Qt::LeftButton);
    // Waits for the button rather than through extract(), because a refused call brings no card.
    QTRY_VERIFY_WITH_TIMEOUT(!f.action(page)->isLoading(), waitMs);
    QCOMPARE(f.error(page), std::optional(QStringLiteral("积分不足，请先充值")));
    QVERIFY(f.rechargeShown(page));
    // With no earlier result to keep, the placeholder stays while the error and the recharge offer
    // are shown.
    QVERIFY(f.child(page, "emptyView"));
    QCOMPARE(f.successes(), quint64(0));
    QVERIFY(pressAccessible(page, QStringLiteral("去充值")));
    // The shell is the first entry in the navigator, so a depth of 2 means one page was pushed
    // over it.
    QTRY_COMPARE(f.app->navigator()->depth(), 2);
}

void TestTranscribePage::longTextScrolls_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(1200, 820);
    QTest::newRow("narrow") << QSize(1024, 720);
}

void TestTranscribePage::longTextScrolls() {
    QFETCH(QSize, size);
    ToolPageFixture f;
    std::string text;
    // 120 lines make the card taller than the window at both sizes.
    for (int i = 0; i < 120; ++i)
        text += "这是一段很长的识别文字，用来检查结果区域如何滚动。\n";
    f.sim.service().setFault(
        transcribePath, sim::Fault::rawBody(transcribeAnswer({{"title", "长文"}, {"text", text}})));
    f.start(size);
    QWidget *page = transcribe(f);
    QVERIFY(f.signedIn());
    QVERIFY(extract(f, page));
    auto *layout = f.child<ToolLayout>(page, "toolLayout");
    // The layout is wide at 1200 and not at 1024, so the two rows cover both arrangements.
    QCOMPARE(layout->isWide(), size.width() == 1200);
    QScrollArea *scroller = layout->resultScroller();
    // The range is set only when the layout has settled after the card appears, so it is waited
    // for.
    QTRY_VERIFY(scroller->verticalScrollBar()->maximum() > 0);
    // The card grows with the text; the area around it scrolls.
    QWidget *card = f.child(page, "transcribeCard");
    QVERIFY(card->height() > layout->height());
    // Both sides are trimmed because the source ends in a line break; what is left must match in
    // full, so no line may be cut or shortened.
    QCOMPARE(shownText(page).trimmed(), QString::fromStdString(text).trimmed());
}

QTEST_MAIN(TestTranscribePage)
#include "tst_transcribe_page.moc"
