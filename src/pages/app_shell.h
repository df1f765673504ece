#pragma once

#include <QWidget>

class ProviderScope;
class QStackedWidget;

// The window's home: the side bar on the left, a 1 px divider, and the stack of the six
// pages, all created at once and kept alive; only the selected one is visible.
class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(ProviderScope &scope, QWidget *parent = nullptr);

    // The selected position (0-5); 0 at creation, changed only through the side bar.
    int currentIndex() const { return _index; }
    QWidget *page(int index) const;
    QWidget *currentPage() const;
    static int pageCount();
    // Selects page `index` (0-5) as tapping its tile in the side bar does.
    void showPage(int index);

signals:
    void currentIndexChanged(int index);

private:
    void _buildDesktop(ProviderScope &scope);
    void _select(int index);

    int _index = 0;
    QList<QWidget *> m_tiles;
    QStackedWidget *m_pages = nullptr;
};
