/*
 * Sends notifications to the desktop's service over the session bus and runs the matching action
 * when one is clicked. show first subscribes to the service's signals, then learns from
 * _bodyMarkup how the body is read, and then sends Notify without blocking. The identifier in the
 * answer becomes the key under which the action waits in m_onClicked, until one of the two slots
 * takes it out.
 */
#include "platform/desktop_notifications.h"

#include "utils/build_config.h"
#include "utils/log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The action the service reports when the notification itself is clicked.
const QString defaultAction = QStringLiteral("default");

QDBusMessage call(const QString &method) {
    return QDBusMessage::createMethodCall(service, path, interface, method);
}

} // namespace

DesktopNotifications::DesktopNotifications(QObject *parent)
    : QObject(parent) {}

QCoro::Task<bool> DesktopNotifications::_bodyMarkup() {
    if (m_bodyMarkup)
        co_return *m_bodyMarkup;
    const QPointer<DesktopNotifications> self(this);
    QDBusPendingCallWatcher watcher(
        QDBusConnection::sessionBus().asyncCall(call(QStringLiteral("GetCapabilities"))));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    const QDBusPendingReply<QStringList> reply = watcher;
    const bool markup = reply.isValid() && reply.value().contains(QStringLiteral("body-markup"));
    // Only a real answer is remembered. After an error the body counts as plain text this once,
    // and the next notification asks again.
    if (self && reply.isValid())
        m_bodyMarkup = markup;
    co_return markup;
}

QCoro::Task<> DesktopNotifications::show(QString title, QString text,
                                         std::function<void()> onClicked) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return;
    const QPointer<DesktopNotifications> self(this);
    if (!m_subscribed) {
        // Before the first notification, so that no click on it can go unheard.
        m_subscribed = bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                                   SLOT(_actionInvoked(uint, QString))) &&
                       bus.connect(service, path, interface, QStringLiteral("NotificationClosed"),
                                   this, SLOT(_closed(uint, uint)));
    }
    // The body is plain text; a service that reads markup there gets it escaped.
    const bool markup = co_await _bodyMarkup();
    if (!self)
        co_return;
    const QString appId = QString::fromUtf16(veldo::build::appId);
    QDBusMessage notify = call(QStringLiteral("Notify"));
    // The service matches arguments by position and D-Bus type, hence the explicit uint and int.
    // Zero replaces no earlier notification, the action list holds pairs of key and label, and -1
    // leaves the display time to the service.
    notify << QStringLiteral("柚米米工具") << uint(0) << appId << title
           << (markup ? text.toHtmlEscaped() : text)
           << QStringList{defaultAction, QStringLiteral("打开")}
           << QVariantMap{{QStringLiteral("desktop-entry"), appId}} << int(-1);

    // The identifier is kept as soon as the answer arrives, before any later signal of the
    // service is delivered.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
    // The watcher is a child of this object and the lambda is tied to it, so no answer can reach
    // m_onClicked after the object is gone.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, onClicked = std::move(onClicked)](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    qCDebug(lcVeldo) << "notification not shown:" << reply.error().message();
                    return;
                }
                m_onClicked.insert(reply.value(), onClicked);
            });
}

void DesktopNotifications::_actionInvoked(uint id, const QString &action) {
    if (action != defaultAction)
        return;
    // Taken out before it runs, so an action runs at most once and may itself show another
    // notification. An identifier not in the hash yields an empty function, which is skipped.
    const auto onClicked = m_onClicked.take(id);
    if (onClicked)
        onClicked();
}

void DesktopNotifications::_closed(uint id, uint reason) {
    Q_UNUSED(reason);
    // Drops the action of a notification that was closed without a click; otherwise such entries
    // would pile up.
    m_onClicked.remove(id);
}
