#include "pages/page_labels.h"

#include "theme/app_theme.h"
#include "widgets/plain_label.h"

#include <QLabel>

QLabel *makeLabel(const QString &text, int pixelSize, QFont::Weight weight, QRgb color,
                  QWidget *parent) {
    auto *label = new PlainLabel(text, parent);
    label->setFont(AppTheme::font(pixelSize, weight));
    setLabelColor(label, color);
    return label;
}

QString unlimitedBalanceText() {
    return QStringLiteral("解析不限次");
}

void setLabelColor(QLabel *label, QRgb color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgba(color));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor::fromRgba(color));
    label->setPalette(palette);
}
