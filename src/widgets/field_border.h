#pragma once

class QWidget;

// Draws a text field's focused border 1.4 px wide in the primary colour, over the whole-pixel
// border that the style sheet draws (style sheets know no fractions of a pixel). Installed on
// `field` for its lifetime.
void drawFieldFocusBorder(QWidget *field);
