#include "platform/linux_adapter.h"

#include "platform/portal_chooser.h"
#include "utils/log.h"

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

// True when the file manager took the request.
QCoro::Task<bool> showItem(const QString &path) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        fileManagerService, fileManagerPath, fileManagerService, QStringLiteral("ShowItems"));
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

} // namespace

LinuxAdapter::LinuxAdapter(DownloadLimits limits)
    : PlatformAdapter(limits) {}

QString LinuxAdapter::platformName() const {
    return QStringLiteral("linux");
}

QString LinuxAdapter::targetPath(const QString &directory, const QString &fileName) const {
    return directory + QLatin1Char('/') + fileName;
}

QCoro::Task<void> LinuxAdapter::revealInFolder(QString path) {
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (co_await showItem(absolute))
        co_return;
    const QUrl folder = QUrl::fromLocalFile(QFileInfo(absolute).absolutePath());
    if (!QDesktopServices::openUrl(folder))
        qCDebug(lcVeldo).noquote()
            << QStringLiteral("打开文件位置失败: ") + folder.toDisplayString();
}

QCoro::Task<std::optional<QString>>
LinuxAdapter::chooseDesktopDirectory(QWidget *window, QString title, QString acceptLabel) {
    co_return co_await choosePortalDirectory(QDBusConnection::sessionBus(), window, title,
                                             acceptLabel);
}
