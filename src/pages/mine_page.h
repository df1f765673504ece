#pragma once

#include "widgets/page_scaffold.h"

#include <qcoro/qcorotask.h>

class MineEntry;
class NetworkImage;
class ProviderScope;
class QLabel;
class QWidget;

// The user's own page: who is signed in (or that the user is a guest) with the balance and
// a refresh button, the entries that open the points centre, the parse history and the
// login page (or sign out, after a confirmation), and the client's information. It keeps no
// state: it draws what authProvider and accountProvider publish, whenever either changes.
class MinePage : public PageScaffold {
    Q_OBJECT
public:
    explicit MinePage(ProviderScope &scope, QWidget *parent = nullptr);

private:
    void _redraw();
    QWidget *_avatar();
    QWidget *_headerCard();
    QWidget *_entryCard();
    QWidget *_infoCard();
    QLabel *_infoRow(QWidget *card, const QString &label, const QString &value);
    void _push(QWidget *page);
    void _signInOrOut();
    QCoro::Task<> _confirmSignOut();

    ProviderScope &m_scope;
    NetworkImage *m_avatar = nullptr;
    QLabel *m_name = nullptr;
    QLabel *m_balance = nullptr;
    MineEntry *m_sessionEntry = nullptr;
    QLabel *m_accountValue = nullptr;
};
