#pragma once

#include "widgets/page_scaffold.h"

// Stands in for a page that is not built yet: the page's name on a card with a text field,
// in the page frame.
class PlaceholderPage : public PageScaffold {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString &name, QWidget *parent = nullptr);

    QString name() const { return m_name; }

private:
    QString m_name;
};
