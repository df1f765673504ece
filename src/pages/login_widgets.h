#pragma once

#include <QAbstractButton>

class QPushButton;

// The login page's own widgets: its header mark, its text buttons and its switches (plain
// buttons named by their labels).

// The page's header: a 56 x 56 rounded square on the brand gradient with a white sparkle,
// the title "柚米米工具" and the subtitle.
class LoginHeader : public QWidget {
    Q_OBJECT
public:
    explicit LoginHeader(QWidget *parent = nullptr);
};

// A text button (no box, accent text) at `pixelSize`; disabled it stays without a box and
// turns grey.
QPushButton *makeLoginTextButton(const QString &label, const QString &name, int pixelSize);

// One of the two mode tabs ("登录", "注册") on the light grey strip: the selected one is
// white with a soft shadow and accent text, the other transparent with grey text.
class ModeTab : public QAbstractButton {
    Q_OBJECT
public:
    explicit ModeTab(const QString &label, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_selected = false;
};

// The rounded light grey strip that holds the two mode tabs side by side.
class ModeTabStrip : public QWidget {
    Q_OBJECT
public:
    ModeTabStrip(ModeTab *login, ModeTab *registration, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// One of the two login-type chips ("验证码登录", "密码登录") with its icon: the selected one
// has a faint accent background, an accent border and accent icon and text; the other is
// light grey with grey icon and text.
class LoginTypeChip : public QAbstractButton {
    Q_OBJECT
public:
    LoginTypeChip(const QString &icon, const QString &label, QWidget *parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    bool m_selected = false;
};
