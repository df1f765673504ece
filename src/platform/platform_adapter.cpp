/*
 * Holds the platform-independent half of the desktop adapter and the defaults a platform may
 * override. Clipboard calls go to replacement functions where these are set, else to the
 * application's clipboard. saveFile settles the directory, lets the platform form the target path
 * and hide files, and leaves the transfer to downloadToFile. The replacements and the motion
 * override are function-local statics, so all adapters of the process share them.
 */
#include "platform/platform_adapter.h"

#include "platform/directory_chooser.h"
#include "platform/file_download.h"
#include "utils/save_failure.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

struct ClipboardAccess {
    PlatformAdapter::ClipboardReader read;
    PlatformAdapter::ClipboardWriter write;
};

ClipboardAccess &clipboardAccess() {
    static ClipboardAccess access;
    return access;
}

std::optional<bool> &reducedMotionOverride() {
    static std::optional<bool> reduced;
    return reduced;
}

} // namespace

PlatformAdapter::PlatformAdapter(DownloadLimits limits)
    : m_downloadClient(limits) {}

PlatformAdapter::~PlatformAdapter() = default;

void PlatformAdapter::setClipboardAccess(ClipboardReader read, ClipboardWriter write) {
    clipboardAccess() = {std::move(read), std::move(write)};
}

QCoro::Task<QString> PlatformAdapter::getClipboard() {
    const auto &read = clipboardAccess().read;
    const QString text = read ? read() : QGuiApplication::clipboard()->text();
    co_return text.trimmed();
}

QCoro::Task<void> PlatformAdapter::setClipboard(QString text) {
    if (const auto &write = clipboardAccess().write)
        write(text);
    else
        QGuiApplication::clipboard()->setText(text);
    co_return;
}

QCoro::Task<QString> PlatformAdapter::saveFile(QString fileName, DownloadProgress onProgress,
                                               QString directory, QString url) {
    if (directory.isEmpty()) {
        directory = co_await chooseDirectory(nullptr);
        // An empty directory has to stop here: with the Linux targetPath, "" and "a.mp4" would
        // give "/a.mp4", a file in the root directory.
        if (directory.isEmpty())
            throw SaveFailure(QStringLiteral("已取消保存"));
    }
    // The download borrows the client and the lambda keeps `this`, so the adapter must outlive the
    // save.
    co_return co_await downloadToFile(
        m_downloadClient, url, targetPath(directory, fileName), std::move(onProgress),
        [this](const QString &path, bool hidden) { setFileHidden(path, hidden); });
}

QCoro::Task<std::optional<QString>> PlatformAdapter::chooseDesktopDirectory(QWidget *, QString,
                                                                            QString) {
    co_return std::nullopt;
}

bool PlatformAdapter::reducedMotion() const {
    // An override of false also wins over a desktop that asks for less motion. The argument of
    // value_or is evaluated first, so the desktop's setting is read even when an override exists.
    return reducedMotionOverride().value_or(desktopReducesMotion());
}

void PlatformAdapter::setReducedMotionOverride(std::optional<bool> reduced) {
    reducedMotionOverride() = reduced;
}

bool PlatformAdapter::desktopReducesMotion() const {
    return false;
}

void PlatformAdapter::setFileHidden(const QString &, bool) const {}
