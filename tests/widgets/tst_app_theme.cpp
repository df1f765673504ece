#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/text_area.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRawFont>
#include <QStyleOptionFrame>
#include <QTest>

// The theme as installed on the application: fonts that draw Chinese, the icon styles, and
// the looks of the standard controls.
class TestAppTheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void chineseTextHasRealGlyphs_data();
    void chineseTextHasRealGlyphs();
    void emojiDrawInColour_data();
    void emojiDrawInColour();
    void iconStylesHaveTheirOwnFonts();
    void unpackedIconFontsDrawAsTheirWoffFiles_data();
    void unpackedIconFontsDrawAsTheirWoffFiles();
    void controlsTakeThemeColours();
    void fieldHintsAreGrey_data();
    void fieldHintsAreGrey();
    void focusedFieldBorderIsWider();
};

void TestAppTheme::initTestCase() {
    AppTheme::light().apply(*qApp);
}

void TestAppTheme::chineseTextHasRealGlyphs_data() {
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QFont::Weight>("weight");
    QTest::newRow("label") << 14 << QFont::Normal;
    QTest::newRow("title") << 17 << QFont::Bold;
    QTest::newRow("button") << 15 << QFont::DemiBold;
}

void TestAppTheme::chineseTextHasRealGlyphs() {
    QFETCH(int, pixelSize);
    QFETCH(QFont::Weight, weight);
    const QFont font = AppTheme::font(pixelSize, weight);
    QCOMPARE(font.families().constFirst(), QStringLiteral("PingFang SC"));
    // Whichever Chinese font the machine has is the one drawn (scripts/setup installs Noto
    // Sans CJK); without any, there is nothing to check.
    if (QFontDatabase::families(QFontDatabase::SimplifiedChinese).isEmpty())
        QSKIP("no font for Simplified Chinese on this machine (scripts/setup installs one)");
    const QRawFont raw = QRawFont::fromFont(font, QFontDatabase::SimplifiedChinese);
    QVERIFY(raw.isValid());
    for (const QChar c : QStringLiteral("柚米米工具首页解析返回积分中心"))
        QVERIFY2(raw.supportsCharacter(c), qPrintable(raw.familyName() + QLatin1Char(' ') + c));
}

void TestAppTheme::emojiDrawInColour_data() {
    QTest::addColumn<QString>("emoji");
    // The first has no black and white face on Linux; the second has one in DejaVu Sans,
    // which the generic family would pick first.
    QTest::newRow("party popper") << QStringLiteral("🎉");
    QTest::newRow("grinning face") << QStringLiteral("😀");
}

void TestAppTheme::emojiDrawInColour() {
    QFETCH(QString, emoji);
    if (!QFontDatabase::hasFamily(QStringLiteral("Noto Color Emoji")))
        QSKIP("no colour emoji font on this machine (scripts/setup installs one)");
    QLabel label(QStringLiteral("标题 ") + emoji);
    label.setFont(AppTheme::font(17, QFont::Bold));
    label.adjustSize();
    const QImage image = label.grab().toImage();
    int coloured = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            coloured += c.saturation() > 120 && c.value() > 80;
        }
    }
    QVERIFY2(coloured > 20, qPrintable(QStringLiteral("%1 coloured pixels").arg(coloured)));
}

void TestAppTheme::iconStylesHaveTheirOwnFonts() {
    QVERIFY(Icons::load());
    const QString filled = Icons::family(QStringLiteral("history"));
    QVERIFY(!filled.isEmpty());
    QVERIFY(Icons::family(QStringLiteral("outlined:history")) != filled);
    QVERIFY(Icons::family(QStringLiteral("round:history")) != filled);
    QCOMPARE(Icons::glyph(QStringLiteral("round:history")),
             Icons::glyph(QStringLiteral("history")));
    // A drawn glyph leaves coloured pixels.
    const QImage image = Icons::pixmap(QStringLiteral("outlined:history"), 20, Qt::red).toImage();
    bool inked = false;
    for (int y = 0; y < image.height() && !inked; ++y) {
        for (int x = 0; x < image.width() && !inked; ++x)
            inked = qAlpha(image.pixel(x, y)) > 128;
    }
    QVERIFY(inked);
}

void TestAppTheme::unpackedIconFontsDrawAsTheirWoffFiles_data() {
    QTest::addColumn<QString>("style");
    QTest::newRow("outlined") << QStringLiteral("outlined");
    QTest::newRow("round") << QStringLiteral("round");
}

// The styled fonts are built into the client unpacked from the package's WOFF files: every
// glyph the client draws has the same outline as in the WOFF file.
void TestAppTheme::unpackedIconFontsDrawAsTheirWoffFiles() {
    QFETCH(QString, style);
    QFile woff(QString::fromUtf8(VELDO_ICON_STYLES_DIR) +
               QStringLiteral("/material-icons-%1.woff").arg(style));
    if (!woff.open(QIODevice::ReadOnly))
        QSKIP("the WOFF icon fonts are not installed");
    QFile built(QStringLiteral(":/fonts/material-icons-%1.otf").arg(style));
    QVERIFY(built.open(QIODevice::ReadOnly));
    const QRawFont fromWoff(woff.readAll(), 48);
    const QRawFont fromBuilt(built.readAll(), 48);
    QVERIFY(fromWoff.isValid() && fromBuilt.isValid());
    QCOMPARE(fromBuilt.familyName(), fromWoff.familyName());

    QString glyphs;
    for (const QString &name : {QStringLiteral("history"), QStringLiteral("person"),
                                QStringLiteral("text_fields"), QStringLiteral("auto_awesome"),
                                QStringLiteral("workspace_premium"), QStringLiteral("link")})
        glyphs += Icons::glyph(name);
    const QList<quint32> indexes = fromBuilt.glyphIndexesForString(glyphs);
    QCOMPARE(indexes, fromWoff.glyphIndexesForString(glyphs));
    for (const quint32 index : indexes) {
        QVERIFY(index != 0);
        const QPainterPath path = fromBuilt.pathForGlyph(index);
        QVERIFY(!path.isEmpty());
        QCOMPARE(path, fromWoff.pathForGlyph(index));
    }
}

