#pragma once

#include "widgets/plain_label.h"

#include <QString>

// A label (plain text, never markup) in the theme's font at `pixelSize` and `weight`, drawn in
// `color` (setLabelLook).
QLabel *makeLabel(const QString &text, int pixelSize, QFont::Weight weight, QRgb color,
                  QWidget *parent = nullptr);

// The balance line of a profile whose use has no limit (UserProfile::hasUnlimitedUse).
QString unlimitedBalanceText();
