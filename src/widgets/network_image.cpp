/*
 * Shows the image behind an address, fetched through ImageCache. setUrl starts a load, _load waits
 * for the result, and paintEvent draws a cropped copy that it keeps in m_scaled until the image or
 * the size changes. State changes go through _setState, which also picks the child widget to show.
 * m_generation ties a load to the request that started it, so a late answer is dropped.
 */
#include "widgets/network_image.h"

#include "utils/web_address.h"
#include "widgets/image_cache.h"

#include <QPainter>
#include <QPainterPath>

NetworkImage::NetworkImage(QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("networkImage"));
}

void NetworkImage::setUrl(const QString &url) {
    // The same address is ignored while it loads or once it has loaded; after a failure, setting
    // it again tries again.
    if (url == m_url && (m_state == State::Loading || m_state == State::Loaded))
        return;
    m_url = url;
    m_image = QImage();
    m_scaled = QPixmap();
    // Raised even when no load follows, so that a load still under way for the previous address
    // cannot overwrite the new state.
    const int generation = ++m_generation;
    const QUrl address(url);
    if (url.isEmpty() || !isWebAddress(address)) {
        _setState(url.isEmpty() ? State::Empty : State::Failed);
        return;
    }
    _setState(State::Loading);
    _load(address, generation);
}

QCoro::Task<> NetworkImage::_load(QUrl url, int generation) {
    QPointer<NetworkImage> self(this);
    const QSize drawn = m_drawnSizeOnly ? size() * devicePixelRatioF() : QSize();
    const QImage image = co_await ImageCache::shared().load(url, drawn);
    // The view may be gone after the wait, so self is tested before a member is read.
    if (!self || generation != m_generation)
        co_return;
    m_image = image;
    m_scaled = QPixmap();
    _setState(image.isNull() ? State::Failed : State::Loaded);
}

void NetworkImage::setKeepsDrawnSizeOnly(bool only) {
    // _load reads this when it starts, so set it before setUrl for the first fetch to be scaled.
    m_drawnSizeOnly = only;
}

void NetworkImage::setRadius(qreal radius) {
    m_radius = radius;
    update();
}

void NetworkImage::_adopt(QPointer<QWidget> &slot, QWidget *widget) {
    delete slot;
    slot = widget;
    if (widget) {
        widget->setParent(this);
        widget->setGeometry(rect());
        widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // The state stays the same, so this only shows or hides the new widget and emits no
    // stateChanged.
    _setState(m_state);
}

void NetworkImage::setPlaceholder(QWidget *placeholder) {
    _adopt(m_placeholder, placeholder);
}

void NetworkImage::setFallback(QWidget *fallback) {
    _adopt(m_fallback, fallback);
}

void NetworkImage::_setState(State state) {
    const bool changed = m_state != state;
    m_state = state;
    if (m_placeholder)
        m_placeholder->setVisible(state == State::Loading);
    if (m_fallback)
        m_fallback->setVisible(state == State::Failed || state == State::Empty);
    update();
    if (changed)
        emit stateChanged(state);
}

void NetworkImage::resizeEvent(QResizeEvent *event) {
    m_scaled = QPixmap();
    for (QWidget *child : {m_placeholder.data(), m_fallback.data()}) {
        if (child)
            child->setGeometry(rect());
    }
    QWidget::resizeEvent(event);
}

void NetworkImage::paintEvent(QPaintEvent *) {
    if (m_state != State::Loaded || m_image.isNull())
        return;
    const qreal ratio = devicePixelRatioF();
    if (m_drawnSizeOnly && m_scaled.isNull() && !m_image.isNull()) {
        // Fetched for a smaller size or a lower ratio than the view has now: fetch again at
        // this one, showing the smaller image meanwhile.
        const QSize target = size() * ratio;
        // m_scaled is filled below, so later paints skip this until a resize or a new image clears
        // it.
        if (m_image.width() < target.width() || m_image.height() < target.height())
            _load(QUrl(m_url), ++m_generation);
    }
    if (m_scaled.isNull()) {
        // Cover: scale until both sides fill the rectangle, then crop the middle.
        const QSize target = size() * ratio;
        const QImage scaled =
            m_image.scaled(target, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // A 400x200 image in a 100x100 view at ratio 2: the target is 200x200, the scaled image
        // stays 400x200 and the crop starts at x = 100.
        const QRect crop(
            QPoint((scaled.width() - target.width()) / 2, (scaled.height() - target.height()) / 2),
            target);
        m_scaled = QPixmap::fromImage(scaled.copy(crop));
        m_scaled.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_radius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), m_radius, m_radius);
        painter.setClipPath(clip);
    }
    painter.drawPixmap(0, 0, m_scaled);
}
