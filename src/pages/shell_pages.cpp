#include "pages/shell_pages.h"

#include "pages/history_page.h"
#include "pages/member_page.h"
#include "pages/mine_page.h"
#include "pages/placeholder_page.h"

QList<QWidget *> createShellPages(ProviderScope &scope) {
    return {
        new PlaceholderPage(QStringLiteral("首页解析")),
        new PlaceholderPage(QStringLiteral("音频提取")),
        new PlaceholderPage(QStringLiteral("文案提取")),
        new MemberPage(scope),
        new HistoryPage(scope),
        new MinePage(scope),
    };
}
