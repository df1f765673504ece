#include "utils/file_saver.h"

#include "platform/directory_chooser.h"
#include "platform/platform_factory.h"
#include "utils/save_failure.h"
#include "utils/wakeup.h"
#include "widgets/snack_bar.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

// The modal dialog that follows one download: an indeterminate bar and "准备中…" until the
// answer states its size, then the share received as a filled bar and a rounded percentage.
// It has no buttons and cannot be closed by the user; the save closes it when it ends.
class DownloadProgressDialog : public QDialog {
public:
    explicit DownloadProgressDialog(QWidget *window)
        : QDialog(window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
        setObjectName(QStringLiteral("downloadProgressDialog"));
        // The client's own dialog: the window's fonts and colours.
        setAttribute(Qt::WA_WindowPropagation);
        setWindowTitle(QStringLiteral("下载中"));
        setMinimumWidth(360);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 20);
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("downloadProgressBar"));
        m_bar->setTextVisible(false);
        m_text = new QLabel(this);
        m_text->setObjectName(QStringLiteral("downloadProgressText"));
        m_text->setAlignment(Qt::AlignCenter);
        layout->addWidget(m_bar);
        layout->addSpacing(12);
        layout->addWidget(m_text);
        setProgress(std::nullopt);
    }

    // `progress`: nothing while no size is known, else a share from 0.0 to 1.0.
    void setProgress(std::optional<double> progress) {
        if (!progress) {
            m_bar->setRange(0, 0);
            m_text->setText(QStringLiteral("准备中…"));
            return;
        }
        m_bar->setRange(0, barSteps);
        m_bar->setValue(int(std::lround(*progress * barSteps)));
        m_text->setText(QString::number(std::lround(*progress * 100)) + QLatin1Char('%'));
    }

    void finish() {
        m_finished = true;
        accept();
    }

protected:
    void reject() override {
        if (m_finished)
            QDialog::reject();
    }
    void closeEvent(QCloseEvent *event) override {
        if (m_finished)
            QDialog::closeEvent(event);
        else
            event->ignore();
    }

private:
    static constexpr int barSteps = 1000;
    QProgressBar *m_bar = nullptr;
    QLabel *m_text = nullptr;
    bool m_finished = false;
};

// One save flow at a time: a flow asked for while another runs waits until it has ended, in
// the order they were asked for. Two flows never write the same target at once, and never
// show two choosers or two progress dialogs.
class SaveFlowQueue {
public:
    static SaveFlowQueue &instance() {
        static SaveFlowQueue *const queue = new SaveFlowQueue; // kept for the whole run
        return *queue;
    }

    // Completes when it is this flow's turn; leave() ends the turn.
    QCoro::Task<> enter() {
        if (!m_busy) {
            m_busy = true;
            co_return;
        }
        Wakeup turn;
        m_waiting.append(&turn);
        const auto forget = qScopeGuard([this, &turn] { m_waiting.removeOne(&turn); });
        co_await turn.wait(); // leave() handed the turn over; the queue stays busy
    }

    void leave() {
        if (m_waiting.isEmpty())
            m_busy = false;
        else
            m_waiting.takeFirst()->wake();
    }

private:
    bool m_busy = false;
    QList<Wakeup *> m_waiting;
};

} // namespace

QCoro::Task<std::optional<QString>> saveFileWithDialog(QWidget *context, QString fileName,
                                                       QString url) {
    PlatformAdapter &adapter = platform();
    const QPointer<QWidget> caller = context;
    SaveFlowQueue &flows = SaveFlowQueue::instance();
    co_await flows.enter();
    const auto leave = qScopeGuard([&flows] { flows.leave(); });
    if (!caller)
        co_return std::nullopt;

    const QString directory = co_await chooseDirectory(caller);
    if (directory.isEmpty() || !caller)
        co_return std::nullopt;

    const QPointer<DownloadProgressDialog> dialog = new DownloadProgressDialog(caller->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();

    std::optional<QString> saved;
    QString failure;
    try {
        const auto onProgress = [dialog](qint64 received, qint64 total) {
            if (total > 0 && dialog)
                dialog->setProgress(std::clamp(double(received) / double(total), 0.0, 1.0));
        };
        saved = co_await adapter.saveFile(safeFileName(fileName), onProgress, directory, url);
    } catch (const SaveFailure &error) {
        failure = error.message();
    } catch (const std::exception &error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (dialog)
        dialog->finish();

    if (!caller)
        co_return saved;
    if (!saved) {
        showSnackBar(caller, QStringLiteral("保存失败：") + failure);
        co_return std::nullopt;
    }
    const QString path = *saved;
    showSnackBar(caller, QStringLiteral("已保存：") + QDir::toNativeSeparators(path),
                 QStringLiteral("打开"), [path] { platform().revealInFolder(path); });
    co_return saved;
}
