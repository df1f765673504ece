#pragma once

#include <QWidget>

// The centred placeholder of a page that has nothing to show yet (or failed): an icon in a
// tinted tile, a title, an optional grey subtitle and an optional action widget.
class EmptyView : public QWidget {
    Q_OBJECT
public:
    // `icon` names a glyph of the icon set; `action` (optional) is reparented into the view.
    EmptyView(const QString &icon, const QString &title, const QString &subtitle = {},
              QWidget *action = nullptr, QWidget *parent = nullptr);
};
