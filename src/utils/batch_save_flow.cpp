/*
 * Runs a batch save from the choice of directory to the closing message. A `BatchSaver` living in
 * the coroutine does the work while its signals drive a progress dialog, whose cancel button
 * reaches back to it. The calling widget and the dialog can both go away during the awaits, so
 * each is held in a QPointer and tested before later use.
 */
#include "utils/batch_save_flow.h"

#include "platform/platform_factory.h"
#include "utils/batch_saver.h"
#include "utils/desktop_notice.h"
#include "utils/file_saver.h"
#include "widgets/download_progress_dialog.h"
#include "widgets/snack_bar.h"

#include <QPointer>

namespace {

// The dialog follows the saver: the work at hand, then its file's progress.
void follow(BatchSaver &saver, DownloadProgressDialog *dialog) {
    // The dialog is the context object, so Qt drops these connections when it is deleted and later
    // signals cannot reach it.
    QObject::connect(&saver, &BatchSaver::workStarted, dialog,
                     [dialog](int position, int count, const QString &title) {
                         dialog->setPosition(
                             QStringLiteral("第 %1 / %2 个").arg(position).arg(count),
                             title.isEmpty() ? QStringLiteral("未命名作品") : title);
                         dialog->setProgress(std::nullopt);
                     });
    QObject::connect(&saver, &BatchSaver::fileStarted, dialog,
                     [dialog] { dialog->setProgress(std::nullopt); });
    QObject::connect(&saver, &BatchSaver::progress, dialog, &DownloadProgressDialog::setReceived);
    // The saver ends with the coroutine; a cancel arriving after that finds a null pointer and
    // does nothing.
    const QPointer<BatchSaver> cancel(&saver);
    dialog->setOnCancel([cancel] {
        if (cancel)
            cancel->cancel();
    });
}

QString summary(const BatchSaveResult &result) {
    QString text = QStringLiteral("已保存 %1 个").arg(result.saved);
    if (result.failed > 0)
        text += QStringLiteral("，失败 %1 个").arg(result.failed);
    return text;
}

} // namespace

QCoro::Task<std::optional<BatchSaveResult>> saveAllWithDialog(QWidget *context,
                                                              QList<DouyinDetail> works) {
    PlatformAdapter &adapter = platform();
    const QPointer<QWidget> caller = context;
    const std::optional<SaveFlowStart> start = co_await beginSaveFlow(caller);
    if (!start || !caller)
        co_return std::nullopt;

    BatchSaver saver(adapter, start->directory, std::move(works));
    const QPointer<DownloadProgressDialog> dialog = new DownloadProgressDialog(caller->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    follow(saver, dialog);
    dialog->open();
    co_await saver.run();

    BatchSaveResult result;
    result.saved = int(saver.savedPaths().size());
    result.failed = saver.failedCount();
    result.cancelled = saver.isCancelled();
    // Asked before the dialog closes: while the window takes the activation back from it,
    // no window is active.
    const bool foreground = isInForeground(caller);
    // Null when the dialog was already closed, since closing deletes it.
    if (dialog)
        dialog->finish();
    // Without the caller there is nowhere to show a message, but the totals still go back.
    if (!caller)
        co_return result;

    const QString text = summary(result);
    // With 3 saved and 1 failed the text is "已保存 3 个，失败 1 个" and the button shows the first file.
    // With none saved, `constFirst()` would have no element to return, so the message has no
    // button.
    if (result.saved > 0) {
        const QString first = saver.savedPaths().constFirst();
        showSnackBar(caller, text, QStringLiteral("打开"),
                     [first] { platform().revealInFolder(first); });
    } else {
        showSnackBar(caller, text);
    }
    if (!foreground)
        notifyDesktop(caller, QStringLiteral("批量保存完成"), text);
    co_return result;
}
