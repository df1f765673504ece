/*
 * Checks that a text area's height follows its line count between two limits, how it treats Enter,
 * Tab and undo, and that a label cuts long text to a given number of lines. Each function ending
 * in _data fills a table, and Qt Test runs the test of the same name once per row. QFETCH finds
 * columns by name, so the names and types in both functions must match. Widgets are built anew for
 * each run; only the application-wide theme is shared.
 */
#include "theme/app_theme.h"
#include "widgets/elided_label.h"
#include "widgets/text_area.h"

#include <QApplication>
#include <QTest>

// The tool pages' multi-line field and the labels that cut long titles.
class TestTextWidgets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void textAreaGrowsBetweenItsLimits_data();
    void textAreaGrowsBetweenItsLimits();
    void enterBreaksTheLineTabMovesOn();
    void replaceTextReplacesEverything();
    void elidedLabelKeepsToItsLines_data();
    void elidedLabelKeepsToItsLines();
};

void TestTextWidgets::initTestCase() {
    // Qt Test calls this once before the other tests, so the theme's effect on fonts is in place
    // before they measure.
    AppTheme::light().apply(*qApp);
}

void TestTextWidgets::textAreaGrowsBetweenItsLimits_data() {
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("lines");
    QTest::newRow("empty") << 5 << "" << 3;
    QTest::newRow("two lines") << 5 << "a\nb" << 3;
    QTest::newRow("four lines") << 5 << "a\nb\nc\nd" << 4;
    QTest::newRow("five lines") << 5 << "a\nb\nc\nd\ne" << 5;
    QTest::newRow("eight lines, at most five") << 5 << "1\n2\n3\n4\n5\n6\n7\n8" << 5;
    QTest::newRow("eight lines, at most four") << 4 << "1\n2\n3\n4\n5\n6\n7\n8" << 4;
    // There is no line break here, so only wrapping at the test's fixed width can raise the count
    // to the limit.
    QTest::newRow("one wrapped line") << 5 << QString(400, QLatin1Char('x')) << 5;
}

void TestTextWidgets::textAreaGrowsBetweenItsLimits() {
    QFETCH(int, maxLines);
    QFETCH(QString, text);
    QFETCH(int, lines);
    QWidget window;
    auto *area = new TextArea(QStringLiteral("提示"), 3, maxLines, &window);
    area->resize(300, area->height());
    window.resize(320, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Must be read before the text is set: it is the three-line baseline. Five lines must then add
    // exactly two line spacings, whatever the margins are.
    const int emptyHeight = area->height();
    area->setPlainText(text);
    QCOMPARE(area->shownLines(), lines);
    const int lineHeight = area->fontMetrics().lineSpacing();
    QCOMPARE(area->height(), emptyHeight + (lines - 3) * lineHeight);
    QCOMPARE(area->accessibleName(), QStringLiteral("提示"));
    QCOMPARE(area->placeholderText(), QStringLiteral("提示"));
}

void TestTextWidgets::enterBreaksTheLineTabMovesOn() {
    QWidget window;
    auto *area = new TextArea(QStringLiteral("提示"), 3, 5, &window);
    auto *next = new TextArea(QStringLiteral("下一个"), 3, 5, &window);
    next->move(0, 200);
    window.show();
    // Keyboard focus needs an active window; an exposed one is not enough for focusWidget().
    QVERIFY(QTest::qWaitForWindowActive(&window));
    area->setFocus();
    QTest::keyClicks(area, QStringLiteral("ab"));
    QTest::keyClick(area, Qt::Key_Return);
    QTest::keyClicks(area, QStringLiteral("cd"));
    QCOMPARE(area->toPlainText(), QStringLiteral("ab\ncd"));
    QTest::keyClick(area, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
    QCOMPARE(area->toPlainText(), QStringLiteral("ab\ncd"));
}

void TestTextWidgets::replaceTextReplacesEverything() {
    TextArea area(QStringLiteral("提示"), 3, 5);
    area.setPlainText(QStringLiteral("旧的\n文字"));
    area.replaceText(QStringLiteral("新的"));
    QCOMPARE(area.toPlainText(), QStringLiteral("新的"));
    // One undo must bring back both old lines, so replaceText() has to stay a single undoable
    // step; setPlainText() would clear the history.
    area.undo();
    QCOMPARE(area.toPlainText(), QStringLiteral("旧的\n文字"));
}

void TestTextWidgets::elidedLabelKeepsToItsLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("elided");
    QTest::newRow("short") << "一个标题" << 2 << 1 << false;
    QTest::newRow("long, two lines") << QString(200, QChar(u'字')) << 2 << 2 << true;
    QTest::newRow("long, one line") << QString(200, QChar(u'字')) << 1 << 1 << true;
    // At about 12 characters per line, 20 split into 12 and 8, filling both lines without a cut.
    QTest::newRow("two lines exactly") << QString(20, QChar(u'字')) << 2 << 2 << false;
}

void TestTextWidgets::elidedLabelKeepsToItsLines() {
    QFETCH(QString, text);
    QFETCH(int, maxLines);
    QFETCH(int, lines);
    QFETCH(bool, elided);
    ElidedLabel label(text, maxLines);
    // Room for about 12 characters per line.
    label.resize(QFontMetrics(label.font()).horizontalAdvance(QString(12, QChar(u'字'))) + 2, 200);
    const QStringList shown = label.shownLines();
    QCOMPARE(shown.size(), lines);
    QCOMPARE(shown.last().endsWith(QStringLiteral("…")), elided);
    QCOMPARE(label.text(), text);
    // Height follows the lines used, not the maximum: "short" may take two but must ask for one.
    QCOMPARE(label.heightForWidth(label.width()), lines * QFontMetrics(label.font()).lineSpacing());
    if (!elided)
        QCOMPARE(shown.join(QString()), text);
}

// Creates the QApplication that qApp refers to in initTestCase().
QTEST_MAIN(TestTextWidgets)
#include "tst_text_widgets.moc"
