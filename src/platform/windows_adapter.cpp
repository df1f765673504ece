#include "platform/windows_adapter.h"

#include "utils/log.h"

#include <QProcess>
#include <qcoro/qcorosignal.h>

WindowsAdapter::WindowsAdapter(DownloadLimits limits)
    : PlatformAdapter(limits) {}

QString WindowsAdapter::platformName() const {
    return QStringLiteral("windows");
}

QString WindowsAdapter::targetPath(const QString &directory, const QString &fileName) const {
    return directory + QLatin1Char('\\') + fileName;
}

QString WindowsAdapter::explorerProgram() {
    return QStringLiteral("explorer");
}

QStringList WindowsAdapter::explorerArguments(const QString &path) {
    return {QStringLiteral("/select,"), path};
}

QCoro::Task<void> WindowsAdapter::revealInFolder(QString path) {
    QProcess process;
    process.start(explorerProgram(), explorerArguments(path));
    // Starting, running, then not running again; a program that cannot start goes straight
    // back to not running.
    while (process.state() != QProcess::NotRunning)
        co_await qCoro(&process, &QProcess::stateChanged);
    if (process.error() == QProcess::FailedToStart)
        qCDebug(lcVeldo).noquote() << QStringLiteral("打开文件位置失败: ") + process.errorString();
}
