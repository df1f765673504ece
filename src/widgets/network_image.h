#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

// An image fetched from an http(s) address through the shared image cache, scaled to
// cover its rectangle (cropped, not stretched) with rounded corners. While it loads it
// shows the placeholder widget, or nothing; when there is no address, the address is not
// http(s), or it fails to load, it shows the fallback widget, or nothing.
class NetworkImage : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Loading, Loaded, Failed };
    Q_ENUM(State)

    explicit NetworkImage(QWidget *parent = nullptr);

    void setUrl(const QString &url);
    QString url() const { return m_url; }
    void setRadius(qreal radius);
    // Keeps the image only at the size it is drawn (fetched scaled, for the view's size and
    // device pixel ratio at the time), for a view of fixed size in a long list.
    void setKeepsDrawnSizeOnly(bool only);
    // Widgets shown while loading and on failure; the view takes them over.
    void setPlaceholder(QWidget *placeholder);
    void setFallback(QWidget *fallback);

    State state() const { return m_state; }
    QImage image() const { return m_image; }

signals:
    void stateChanged(NetworkImage::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QCoro::Task<> _load(QUrl url, int generation);
    void _setState(State state);
    // Puts `widget` in `slot` (deleting the previous one) as a child covering the view.
    void _adopt(QPointer<QWidget> &slot, QWidget *widget);

    QString m_url;
    qreal m_radius = 0;
    bool m_drawnSizeOnly = false;
    State m_state = State::Empty;
    QImage m_image;
    QPixmap m_scaled;
    int m_generation = 0;
    QPointer<QWidget> m_placeholder;
    QPointer<QWidget> m_fallback;
};
