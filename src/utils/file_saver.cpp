/*
 * Runs an interactive save from the directory choice to the closing message. beginSaveFlow() takes
 * a turn in the shared queue and asks for the directory; saveFileWithDialog() holds that turn
 * while it downloads and reports. The calling widget can vanish during a wait, so it is tested
 * again before it is used.
 */
#include "utils/file_saver.h"

#include "platform/directory_chooser.h"
#include "platform/platform_factory.h"
#include "utils/desktop_notice.h"
#include "utils/save_failure.h"
#include "utils/save_flow_queue.h"
#include "widgets/download_progress_dialog.h"
#include "widgets/snack_bar.h"

#include <QDir>
#include <QPointer>

QCoro::Task<std::optional<SaveFlowStart>> beginSaveFlow(QWidget *context) {
    const QPointer<QWidget> caller = context;
    SaveFlowQueue &flows = SaveFlowQueue::instance();
    co_await flows.enter();
    // Holds no object, just a deleter, which shared_ptr runs for a null pointer too. Whichever way
    // the flow ends, dropping the last copy calls leave(). It is built after enter() returns, so
    // that leave() always matches a turn really taken.
    SaveFlowStart start{QString(),
                        std::shared_ptr<void>(nullptr, [&flows](void *) { flows.leave(); })};
    if (!caller)
        co_return std::nullopt;
    start.directory = co_await chooseDirectory(caller);
    if (start.directory.isEmpty() || !caller)
        co_return std::nullopt;
    co_return start;
}

QCoro::Task<std::optional<QString>> saveFileWithDialog(QWidget *context, QString fileName,
                                                       QString url) {
    PlatformAdapter &adapter = platform();
    const QPointer<QWidget> caller = context;
    // Kept in this coroutine until it returns: letting go of it earlier would admit the next flow
    // during the download.
    const std::optional<SaveFlowStart> start = co_await beginSaveFlow(caller);
    if (!start || !caller)
        co_return std::nullopt;
    const QString directory = start->directory;

    // The dialog deletes itself on closing, possibly before the download ends, hence the guarded
    // pointer here and in the progress callback.
    const QPointer<DownloadProgressDialog> dialog = new DownloadProgressDialog(caller->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();

    std::optional<QString> saved;
    QString failure;
    try {
        const auto onProgress = [dialog](qint64 received, qint64 total) {
            if (dialog)
                dialog->setReceived(received, total);
        };
        saved = co_await adapter.saveFile(safeFileName(fileName), onProgress, directory, url);
    } catch (const SaveFailure &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    // Asked before the dialog closes: while the window takes the activation back from it,
    // no window is active.
    const bool foreground = isInForeground(caller);
    if (dialog)
        dialog->finish();

    // Without the caller nothing can be shown, but a finished file's path is still returned.
    if (!caller)
        co_return saved;
    if (!saved) {
        const QString text = QStringLiteral("保存失败：") + failure;
        showSnackBar(caller, text);
        if (!foreground)
            notifyDesktop(caller, QStringLiteral("下载失败"), text);
        co_return std::nullopt;
    }
    const QString path = *saved;
    const QString text = QStringLiteral("已保存：") + QDir::toNativeSeparators(path);
    showSnackBar(caller, text, QStringLiteral("打开"), [path] { platform().revealInFolder(path); });
    if (!foreground)
        notifyDesktop(caller, QStringLiteral("下载完成"), text);
    co_return saved;
}
