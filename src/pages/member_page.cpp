/*
 * Shows the points balance, the price list and the recharge notes, following two state holders
 * from the provider scope. A change in the account state rewrites one text on the balance card,
 * while a change in the points configuration rebuilds the rows of both other cards from scratch.
 * The row builders first ask for loading or failure rows, and read the configuration when there
 * are none. Copying the site address runs as a coroutine that can outlast the page.
 */
#include "pages/member_page.h"

#include "pages/member_cards.h"
#include "pages/page_labels.h"
#include "platform/platform_factory.h"
#include "store/auth_provider.h"
#include "store/points_config_provider.h"
#include "store/provider_scope.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "utils/build_config.h"
#include "utils/log.h"
#include "widgets/app_card.h"
#include "widgets/scroll_area.h"
#include "widgets/snack_bar.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int rowGap = 12;

// No length is passed, so fromUtf16() reads up to a terminating zero and the constant must end
// with one. The label and the clipboard both take their text from here and so agree.
QString siteUrl() {
    return QString::fromUtf16(veldo::build::siteUrl);
}

QPushButton *makeAccentTextButton(const QString &label, const QString &icon, const QString &name) {
    auto *button = new QPushButton(label);
    button->setObjectName(name);
    button->setProperty("variant", QStringLiteral("text"));
    button->setIcon(Icons::icon(icon, 18, QColor::fromRgba(AppTheme::primary)));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A card's column: its title, then a holder for the rows that follow the price list.
QWidget *makeCardColumn(const QString &title, QVBoxLayout *&rows) {
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(makeLabel(title, 15, QFont::DemiBold, AppTheme::textDark, column));
    // Handed out through the reference for later refilling. The column's layout owns it, so the
    // caller's pointer is valid no longer than the column.
    rows = new QVBoxLayout;
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(rowGap);
    layout->addLayout(rows);
    return column;
}

// Replaces the rows of `layout` with `rows`.
void replaceRows(QVBoxLayout *layout, const QList<QWidget *> &rows) {
    // takeAt() gives up ownership of the item and returns null once the layout is empty, which
    // ends the loop. Deleting the item doesn't delete its widget, so the widget is dealt with
    // separately.
    while (QLayoutItem *item = layout->takeAt(0)) {
        // A row may be the button whose press led here: it goes once the press is over.
        if (QWidget *widget = item->widget()) {
            // Deletion waits for the event loop, so the old row is hidden and detached at once;
            // otherwise it could still show among the new ones.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    // The new rows arrive without a parent; adding them to the installed layout gives them one,
    // and with it an owner.
    for (QWidget *row : rows)
        layout->addWidget(row);
}

} // namespace

MemberPage::MemberPage(ProviderScope &scope, QWidget *parent)
    : PageScaffold(nullptr, parent)
    , m_scope(scope) {
    setObjectName(QStringLiteral("memberPage"));
    QScrollArea *scroll = makeVerticalScrollArea();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The balance card keeps its shadow in its bottom margin, which is the 18 below it.
    m_balance = new BalanceCard(content);
    column->addWidget(m_balance);

    auto *billing = new AppCard(makeCardColumn(QStringLiteral("计费说明"), m_billing),
                                QMargins(18, 18, 18, 18), content);
    billing->setObjectName(QStringLiteral("billingCard"));
    column->addWidget(billing);
    column->addSpacing(18);

    QWidget *rechargeColumn = makeCardColumn(QStringLiteral("充值说明"), m_recharge);
    auto *actionRow = new QHBoxLayout;
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(8);
    QPushButton *copy =
        makeAccentTextButton(QStringLiteral("复制官网地址"), QStringLiteral("content_copy"),
                             QStringLiteral("copySiteUrl"));
    // The lambda merely starts the member coroutine, which keeps the page pointer in its own frame
    // and so doesn't depend on the lambda's captures after suspending.
    connect(copy, &QPushButton::clicked, this, [this] { _copySiteUrl(); });
    actionRow->addWidget(copy);
    auto *address = makeLabel(siteUrl(), 13, QFont::Normal, AppTheme::textGrey, rechargeColumn);
    address->setObjectName(QStringLiteral("siteUrl"));
    address->setTextInteractionFlags(Qt::TextSelectableByMouse);
    actionRow->addWidget(address, 1);
    // The cast relies on makeCardColumn() installing a QVBoxLayout. The action row goes into this
    // outer layout and not into m_recharge, which is emptied at each configuration change, so the
    // copy button and address stay in place.
    static_cast<QVBoxLayout *>(rechargeColumn->layout())->addLayout(actionRow);
    auto *recharge = new AppCard(rechargeColumn, QMargins(18, 18, 18, 18), content);
    recharge->setObjectName(QStringLiteral("rechargeCard"));
    column->addWidget(recharge);
    // Takes up spare height, so the cards stay at the top when the page is taller than its
    // content.
    column->addStretch(1);

    // QScrollArea needs the content's layout to be in place before setWidget(), or the content may
    // not show; it also takes ownership of the content.
    scroll->setWidget(content);
    setBody(scroll);

    // Each part follows its own state holder, so a new balance leaves the rows (and the
    // keyboard focus on them) alone.
    connect(&m_scope.auth(), &AuthController::changed, this,
            [this] { m_balance->setBalanceText(_balanceText()); });
    connect(&m_scope.pointsConfig(), &PointsConfigProvider::changed, this,
            &MemberPage::_redrawConfig);
    // The signals report later changes, so the current state is drawn once by hand. This has to
    // follow the creation of the balance card and both row layouts, which these calls use.
    m_balance->setBalanceText(_balanceText());
    _redrawConfig();
}

void MemberPage::_redrawConfig() {
    replaceRows(m_billing, _billingRows());
    replaceRows(m_recharge, _rechargeRows());
}

QString MemberPage::_balanceText() const {
    const std::optional<UserProfile> &profile = m_scope.auth().state().value();
    // A missing profile gives the same waiting text whatever the reason. The unlimited case must
    // be tested before the number is formatted, or a negative count would be printed as points; a
    // count of 120 gives "120 积分".
    if (!profile)
        return QStringLiteral("正在获取账户信息…");
    // A negative balance means use without limit, as the mine page says too.
    if (profile->hasUnlimitedUse())
        return unlimitedBalanceText();
    return QString::number(profile->remainCount) + QStringLiteral(" 积分");
}

QWidget *MemberPage::_benefit(const QString &icon, const QString &text) {
    return makeBenefitRow(icon, text);
}

QWidget *MemberPage::_retryRow() {
    QPushButton *retry = makeAccentTextButton(QStringLiteral("重新获取"), QStringLiteral("refresh"),
                                              QStringLiteral("retryConfig"));
    // The click changes no row itself: the rows are rebuilt when the provider emits changed. Both
    // cards can show this button, and either one acts on the same provider, so one press serves
    // both.
    connect(retry, &QPushButton::clicked, this, [this] { m_scope.pointsConfig().invalidate(); });
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(retry);
    // Keeps the button at its natural width on the left.
    layout->addStretch(1);
    return row;
}

QList<QWidget *> MemberPage::_configStateRows(const QString &loadingText,
                                              const QString &failureText) {
    const auto &state = m_scope.pointsConfig().state();
    // Loading is tested before the value, so a reload shows the waiting row even if a value is
    // still held. Not loading and without a value counts as failure. An empty list therefore tells
    // the caller that a value is present.
    if (state.isLoading())
        return {_benefit(QStringLiteral("hourglass_top"), loadingText)};
    if (!state.value())
        return {_benefit(QStringLiteral("error_outline"), failureText), _retryRow()};
    return {};
}

QList<QWidget *> MemberPage::_billingRows() {
    QList<QWidget *> rows =
        _configStateRows(QStringLiteral("计费说明获取中…"), QStringLiteral("计费说明获取失败"));
    if (!rows.isEmpty())
        return rows;
    // Dereferencing depends on the check above: an empty list from _configStateRows() means the
    // optional is filled. Moving this line up would break the loading and failure cases.
    const PointsConfig &config = *m_scope.pointsConfig().state().value();
    const QString perCall = QStringLiteral(" 积分/次");
    rows << _benefit(QStringLiteral("currency_exchange"),
                     QStringLiteral("按次扣积分，解析失败自动退回"))
         << _benefit(QStringLiteral("auto_awesome"),
                     QStringLiteral("视频解析 ") + QString::number(config.douyinDetail) + perCall)
         << _benefit(QStringLiteral("music_note"),
                     QStringLiteral("音频提取 ") + QString::number(config.douyinAudio) + perCall)
         << _benefit(QStringLiteral("text_fields"), QStringLiteral("文案提取 ") +
                                                        QString::number(config.douyinTranscribe) +
                                                        perCall);
    // With a gift of zero or less the row is left out, so the card never promises a gift of 0
    // points.
    if (config.loginGift > 0)
        rows << _benefit(QStringLiteral("card_giftcard"), QStringLiteral("每日登录送 ") +
                                                              QString::number(config.loginGift) +
                                                              QStringLiteral(" 积分"));
    return rows;
}

QList<QWidget *> MemberPage::_rechargeRows() {
    QList<QWidget *> rows =
        _configStateRows(QStringLiteral("充值说明获取中…"), QStringLiteral("充值说明获取失败"));
    if (!rows.isEmpty())
        return rows;
    const PointsConfig &config = *m_scope.pointsConfig().state().value();
    rows << _benefit(QStringLiteral("verified"), QStringLiteral("积分永久有效"));
    // A rate of 10 reads "1 元 = 10 积分"; zero or less drops the row.
    if (config.rate > 0)
        rows << _benefit(QStringLiteral("swap_horiz"), QStringLiteral("1 元 = ") +
                                                           QString::number(config.rate) +
                                                           QStringLiteral(" 积分"));
    // Packages keep the order of the list, and an empty list adds no rows. Name "A", amount 30 and
    // text "B" give "A ¥30（B）"; without a text the brackets go too.
    for (const PointsPackage &package : config.packages) {
        QString text = package.name + QStringLiteral(" ¥") + QString::number(package.amount);
        if (!package.text.isEmpty())
            text += QStringLiteral("（") + package.text + QStringLiteral("）");
        rows << _benefit(QStringLiteral("sell"), text);
    }
    // These rows don't depend on the rate or the packages, so they close the list even when both
    // are absent.
    rows << _benefit(QStringLiteral("credit_card"), QStringLiteral("官网充值后本端自动到账"))
         << _benefit(QStringLiteral("person_outline"),
                     QStringLiteral("游客积分绑定本机，充值需先登录账号"));
    return rows;
}

QCoro::Task<> MemberPage::_copySiteUrl() {
    // Taken before the first suspension, because the page may be destroyed while the clipboard
    // call is pending and a plain pointer wouldn't show that.
    QPointer<MemberPage> self(this);
    bool copied = false;
    try {
        co_await platform().setClipboard(siteUrl());
        copied = true;
    } catch (...) {
        // Catching everything here turns a failure into a message for the user; nobody awaits this
        // task, so an escaping exception would reach no caller. The log line uses no member and
        // can run before the page is checked.
        qCWarning(lcVeldo) << "copying the site address failed";
    }
    // From here on the page itself is used, so a destroyed page ends the coroutine without a
    // message, even if the copy succeeded.
    if (!self)
        co_return;
    showSnackBar(this, copied ? QStringLiteral("官网地址已复制，请在浏览器打开充值")
                              : QStringLiteral("复制失败，请稍后重试"));
}
