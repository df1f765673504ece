#include "pages/shell_pages.h"

#include "pages/audio_page.h"
#include "pages/history_page.h"
#include "pages/home_page.h"
#include "pages/member_page.h"
#include "pages/mine_page.h"
#include "pages/transcribe_page.h"

QList<QWidget *> createShellPages(ProviderScope &scope) {
    return {
        new HomePage(scope),   new AudioPage(scope),   new TranscribePage(scope),
        new MemberPage(scope), new HistoryPage(scope), new MinePage(scope),
    };
}
