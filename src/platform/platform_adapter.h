#pragma once

#include "platform/download_client.h"

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// The one way the rest of the client reaches the desktop: the clipboard, the file manager,
// desktop notifications and downloads to disk. Pages use the shared instance `platform()`
// (platform_factory.h).
class PlatformAdapter {
public:
    virtual ~PlatformAdapter();

    // The platform's name as shown on the mine page ("windows", "linux").
    virtual QString platformName() const = 0;

    // The clipboard's plain text, trimmed; the empty text when it holds no text.
    QCoro::Task<QString> getClipboard();
    // Puts `text` on the clipboard.
    QCoro::Task<void> setClipboard(QString text);

    // Downloads `url` into `fileName` (already made safe) inside `directory` and returns the
    // saved file's full path. Asks for a directory when `directory` is empty; throws
    // SaveFailure ("已取消保存" when that choice is cancelled, else what went wrong).
    QCoro::Task<QString> saveFile(QString fileName, DownloadProgress onProgress, QString directory,
                                  QString url);

    // The desktop's own directory chooser, where the desktop offers one apart from the
    // toolkit's: titled `title`, confirm button `acceptLabel`, over the window of `owner`,
    // closing when `owner` goes away. The chosen
    // directory, the empty text when cancelled, or nothing when the desktop has no such chooser
    // (the toolkit's chooser, native where the platform has one, is shown instead). Here:
    // nothing.
    virtual QCoro::Task<std::optional<QString>>
    chooseDesktopDirectory(QWidget *owner, QString title, QString acceptLabel);

    // Shows the file at `path` selected in the file manager. Never fails.
    virtual QCoro::Task<void> revealInFolder(QString path) = 0;

    // Shows a desktop notification with `title` and `text` (plain text); `onClicked` runs when
    // the user clicks it. Never fails: where the desktop shows none, nothing happens.
    virtual void showNotification(const QString &title, const QString &text,
                                  std::function<void()> onClicked) = 0;

    // Where a file named `fileName` in `directory` is written.
    virtual QString targetPath(const QString &directory, const QString &fileName) const = 0;

    // Marks a file of a save in progress hidden (or visible again before it becomes the saved
    // file). Here nothing: a name that starts with a dot is hidden already.
    virtual void setFileHidden(const QString &path, bool hidden) const;

    // True when the desktop asks programs for less animation: pages then change at once.
    bool reducedMotion() const;
    // Tests decide it themselves; nothing restores the desktop's setting.
    static void setReducedMotionOverride(std::optional<bool> reduced);

    // Tests replace the system clipboard with their own; empty functions restore it.
    using ClipboardReader = std::function<QString()>;
    using ClipboardWriter = std::function<void(const QString &)>;
    static void setClipboardAccess(ClipboardReader read, ClipboardWriter write);

protected:
    explicit PlatformAdapter(DownloadLimits limits = {});
    // The desktop's own setting; here: animations are welcome.
    virtual bool desktopReducesMotion() const;

private:
    DownloadClient m_downloadClient;
};
