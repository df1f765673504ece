#pragma once

#include "app/veldo_app.h"
#include "client_fixture.h"
#include "pages/app_shell.h"
#include "store/auth_provider.h"
#include "store/points_config_provider.h"
#include "store/provider_scope.h"

#include <memory>

#include <QTest>

// The real window against an in-process local service, with empty stores as on a first run.
// The page fixtures build on it.
struct WindowFixture : ClientFixture {
    // Time limits wide enough for a machine under load: a page's first load runs while the
    // start-up sign-in does.
    static ApiLimits windowLimits() {
        using namespace std::chrono_literals;
        return ApiLimits{15s, 15s, 15s, 0s};
    }

    explicit WindowFixture(ApiLimits limits = windowLimits())
        : ClientFixture(limits) {}
    // The start-up work ends against this test's service before the window goes (a re-login
    // for the first loads would otherwise go on and reach the next test's service).
    ~WindowFixture() {
        if (window)
            (void)QTest::qWaitFor([this] { return startUpDone(); }, 20000);
        window.reset();
    }
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    // Opens the window at `size`: the start-up sign-in and the first loads begin.
    VeldoApp &openWindow(QSize size = VeldoApp::initialSize) {
        window = std::make_unique<VeldoApp>();
        window->prepareWindow();
        window->showAndFocus();
        window->resize(size);
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        return *window;
    }

    // True once the start-up work is done: the sign-in, the saved account read, and the first
    // loads of the price list and of the history (whose requests, sent before there was a
    // token, end with a re-login that publishes a profile of its own).
    bool startUpDone() {
        ProviderScope &scope = window->scope();
        return !scope.auth().state().isLoading() && !scope.account().state().isLoading() &&
               !scope.pointsConfig().state().isLoading() &&
               !window->shell()->page(4)->findChild<QWidget *>(QStringLiteral("historyLoading"));
    }

    std::unique_ptr<VeldoApp> window;
};
