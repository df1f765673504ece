/*
 * Talks to the Linux desktop mostly over the session bus, with a fallback where a service is
 * missing. The constructor sends two settings questions and returns at once; the answers come in
 * later through the event loop and go into a bool shared with the adapter, which
 * desktopReducesMotion reads. Revealing a file asks the file manager first and opens the
 * containing folder when that fails. The notification object is made on first use, and choosing a
 * directory is left to the portal chooser.
 */
#include "platform/linux_adapter.h"

#include "platform/desktop_notifications.h"
#include "platform/portal_chooser.h"
#include "utils/log.h"

#include <functional>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <qcoro/qcorosignal.h>

namespace {

const QString fileManagerService = QStringLiteral("org.freedesktop.FileManager1");
const QString fileManagerPath = QStringLiteral("/org/freedesktop/FileManager1");
// How long the settings portal may take to answer (it may be started for the question).
constexpr int settingTimeoutMs = 5000;

// True when the file manager took the request.
QCoro::Task<bool> showItem(const QString &path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManagerService, fileManagerPath, fileManagerService, QStringLiteral("ShowItems"));
    // ShowItems takes file URIs, not paths, so "a b.mp4" travels as "a%20b.mp4". The empty second
    // argument is the startup id; it has to be there for the call's signature to match.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    QDBusPendingCallWatcher watcher(bus.asyncCall(call));
    if (!watcher.isFinished())
        co_await qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    if (watcher.isError()) {
        qCDebug(lcVeldo) << "file manager did not answer:" << watcher.error().message();
        co_return false;
    }
    co_return true;
}

// Reads one value of the desktop's settings portal into `apply`, when it answers.
void readSetting(const QString &group, const QString &key,
                 std::function<void(const QVariant &)> apply) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The watcher needs the application as parent and its event loop for the answer. Without it or
    // the bus, `apply` never runs and the caller's default stands.
    if (!QCoreApplication::instance() || !bus.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"),
        QStringLiteral("/org/freedesktop/portal/desktop"),
        QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
    call << group << key;
    // Owned by the application, not by the adapter, so the answer may arrive after the adapter is
    // gone; `apply` must hold only what it keeps alive itself.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, settingTimeoutMs),
                                                QCoreApplication::instance());
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [apply = std::move(apply)](QDBusPendingCallWatcher *done) {
                         // Deferred because this runs inside the watcher's own signal; `done` is
                         // still read below.
                         done->deleteLater();
                         const QDBusMessage reply = done->reply();
                         if (reply.type() != QDBusMessage::ReplyMessage ||
                             reply.arguments().isEmpty())
                             return;
                         // A variant in a variant.
                         QVariant value = reply.arguments().constFirst();
                         // A loop, so that a value with no wrapper, one or several ends up plain
                         // either way.
                         while (value.canConvert<QDBusVariant>())
                             value = value.value<QDBusVariant>().variant();
                         apply(value);
                     });
}

// Both answers may come in either order, and each can only turn the flag on: a desktop that
// reports animations on for one key does not undo the other.
void readMotionSetting(const std::shared_ptr<bool> &reduced) {
    readSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                [reduced](const QVariant &value) { *reduced = *reduced || !value.toBool(); });
    readSetting(QStringLiteral("org.kde.kdeglobals.KDE"), QStringLiteral("AnimationDurationFactor"),
                [reduced](const QVariant &value) {
                    bool isNumber = false;
                    // A factor of 0 reduces motion, 0.5 does not. Text that is no number also
                    // converts to 0.0, so without `isNumber` it would pass for animations switched
                    // off.
                    const double factor = value.toDouble(&isNumber);
                    *reduced = *reduced || (isNumber && factor <= 0.0);
                });
}

} // namespace

LinuxAdapter::LinuxAdapter(DownloadLimits limits)
    : PlatformAdapter(limits) {
    readMotionSetting(m_reducedMotion);
}

bool LinuxAdapter::desktopReducesMotion() const {
    return *m_reducedMotion;
}

// Defined here because the header only declares DesktopNotifications, and the unique_ptr needs the
// complete type to delete it.
LinuxAdapter::~LinuxAdapter() = default;

QString LinuxAdapter::platformName() const {
    return QStringLiteral("linux");
}

QString LinuxAdapter::targetPath(const QString &directory, const QString &fileName) const {
    return directory + QLatin1Char('/') + fileName;
}

QCoro::Task<void> LinuxAdapter::revealInFolder(QString path) {
    // Made absolute first, since a file URI cannot carry a relative path. The local also outlives
    // the awaited showItem, which takes it by reference.
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (co_await showItem(absolute))
        co_return;
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(absolute).absolutePath());
    if (!QDesktopServices::openUrl(folder))
        qCDebug(lcVeldo).noquote()
            << QStringLiteral("打开文件位置失败: ") + folder.toDisplayString();
}

void LinuxAdapter::showNotification(const QString &title, const QString &text,
                                    std::function<void()> onClicked) {
    if (!m_notifications)
        m_notifications = std::make_unique<DesktopNotifications>();
    m_notifications->show(title, text, std::move(onClicked));
}

QCoro::Task<std::optional<QString>>
LinuxAdapter::chooseDesktopDirectory(QWidget *window, QString title, QString acceptLabel) {
    co_return co_await choosePortalDirectory(QDBusConnection::sessionBus(), window, title,
                                             acceptLabel);
}
