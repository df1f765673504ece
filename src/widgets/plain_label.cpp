#include "widgets/plain_label.h"

#include "theme/app_theme.h"

PlainLabel::PlainLabel(const QString &text, QWidget *parent)
    : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

PlainLabel::PlainLabel(QWidget *parent)
    : PlainLabel(QString(), parent) {}

void setLabelColor(QLabel *label, QRgb color) {
    // A label draws in its parent's foreground role: the button text inside a button.
    QPalette palette = label->palette();
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(role, QColor::fromRgba(color)); // enabled or not
    label->setPalette(palette);
}

void setLabelLook(QLabel *label, int pixelSize, QFont::Weight weight, QRgb color) {
    label->setFont(AppTheme::font(pixelSize, weight));
    setLabelColor(label, color);
}
