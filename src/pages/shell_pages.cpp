/*
 * Maps the shell's page numbers to new page objects, with null for a number outside 0 to 5. The
 * case numbers must stay in step with the side bar's order.
 */
#include "pages/shell_pages.h"

#include "pages/audio_page.h"
#include "pages/history_page.h"
#include "pages/home_page.h"
#include "pages/member_page.h"
#include "pages/mine_page.h"
#include "pages/transcribe_page.h"

QWidget *createShellPage(int index, ProviderScope &scope) {
    switch (index) {
    case 0:
        return new HomePage(scope);
    case 1:
        return new AudioPage(scope);
    case 2:
        return new TranscribePage(scope);
    case 3:
        return new MemberPage(scope);
    case 4:
        return new HistoryPage(scope);
    case 5:
        return new MinePage(scope);
    default:
        return nullptr;
    }
}
