#pragma once

#include "platform/platform_adapter.h"

#include <memory>

class DesktopNotifications;

// The adapter of the Linux build: "/" between directory and file name, the desktop's
// file-manager service to reveal a file and its notification service.
class LinuxAdapter : public PlatformAdapter {
public:
    explicit LinuxAdapter(DownloadLimits limits = {});
    ~LinuxAdapter() override;

    QString platformName() const override;
    QString targetPath(const QString &directory, const QString &fileName) const override;
    // Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session bus) to
    // show the file selected; opens its folder when no file manager answers. Never fails.
    QCoro::Task<void> revealInFolder(QString path) override;
    // Through org.freedesktop.Notifications on the session bus.
    void showNotification(const QString &title, const QString &text,
                          std::function<void()> onClicked) override;

private:
    std::unique_ptr<DesktopNotifications> m_notifications;
};
