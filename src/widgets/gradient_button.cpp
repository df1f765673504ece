/*
 * Draws the button by hand and keeps its look in three animated values: opacity, scale and spinner
 * angle. Whether it is enabled follows from the loading flag and the action, through
 * _updateEnabled(); the resulting change event starts the fade. Pressing and releasing start the
 * scale animation. Each step of fade or scale goes through _lookChanged(), which keeps the shadow
 * in line with the button, while the spinner repaints the button alone. Taps and Enter both end in
 * the clicked handler, which runs the action.
 */
#include "widgets/gradient_button.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/shadow_layer.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace {

constexpr int animationMs = 120;
constexpr qreal disabledOpacity = 0.55;
constexpr qreal pressedScale = 0.97;
constexpr qreal focusRingWidth = 2;
constexpr qreal focusRingInset = 3;

} // namespace

GradientButton::GradientButton(const QString &label, const QString &icon, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon) {
    setText(label);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(AppTheme::font(15, QFont::DemiBold));

    QColor shadowColour = QColor::fromRgba(AppTheme::primary);
    shadowColour.setAlphaF(0.2f);
    m_shadow = new ShadowLayer(this, {shadowColour, 14, QPointF(0, 6), AppTheme::controlRadius});
    // Hands over the starting look, so that the shadow matches the button before an animation has
    // run.
    m_shadow->setBoxLook(m_opacity, m_scale);

    m_opacityAnimation = new QVariantAnimation(this);
    m_opacityAnimation->setDuration(animationMs);
    connect(m_opacityAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_opacity = v.toReal();
        _lookChanged();
    });
    m_scaleAnimation = new QVariantAnimation(this);
    m_scaleAnimation->setDuration(animationMs);
    connect(m_scaleAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_scale = v.toReal();
        _lookChanged();
    });
    m_spinner = new QVariantAnimation(this);
    m_spinner->setStartValue(0);
    m_spinner->setEndValue(360);
    m_spinner->setDuration(900);
    // Loops until setLoading(false) stops it.
    m_spinner->setLoopCount(-1);
    connect(m_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_spinnerAngle = v.toInt();
        update();
    });

    connect(this, &QAbstractButton::pressed, this,
            [this] { _animate(m_scaleAnimation, m_scale, pressedScale); });
    connect(this, &QAbstractButton::released, this,
            [this] { _animate(m_scaleAnimation, m_scale, 1.0); });
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (!isEnabled() || !m_onPressed)
            return;
        // A copy runs: the handler may replace itself, which must not destroy it mid-call.
        const std::function<void()> action = m_onPressed;
        action();
    });
    setFixedHeight(m_height);
    // Has to follow the creation of the animations: with no action yet this disables the button,
    // and changeEvent() then uses them.
    _updateEnabled();
}

void GradientButton::setOnPressed(std::function<void()> onPressed) {
    m_onPressed = std::move(onPressed);
    _updateEnabled();
}

void GradientButton::setLoading(bool loading) {
    if (m_loading == loading)
        return;
    m_loading = loading;
    if (m_loading)
        m_spinner->start();
    else
        m_spinner->stop();
    // Without an action the button is disabled either way and no change event comes, so the swap
    // of icon and spinner needs the repaint below.
    _updateEnabled();
    update();
}

void GradientButton::setButtonHeight(int height) {
    m_height = height;
    setFixedHeight(height);
    updateGeometry();
}

void GradientButton::setIconName(const QString &icon) {
    m_icon = icon;
    update();
}

QSize GradientButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    // Icon, gap, label and 48 px of room at the sides: a label of 72 px gives 148.
    return {20 + 8 + textWidth + 48, m_height};
}

QSize GradientButton::minimumSizeHint() const {
    return sizeHint();
}

// The enabled state is worked out afresh here, so a setEnabled() from outside lasts only until the
// action or the loading state next changes.
void GradientButton::_updateEnabled() {
    const bool enabled = !m_loading && m_onPressed;
    // setDown() emits no released signal; the scale is brought back by changeEvent() instead.
    if (!enabled && isDown())
        setDown(false);
    setEnabled(enabled);
}

