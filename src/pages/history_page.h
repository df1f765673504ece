#pragma once

#include "api/models/user.h"
#include "widgets/page_scaffold.h"

#include <optional>

#include <QDateTime>
#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

class ProviderScope;

// The works the user has parsed, newest first as the service lists them (one request of at
// most 50): a spinner while loading, "加载失败" with "重试", "暂无记录", or a list of
// cards. The list (and the empty view) reloads when pulled down beyond its top.
//
// The page also reloads when it is shown after a tool call has succeeded or the signed-in
// account has changed since its last load, so that the shell's instance, built at start-up,
// never goes on showing a stale list or another account's works.
class HistoryPage : public PageScaffold {
    Q_OBJECT
public:
    explicit HistoryPage(ProviderScope &scope, QWidget *parent = nullptr);

    // "2024-03-01 08:05" in local time (the year unpadded, the other fields padded to two
    // digits by padTwo, no seconds); empty for no time.
    static QString _format(const std::optional<QDateTime> &time);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QCoro::Task<> _load();
    void _buildBody();
    QWidget *_buildList();
    // True when a tool call succeeded or the account changed since the last load started.
    bool _isStale() const;

    ProviderScope &m_scope;
    bool _loading = true;
    std::optional<QString> _error;
    QList<HistoryItem> _items;

    // What the newest load was started for, and which load that is (an older load that
    // ends later is dropped).
    quint64 m_loadedActivity = 0;
    std::optional<QString> m_loadedAccount;
    int m_generation = 0;
};
