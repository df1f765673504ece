#pragma once

#include <QScrollArea>
#include <QTimer>

class ProgressSpinner;

// A vertical scroll area whose content can be pulled down beyond its top to ask for a
// reload: by dragging it with the mouse (or a touch that arrives as mouse), or by turning
// the wheel further up while it is at the top. A spinner at the top shows how far the pull
// has come; letting go past `pullThreshold` (for the wheel: reaching it) emits
// refreshRequested. Dragging also scrolls the content, like a touch list.
class PullRefreshArea : public QScrollArea {
    Q_OBJECT
public:
    static constexpr qreal pullThreshold = 72;

    explicit PullRefreshArea(QWidget *parent = nullptr);

    // How far the content is pulled beyond its top, in logical pixels.
    qreal pullDistance() const { return m_pull; }

signals:
    void refreshRequested();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _setPull(qreal pull);
    void _release();

    ProgressSpinner *m_indicator = nullptr;
    qreal m_pull = 0;
    bool m_dragging = false;
    qreal m_dragStartY = 0;
    int m_dragStartValue = 0;
    // A pull by the wheel ends when the wheel rests for a moment.
    QTimer m_wheelRest;
};
