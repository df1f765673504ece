#pragma once

#include <functional>

#include <QAbstractButton>
#include <QPointer>

class QVariantAnimation;
class ShadowLayer;

// The primary action button of a page: brand gradient, white icon and label, coloured
// shadow. It is disabled (55 % opacity, taps ignored) while `loading` or without an
// `onPressed` action; while loading a spinner takes the icon's place. Held down it shrinks
// to 97 %. Keyboard (Space, Enter) and accessibility come from QAbstractButton; a white ring
// inside the edge shows keyboard focus.
class GradientButton : public QAbstractButton {
    Q_OBJECT
    Q_PROPERTY(bool loading READ isLoading WRITE setLoading)
    Q_PROPERTY(qreal visualOpacity READ visualOpacity)
    Q_PROPERTY(qreal visualScale READ visualScale)
public:
    GradientButton(const QString &label, const QString &icon, QWidget *parent = nullptr);

    // The action run on a tap; an empty function disables the button.
    void setOnPressed(std::function<void()> onPressed);
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    void setButtonHeight(int height);
    void setIconName(const QString &icon);

    // The drawn opacity (1, or 0.55 when disabled) and scale (1, or 0.97 while held down);
    // both follow their target over 120 ms.
    qreal visualOpacity() const { return m_opacity; }
    qreal visualScale() const { return m_scale; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void _updateEnabled();
    void _animate(QVariantAnimation *animation, qreal from, qreal to);
    // The drawn opacity or scale changed: repaint the button and its shadow.
    void _lookChanged();

    std::function<void()> m_onPressed;
    QString m_icon;
    bool m_loading = false;
    int m_height = 50;
    qreal m_opacity = 0.55;
    qreal m_scale = 1.0;
    int m_spinnerAngle = 0;
    bool m_focusByKeyboard = false; // the focus ring is drawn only then
    QVariantAnimation *m_opacityAnimation = nullptr;
    QVariantAnimation *m_scaleAnimation = nullptr;
    QVariantAnimation *m_spinner = nullptr;
    QPointer<ShadowLayer> m_shadow; // its parent's child: it may go first
};
