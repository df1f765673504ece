#pragma once

#include <QWidget>

class QLabel;

// The parts of the points centre: the balance card on the brand gradient, and the rows of
// the billing and recharge cards.

// The balance card: a medal and "积分余额" over one line of text, white on the brand
// gradient under a soft pink shadow (painted, not a graphics effect).
class BalanceCard : public QWidget {
    Q_OBJECT
public:
    explicit BalanceCard(QWidget *parent = nullptr);

    void setBalanceText(const QString &text);
    QString balanceText() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_balance = nullptr;
};

// One information row: `icon` in the accent colour on a small pale pink square, then
// `text` (14, dark).
QWidget *makeBenefitRow(const QString &icon, const QString &text, QWidget *parent = nullptr);
