#pragma once

#include <memory>

#include <QLocale>
#include <QString>

class QCoreApplication;
class QTranslator;

// The toolkit's own texts (a field's context menu, the standard dialogs and their buttons) in
// the user's language: the toolkit's catalogue for the first of `locale`'s languages that has
// one, else Simplified Chinese, the client's own language. A locale without a language (the
// "C" locale) counts as none. Null when no catalogue is found (the toolkit then speaks
// English).
std::unique_ptr<QTranslator> loadToolkitTranslations(const QLocale &locale);

// Installs that catalogue on the application, once; later calls change nothing. Returns the
// catalogue's language ("zh_CN", "de"), or the empty text when none was found.
QString installToolkitTranslations(QCoreApplication &app,
                                   const QLocale &locale = QLocale::system());
