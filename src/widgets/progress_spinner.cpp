/*
 * Draws a ring as an arc, either turning or fixed. A negative m_progress, the initial value,
 * selects the turning one: m_turn counts from 0 to 360 once a second, and its steps store m_angle
 * and repaint. setProgress and the show and hide events pass through _updateAnimation, which
 * decides whether m_turn runs.
 */
#include "widgets/progress_spinner.h"

#include "theme/app_theme.h"

#include <QPainter>
#include <QVariantAnimation>

ProgressSpinner::ProgressSpinner(int diameter, qreal stroke, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_stroke(stroke)
    , m_color(QColor::fromRgba(AppTheme::primary)) {
    setObjectName(QStringLiteral("progressSpinner"));
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_turn = new QVariantAnimation(this);
    m_turn->setStartValue(0);
    m_turn->setEndValue(360);
    m_turn->setDuration(1000);
    m_turn->setLoopCount(-1);
    connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toInt();
        update();
    });
}

QSize ProgressSpinner::sizeHint() const {
    return {m_diameter, m_diameter};
}

void ProgressSpinner::setProgress(qreal progress) {
    m_progress = progress;
    _updateAnimation();
    update();
}

void ProgressSpinner::setColor(const QColor &color) {
    m_color = color;
    update();
}

void ProgressSpinner::setDisc(bool disc) {
    m_disc = disc;
    update();
}

void ProgressSpinner::showEvent(QShowEvent *event) {
    _updateAnimation();
    QWidget::showEvent(event);
}

void ProgressSpinner::hideEvent(QHideEvent *event) {
    _updateAnimation();
    QWidget::hideEvent(event);
}

void ProgressSpinner::_updateAnimation() {
    const bool run = m_progress < 0 && isVisible();
    if (run && m_turn->state() != QAbstractAnimation::Running)
        m_turn->start();
    else if (!run)
        m_turn->stop();
}

void ProgressSpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(rect());
    if (m_disc) {
        painter.setPen(QPen(QColor(31, 33, 50, 24), 1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(box.adjusted(0.5, 0.5, -0.5, -0.5));
    }
    // Half the stroke keeps the line's outer edge inside the widget. With a disc the ring moves in
    // by a quarter of the diameter: at 36 that is 9 on each side, leaving a ring 18 across.
    const qreal inset = m_disc ? m_diameter * 0.25 : m_stroke / 2;
    const QRectF ring = box.adjusted(inset, inset, -inset, -inset);
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    if (m_progress < 0) {
        // A three-quarter arc that turns.
        painter.drawArc(ring, -m_angle * 16, 270 * 16);
    } else {
        // drawArc counts in sixteenths of a degree, counterclockwise from three o'clock, so the
        // arc starts at the top and the minus sign fills it clockwise: 0.25 gives 1440, a quarter
        // turn.
        const int span = int(std::clamp<qreal>(m_progress, 0, 1) * 360 * 16);
        painter.drawArc(ring, 90 * 16, -span);
    }
}
