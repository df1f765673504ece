/*
 * Checks the choice of Qt's own translation catalogue and its effect on real widgets. The first
 * test loads a catalogue for a locale without installing it and asks it directly for its language
 * and one known word. The second installs the fallback catalogue in the running application, then
 * builds the context menus of a one-line and a multi-line field and reads their texts.
 */
#include "app/toolkit_translations.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTranslator>

// The toolkit's own texts: its catalogue for the user's language, else Simplified Chinese;
// installed, a field's context menu reads in Chinese.
class TestToolkitTranslations : public QObject {
    Q_OBJECT
private slots:
    void catalogueFollowsTheUsersLanguage_data();
    void catalogueFollowsTheUsersLanguage();
    void fieldContextMenusReadInChinese_data();
    void fieldContextMenusReadInChinese();
};

namespace {

// The texts of a menu's actions, without their keyboard accelerators and shortcuts.
QStringList actionTexts(const QMenu &menu) {
    // A menu text can carry its shortcut after a tab, so "粘贴(&P)" followed by a tab and Ctrl+V is
    // cut to "粘贴(&P)". The & marks stay, which is why the texts compared below include them.
    QStringList texts;
    for (const QAction *action : menu.actions()) {
        if (!action->isSeparator())
            texts.append(action->text().section(QLatin1Char('\t'), 0, 0));
    }
    return texts;
}

} // namespace

// Both Chinese catalogues have the same word for Cancel, so only the language column tells them
// apart.
void TestToolkitTranslations::catalogueFollowsTheUsersLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("language"); // of the catalogue found
    QTest::addColumn<QString>("cancel");   // the toolkit's "Cancel" in it
    QTest::newRow("Simplified Chinese") << "zh_CN"
                                        << "zh_CN"
                                        << "取消";
    QTest::newRow("Traditional Chinese") << "zh_TW"
                                         << "zh_TW"
                                         << "取消";
    QTest::newRow("German") << "de_DE"
                            << "de_DE"
                            << "Abbrechen";
    // The catalogue found may be less specific than the locale: ja_JP is served by plain ja.
    QTest::newRow("Japanese") << "ja_JP"
                              << "ja"
                              << "キャンセル";
    // No language, or one the toolkit has no catalogue for: the client's own language.
    QTest::newRow("C locale") << "C"
                              << "zh_CN"
                              << "取消";
    QTest::newRow("Swahili") << "sw_KE"
                             << "zh_CN"
                             << "取消";
}

void TestToolkitTranslations::catalogueFollowsTheUsersLanguage() {
    QFETCH(QString, locale);
    QFETCH(QString, language);
    QFETCH(QString, cancel);
    const std::unique_ptr<QTranslator> translator = loadToolkitTranslations(QLocale(locale));
    // The result is null when no catalogue was found, so this must come before the translator is
    // used.
    QVERIFY2(translator, "no catalogue (is qt6-translations-l10n installed?)");
    QCOMPARE(translator->language(), language);
    // Asks this translator alone, so a catalogue installed by the other test cannot influence the
    // answer.
    QCOMPARE(translator->translate("QPlatformTheme", "Cancel"), cancel);
}

void TestToolkitTranslations::fieldContextMenusReadInChinese_data() {
    QTest::addColumn<bool>("multiLine");
    QTest::newRow("one line") << false;
    QTest::newRow("several lines") << true;
}

void TestToolkitTranslations::fieldContextMenusReadInChinese() {
    QFETCH(bool, multiLine);
    // Must come before the menu is built, because its texts are translated at that moment. The C
    // locale names no language, so Simplified Chinese is expected.
    QCOMPARE(installToolkitTranslations(*qApp, QLocale(QLocale::C)), QStringLiteral("zh_CN"));
    QWidget window;
    QWidget *field = multiLine ? static_cast<QWidget *>(new QPlainTextEdit(&window))
                               : static_cast<QWidget *>(new QLineEdit(&window));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The caller owns the menu. Being declared after the window, it is destroyed first, while the
    // field it belongs to still exists.
    const std::unique_ptr<QMenu> menu(
        multiLine ? static_cast<QPlainTextEdit *>(field)->createStandardContextMenu()
                  : static_cast<QLineEdit *>(field)->createStandardContextMenu());
    const QStringList texts = actionTexts(*menu);
    // Where a translation is missing Qt shows the source text, so finding one of these means an
    // untranslated entry.
    for (const QString &english :
         {QStringLiteral("&Undo"), QStringLiteral("&Redo"), QStringLiteral("Cu&t"),
          QStringLiteral("&Copy"), QStringLiteral("&Paste"), QStringLiteral("Delete"),
          QStringLiteral("Select All")})
        QVERIFY2(!texts.contains(english), qPrintable(texts.join(QLatin1Char('|'))));
    // An empty menu would pass the loop above, so two translated entries must also be present.
    QVERIFY2(texts.contains(QStringLiteral("粘贴(&P)")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY2(texts.contains(QStringLiteral("全选")), qPrintable(texts.join(QLatin1Char('|'))));
}

// Widgets need a full QApplication, so the variant without a GUI used for the store tests would
// not do.
QTEST_MAIN(TestToolkitTranslations)
#include "tst_toolkit_translations.moc"
