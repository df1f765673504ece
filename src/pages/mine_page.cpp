/*
 * Builds the user's page once as three cards in a scrolling column, then only rewrites the
 * changing parts. The card builders store pointers to those parts, and _redraw fills them from the
 * auth and account states at the start and on each change signal. Clicks go the other way: refresh
 * calls the auth controller, the entries push new pages through the Navigator, and the session
 * entry either opens the login page or starts the sign-out coroutine. That coroutine can outlast
 * the page, so it checks for it after each wait.
 */
#include "pages/mine_page.h"

#include "api/api_client.h"
#include "api/session_storage.h"
#include "pages/mine_entry.h"
#include "pages/page_labels.h"
#include "pages/page_routes.h"
#include "platform/platform_factory.h"
#include "store/auth_provider.h"
#include "store/provider_scope.h"
#include "theme/app_theme.h"
#include "utils/build_config.h"
#include "utils/log.h"
#include "widgets/app_card.h"
#include "widgets/confirm_dialog.h"
#include "widgets/icon_button.h"
#include "widgets/navigator.h"
#include "widgets/network_image.h"
#include "widgets/scroll_area.h"
#include "widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

MinePage::MinePage(ProviderScope &scope, QWidget *parent)
    : PageScaffold(nullptr, parent)
    , m_scope(scope) {
    setObjectName(QStringLiteral("minePage"));
    QScrollArea *scroll = makeVerticalScrollArea();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(_headerCard());
    column->addWidget(_entryCard());
    column->addWidget(_infoCard());
    column->addStretch(1);
    scroll->setWidget(content);
    setBody(scroll);

    connect(&m_scope.auth(), &AuthController::changed, this, &MinePage::_redraw);
    connect(&m_scope.account(), &AccountController::changed, this, &MinePage::_redraw);
    // The first fill must come after the cards are built, because _redraw writes through m_name,
    // m_balance, m_avatar, m_sessionEntry and m_accountValue without a null check.
    _redraw();
}

QWidget *MinePage::_avatar() {
    return makeDefaultAvatar();
}

