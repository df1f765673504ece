#pragma once

#include <QMargins>
#include <QWidget>

// The white card that holds one block of a page: radius 16, a faint shadow below it,
// no outer margin; `child` sits `inset` away from the card's edges.
class AppCard : public QWidget {
    Q_OBJECT
public:
    explicit AppCard(QWidget *child = nullptr, QMargins inset = QMargins(18, 18, 18, 18),
                     QWidget *parent = nullptr);

    QWidget *child() const { return m_child; }
    // Replaces the content; the previous child is deleted.
    void setChild(QWidget *child);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child = nullptr;
};
