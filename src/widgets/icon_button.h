#pragma once

#include <QColor>
#include <QString>

class QToolButton;
class QWidget;

// A compact button that shows only an icon. Its tooltip is also its accessible name, so
// screen readers and UI automation find it by that text; it takes keyboard focus.
QToolButton *makeIconButton(const QString &icon, const QString &tooltip, int iconSize,
                            const QColor &color, QWidget *parent = nullptr);
