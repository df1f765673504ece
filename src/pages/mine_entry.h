#pragma once

#include <QAbstractButton>

// One entry of the mine page's list: an icon (20, grey) at the left, the text (14), a chevron
// at the right, on a white surface with rounded corners that darkens while pressed. Tapping
// it runs the entry's action (connect to clicked). Its accessible name is its text.
class MineEntry : public QAbstractButton {
    Q_OBJECT
public:
    MineEntry(const QString &icon, const QString &text, QWidget *parent = nullptr);

    void setIconName(const QString &icon);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString m_icon;
    bool m_hovered = false;
};

// The default avatar of the mine page's header: a person glyph on the light pink tint, in
// the header's 56 x 56 circle.
QWidget *makeDefaultAvatar(QWidget *parent = nullptr);
