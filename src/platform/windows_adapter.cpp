#include "platform/windows_adapter.h"

#include "platform/tray_notifications.h"
#include "utils/log.h"
#include "utils/wakeup.h"

#include <QProcess>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Windows' separators whatever the build runs on (QDir::toNativeSeparators changes nothing
// outside Windows, and this adapter's rules are the same on every build).
QString nativePath(QString path) {
    return path.replace(QLatin1Char('/'), QLatin1Char('\\'));
}

} // namespace

WindowsAdapter::WindowsAdapter(DownloadLimits limits)
    : PlatformAdapter(limits) {}

WindowsAdapter::~WindowsAdapter() = default;

QString WindowsAdapter::platformName() const {
    return QStringLiteral("windows");
}

QString WindowsAdapter::targetPath(const QString &directory, const QString &fileName) const {
    // The chooser answers in Qt's form ("D:/Videos"); what leaves here is native.
    return nativePath(directory) + QLatin1Char('\\') + fileName;
}

QString WindowsAdapter::explorerProgram() {
    return QStringLiteral("explorer");
}

QStringList WindowsAdapter::explorerArguments(const QString &path) {
    // explorer selects nothing when the path holds a "/".
    return {QStringLiteral("/select,"), nativePath(path)};
}

QCoro::Task<void> WindowsAdapter::revealInFolder(QString path) {
    QProcess process;
    Wakeup stateChanged;
    QObject::connect(&process, &QProcess::stateChanged, &stateChanged, &Wakeup::wake);
    process.start(explorerProgram(), explorerArguments(path));
    // Starting, running, then not running again; a program that cannot start goes straight
    // back to not running.
    while (process.state() != QProcess::NotRunning)
        co_await stateChanged.wait();
    if (process.error() == QProcess::FailedToStart)
        qCDebug(lcVeldo).noquote() << QStringLiteral("打开文件位置失败: ") + process.errorString();
}

void WindowsAdapter::showNotification(const QString &title, const QString &text,
                                      std::function<void()> onClicked) {
    if (!m_notifications)
        m_notifications = std::make_unique<TrayNotifications>();
    m_notifications->show(title, text, std::move(onClicked));
}

bool WindowsAdapter::desktopReducesMotion() const {
#ifdef Q_OS_WIN
    BOOL animate = TRUE;
    if (SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &animate, 0))
        return !animate;
#endif
    return false;
}

void WindowsAdapter::setFileHidden(const QString &path, bool hidden) const {
#ifdef Q_OS_WIN
    const std::wstring native = nativePath(path).toStdWString();
    const DWORD attributes = GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return;
    const DWORD wanted =
        hidden ? attributes | FILE_ATTRIBUTE_HIDDEN : attributes & ~DWORD(FILE_ATTRIBUTE_HIDDEN);
    if (wanted != attributes)
        SetFileAttributesW(native.c_str(), wanted);
#else
    Q_UNUSED(path);
    Q_UNUSED(hidden);
#endif
}
