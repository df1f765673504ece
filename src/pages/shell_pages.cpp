#include "pages/shell_pages.h"

#include "pages/audio_page.h"
#include "pages/home_page.h"
#include "pages/placeholder_page.h"
#include "pages/transcribe_page.h"

QList<QWidget *> createShellPages(ProviderScope &scope) {
    return {
        new HomePage(scope),
        new AudioPage(scope),
        new TranscribePage(scope),
        new PlaceholderPage(QStringLiteral("积分中心")),
        new PlaceholderPage(QStringLiteral("解析记录")),
        new PlaceholderPage(QStringLiteral("我的")),
    };
}
