#pragma once

#include <QWidget>

// A pale pink rounded box (radius 10) with a pink icon in its centre, or plain when `icon`
// is empty: what the cards show in place of a missing cover.
class IconBox : public QWidget {
    Q_OBJECT
public:
    explicit IconBox(const QString &icon = {}, int iconSize = 0, QWidget *parent = nullptr);

    QString icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    int m_iconSize;
};
