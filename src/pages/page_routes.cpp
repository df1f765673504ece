/*
 * Creates a new page without a parent on each call, so the caller must hand it on or delete it.
 */
#include "pages/page_routes.h"

#include "pages/history_page.h"
#include "pages/login_page.h"
#include "pages/member_page.h"

QWidget *createLoginPage(ProviderScope &scope) {
    return new LoginPage(scope, LoginMode::Login);
}

QWidget *createMemberPage(ProviderScope &scope) {
    return new MemberPage(scope);
}

QWidget *createHistoryPage(ProviderScope &scope) {
    return new HistoryPage(scope);
}
