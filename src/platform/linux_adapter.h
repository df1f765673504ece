#pragma once

#include "platform/platform_adapter.h"

#include <memory>

class DesktopNotifications;

// The adapter of the Linux build: "/" between directory and file name, the desktop's
// file-manager service to reveal a file, its file chooser portal to choose a directory and its
// notification service.
class LinuxAdapter : public PlatformAdapter {
public:
    // Asks the desktop's settings portal, without waiting, whether it wants less animation.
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
    // The file chooser portal of the desktop (GNOME, KDE and others); nothing where none
    // answers on the session bus.
    QCoro::Task<std::optional<QString>> chooseDesktopDirectory(QWidget *window, QString title,
                                                               QString acceptLabel) override;

protected:
    // GNOME's "enable-animations" off, or KDE's animation speed at its instant end, as the
    // settings portal told once the adapter was made (animations until it has answered).
    bool desktopReducesMotion() const override;

private:
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::shared_ptr<bool> m_reducedMotion = std::make_shared<bool>(false);
};
