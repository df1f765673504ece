#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

class QSystemTrayIcon;

// Desktop notifications as the system tray's balloon messages. The tray icon (the
// application's icon) appears with the first message and stays for the run; clicking the
// message, or the icon, runs the action of the last message. Without a system tray nothing
// is shown.
class TrayNotifications : public QObject {
    Q_OBJECT
public:
    explicit TrayNotifications(QObject *parent = nullptr);

    void show(const QString &title, const QString &text, std::function<void()> onClicked);

private:
    QPointer<QSystemTrayIcon> m_icon;
    std::function<void()> m_onClicked;
};
