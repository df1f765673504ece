#pragma once

#include <QWidget>

class QHBoxLayout;
class QPushButton;

// The frame of a page: the page background, a 24 px inset, and a "返回" button above the
// body exactly when the page lies above another page on the navigator.
class PageScaffold : public QWidget {
    Q_OBJECT
public:
    explicit PageScaffold(QWidget *body = nullptr, QWidget *parent = nullptr);

    QWidget *body() const { return m_body; }
    // Replaces the body; the previous one is deleted.
    void setBody(QWidget *body);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _updateBackButton();

    QWidget *m_backRow = nullptr;
    QPushButton *m_back = nullptr;
    QHBoxLayout *m_bodyRow = nullptr;
    QWidget *m_body = nullptr;
};
