#pragma once

#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

// The navigator's page change, drawn over it for a moment from pictures of the pages: a pushed
// page slides in a little from the right while it fades in over the page it covers; a closed
// page slides out the same way while it fades out over the page below, which is already live.
// The pages themselves are in place from the start (they take the keyboard at once); this
// layer lets every click through and deletes itself when it has played.
class PageTransition : public QWidget {
public:
    enum class Kind { Push, Pop };
    static constexpr int durationMs = 250;

    // `covered`: the page under a pushed one (ignored for a pop); `moving`: the page that comes
    // or goes. Plays at once over the whole of `host`.
    PageTransition(QWidget *host, Kind kind, const QPixmap &covered, const QPixmap &moving);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    QPixmap m_covered;
    QPixmap m_moving;
    qreal m_progress = 0; // 0 at the start, 1 at the end
    QVariantAnimation *m_animation = nullptr;
};
