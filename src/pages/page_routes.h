#pragma once

class ProviderScope;
class QWidget;

// The pages that are opened over the shell, each new for its push: the login page (in login
// mode), the points centre and the parse history. Pages that open one of them call these, so
// no page depends on another page's class.
QWidget *createLoginPage(ProviderScope &scope);
QWidget *createMemberPage(ProviderScope &scope);
QWidget *createHistoryPage(ProviderScope &scope);
