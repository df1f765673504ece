#include "widgets/page_transition.h"

#include <QPainter>
#include <QVariantAnimation>

namespace {

// How far the moving page travels, as a share of the width.
constexpr qreal slideShare = 0.06;

} // namespace

PageTransition::PageTransition(QWidget *host, Kind kind, const QPixmap &covered,
                               const QPixmap &moving)
    : QWidget(host)
    , m_kind(kind)
    , m_covered(covered)
    , m_moving(moving) {
    setObjectName(QStringLiteral("pageTransition"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(host->rect());

    m_animation = new QVariantAnimation(this);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic); // quick at first, then settling
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, &QObject::deleteLater);
    show();
    raise();
    m_animation->start();
}

void PageTransition::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The share of the way in: the pushed page comes in, the closed one goes out.
    const qreal in = m_kind == Kind::Push ? m_progress : 1.0 - m_progress;
    if (m_kind == Kind::Push)
        painter.drawPixmap(0, 0, m_covered);
    painter.setOpacity(in);
    painter.drawPixmap(QPointF((1.0 - in) * slideShare * width(), 0), m_moving);
}
