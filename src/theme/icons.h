#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QPainter;
class QRectF;

// Glyphs of the Material Icons fonts, named as in that set ("auto_awesome", "history").
// A name may start with a style: "outlined:history" or "round:history"; without one, and
// when that style's font is missing, the filled glyph is drawn.
namespace Icons {

// Loads the icon fonts once; false when the filled font is missing.
bool load();
// The font family that draws `name` (by its style), or empty when no icon font loaded.
QString family(const QString &name = {});
// The text that draws `name` in its family: its code point, or for a glyph missing from our
// table the name itself, which the fonts' ligatures turn into the glyph.
QString glyph(const QString &name);
// Draws `name` centred in `rect` at `size` logical pixels in `color`.
void paint(QPainter &painter, const QRectF &rect, const QString &name, int size,
           const QColor &color);
// `name` as a pixmap of `size` logical pixels for a screen of `devicePixelRatio`.
QPixmap pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio = 2.0);
QIcon icon(const QString &name, int size, const QColor &color);

} // namespace Icons
