#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>

// Stands in for the desktop's file manager (org.freedesktop.FileManager1) on the test
// session's bus, on a connection of its own, while it exists.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    FakeFileManager()
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName())) {
        m_registered = m_bus.registerObject(path(), this, QDBusConnection::ExportAllSlots) &&
                       m_bus.registerService(service());
    }
    ~FakeFileManager() override {
        m_bus.unregisterService(service());
        m_bus.unregisterObject(path());
        QDBusConnection::disconnectFromBus(connectionName());
    }

    bool isRegistered() const { return m_registered; }
    // The address lists of every ShowItems call, oldest first.
    QList<QStringList> shown;

public slots:
    void ShowItems(const QStringList &uris, const QString &startupId) {
        Q_UNUSED(startupId);
        shown.append(uris);
    }

private:
    static QString connectionName() { return QStringLiteral("fake-file-manager"); }
    static QString service() { return QStringLiteral("org.freedesktop.FileManager1"); }
    static QString path() { return QStringLiteral("/org/freedesktop/FileManager1"); }

    QDBusConnection m_bus;
    bool m_registered = false;
};
