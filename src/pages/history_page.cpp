/*
 * Loads the user's parsed works and rebuilds the body for each state. _load() enters the loading
 * state, awaits the service and stores either the items or an error, calling _buildBody() before
 * and after the wait. Construction, a stale show, "重试" and a pull all start a load, so loads can
 * overlap; m_generation lets only the newest one store its outcome.
 */
#include "pages/history_page.h"

#include "api/api_client.h"
#include "api/user_api.h"
#include "pages/history_tile.h"
#include "store/auth_provider.h"
#include "store/provider_scope.h"
#include "store/tool_activity.h"
#include "utils/date_text.h"
#include "widgets/empty_view.h"
#include "widgets/progress_spinner.h"
#include "widgets/pull_refresh_area.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int cardGap = 12;

} // namespace

HistoryPage::HistoryPage(ProviderScope &scope, QWidget *parent)
    : PageScaffold(nullptr, parent)
    , m_scope(scope) {
    setObjectName(QStringLiteral("historyPage"));
    _load();
}

QString HistoryPage::_format(const std::optional<QDateTime> &time) {
    return minuteText(time);
}

// Both values were noted when the last load started, whether or not it succeeded: a failed load
// does not make the page stale, so showing it again does not retry by itself.
bool HistoryPage::_isStale() const {
    return m_scope.toolActivity().successCount() != m_loadedActivity ||
           m_scope.account().state().value() != m_loadedAccount;
}

void HistoryPage::showEvent(QShowEvent *event) {
    PageScaffold::showEvent(event);
    if (_isStale())
        _load();
}

QCoro::Task<> HistoryPage::_load() {
    QPointer<HistoryPage> self(this);
    const int generation = ++m_generation;
    // Noted before the request: a tool call that succeeds while the list is on its way moves the
    // count, say from 3 to 4, and the next show loads again.
    m_loadedActivity = m_scope.toolActivity().successCount();
    m_loadedAccount = m_scope.account().state().value();
    _loading = true;
    _error.reset();
    _buildBody();

    QList<HistoryItem> items;
    // Kept in a local until the check below, as the page may be gone by then or belong to a newer
    // load.
    std::optional<QString> failure;
    try {
        items = co_await UserApi::history();
    } catch (const ApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = QStringLiteral("加载失败，请稍后重试");
    }
    // `self` is tested first, since m_generation cannot be read from a deleted page. If load 5
    // starts while 4 is waiting, 4 finds the number changed and leaves.
    if (!self || generation != m_generation)
        co_return;
    _loading = false;
    if (failure)
        _error = failure;
    else
        _items = std::move(items);
    _buildBody();
}

void HistoryPage::_buildBody() {
    if (_loading) {
        auto *body = new QWidget;
        body->setObjectName(QStringLiteral("historyLoading"));
        auto *layout = new QVBoxLayout(body);
        layout->addWidget(new ProgressSpinner(36, 3, body), 0, Qt::AlignCenter);
        setBody(body);
        return;
    }
    if (_error) {
        auto *retry = new QPushButton(QStringLiteral("重试"));
        retry->setObjectName(QStringLiteral("historyRetry"));
        retry->setProperty("variant", QStringLiteral("outlined"));
        retry->setMinimumHeight(44);
        retry->setCursor(Qt::PointingHandCursor);
        // Queued: the load replaces the body, this button included, which must not go while
        // its own click is being delivered.
        connect(
            retry, &QPushButton::clicked, this, [this] { _load(); }, Qt::QueuedConnection);
        setBody(new EmptyView(QStringLiteral("error_outline"), QStringLiteral("加载失败"), *_error,
                              retry));
        return;
    }
    // Queued like the retry below its own click: the load replaces this area, which is the
    // signal's sender.
    auto *area = new PullRefreshArea;
    connect(
        area, &PullRefreshArea::refreshRequested, this, [this] { _load(); }, Qt::QueuedConnection);
    if (_items.isEmpty())
        area->setWidget(new EmptyView(QStringLiteral("history"), QStringLiteral("暂无记录"),
                                      QStringLiteral("解析过的作品会显示在这里")));
    else
        area->setWidget(_buildList());
    setBody(area);
}

QWidget *HistoryPage::_buildList() {
    auto *list = new QWidget;
    list->setObjectName(QStringLiteral("historyList"));
    auto *column = new QVBoxLayout(list);
    // The tiles paint their shadows inside their own margins: the cards end up 12 apart.
    const QMargins shadow = HistoryTile::shadowMargins();
    column->setContentsMargins(0, 0, 0, 0);
    // Shadow margins of 3 and 6, for example, would leave a spacing of 3. The floor of 0 matters
    // because a layout takes a negative spacing as a request for the style's default.
    column->setSpacing(std::max(0, cardGap - shadow.top() - shadow.bottom()));
    for (const HistoryItem &item : std::as_const(_items))
        column->addWidget(new HistoryTile(item, list));
    column->addStretch(1);
    return list;
}
