#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QStringList>
#include <QVariantMap>

// Stands in for the desktop's notification service (org.freedesktop.Notifications) on the test
// session's bus, on a connection of its own, while it exists. It records only what this test
// process's own bus connection asks for, so other tests on the same bus do not count.
class FakeNotifications : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint id = 0;
        QString appName;
        QString appIcon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };

    // `bodyMarkup`: the service says it reads markup in a body.
    explicit FakeNotifications(bool bodyMarkup = false)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName()))
        , m_bodyMarkup(bodyMarkup) {
        m_registered = m_bus.registerObject(path(), this, QDBusConnection::ExportAllSlots) &&
                       m_bus.registerService(service());
    }
    ~FakeNotifications() override {
        m_bus.unregisterService(service());
        m_bus.unregisterObject(path());
        QDBusConnection::disconnectFromBus(connectionName());
    }

    bool isRegistered() const { return m_registered; }
    // Every notification shown, oldest first.
    QList<Shown> shown;

    // The user clicks notification `id`: the service reports its default action, then closes it.
    void click(uint id) {
        QDBusMessage action = QDBusMessage::createSignal(path(), service(), "ActionInvoked");
        action << id << QStringLiteral("default");
        m_bus.send(action);
        QDBusMessage closed = QDBusMessage::createSignal(path(), service(), "NotificationClosed");
        closed << id << uint(2);
        m_bus.send(closed);
    }

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon,
                const QString &summary, const QString &body, const QStringList &actions,
                const QVariantMap &hints, int expireTimeout) {
        Q_UNUSED(replacesId);
        Q_UNUSED(expireTimeout);
        const uint id = ++m_lastId;
        if (fromThisProcess())
            shown.append({id, appName, appIcon, summary, body, actions, hints});
        return id;
    }
    QStringList GetCapabilities() {
        QStringList capabilities{QStringLiteral("actions"), QStringLiteral("body")};
        if (m_bodyMarkup)
            capabilities.append(QStringLiteral("body-markup"));
        return capabilities;
    }
    void CloseNotification(uint id) { Q_UNUSED(id); }

private:
    bool fromThisProcess() const {
        return calledFromDBus() &&
               message().service() == QDBusConnection::sessionBus().baseService();
    }
    static QString connectionName() { return QStringLiteral("fake-notifications"); }
    static QString service() { return QStringLiteral("org.freedesktop.Notifications"); }
    static QString path() { return QStringLiteral("/org/freedesktop/Notifications"); }

    QDBusConnection m_bus;
    bool m_bodyMarkup = false;
    bool m_registered = false;
    uint m_lastId = 0;
};
