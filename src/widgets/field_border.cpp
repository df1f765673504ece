/*
 * Adds the focus border from outside the field, through an event filter that takes over its paint
 * events while it has the focus. The filter is a child of the field and is deleted with it.
 */
#include "widgets/field_border.h"

#include "theme/app_theme.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace {

constexpr qreal borderWidth = 1.4;

// Lets the field paint itself, then strokes the border over its edge while it has the focus.
class FieldFocusBorder : public QObject {
public:
    explicit FieldFocusBorder(QWidget *field)
        : QObject(field) {
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        auto *field = static_cast<QWidget *>(watched);
        if (event->type() != QEvent::Paint || !field->hasFocus() || m_painting)
            return false;
        // event() is called directly and so bypasses the filters; a paint that does reach this
        // filter meanwhile is let through by the flag.
        m_painting = true;
        watched->event(event); // the field's own painting first
        m_painting = false;
        QPainter painter(field);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor::fromRgba(AppTheme::primary), borderWidth));
        painter.setBrush(Qt::NoBrush);
        // A stroke is centred on its path: moved in by 0.7 px, its 1.4 px lie wholly inside the
        // field.
        const qreal inset = borderWidth / 2;
        painter.drawRoundedRect(QRectF(field->rect()).adjusted(inset, inset, -inset, -inset),
                                AppTheme::controlRadius - inset, AppTheme::controlRadius - inset);
        // The field has already painted; passing the event on would paint it again over the
        // border.
        return true;
    }

private:
    bool m_painting = false;
};

} // namespace

void drawFieldFocusBorder(QWidget *field) {
    new FieldFocusBorder(field);
}
