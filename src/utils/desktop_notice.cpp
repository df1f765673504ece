/*
 * Tells whether a widget's window is in front and raises a notification whose click restores that
 * window. A null context counts as not in front, yet notifyDesktop() then returns at once, so
 * notifyWhenInactive() does nothing.
 */
#include "utils/desktop_notice.h"

#include "platform/platform_factory.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

bool isInForeground(const QWidget *context) {
    if (!context)
        return false;
    const QWidget *window = context->window();
    // The active window, then the windows it was opened over.
    for (const QWidget *active = QApplication::activeWindow(); active;
         active = active->parentWidget() ? active->parentWidget()->window() : nullptr) {
        if (active == window)
            return true;
    }
    return false;
}

void notifyDesktop(QWidget *context, const QString &title, const QString &text) {
    if (!context)
        return;
    // Guarded, because the click may come after the window is gone.
    const QPointer<QWidget> window = context->window();
    platform().showNotification(title, text, [window] {
        if (!window)
            return;
        // Clears just the minimized bit, so a maximized window comes back maximized.
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
        window->raise();
        window->activateWindow();
    });
}

void notifyWhenInactive(QWidget *context, const QString &title, const QString &text) {
    if (!isInForeground(context))
        notifyDesktop(context, title, text);
}
