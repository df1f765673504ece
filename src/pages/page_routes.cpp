#include "pages/page_routes.h"

#include "pages/placeholder_page.h"

QWidget *createLoginPage(ProviderScope &scope) {
    Q_UNUSED(scope)
    return new PlaceholderPage(QStringLiteral("登录"));
}

QWidget *createMemberPage(ProviderScope &scope) {
    Q_UNUSED(scope)
    return new PlaceholderPage(QStringLiteral("积分中心"));
}

QWidget *createHistoryPage(ProviderScope &scope) {
    Q_UNUSED(scope)
    return new PlaceholderPage(QStringLiteral("解析记录"));
}
