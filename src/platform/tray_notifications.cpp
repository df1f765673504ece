/*
 * Creates one tray icon at the first message that can be shown and reuses it; both click signals
 * run a single stored callback, which each message shown replaces.
 */
#include "platform/tray_notifications.h"

#include <QApplication>
#include <QSystemTrayIcon>

TrayNotifications::TrayNotifications(QObject *parent)
    : QObject(parent) {}

void TrayNotifications::show(const QString &title, const QString &text,
                             std::function<void()> onClicked) {
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!m_icon) {
        m_icon = new QSystemTrayIcon(QApplication::windowIcon(), this);
        m_icon->setToolTip(QStringLiteral("柚米米工具"));
        // Reads the callback at click time, so connecting once serves later messages too; an empty
        // one is skipped.
        const auto clicked = [this] {
            if (m_onClicked)
                m_onClicked();
        };
        connect(m_icon, &QSystemTrayIcon::messageClicked, this, clicked);
        connect(m_icon, &QSystemTrayIcon::activated, this, clicked);
        m_icon->show();
    }
    m_onClicked = std::move(onClicked);
    m_icon->showMessage(title, text, QSystemTrayIcon::Information);
}
