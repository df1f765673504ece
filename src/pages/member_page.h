#pragma once

#include "widgets/page_scaffold.h"

#include <QList>
#include <qcoro/qcorotask.h>

class BalanceCard;
class ProviderScope;
class QVBoxLayout;

// The points centre: the balance, the price list ("计费说明") and the recharge information
// ("充值说明") with the web site's address to copy. It holds no state of its own: it draws
// what authProvider and pointsConfigProvider publish, again whenever either changes.
class MemberPage : public PageScaffold {
    Q_OBJECT
public:
    explicit MemberPage(ProviderScope &scope, QWidget *parent = nullptr);

private:
    void _redrawConfig();
    QString _balanceText() const;
    QList<QWidget *> _billingRows();
    QList<QWidget *> _rechargeRows();
    QWidget *_benefit(const QString &icon, const QString &text);
    QWidget *_retryRow();
    // The loading row, or the failure row with its retry button; nothing once a price list
    // is held.
    QList<QWidget *> _configStateRows(const QString &loadingText, const QString &failureText);
    QCoro::Task<> _copySiteUrl();

    ProviderScope &m_scope;
    BalanceCard *m_balance = nullptr;
    QVBoxLayout *m_billing = nullptr;
    QVBoxLayout *m_recharge = nullptr;
};
