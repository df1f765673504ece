/*
 * A scroll area that can be pulled down past its top, by mouse drag or wheel, to ask for a
 * refresh. Both inputs feed _setPull, which keeps m_pull and places the spinner to match. A drag
 * decides on release, in _release; the wheel has no release, so it decides as soon as the
 * threshold is reached, and m_wheelRest drops an unfinished pull after a pause.
 */
#include "widgets/pull_refresh_area.h"

#include "widgets/progress_spinner.h"

#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

constexpr int indicatorSize = 36;
constexpr qreal indicatorStroke = 2.5;
// A drag moves the pull by half its distance, so that pulling feels held back.
constexpr qreal dragResistance = 0.5;
// One wheel notch (120 eighths of a degree) pulls this far: two notches reach the threshold.
constexpr qreal pullPerNotch = PullRefreshArea::pullThreshold / 2;
constexpr int wheelRestMs = 400;

} // namespace

PullRefreshArea::PullRefreshArea(QWidget *parent)
    : QScrollArea(parent) {
    setObjectName(QStringLiteral("pullRefreshArea"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_indicator = new ProgressSpinner(indicatorSize, indicatorStroke, this);
    m_indicator->setObjectName(QStringLiteral("pullIndicator"));
    m_indicator->setDisc(true);
    m_indicator->hide();
    m_wheelRest.setSingleShot(true);
    m_wheelRest.setInterval(wheelRestMs);
    connect(&m_wheelRest, &QTimer::timeout, this, [this] { _setPull(0); });
}

void PullRefreshArea::mousePressEvent(QMouseEvent *event) {
    if (event->button() != Qt::LeftButton) {
        QScrollArea::mousePressEvent(event);
        return;
    }
    m_dragging = true;
    m_dragStartY = event->position().y();
    m_dragStartValue = verticalScrollBar()->value();
    event->accept();
}

void PullRefreshArea::mouseMoveEvent(QMouseEvent *event) {
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        QScrollArea::mouseMoveEvent(event);
        return;
    }
    QScrollBar *bar = verticalScrollBar();
    // Where the scroll bar would be if the content followed the pointer. With a minimum of 0,
    // starting at 30 and dragging down 130 gives -100: the bar stops at 0 and the pull becomes 50.
    const qreal wanted = m_dragStartValue - (event->position().y() - m_dragStartY);
    if (wanted < bar->minimum()) {
        bar->setValue(bar->minimum());
        _setPull((bar->minimum() - wanted) * dragResistance);
    } else {
        bar->setValue(int(wanted));
        _setPull(0);
    }
    event->accept();
}

void PullRefreshArea::mouseReleaseEvent(QMouseEvent *event) {
    if (!m_dragging || event->button() != Qt::LeftButton) {
        QScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_dragging = false;
    _release();
    event->accept();
}

void PullRefreshArea::wheelEvent(QWheelEvent *event) {
    QScrollBar *bar = verticalScrollBar();
    const int up = event->angleDelta().y();
    // Anything but turning up at the top is plain scrolling and cancels a pull.
    if (up <= 0 || bar->value() > bar->minimum()) {
        _setPull(0);
        QScrollArea::wheelEvent(event);
        return;
    }
    // Turning further up at the top pulls the content down.
    const qreal pull = m_pull + up / 120.0 * pullPerNotch;
    if (pull >= pullThreshold) {
        // The pull is cleared before the signal, so the next notch starts from zero.
        m_wheelRest.stop();
        _setPull(0);
        emit refreshRequested();
    } else {
        _setPull(pull);
        m_wheelRest.start();
    }
    event->accept();
}

void PullRefreshArea::resizeEvent(QResizeEvent *event) {
    QScrollArea::resizeEvent(event);
    // Centres the spinner again in the new width; the pull itself stays.
    _setPull(m_pull);
}

void PullRefreshArea::_setPull(qreal pull) {
    m_pull = std::max<qreal>(0, pull);
    if (m_pull <= 0) {
        m_indicator->hide();
        return;
    }
    // The spinner slides in from above the top edge and fills its arc as the pull grows.
    const qreal shown = std::min(m_pull, pullThreshold * 1.5);
    // A pull of 10 gives -18, so the lower half of the spinner shows below the top edge.
    const int y = int(shown - indicatorSize) + 8;
    const QRect area = viewport()->geometry();
    m_indicator->move(area.x() + (area.width() - indicatorSize) / 2, area.y() + y);
    // At most 0.9, so the arc stays open even at the threshold; the value is never negative here,
    // which would make the spinner turn.
    m_indicator->setProgress(std::min<qreal>(1.0, m_pull / pullThreshold) * 0.9);
    m_indicator->show();
    m_indicator->raise();
}

void PullRefreshArea::_release() {
    // Read first, since _setPull(0) clears m_pull.
    const bool farEnough = m_pull >= pullThreshold;
    _setPull(0);
    if (farEnough)
        emit refreshRequested();
}
