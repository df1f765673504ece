#pragma once

#include <QWidget>

class ProviderScope;
class QStackedWidget;

// The window's home: the side bar on the left, a 1 px divider, and the stack of the six
// pages, kept alive for the whole run; only the selected one is visible. The first page is
// created with the shell; the other five, in side-bar order, right after the shell's first
// frame has been painted (or as soon as one of them is asked for), so that the window shows
// without waiting for pages nobody sees yet.
class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(ProviderScope &scope, QWidget *parent = nullptr);

    // The selected position (0-5); 0 at creation, changed by the side bar's tiles and by
    // showPage().
    int currentIndex() const { return _index; }
    // Page `index`, created first if it does not exist yet (with the pages before it).
    QWidget *page(int index);
    QWidget *currentPage() const;
    static int pageCount();
    // Selects page `index` (0-5) as tapping its tile in the side bar does.
    void showPage(int index);

signals:
    void currentIndexChanged(int index);

private:
    void _buildDesktop();
    void _buildPages(int last);
    void _select(int index);

    ProviderScope &m_scope;
    int _index = 0;
    QList<QWidget *> m_tiles;
    QStackedWidget *m_pages = nullptr;
};