void GradientButton::changeEvent(QEvent *event) {
    if (event->type() == QEvent::EnabledChange) {
        // isEnabled() also counts the parents, so the button fades when the page around it is
        // disabled.
        _animate(m_opacityAnimation, m_opacity, isEnabled() ? 1.0 : disabledOpacity);
        if (!isEnabled())
            _animate(m_scaleAnimation, m_scale, 1.0);
    }
    QAbstractButton::changeEvent(event);
}

void GradientButton::_lookChanged() {
    if (ShadowLayer *shadow = m_shadow)
        shadow->setBoxLook(m_opacity, m_scale);
    update();
}

// Starts from the value drawn now, so a reversal does not jump: released halfway through the
// press, the scale goes from about 0.985 back to 1.
void GradientButton::_animate(QVariantAnimation *animation, qreal from, qreal to) {
    // Stops even when nothing is left to animate, or a running animation would carry the value on
    // to its old target.
    animation->stop();
    if (!isVisible()) {
        // Nothing to animate before the first show: take the end value at once.
        (animation == m_opacityAnimation ? m_opacity : m_scale) = to;
        _lookChanged();
        return;
    }
    if (qFuzzyCompare(from, to))
        return;
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->start();
}

void GradientButton::focusInEvent(QFocusEvent *event) {
    // Focus that came by keyboard is shown; focus that a click or the program gave keeps the
    // button's look. Focus that returns with the window stays as it was.
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        m_focusByKeyboard = true;
        break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
        break;
    default:
        m_focusByKeyboard = false;
        break;
    }
    QAbstractButton::focusInEvent(event);
}

void GradientButton::mousePressEvent(QMouseEvent *event) {
    // A click on a button that already has the focus brings no focusInEvent(), so the ring is
    // dropped here.
    m_focusByKeyboard = false;
    QAbstractButton::mousePressEvent(event);
}

void GradientButton::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // animateClick() presses and releases the button, so Enter shows the same shrinking as a
        // tap and reaches the same clicked handler.
        if (isEnabled())
            animateClick();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void GradientButton::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    const QRectF box = QRectF(rect());
    // Scales about the centre: at 0.97 a button 200 px wide draws in 3 px on each side. Scaling
    // alone would pull it towards the top left corner.
    painter.translate(box.center());
    painter.scale(m_scale, m_scale);
    painter.translate(-box.center());

    painter.setPen(Qt::NoPen);
    painter.setBrush(AppTheme::brandGradient(box));
    painter.drawRoundedRect(box, AppTheme::controlRadius, AppTheme::controlRadius);

    const int glyphSize = m_loading ? 18 : 20;
    const int gap = 8;
    const QFontMetrics metrics(font());
    const int textWidth = metrics.horizontalAdvance(text());
    const qreal contentWidth = glyphSize + gap + textWidth;
    // Icon, gap and label are centred as one group. In a box 300 px wide with a label of 72 px the
    // group is 100 wide, so the icon starts at 100 and the label at 128; with the smaller spinner
    // they start at 101 and 127.
    const qreal left = box.center().x() - contentWidth / 2;
    const QRectF iconRect(left, box.center().y() - glyphSize / 2.0, glyphSize, glyphSize);
    if (m_loading) {
        QPen pen(Qt::white, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // drawArc() counts in sixteenths of a degree, counter-clockwise from three o'clock; the
        // minus sign makes the three-quarter arc turn clockwise. The rectangle is inset by half
        // the pen's width.
        painter.drawArc(iconRect.adjusted(1, 1, -1, -1), -m_spinnerAngle * 16, 270 * 16);
    } else {
        Icons::paint(painter, iconRect, m_icon, glyphSize, Qt::white);
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRectF(iconRect.right() + gap, box.top(), textWidth + 2, box.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());

    if (hasFocus() && m_focusByKeyboard) {
        painter.setPen(QPen(QColor(255, 255, 255, 230), focusRingWidth));
        painter.setBrush(Qt::NoBrush);
        const qreal inset = focusRingInset;
        // The corner radius shrinks by the same inset, so the ring runs parallel to the button's
        // edge.
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset),
                                AppTheme::controlRadius - inset, AppTheme::controlRadius - inset);
    }
}
