#include "widgets/navigator.h"

#include "platform/platform_factory.h"
#include "widgets/page_transition.h"

#include <QApplication>
#include <QStackedLayout>
#include <qcoro/qcorosignal.h>

// One pushed page and the result that its pop hands back. Emits `finished` once, on pop or
// when the navigator goes away. The awaiting coroutine resumes through a queued call bound
// to the route, so the route has no parent and goes only once that call has arrived (a
// route deleted before, even by a deferred delete, would drop the call and leave the
// caller waiting for ever).
class Navigator::Route : public QObject {
    Q_OBJECT
public:
    Route(QWidget *routePage, QObject *parent)
        : QObject(parent)
        , page(routePage) {}
    void finish(const QVariant &result) {
        if (m_done)
            return;
        m_done = true;
        emit finished(result);
    }

    QPointer<QWidget> page;
    // Where the keyboard focus was when the page was pushed; it goes back there on pop.
    QPointer<QWidget> focusBefore;

signals:
    void finished(const QVariant &result);

private:
    bool m_done = false;
};

Navigator::Navigator(QWidget *home, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("navigator"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(home);
}

Navigator::~Navigator() {
    // Every awaiting caller resumes (without a result) once control is back in the event loop.
    const auto routes = m_routes;
    m_routes.clear();
    for (Route *route : routes)
        route->finish({});
}

Navigator *Navigator::of(const QWidget *widget) {
    for (auto *w = const_cast<QWidget *>(widget); w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    }
    return nullptr;
}

QCoro::Task<QVariant> Navigator::push(QWidget *page) {
    auto *route = new Route(page, nullptr);
    route->focusBefore = QApplication::focusWidget();
    m_routes.append(route);
    delete m_transition;
    const bool animates = _animates();
    const QPixmap covered = animates ? top()->grab() : QPixmap();
    m_stack->addWidget(page);
    m_stack->setCurrentWidget(page);
    page->setFocus();
    if (animates)
        m_transition = new PageTransition(this, PageTransition::Kind::Push, covered, page->grab());
    emit stackChanged();
    const QVariant result = co_await qCoro(route, &Route::finished);
    route->deleteLater();
    co_return result;
}

bool Navigator::pop(const QVariant &result) {
    if (m_routes.isEmpty())
        return false;
    Route *route = m_routes.takeLast();
    delete m_transition;
    const QPixmap leaving = _animates() && route->page ? route->page->grab() : QPixmap();
    if (route->page) {
        m_stack->removeWidget(route->page);
        route->page->hide();
        route->page->deleteLater();
    }
    m_stack->setCurrentIndex(m_stack->count() - 1);
    if (route->focusBefore && route->focusBefore->isVisible())
        route->focusBefore->setFocus(Qt::OtherFocusReason);
    if (!leaving.isNull())
        m_transition = new PageTransition(this, PageTransition::Kind::Pop, QPixmap(), leaving);
    emit stackChanged();
    route->finish(result);
    return true;
}

bool Navigator::_animates() const {
    return isVisible() && !platform().reducedMotion();
}

void Navigator::resizeEvent(QResizeEvent *event) {
    // The pictures no longer fit: the pages show as they are.
    delete m_transition;
    QWidget::resizeEvent(event);
}

int Navigator::depth() const {
    return m_stack->count();
}

QWidget *Navigator::top() const {
    return m_stack->widget(m_stack->count() - 1);
}

int Navigator::_indexOf(const QWidget *widget) const {
    for (int i = 0; i < m_stack->count(); ++i) {
        const QWidget *page = m_stack->widget(i);
        if (page == widget || page->isAncestorOf(widget))
            return i;
    }
    return -1;
}

bool Navigator::hasPageBelow(const QWidget *widget) const {
    return _indexOf(widget) > 0;
}

#include "navigator.moc"
