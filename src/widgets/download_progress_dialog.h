#pragma once

#include <functional>
#include <optional>

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// The modal dialog that follows a download: an indeterminate bar and "准备中…" until the
// answer states its size, then the share received as a filled bar and a rounded percentage.
// The user cannot close it; the save closes it with finish() when it ends. A dialog that
// follows several files shows which one it is at above the bar (setPosition) and may offer
// "取消" (setOnCancel).
class DownloadProgressDialog : public QDialog {
    Q_OBJECT
public:
    explicit DownloadProgressDialog(QWidget *window);

    // `progress`: nothing while no size is known, else a share from 0.0 to 1.0.
    void setProgress(std::optional<double> progress);
    // `received` of `total` bytes: the share of them when `total` is greater than 0; otherwise
    // the progress stays as it is.
    void setReceived(qint64 received, qint64 total);
    // The line above the bar and, under it, the name of the file at hand.
    void setPosition(const QString &position, const QString &name);
    // Shows "取消"; pressing it (or Esc, or closing the dialog) runs `onCancel` once and turns
    // the button into a disabled "正在停止…". The dialog stays until finish().
    void setOnCancel(std::function<void()> onCancel);
    void finish();

protected:
    void reject() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void _cancel();

    QLabel *m_position = nullptr;
    QLabel *m_name = nullptr;
    QProgressBar *m_bar = nullptr;
    QLabel *m_text = nullptr;
    QPushButton *m_cancel = nullptr;
    std::function<void()> m_onCancel;
    bool m_finished = false;
};
