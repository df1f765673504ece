#pragma once

#include <QtGlobal>

class QPainter;
class QRectF;
class QWidget;

// The primary-coloured ring drawn inside `box` while `widget` holds the focus and the user
// moves it with the keyboard.
void paintFocusRing(QPainter &painter, const QWidget &widget, const QRectF &box, qreal radius);
