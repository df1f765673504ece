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

const QString areaName = QStringLiteral("snackBarArea");

// The column of messages floating at the bottom of one window, above everything else in it.
// Created with the window's first message; follows the window's size.
class SnackBarArea : public QWidget {
public:
    explicit SnackBarArea(QWidget *window)
        : QWidget(window) {
        setObjectName(areaName);
        setAttribute(Qt::WA_TranslucentBackground);
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(8);
        window->installEventFilter(this);
    }

    static SnackBarArea *of(QWidget *window) {
        if (auto *area = window->findChild<SnackBarArea *>(areaName, Qt::FindDirectChildrenOnly))
            return area;
        return new SnackBarArea(window);
    }

    void add(QWidget *message) {
        m_column->addWidget(message);
        show();
        raise();
        place();
    }

    void remove(QWidget *message) {
        if (m_column->indexOf(message) < 0)
            return;
        m_column->removeWidget(message);
        message->hide();
        message->deleteLater();
        if (m_column->isEmpty())
            hide();
        else
            place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        return QWidget::eventFilter(watched, event);
    }

private:
    void place() {
        const QWidget *window = parentWidget();
        const int width = std::min(maxWidth, window->width() - 2 * sideMargin);
        int height = 0;
        for (int i = 0; i < m_column->count(); ++i) {
            QWidget *message = m_column->itemAt(i)->widget();
            message->ensurePolished();
            height += (i > 0 ? m_column->spacing() : 0) + (message->hasHeightForWidth()
                                                               ? message->heightForWidth(width)
                                                               : message->sizeHint().height());
        }
        setGeometry((window->width() - width) / 2, window->height() - bottomMargin - height, width,
                    height);
    }

    QVBoxLayout *m_column = nullptr;
};

QFrame *makeMessage(const QString &text) {
    auto *frame = new QFrame;
    frame->setObjectName(QStringLiteral("snackBar"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("QFrame#snackBar { background: %1; border-radius: 8px; }")
                             .arg(QColor::fromRgba(AppTheme::snackBackground).name()));
    auto *row = new QHBoxLayout(frame);
    row->setContentsMargins(16, 6, 8, 6);
    row->setSpacing(8);
    auto *label = new PlainLabel(text, frame);
    label->setObjectName(QStringLiteral("snackBarText"));
    label->setWordWrap(true);
    label->setMinimumHeight(36);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    row->addWidget(label, 1);
    return frame;
}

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
    area->add(message);
    QPointer<SnackBarArea> guard(area);
    QTimer::singleShot(transientMs, message, [guard, message] {
        if (guard)
            guard->remove(message);
    });
}

void showSnackBar(QWidget *context, const QString &text, const QString &actionLabel,
                  std::function<void()> action) {
    SnackBarArea *area = areaFor(context);
    if (!area)
        return;
    QFrame *message = makeMessage(text);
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
