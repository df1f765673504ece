/*
 * Suspends a coroutine until an overlay inside the window has been answered. askConfirmation puts
 * the overlay on the top-level window, opens it and waits on a local ConfirmWait. The buttons,
 * Escape and a press beside the card all end in finish(), which emits one answer and schedules the
 * overlay's deletion. Either that answer or the overlay's destruction ends the wait, so closing
 * the window can't leave the caller suspended.
 */
#include "widgets/confirm_dialog.h"

#include "theme/app_theme.h"
#include "widgets/card_shadow.h"
#include "widgets/plain_label.h"

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

namespace {

constexpr int dialogWidth = 400;

// The dimmed layer over the whole window with the dialog's card in its middle. It takes
// every click, key and wheel turn meant for the window behind it.
class ConfirmOverlay : public QWidget {
    Q_OBJECT
public:
    // None is also the value askConfirmation starts from, so an overlay destroyed unanswered reads
    // the same as one that was dismissed.
    enum Answer { None, No, Yes };

    ConfirmOverlay(QWidget *window, const QString &title, const QString &text,
                   const QString &cancelLabel, const QString &confirmLabel)
        : QWidget(window) {
        setObjectName(QStringLiteral("confirmDialog"));
        setAccessibleName(title);
        // Mouse events that neither the card nor the overlay accepts stop here and don't travel on
        // to the window.
        setAttribute(Qt::WA_NoMousePropagation);
        setFocusPolicy(Qt::StrongFocus);
        AppTheme::styleRoot(*this);

        m_card = new QWidget(this);
        m_card->setObjectName(QStringLiteral("confirmDialogCard"));
        auto *column = new QVBoxLayout(m_card);
        column->setContentsMargins(24, 22, 16, 12);
        column->setSpacing(0);
        auto *titleLabel = new PlainLabel(title, m_card);
        titleLabel->setObjectName(QStringLiteral("confirmDialogTitle"));
        titleLabel->setFont(AppTheme::font(18, QFont::DemiBold));
        column->addWidget(titleLabel);
        column->addSpacing(12);
        auto *textLabel = new PlainLabel(text, m_card);
        textLabel->setObjectName(QStringLiteral("confirmDialogText"));
        textLabel->setFont(AppTheme::font(14));
        textLabel->setWordWrap(true);
        QPalette grey = textLabel->palette();
        grey.setColor(QPalette::WindowText, QColor::fromRgba(AppTheme::textGrey));
        textLabel->setPalette(grey);
        // Adds to the card's right margin of 16, so the text keeps 24 from both edges while the
        // buttons may reach further right.
        textLabel->setContentsMargins(0, 0, 8, 0);
        column->addWidget(textLabel);
        column->addSpacing(18);

        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(4);
        buttons->addStretch(1);
        m_cancel = makeButton(cancelLabel, QStringLiteral("confirmDialogCancel"));
        m_confirm = makeButton(confirmLabel, QStringLiteral("confirmDialogConfirm"));
        buttons->addWidget(m_cancel);
        buttons->addWidget(m_confirm);
        column->addLayout(buttons);
        connect(m_cancel, &QPushButton::clicked, this, [this] { finish(No); });
        connect(m_confirm, &QPushButton::clicked, this, [this] { finish(Yes); });

        // The overlay sits in no layout of the window, so it has to watch the window's resizes to
        // keep covering it.
        window->installEventFilter(this);
        place();
    }

