/*
 * Shows the progress of a download in a dialog that stays open until its owner calls finish().
 * Progress comes in as bytes through setReceived or as a fraction through setProgress, which alone
 * writes the bar and its text. The cancel button, Escape and the window's close request all lead
 * to _cancel(), which passes the request to the owner once and leaves the dialog up while the work
 * stops. Before setOnCancel has been called, those requests have no effect.
 */
#include "widgets/download_progress_dialog.h"

#include "theme/app_theme.h"
#include "widgets/elided_label.h"

#include <algorithm>
#include <cmath>

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int barSteps = 1000;

} // namespace

// These flags ask for a title bar without a close button, though a close request can still come
// from the system and is handled in closeEvent.
DownloadProgressDialog::DownloadProgressDialog(QWidget *window)
    : QDialog(window, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("downloadProgressDialog"));
    // The client's own dialog: the window's fonts and colours.
    setAttribute(Qt::WA_WindowPropagation);
    setWindowTitle(QStringLiteral("下载中"));
    setMinimumWidth(360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(0);

    m_position = new QLabel(this);
    m_position->setObjectName(QStringLiteral("downloadProgressPosition"));
    m_position->setFont(AppTheme::font(14, QFont::DemiBold));
    m_position->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::textDark).name()));
    m_name = new ElidedLabel(QString(), 1, this);
    m_name->setObjectName(QStringLiteral("downloadProgressName"));
    m_name->setFont(AppTheme::font(12));
    m_name->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::textGrey).name()));
    layout->addWidget(m_position);
    layout->addSpacing(4);
    layout->addWidget(m_name);
    layout->addSpacing(14);
    // Both lines stay out of sight until setPosition gives them something to say.
    m_position->hide();
    m_name->hide();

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

void DownloadProgressDialog::setProgress(std::optional<double> progress) {
    if (!progress) {
        // A range of 0 to 0 puts the bar into Qt's busy state; the real range set further down
        // ends it.
        m_bar->setRange(0, 0);
        m_text->setText(QStringLiteral("准备中…"));
        return;
    }
    m_bar->setRange(0, barSteps);
    // The bar moves in finer steps than the text: 0.4567 sets it to 457 of 1000 and reads 46%. The
    // fraction is not clamped here, so it must already lie between 0 and 1.
    m_bar->setValue(int(std::lround(*progress * barSteps)));
    m_text->setText(QString::number(std::lround(*progress * 100)) + QLatin1Char('%'));
}

void DownloadProgressDialog::setReceived(qint64 received, qint64 total) {
    // With an unknown total (zero or less) the display stays as it was. The clamp holds it at 100%
    // when more arrives than was announced.
    if (total > 0)
        setProgress(std::clamp(double(received) / double(total), 0.0, 1.0));
}

void DownloadProgressDialog::setPosition(const QString &position, const QString &name) {
    m_position->setText(position);
    m_name->setText(name);
    m_position->show();
    m_name->show();
}

void DownloadProgressDialog::setOnCancel(std::function<void()> onCancel) {
    // Later calls replace only the callback; the button is made once, on the first call.
    m_onCancel = std::move(onCancel);
    if (m_cancel)
        return;
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("downloadProgressCancel"));
    m_cancel->setProperty("variant", QStringLiteral("outlined"));
    m_cancel->setCursor(Qt::PointingHandCursor);
    // Buttons in a QDialog react to Enter by default, which here would stop the download by
    // accident.
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, &DownloadProgressDialog::_cancel);
    // The cast relies on the constructor having installed a QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(this->layout());
    layout->addSpacing(16);
    layout->addWidget(m_cancel);
}

void DownloadProgressDialog::finish() {
    // From here on reject() and closeEvent() hand over to QDialog instead of turning into a cancel
    // request.
    m_finished = true;
    accept();
}

void DownloadProgressDialog::_cancel() {
    if (!m_cancel || !m_cancel->isEnabled())
        return;
    // The disabled button doubles as the record that a stop was asked for, so further requests
    // return early. It is set before the callback runs, which covers a callback that leads back
    // here.
    m_cancel->setEnabled(false);
    m_cancel->setText(QStringLiteral("正在停止…"));
    if (m_onCancel)
        m_onCancel();
}

// QDialog calls this on Escape; until the work has finished, the key only asks for a stop.
void DownloadProgressDialog::reject() {
    if (m_finished)
        QDialog::reject();
    else
        _cancel();
}

void DownloadProgressDialog::closeEvent(QCloseEvent *event) {
    if (m_finished) {
        QDialog::closeEvent(event);
        return;
    }
    // An ignored close event leaves the window open, so the dialog can show "正在停止…" until finish()
    // is called.
    event->ignore();
    _cancel();
}
