/*
 * Asks for a directory from up to three sources in fixed order: the hook, the desktop's chooser,
 * then a QFileDialog. The first to answer ends the search. Both choosers are awaited in
 * coroutines, so the parent widget can be destroyed meanwhile; guarded pointers detect this and
 * the result is then empty.
 */
#include "platform/directory_chooser.h"

#include "platform/platform_factory.h"
#include "utils/wakeup.h"

#include <QFileDialog>
#include <QPointer>

namespace {

const QString chooserTitle = QStringLiteral("选择保存位置");
const QString acceptLabel = QStringLiteral("保存到此处");

DirectoryChooserHook &chooserHook() {
    static DirectoryChooserHook hook;
    return hook;
}

// The toolkit's chooser: the platform's native dialog where its theme has one (Windows),
// else the toolkit's own, in the language of the installed translations.
QCoro::Task<QString> chooseWithToolkit(QWidget *parent) {
    // As a child of the window, the dialog can be deleted during the wait below; the guarded
    // pointer then turns null instead of dangling.
    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr);
    dialog->setObjectName(QStringLiteral("directoryChooser"));
    dialog->setWindowTitle(chooserTitle);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, acceptLabel);

    bool answered = false;
    Wakeup wakeup;
    QObject::connect(dialog, &QDialog::finished, &wakeup, [&answered, &wakeup] {
        answered = true;
        wakeup.wake();
    });
    QObject::connect(dialog, &QObject::destroyed, &wakeup, &Wakeup::wake);
    // The chooser belongs to its caller: it goes away with it, unanswered.
    if (parent)
        QObject::connect(parent, &QObject::destroyed, dialog, &QDialog::reject,
                         Qt::QueuedConnection);
    dialog->open();
    while (dialog && !answered)
        co_await wakeup.wait();

    if (!dialog)
        co_return QString();
    // An accepted dialog with no selection also gives the empty text, because value(0) tolerates
    // an empty list.
    const QString chosen =
        dialog->result() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    dialog->deleteLater();
    co_return chosen;
}

} // namespace

void setDirectoryChooserHook(DirectoryChooserHook hook) {
    chooserHook() = std::move(hook);
}

QCoro::Task<QString> chooseDirectory(QWidget *parent) {
    if (const auto &hook = chooserHook())
        co_return hook(parent);

    const QPointer<QWidget> caller(parent);
    const std::optional<QString> onDesktop =
        co_await platform().chooseDesktopDirectory(parent, chooserTitle, acceptLabel);
    // A null `parent` is valid, so only a caller that was given and has since vanished ends here.
    if (parent && !caller)
        co_return QString();
    // An engaged value is final, even an empty text; only nullopt falls through to the toolkit.
    if (onDesktop)
        co_return *onDesktop;
    co_return co_await chooseWithToolkit(caller);
}
