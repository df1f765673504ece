#pragma once

#include <QWidget>

// The window's content: the side bar and the stack of the six pages.
class AppShell : public QWidget {
    Q_OBJECT
public:
    explicit AppShell(QWidget *parent = nullptr);
};
