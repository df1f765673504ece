/*
 * Creates styled plain-text labels and keeps the wording for an unlimited balance in one place for
 * the pages.
 */
#include "pages/page_labels.h"

#include <QLabel>

QLabel *makeLabel(const QString &text, int pixelSize, QFont::Weight weight, QRgb color,
                  QWidget *parent) {
    auto *label = new PlainLabel(text, parent);
    setLabelLook(label, pixelSize, weight, color);
    return label;
}

QString unlimitedBalanceText() {
    return QStringLiteral("解析不限次");
}
