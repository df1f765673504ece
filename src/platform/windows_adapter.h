#pragma once

#include "platform/platform_adapter.h"

#include <memory>

#include <QStringList>

class TrayNotifications;

// The adapter of the Windows build. Its path rule and explorer's arguments are plain
// functions, so they are the same on every build.
class WindowsAdapter : public PlatformAdapter {
public:
    explicit WindowsAdapter(DownloadLimits limits = {});
    ~WindowsAdapter() override;

    QString platformName() const override;
    // `directory` with native separators, one backslash and `fileName`, joined with nothing
    // else.
    QString targetPath(const QString &directory, const QString &fileName) const override;
    // Starts explorer with the file selected and waits for it; a failure to start it only
    // goes to the debug output.
    QCoro::Task<void> revealInFolder(QString path) override;
    // Sets or clears the file's hidden attribute (Windows shows names with a leading dot).
    void setFileHidden(const QString &path, bool hidden) const override;
    // As the system tray's message.
    void showNotification(const QString &title, const QString &text,
                          std::function<void()> onClicked) override;

protected:
    // "Show animations in Windows" switched off (Accessibility, Visual effects).
    bool desktopReducesMotion() const override;

public:
    // The program started to reveal a file and its arguments (the path with native
    // separators).
    static QString explorerProgram();
    static QStringList explorerArguments(const QString &path);

private:
    std::unique_ptr<TrayNotifications> m_notifications;
};
