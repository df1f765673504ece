#pragma once

#include <QColor>
#include <QWidget>

// A rounded box with an icon in its centre: by default pale pink (radius 10) with a pink
// icon, or plain when `icon` is empty; what the cards show in place of a missing cover. The
// fill, the icon's colour and the corners can be changed; corners of half the side make a
// circle, a transparent fill leaves the icon alone.
class IconBox : public QWidget {
    Q_OBJECT
public:
    explicit IconBox(const QString &icon = {}, int iconSize = 0, QWidget *parent = nullptr);

    QString icon() const { return m_icon; }
    void setFill(const QColor &fill);
    void setIconColor(const QColor &color);
    void setCornerRadius(qreal radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    int m_iconSize;
    QColor m_fill;
    QColor m_iconColor;
    qreal m_radius;
};
