/*
 * Finds a catalogue of the toolkit's texts and hands it to the application. Each locale is looked
 * for in all folders in turn; the translator found becomes a named child of the application, by
 * which later calls recognise it.
 */
#include "app/toolkit_translations.h"

#include "utils/log.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const QString catalogue = QStringLiteral("qtbase");
const QString installedName = QStringLiteral("veldoToolkitTranslator");

// Where the catalogues are: beside the program in a deployed build (Windows), else where the
// toolkit was installed (Debian's qt6-translations-l10n).
QStringList catalogueFolders() {
    return {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
}

bool loadFor(QTranslator &translator, const QLocale &locale) {
    for (const QString &folder : catalogueFolders()) {
        if (QDir(folder).exists() &&
            translator.load(locale, catalogue, QStringLiteral("_"), folder))
            return true;
    }
    return false;
}

} // namespace

std::unique_ptr<QTranslator> loadToolkitTranslations(const QLocale &locale) {
    auto translator = std::make_unique<QTranslator>();
    const QLocale clientLocale(QLocale::Chinese, QLocale::SimplifiedHanScript, QLocale::China);
    // "C" skips the first search. Chinese is tried only after every folder has failed for
    // `locale`.
    if ((locale.language() != QLocale::C && loadFor(*translator, locale)) ||
        loadFor(*translator, clientLocale))
        return translator;
    qCDebug(lcVeldo) << "no translations of the toolkit's texts in" << catalogueFolders();
    return nullptr;
}

QString installToolkitTranslations(QCoreApplication &app, const QLocale &locale) {
    // The first translator stays even if `locale` now differs. A call that found nothing left no
    // child, so the next one searches again.
    if (auto *installed = app.findChild<QTranslator *>(installedName, Qt::FindDirectChildrenOnly))
        return installed->language();
    std::unique_ptr<QTranslator> translator = loadToolkitTranslations(locale);
    if (!translator)
        return QString();
    translator->setObjectName(installedName);
    translator->setParent(&app);
    QCoreApplication::installTranslator(translator.get());
    // The application has owned the translator since setParent(); release() prevents a second
    // delete.
    return translator.release()->language();
}
