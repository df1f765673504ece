#pragma once

#include "accessibility.h"
#include "app/veldo_app.h"
#include "client_fixture.h"
#include "pages/app_shell.h"
#include "platform/device_code.h"
#include "store/auth_provider.h"
#include "store/points_config_provider.h"
#include "store/provider_scope.h"
#include "widgets/navigator.h"

#include <memory>

#include <QAbstractButton>
#include <QAccessible>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

// The real window against an in-process local service that knows one account (alice,
// balance 77, mobile 13900000001); the client starts with empty stores, as a first run.
struct PageFixture : ClientFixture {
    static constexpr qint64 accountBalance = 77;
    static inline const QString account = QStringLiteral("alice");
    static inline const QString password = QStringLiteral("pw-right");
    static inline const QString mobile = QStringLiteral("13900000001");

    // Time limits wide enough for a machine under load: a page's first load runs while the
    // start-up sign-in does.
    PageFixture()
        : ClientFixture(ApiLimits{std::chrono::seconds(15), std::chrono::seconds(15),
                                  std::chrono::seconds(15), std::chrono::seconds(0)}) {
        sim.service().addAccount(account, password, accountBalance, mobile);
    }
    // The start-up work ends against this test's service before the window goes (a re-login
    // for the first loads would otherwise go on and reach the next test's service).
    ~PageFixture() {
        if (window)
            settleQuietly();
        window.reset();
    }

    // Opens the window and waits for the start-up sign-in.
    VeldoApp &open() {
        window = std::make_unique<VeldoApp>();
        window->prepareWindow();
        window->showAndFocus();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qWarning("window not exposed");
        settle();
        return *window;
    }

    // Waits until the start-up work is done: the sign-in, and the first loads of the price
    // list and of the history (whose requests, sent before there was a token, end with a
    // re-login that publishes a profile of its own).
    void settle() {
        ProviderScope &scope = window->scope();
        QTRY_VERIFY_WITH_TIMEOUT(
            !scope.auth().state().isLoading() && !scope.account().state().isLoading(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!scope.pointsConfig().state().isLoading(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            !shellPage(4)->findChild<QWidget *>(QStringLiteral("historyLoading")), 20000);
    }

    // settle() for a destructor: waits within bounds, asserts nothing.
    void settleQuietly() {
        ProviderScope &scope = window->scope();
        (void)QTest::qWaitFor(
            [&] {
                return !scope.auth().state().isLoading() && !scope.account().state().isLoading() &&
                       !scope.pointsConfig().state().isLoading() &&
                       !shellPage(4)->findChild<QWidget *>(QStringLiteral("historyLoading"));
            },
            20000);
    }

    ProviderScope &scope() { return window->scope(); }
    // This computer's device code, which names its guest at the service.
    QString deviceCode() { return waitTask(DeviceCode::get()); }
    // Loads the profile again and waits for it.
    void refreshProfile() { waitTask(scope().auth().refresh()); }
    Navigator &navigator() { return *window->navigator(); }
    QWidget *shellPage(int index) { return window->shell()->page(index); }
    void selectTile(int index) {
        QTest::mouseClick(
            window->findChild<QAbstractButton *>(QStringLiteral("navTile%1").arg(index)),
            Qt::LeftButton);
    }

    std::unique_ptr<VeldoApp> window;
};

// Presses `button` the way assistive technology does, and waits until the press has been
// delivered (a button's press action clicks it a moment later); a disabled button ignores it.
inline bool pressAndWait(QAccessibleInterface *button) {
    if (!button || !button->actionInterface())
        return false;
    auto *widget = qobject_cast<QAbstractButton *>(button->object());
    const bool enabled = widget && widget->isEnabled();
    QSignalSpy clicked(widget, &QAbstractButton::clicked);
    button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    if (enabled && clicked.isEmpty())
        return clicked.wait(5000);
    QTest::qWait(enabled ? 0 : 200);
    return true;
}

// Presses the visible button named `name` (its label, or its tooltip for an icon button);
// false when there is none.
inline bool pressAndWait(QWidget *root, const QString &name) {
    return pressAndWait(findAccessible(root, QAccessible::PushButton, name));
}

// Presses the button `button` through its accessible interface.
inline bool pressAndWait(QAbstractButton *button) {
    return pressAndWait(QAccessible::queryAccessibleInterface(button));
}

// The texts of the visible labels named `objectName` under `root`, in layout order.
inline QStringList visibleTexts(QWidget *root, const QString &objectName) {
    QList<QLabel *> labels = root->findChildren<QLabel *>(objectName);
    labels.removeIf([](QLabel *label) { return !label->isVisible(); });
    std::sort(labels.begin(), labels.end(), [root](QLabel *a, QLabel *b) {
        return a->mapTo(root, QPoint()).y() < b->mapTo(root, QPoint()).y();
    });
    QStringList texts;
    for (QLabel *label : labels)
        texts.append(label->text());
    return texts;
}

// The texts of the visible transient messages of the window.
inline QStringList snackTexts(QWidget *window) {
    return visibleTexts(window, QStringLiteral("snackBarText"));
}
