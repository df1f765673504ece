/*
 * Sets up a standard QToolButton once and returns it; the parent owns it, or the caller when there
 * is none. The icon is requested at the size it is shown.
 */
#include "widgets/icon_button.h"

#include "theme/icons.h"

#include <QToolButton>

QToolButton *makeIconButton(const QString &icon, const QString &tooltip, int iconSize,
                            const QColor &color, QWidget *parent) {
    auto *button = new QToolButton(parent);
    button->setIcon(Icons::icon(icon, iconSize, color));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
