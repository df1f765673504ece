#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// A label (plain text, never markup) in the theme's font at `pixelSize` and `weight`, drawn in
// `color`. Colours go through the palette, not a style sheet, so that long lists stay cheap to
// build.
QLabel *makeLabel(const QString &text, int pixelSize, QFont::Weight weight, QRgb color,
                  QWidget *parent = nullptr);

// Sets the colour a label draws its text in.
void setLabelColor(QLabel *label, QRgb color);

// The balance line of a profile whose use has no limit (UserProfile::hasUnlimitedUse).
QString unlimitedBalanceText();