void TestAppTheme::controlsTakeThemeColours() {
    QWidget window;
    auto *field = new QLineEdit(&window);
    field->setGeometry(10, 10, 200, 48);
    auto *outlined = new QPushButton(QStringLiteral("粘贴"), &window);
    outlined->setProperty("variant", QStringLiteral("outlined"));
    outlined->setGeometry(10, 70, 120, outlined->sizeHint().height());
    window.resize(240, 140);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(outlined->sizeHint().height(), 48);
    const QImage shot = window.grab().toImage();
    const qreal ratio = shot.devicePixelRatio();
    QCOMPARE(shot.pixelColor(QPoint(110, 33) * ratio).rgb(), QColor(0xFFF6F9).rgb());
    QCOMPARE(shot.pixelColor(QPoint(70, 72) * ratio).rgb(), QColor(Qt::white).rgb());
    QCOMPARE(window.palette().color(QPalette::Window).rgb(), QColor(0xF7F8FA).rgb());
}

void TestAppTheme::fieldHintsAreGrey_data() {
    QTest::addColumn<bool>("multiLine");
    QTest::newRow("one line") << false;
    QTest::newRow("several lines") << true;
}

// The hint in the grey text colour, the text in the dark one, both as the fields resolve them
// and as they are drawn.
void TestAppTheme::fieldHintsAreGrey() {
    QFETCH(bool, multiLine);
    QWidget window;
    window.resize(360, 140);
    QWidget *field = nullptr;
    if (multiLine) {
        auto *edit = new QPlainTextEdit(&window);
        edit->setPlaceholderText(QStringLiteral("粘贴抖音分享文案"));
        field = edit;
    } else {
        auto *edit = new QLineEdit(&window);
        edit->setPlaceholderText(QStringLiteral("粘贴抖音分享文案"));
        field = edit;
    }
    field->setGeometry(10, 10, 300, multiLine ? 100 : 48);
    field->setFocusPolicy(Qt::NoFocus); // no caret over the hint
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QColor grey = QColor::fromRgba(AppTheme::textGrey);
    QCOMPARE(field->palette().color(QPalette::PlaceholderText), grey);
    QCOMPARE(field->palette().color(QPalette::Text), QColor::fromRgba(AppTheme::textDark));
    // The text starts 16 px in and 14 px down.
    QPoint textOrigin;
    if (multiLine) {
        auto *edit = static_cast<QPlainTextEdit *>(field);
        const int margin = int(edit->document()->documentMargin());
        textOrigin = edit->viewport()->geometry().topLeft() + QPoint(margin, margin);
    } else {
        QStyleOptionFrame option;
        option.initFrom(field);
        const QRect contents =
            field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        textOrigin = contents.topLeft() + QPoint(2, 1); // the field's own margins
        QCOMPARE(field->sizeHint().height(), 48);
    }
    QCOMPARE(textOrigin, QPoint(16, 14));
    // The darkest ink of the hint is the grey itself, not a lighter dark.
    const QImage shot = field->grab().toImage();
    int darkest = 255;
    QColor ink;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor pixel = shot.pixelColor(x, y);
            if (pixel.alpha() == 255 && pixel.lightness() < darkest) {
                darkest = pixel.lightness();
                ink = pixel;
            }
        }
    }
    QVERIFY2(qAbs(ink.red() - grey.red()) <= 8 && qAbs(ink.green() - grey.green()) <= 8 &&
                 qAbs(ink.blue() - grey.blue()) <= 8,
             qPrintable(ink.name()));
}

// Focused, a field's border is 1.4 px of the primary colour: the outermost pixel in full, the
// next one partly; unfocused, no border shows.
void TestAppTheme::focusedFieldBorderIsWider() {
    QWidget window;
    window.resize(360, 140);
    auto *field = new TextArea(QStringLiteral("粘贴抖音分享文案"), 3, 3, &window);
    field->setGeometry(10, 10, 300, field->height());
    auto *other = new QPushButton(QStringLiteral("粘贴"), &window);
    other->setGeometry(10, 110, 80, 24);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    other->setFocus();
    QTRY_VERIFY(!field->hasFocus());
    const QColor fill = QColor::fromRgba(AppTheme::fieldFill);
    const QColor primary = QColor::fromRgba(AppTheme::primary);
    const int middle = field->height() / 2;
    QImage shot = field->grab().toImage();
    QCOMPARE(shot.pixelColor(0, middle).rgb(), fill.rgb());
    QCOMPARE(shot.pixelColor(1, middle).rgb(), fill.rgb());

    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    shot = field->grab().toImage();
    QCOMPARE(shot.pixelColor(0, middle).rgb(), primary.rgb());
    const QColor inner = shot.pixelColor(1, middle);
    // Part of the way from the fill to the primary colour (0.4 of a pixel).
    QVERIFY2(inner.green() < fill.green() - 30 && inner.green() > primary.green() + 30,
             qPrintable(inner.name()));
    QCOMPARE(shot.pixelColor(2, middle).rgb(), fill.rgb());
}

QTEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
