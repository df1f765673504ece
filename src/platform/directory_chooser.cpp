#include "platform/directory_chooser.h"

#include <QFileDialog>
#include <QPointer>
#include <qcoro/qcorosignal.h>

namespace {

DirectoryChooserHook &chooserHook() {
    static DirectoryChooserHook hook;
    return hook;
}

// Tells the waiting coroutine that the chooser was answered or destroyed. Lives on the
// coroutine's frame, so the awaited signal's sender never dies while it is awaited.
class ChooserWait : public QObject {
    Q_OBJECT
signals:
    void done();
};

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

    ChooserWait wait;
    QObject::connect(dialog, &QDialog::finished, &wait, &ChooserWait::done);
    QObject::connect(dialog, &QObject::destroyed, &wait, &ChooserWait::done);
    dialog->open();
    co_await qCoro(&wait, &ChooserWait::done);

    if (!dialog)
        co_return QString();
    const QString chosen =
        dialog->result() == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString();
    dialog->deleteLater();
    co_return chosen;
}

#include "directory_chooser.moc"
