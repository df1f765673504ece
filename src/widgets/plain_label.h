#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

// A label that shows its text as it is. A QLabel left to itself guesses rich text from what it
// is given, so a title or a message that starts like markup would be run: images loaded from
// any address, local files included. Every label that shows text from outside (the service,
// the clipboard, the file system, what the user typed) is one of these.
class PlainLabel : public QLabel {
    Q_OBJECT
public:
    explicit PlainLabel(const QString &text = {}, QWidget *parent = nullptr);
    explicit PlainLabel(QWidget *parent);
};

// Sets the colour a label draws its text in, enabled or not, inside a button too. Colours go
// through the palette, not a style sheet, so that long lists stay cheap to build.
void setLabelColor(QLabel *label, QRgb color);

// Sets a label's font (the theme's, at `pixelSize` and `weight`) and colour.
void setLabelLook(QLabel *label, int pixelSize, QFont::Weight weight, QRgb color);
