#pragma once

#include "platform/platform_adapter.h"

// The adapter of the Linux build: "/" between directory and file name, the desktop's
// file-manager service to reveal a file and its file chooser portal to choose a directory.
class LinuxAdapter : public PlatformAdapter {
public:
    explicit LinuxAdapter(DownloadLimits limits = {});

    QString platformName() const override;
    QString targetPath(const QString &directory, const QString &fileName) const override;
    // Asks the file manager (org.freedesktop.FileManager1.ShowItems on the session bus) to
    // show the file selected; opens its folder when no file manager answers. Never fails.
    QCoro::Task<void> revealInFolder(QString path) override;
    // The file chooser portal of the desktop (GNOME, KDE and others); nothing where none
    // answers on the session bus.
    QCoro::Task<std::optional<QString>> chooseDesktopDirectory(QWidget *window, QString title,
                                                               QString acceptLabel) override;
};