QWidget *MinePage::_headerCard() {
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_avatar = new NetworkImage(row);
    m_avatar->setObjectName(QStringLiteral("mineAvatar"));
    m_avatar->setFixedSize(56, 56);
    m_avatar->setRadius(28);
    m_avatar->setFallback(_avatar());
    layout->addWidget(m_avatar);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    m_name = makeLabel(QString(), 16, QFont::DemiBold, AppTheme::textDark, row);
    m_name->setObjectName(QStringLiteral("mineName"));
    texts->addWidget(m_name);
    m_balance = makeLabel(QString(), 12, QFont::Normal, AppTheme::textGrey, row);
    m_balance->setObjectName(QStringLiteral("mineBalance"));
    texts->addWidget(m_balance);
    layout->addLayout(texts, 1);

    QToolButton *refresh = makeIconButton(QStringLiteral("refresh"), QStringLiteral("刷新"), 20,
                                          QColor::fromRgba(AppTheme::textGrey), row);
    refresh->setObjectName(QStringLiteral("mineRefresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { m_scope.auth().refresh(); });
    layout->addWidget(refresh);
    auto *card = new AppCard(row, QMargins(18, 18, 18, 18));
    card->setObjectName(QStringLiteral("mineHeader"));
    return card;
}

QWidget *MinePage::_entryCard() {
    auto *list = new QWidget;
    auto *layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *member =
        new MineEntry(QStringLiteral("workspace_premium"), QStringLiteral("积分中心"), list);
    member->setObjectName(QStringLiteral("mineEntryMember"));
    connect(member, &MineEntry::clicked, this, [this] { _push(createMemberPage(m_scope)); });
    layout->addWidget(member);
    auto *history = new MineEntry(QStringLiteral("history"), QStringLiteral("解析记录"), list);
    history->setObjectName(QStringLiteral("mineEntryHistory"));
    connect(history, &MineEntry::clicked, this, [this] { _push(createHistoryPage(m_scope)); });
    layout->addWidget(history);
    // Text and icon here are the guest's; _redraw swaps both when an account is present, so this
    // one entry serves for signing in and out.
    m_sessionEntry = new MineEntry(QStringLiteral("login"), QStringLiteral("登录 / 注册"), list);
    m_sessionEntry->setObjectName(QStringLiteral("mineEntrySession"));
    connect(m_sessionEntry, &MineEntry::clicked, this, &MinePage::_signInOrOut);
    layout->addWidget(m_sessionEntry);
    auto *card = new AppCard(list, QMargins(0, 6, 0, 6));
    card->setObjectName(QStringLiteral("mineEntries"));
    return card;
}

// Appends a label and value pair to `card` and returns the value label, so that the caller can
// name it or keep it for later updates. The card's layout must be a QVBoxLayout, since the cast
// below is unchecked.
QLabel *MinePage::_infoRow(QWidget *card, const QString &label, const QString &value) {
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 8);
    row->addWidget(makeLabel(label, 13, QFont::Normal, AppTheme::textGrey, card));
    row->addStretch(1);
    QLabel *valueLabel = makeLabel(value, 13, QFont::Normal, AppTheme::textDark, card);
    row->addWidget(valueLabel);
    static_cast<QVBoxLayout *>(card->layout())->addLayout(row);
    return valueLabel;
}

QWidget *MinePage::_infoCard() {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(
        makeLabel(QStringLiteral("客户端信息"), 13, QFont::DemiBold, AppTheme::textDark, column));
    layout->addSpacing(10);
    // Left empty here, as the account can change while the page lives; the platform and version
    // rows are written once.
    m_accountValue = _infoRow(column, QStringLiteral("账号"), QString());
    m_accountValue->setObjectName(QStringLiteral("mineAccount"));
    _infoRow(column, QStringLiteral("运行平台"), platform().platformName())
        ->setObjectName(QStringLiteral("minePlatform"));
    _infoRow(column, QStringLiteral("版本"), QString::fromUtf16(veldo::build::clientVersion))
        ->setObjectName(QStringLiteral("mineVersion"));
    auto *card = new AppCard(column, QMargins(18, 18, 18, 18));
    card->setObjectName(QStringLiteral("mineInfo"));
    return card;
}

// Profile and account are separate and either may be absent. With an account but no profile, the
// page shows the account as the name, an empty balance, no avatar address and the sign-out entry.
void MinePage::_redraw() {
    const std::optional<UserProfile> &profile = m_scope.auth().state().value();
    const std::optional<QString> &account = m_scope.account().state().value();

    // A nickname comes first, then the account, then the guest text. An empty nickname counts as
    // none, so the name line does not go blank for it.
    QString name;
    if (profile && !profile->nickname.isEmpty())
        name = profile->nickname;
    else if (account)
        name = *account;
    else
        name = QStringLiteral("游客（未登录）");
    m_name->setText(name);

    // Stays empty without a profile, which clears the balance of a user who has just signed out.
    QString balance;
    if (profile)
        balance = profile->hasUnlimitedUse()
                      ? unlimitedBalanceText()
                      : QStringLiteral("积分 ") + QString::number(profile->remainCount);
    m_balance->setText(balance);
    m_avatar->setUrl(profile ? profile->avatar : QString());

    // The account alone decides this, the same test as in _signInOrOut, so the entry's wording
    // matches what a click does.
    const bool signedIn = account.has_value();
    m_sessionEntry->setText(signedIn ? QStringLiteral("退出登录") : QStringLiteral("登录 / 注册"));
    m_sessionEntry->setIconName(signedIn ? QStringLiteral("logout") : QStringLiteral("login"));
    m_accountValue->setText(account.value_or(QStringLiteral("未登录（游客）")));
}

// Takes over `page`, which arrives without a parent. With no Navigator above this widget nobody
// would own it, so it is deleted here.
void MinePage::_push(QWidget *page) {
    Navigator *navigator = Navigator::of(this);
    if (!navigator) {
        delete page;
        return;
    }
    navigator->push(page);
}

// The account is read at the click, not remembered from the last redraw. The task from
// _confirmSignOut is dropped on purpose: a QCoro task starts at once and runs on without its
// handle.
void MinePage::_signInOrOut() {
    if (m_scope.account().state().value())
        _confirmSignOut();
    else
        _push(createLoginPage(m_scope));
}

QCoro::Task<> MinePage::_confirmSignOut() {
    // The page may be destroyed while the dialog is open or the sign-out runs. The coroutine goes
    // on regardless, so `this` may be used after a co_await only once this pointer has been
    // tested.
    QPointer<MinePage> self(this);
    const std::optional<bool> answer = co_await askConfirmation(
        this, QStringLiteral("退出登录"),
        QStringLiteral("退出后将回到游客身份，解析记录与积分余额以账号为准，重新登录即可恢复。"),
        QStringLiteral("取消"), QStringLiteral("退出"));
    // An empty optional also differs from true, so a dialog closed without an answer stops here
    // just like "取消".
    if (!self || answer != true)
        co_return;
    // Carries the message out of the handlers, so that all three kinds of failure end in the same
    // report below. It stays empty on success.
    std::optional<QString> failure;
    try {
        co_await m_scope.account().signOut();
    } catch (const StorageException &e) {
        failure = e.message;
    } catch (const ApiException &e) {
        failure = e.message;
    } catch (...) {
        failure = QStringLiteral("请稍后重试");
    }
    // Success needs no step here, because the page redraws itself on AccountController::changed.
    if (!self || !failure)
        co_return;
    // The stores could not be cleared: the account stays signed in, and the user is told.
    qCWarning(lcVeldo) << "sign-out failed";
    showSnackBar(this, QStringLiteral("退出登录失败：") + *failure);
}
