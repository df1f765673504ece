/*
 * Shows short messages at the bottom of a window, one at a time. Both showSnackBar() forms find or
 * create the message area of the context's top-level window, build a frame and pass it to add(),
 * which shows it, queues it or puts it in the place of one of the same kind. The timer, the
 * buttons and dismissSnackBars() all end in remove(), which brings up the next waiting message
 * when the shown one goes. Frames are deleted later, not at once, so that a button's own click can
 * remove its message.
 */
#include "widgets/snack_bar.h"

#include "theme/app_theme.h"
#include "utils/log.h"
#include "widgets/icon_button.h"
#include "widgets/plain_label.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int transientMs = 4000;
constexpr int maxWidth = 720;
constexpr int sideMargin = 24;
constexpr int bottomMargin = 24;

// The area is looked up by this name and the result is used as a SnackBarArea, so no other direct
// child of a window may bear it.
const QString areaName = QStringLiteral("snackBarArea");
const char *const kindProperty = "snackBarKind";
const char *const transientProperty = "snackBarTransient";

// The window's message area, floating at the bottom of one window above everything else in
// it. It shows one message at a time, in the order they were asked for: the next one once the
// shown one goes. A message with an action that a newer message of the same kind makes
// pointless is replaced by it, whether shown or waiting. Created with the window's first
// message; follows the window's size.
class SnackBarArea : public QWidget {
public:
    // The window owns the area. It stays hidden until there is a message, and it watches the
    // window's events because a child is not told of its parent's resizing.
    explicit SnackBarArea(QWidget *window)
        : QWidget(window) {
        setObjectName(areaName);
        setAttribute(Qt::WA_TranslucentBackground);
        AppTheme::styleRoot(*this);
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        window->installEventFilter(this);
        hide();
    }

    // Only direct children are searched, so that a dialog's area, nested deeper, is not taken for
    // that of the window above it.
    static SnackBarArea *of(QWidget *window) {
        if (auto *area = window->findChild<SnackBarArea *>(areaName, Qt::FindDirectChildrenOnly))
            return area;
        return new SnackBarArea(window);
    }

    // Takes ownership of the message. At most one message of a non-empty kind exists at a time,
    // shown or waiting; messages without a kind do not replace each other.
    void add(QFrame *message) {
        message->setParent(this);
        // Hidden explicitly, or a waiting message would appear together with the area when that is
        // shown.
        message->hide();
        const QString kind = message->property(kindProperty).toString();
        // The replacement is shown directly, ahead of those waiting, since it takes over the place
        // of the old one.
        if (!kind.isEmpty() && m_shown && m_shown->property(kindProperty).toString() == kind) {
            _discard(m_shown);
            _show(message);
            return;
        }
        for (qsizetype i = 0; !kind.isEmpty() && i < m_waiting.size(); ++i) {
            if (m_waiting[i] && m_waiting[i]->property(kindProperty).toString() == kind) {
                _discard(m_waiting[i]);
                // The newer message keeps the older one's place in the queue: with A, B, C
                // waiting, a new B leaves the order as it was.
                m_waiting[i] = message;
                return;
            }
        }
        m_waiting.append(message);
        if (!m_shown)
            _showNext();
    }

    // A message already discarded is neither shown nor waiting, so a late timer or a second click
    // on it changes nothing.
    void remove(QFrame *message) {
        if (message == m_shown) {
            _discard(message);
            _showNext();
            return;
        }
        if (m_waiting.removeAll(message) > 0)
            _discard(message);
    }

    void removeKind(const QString &kind) {
        // Loops over a copy because remove() changes m_waiting. The waiting ones go before the
        // shown one; otherwise removing that could bring up another of the same kind.
        for (const QPointer<QFrame> &message : QList<QPointer<QFrame>>(m_waiting)) {
            if (message && message->property(kindProperty).toString() == kind)
                remove(message);
        }
        if (m_shown && m_shown->property(kindProperty).toString() == kind)
            remove(m_shown);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent() && event->type() == QEvent::Resize && m_shown)
            _place();
        return QWidget::eventFilter(watched, event);
    }

