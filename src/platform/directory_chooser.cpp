#include "platform/directory_chooser.h"

#include "utils/wakeup.h"

#include <QFileDialog>
#include <QPointer>

namespace {

DirectoryChooserHook &chooserHook() {
    static DirectoryChooserHook hook;
    return hook;
}

} // namespace

void setDirectoryChooserHook(DirectoryChooserHook hook) {
    chooserHook() = std::move(hook);
}

QCoro::Task<QString> chooseDirectory(QWidget *parent) {
    if (const auto &hook = chooserHook())
        co_return hook(parent);

    QPointer<QFileDialog> dialog = new QFileDialog(parent ? parent->window() : nullptr);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QStringLiteral("保存到此处"));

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
    const QString chosen =
        dialog->result() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    dialog->deleteLater();
    co_return chosen;
}
