#include "pages/shell_pages.h"

#include "pages/placeholder_page.h"

QList<QWidget *> createShellPages(ProviderScope &scope) {
    Q_UNUSED(scope)
    return {
        new PlaceholderPage(QStringLiteral("首页解析")),
        new PlaceholderPage(QStringLiteral("音频提取")),
        new PlaceholderPage(QStringLiteral("文案提取")),
        new PlaceholderPage(QStringLiteral("积分中心")),
        new PlaceholderPage(QStringLiteral("解析记录")),
        new PlaceholderPage(QStringLiteral("我的")),
    };
}
