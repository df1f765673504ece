#pragma once

#include <QPointer>
#include <QVariant>
#include <QWidget>
#include <qcoro/qcorotask.h>

class PageTransition;
class QStackedLayout;

// The window-level stack of pages. Its first page (the home, the shell) stays at the bottom;
// a pushed page covers the whole navigator and stays until it is popped, which hands a
// result to whoever awaits the push. Popped pages are deleted. A push and a pop play a short
// transition (PageTransition) unless the desktop asks for less animation; the page takes the
// keyboard at once either way.
class Navigator : public QWidget {
    Q_OBJECT
public:
    explicit Navigator(QWidget *home, QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `widget` (itself or an ancestor), or null.
    static Navigator *of(const QWidget *widget);

    // Shows `page` over everything; completes with the result given to `pop` (an invalid
    // QVariant when the page is closed without one, or the navigator goes away first).
    // Callers that do not need the result may drop the task.
    QCoro::Task<QVariant> push(QWidget *page);
    // Closes the top page with `result`; false when only the home page is left.
    bool pop(const QVariant &result = {});
    // Closes the top page when it may be closed (any page above the home page may).
    bool maybePop() { return pop(); }

    int depth() const;
    QWidget *top() const;
    // True when the page that contains `widget` has another page below it.
    bool hasPageBelow(const QWidget *widget) const;

signals:
    void stackChanged();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Route;
    int _indexOf(const QWidget *widget) const;
    bool _animates() const;

    QStackedLayout *m_stack = nullptr;
    QList<Route *> m_routes;
    QPointer<PageTransition> m_transition;
};
