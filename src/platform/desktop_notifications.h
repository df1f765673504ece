#pragma once

#include <functional>
#include <optional>

#include <QHash>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

// Desktop notifications through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus). Clicking a notification runs the action
// given with it. Without a session bus or a service nothing is shown and nothing fails.
class DesktopNotifications : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotifications(QObject *parent = nullptr);

    // Shows `title` and `text` as plain text under the application's name and icon.
    QCoro::Task<> show(QString title, QString text, std::function<void()> onClicked);

private slots:
    void _actionInvoked(uint id, const QString &action);
    void _closed(uint id, uint reason);

private:
    // Whether the service reads markup in a notification's body; asked once.
    QCoro::Task<bool> _bodyMarkup();

    bool m_subscribed = false;
    std::optional<bool> m_bodyMarkup;
    QHash<uint, std::function<void()>> m_onClicked;
};
