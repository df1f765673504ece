#pragma once

#include <QColor>
#include <QWidget>

class QVariantAnimation;

// A circular progress indicator: a turning arc while it runs, or a fixed arc showing how far
// something has come (a pull that is not yet far enough). It turns only while visible.
class ProgressSpinner : public QWidget {
    Q_OBJECT
public:
    ProgressSpinner(int diameter, qreal stroke, QWidget *parent = nullptr);

    // 0..1 draws a fixed arc of that share of the circle; a negative value turns.
    void setProgress(qreal progress);
    qreal progress() const { return m_progress; }
    void setColor(const QColor &color);
    // A white disc behind the arc, for a spinner that floats over content.
    void setDisc(bool disc);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void _updateAnimation();

    int m_diameter;
    qreal m_stroke;
    qreal m_progress = -1;
    bool m_disc = false;
    QColor m_color;
    int m_angle = 0;
    QVariantAnimation *m_turn = nullptr;
};