private:
    // Does not bring up the next message; that is left to the caller. The frame is hidden at once
    // because deleteLater() acts only when control is back in the event loop.
    void _discard(QFrame *message) {
        if (message == m_shown) {
            m_column->removeWidget(message);
            m_shown = nullptr;
        }
        message->hide();
        message->deleteLater();
    }

    void _showNext() {
        while (!m_waiting.isEmpty()) {
            // An entry is null if its frame was destroyed while waiting; such entries are skipped.
            if (QFrame *next = m_waiting.takeFirst()) {
                _show(next);
                return;
            }
        }
        hide();
    }

    void _show(QFrame *message) {
        m_shown = message;
        m_column->addWidget(message);
        message->show();
        show();
        // Siblings created or raised since the last message would otherwise cover the area.
        raise();
        _place();
        // A transient message has its own time on the screen, counted from when it shows.
        if (message->property(transientProperty).toBool()) {
            const QPointer<SnackBarArea> self(this);
            // With the message as context, the timer is dropped when the frame is deleted first.
            QTimer::singleShot(transientMs, message, [self, message] {
                if (self)
                    self->remove(message);
            });
        }
    }

    // Needs a shown message. In a window 1000 wide the bar gets the full 720 and starts at (1000 -
    // 720) / 2 = 140; in one 500 wide it gets 500 - 48 = 452 and starts at 24.
    void _place() {
        const QWidget *window = parentWidget();
        const int width = std::min(maxWidth, window->width() - 2 * sideMargin);
        // The style sheet's font has to be applied before the text is measured. The height then
        // depends on the width, as the text wraps.
        m_shown->ensurePolished();
        const int height = m_shown->hasHeightForWidth() ? m_shown->heightForWidth(width)
                                                        : m_shown->sizeHint().height();
        setGeometry((window->width() - width) / 2, window->height() - bottomMargin - height, width,
                    height);
    }

    QVBoxLayout *m_column = nullptr;
    QPointer<QFrame> m_shown;
    QList<QPointer<QFrame>> m_waiting;
};

QFrame *makeMessage(const QString &text) {
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("snackBar"));
    frame->setAttribute(Qt::WA_StyledBackground);
    // The rule names the object because a QLabel is a QFrame too, and a plain QFrame rule would
    // also style the text.
    frame->setStyleSheet(QStringLiteral("QFrame#snackBar { background: %1; border-radius: 8px; }")
                             .arg(QColor::fromRgba(AppTheme::snackBackground).name()));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    auto *label = new PlainLabel(text, frame);
    label->setObjectName(QStringLiteral("snackBarText"));
    label->setWordWrap(true);
    // Together with the margins of 6 above and below, a bar is at least 48 pixels high.
    label->setMinimumHeight(36);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    row->addWidget(label, 1);
    return frame;
}

// Without a context there is no window to show in: the message is logged as lost and the callers
// return.
SnackBarArea *areaFor(QWidget *context) {
    if (!context) {
        qCWarning(lcVeldo) << "message without a window";
        return nullptr;
    }
    return SnackBarArea::of(context->window());
}

} // namespace

void showSnackBar(QWidget *context, const QString &text) {
    SnackBarArea *area = areaFor(context);
    if (!area)
        return;
    QFrame *message = makeMessage(text);
    // No kind is set, so this message is not replaced by newer ones and dismissSnackBars() does
    // not reach it; it goes when its time is up.
    message->setProperty(transientProperty, true);
    area->add(message);
}

// Sets no time limit: the message stays until a button is pressed, a newer one of its kind
// replaces it or its kind is dismissed, and others wait behind it meanwhile.
void showSnackBar(QWidget *context, const QString &text, const QString &actionLabel,
                  std::function<void()> action, const QString &kind) {
    SnackBarArea *area = areaFor(context);
    if (!area)
        return;
    QFrame *message = makeMessage(text);
    message->setProperty(kindProperty, kind);
    // Relies on makeMessage() giving the frame a QHBoxLayout.
    auto *row = static_cast<QHBoxLayout *>(message->layout());

    auto *actionButton = new QPushButton(actionLabel, message);
    actionButton->setObjectName(QStringLiteral("snackBarAction"));
    actionButton->setProperty("variant", QStringLiteral("text"));
    actionButton->setStyleSheet(QStringLiteral("QPushButton { color: %1; }")
                                    .arg(QColor::fromRgba(AppTheme::secondary).name()));
    actionButton->setCursor(Qt::PointingHandCursor);
    row->addWidget(actionButton);

    QToolButton *dismiss =
        makeIconButton(QStringLiteral("close"), QStringLiteral("关闭"), 18, Qt::white, message);
    dismiss->setObjectName(QStringLiteral("snackBarDismiss"));
    row->addWidget(dismiss);

    QPointer<SnackBarArea> guard(area);
    // The message is removed before the action runs, so that a message raised by the action does
    // not queue behind it. The action may be empty; the button then only closes.
    QObject::connect(actionButton, &QPushButton::clicked, message, [guard, message, action] {
        if (guard)
            guard->remove(message);
        if (action)
            action();
    });
    QObject::connect(dismiss, &QToolButton::clicked, message, [guard, message] {
        if (guard)
            guard->remove(message);
    });
    area->add(message);
}

void dismissSnackBars(QWidget *context, const QString &kind) {
    // An empty kind would match the messages that have none and remove them all.
    if (!context || kind.isEmpty())
        return;
    // Looks the area up without creating one, since a window without an area has nothing to
    // dismiss.
    if (auto *area =
            context->window()->findChild<SnackBarArea *>(areaName, Qt::FindDirectChildrenOnly))
        area->removeKind(kind);
}