    void open() {
        // Read before the focus moves to the cancel button below, so that finish() can give it
        // back.
        m_focusBefore = QApplication::focusWidget();
        show();
        raise();
        // Starting on the cancel button means that a stray Space answers no, not yes.
        m_cancel->setFocus(Qt::PopupFocusReason);
        QAccessibleEvent event(this, QAccessible::DialogStart);
        QAccessible::updateAccessibility(&event);
    }

signals:
    void answered(int answer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        // The resize is only observed; the event still goes on to the window.
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Painted from back to front: the dimming, the card's shadow, then the card's surface. The
        // labels and buttons are child widgets and come on top.
        painter.fillRect(rect(), QColor(0, 0, 0, 90));
        const QRectF card(m_card->geometry());
        CardShadow{QColor(0, 0, 0, 40), 24, QPointF(0, 8), AppTheme::cardRadius}.paint(painter,
                                                                                       card);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppTheme::surface));
        painter.drawRoundedRect(card, AppTheme::cardRadius, AppTheme::cardRadius);
    }

    void mousePressEvent(QMouseEvent *event) override {
        // A press on the card's empty space or its labels also arrives here; it is swallowed
        // without closing the dialog.
        if (!m_card->geometry().contains(event->position().toPoint()))
            finish(None);
        event->accept();
    }

    void wheelEvent(QWheelEvent *event) override { event->accept(); }

    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape)
            finish(None);
        // Keys that the focused button doesn't use come up to this handler, and accepting them
        // keeps them from the window's own handlers.
        event->accept();
    }

    // Tab and Backtab stay among the dialog's own buttons.
    bool focusNextPrevChild(bool) override {
        (m_cancel->hasFocus() ? m_confirm : m_cancel)->setFocus(Qt::TabFocusReason);
        // The direction is ignored because, with two buttons, forwards and backwards lead to the
        // same one. Returning true tells Qt that the focus has been dealt with.
        return true;
    }

private:
    QPushButton *makeButton(const QString &label, const QString &name) {
        auto *button = new QPushButton(label, m_card);
        button->setObjectName(name);
        button->setProperty("variant", QStringLiteral("text"));
        button->setCursor(Qt::PointingHandCursor);
        return button;
    }

    void place() {
        const QWidget *window = parentWidget();
        setGeometry(window->rect());
        // Leaves at least 24 on either side: a window of 420 gives a card of 372, and from 448
        // upwards it stays at 400.
        const int width = std::min(dialogWidth, window->width() - 48);
        // The text wraps, so the height can be known only once the width is.
        const int height = m_card->layout()->heightForWidth(width);
        m_card->setGeometry((window->width() - width) / 2, (window->height() - height) / 2, width,
                            std::max(height, m_card->sizeHint().height()));
    }

    void finish(Answer answer) {
        // The overlay outlives its answer until the event loop deletes it; the flag keeps a second
        // click or key in that time from answering again.
        if (m_done)
            return;
        m_done = true;
        hide();
        // The widget that had the focus may have been destroyed or hidden since, hence the guarded
        // pointer and the visibility check.
        if (m_focusBefore && m_focusBefore->isVisible())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        QAccessibleEvent event(this, QAccessible::DialogEnd);
        QAccessible::updateAccessibility(&event);
        // Sent once the overlay is hidden and the focus is back, so the asking code goes on with
        // the window in its usual state. The deletion is deferred because this runs inside an
        // event of the overlay or of one of its buttons.
        emit answered(answer);
        deleteLater();
    }

    QWidget *m_card = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_confirm = nullptr;
    QPointer<QWidget> m_focusBefore;
    bool m_done = false;
};

// Lives on the asking coroutine's frame, so the awaited sender never dies while awaited.
class ConfirmWait : public QObject {
    Q_OBJECT
signals:
    void done();
};

} // namespace

QCoro::Task<std::optional<bool>> askConfirmation(QWidget *context, QString title, QString text,
                                                 QString cancelLabel, QString confirmLabel) {
    // Without a widget there is no window to ask in, and the result is the same as for a dismissed
    // dialog. The context is not used after the wait, so it may be destroyed meanwhile.
    if (!context)
        co_return std::nullopt;
    QPointer<ConfirmOverlay> dialog =
        new ConfirmOverlay(context->window(), title, text, cancelLabel, confirmLabel);
    ConfirmWait wait;
    int answer = ConfirmOverlay::None;
    bool finished = false;
    // Both signals can arrive for the same dialog, the answer first and the destruction after it;
    // only the first releases the wait.
    const auto end = [&] {
        if (finished)
            return;
        finished = true;
        emit wait.done();
    };
    // With `wait` as the receiver, both connections end when the coroutine's frame does, so these
    // lambdas never touch its locals afterwards.
    QObject::connect(dialog, &ConfirmOverlay::answered, &wait, [&](int given) {
        answer = given;
        end();
    });
    QObject::connect(dialog, &QObject::destroyed, &wait, end);
    dialog->open();
    co_await qCoro(&wait, &ConfirmWait::done);
    if (answer == ConfirmOverlay::None)
        co_return std::nullopt;
    co_return answer == ConfirmOverlay::Yes;
}

#include "confirm_dialog.moc"
