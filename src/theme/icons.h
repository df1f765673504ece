#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// Glyphs of the Material Icons font, named as in that set ("auto_awesome", "history").
namespace Icons {

// Loads the icon font once; false when the font file is missing.
bool load();
// The font family of the icon glyphs (empty until `load` succeeds).
QString family();
// The character that stands for `name`, or an empty text for an unknown name.
QString glyph(const QString &name);
// Draws `name` centred in `rect` at `size` logical pixels in `color`.
void paint(QPainter &painter, const QRectF &rect, const QString &name, int size,
           const QColor &color);
// `name` as a pixmap of `size` logical pixels for a screen of `devicePixelRatio`.
QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 2.0);
QIcon icon(const QString &name, int size, const QColor &color);

} // namespace Icons
