/*
 * Drives the parse page from the text in its field: one link or none goes through a single parse,
 * two or more distinct ones through a batch. Both paths report through m_state, which holds the
 * busy state and any failure for either. Each edit recounts the links and updates the button and
 * the header, while the session holders' signals update the header and the guest notice. The
 * parses run as coroutines, so after a wait they check that the page still exists before touching
 * it.
 */
#include "pages/home_page.h"

#include "api/douyin_api.h"
#include "pages/page_routes.h"
#include "pages/tool_layout.h"
#include "store/batch_parse.h"
#include "store/points_config_provider.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "utils/batch_save_flow.h"
#include "utils/desktop_notice.h"
#include "utils/share_link.h"
#include "widgets/batch_view.h"
#include "widgets/navigator.h"
#include "widgets/result_card.h"
#include "widgets/snack_bar.h"
#include "widgets/text_area.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// The balance label: "不限次" for a negative count, else "积分 N".
class RemainTag : public QLabel {
public:
    explicit RemainTag(qint64 remainCount)
        : QLabel(remainCount < 0 ? QStringLiteral("不限次")
                                 : QStringLiteral("积分 %1").arg(remainCount)) {
        setObjectName(QStringLiteral("remainTag"));
        ToolPage::styleTag(this);
    }
};

const QString parseLabel = QStringLiteral("开始解析");
const QString genericFailure = QStringLiteral("解析失败，请稍后重试");

// What a batch will cost, "N 积分": the pill of the balance, drawn white with a pink edge so
// that the two read apart.
class CostTag : public QLabel {
public:
    explicit CostTag(qint64 points)
        : QLabel(QStringLiteral("%1 积分").arg(points)) {
        setObjectName(QStringLiteral("costTag"));
        setToolTip(QStringLiteral("批量解析将消耗的积分"));
        ToolPage::styleTag(this);
        QColor edge = QColor::fromRgba(AppTheme::primary);
        edge.setAlphaF(0.45f);
        setStyleSheet(QStringLiteral("QLabel { color: %1; background: white; border: 1px solid "
                                     "rgba(%2, %3, %4, %5); border-radius: 11px; "
                                     "padding: 2px 9px; }")
                          .arg(QColor::fromRgba(AppTheme::primary).name())
                          .arg(edge.red())
                          .arg(edge.green())
                          .arg(edge.blue())
                          .arg(edge.alpha()));
    }
};

ToolPageLook homeLook() {
    ToolPageLook look;
    look.title = QStringLiteral("解析抖音分享文案");
    look.hint = QStringLiteral("打开抖音 → 分享 → 复制链接，粘贴到这里");
    look.maxLines = 5;
    look.actionLabel = parseLabel;
    look.actionIcon = QStringLiteral("auto_awesome");
    look.emptyIcon = QStringLiteral("outlined:auto_awesome");
    look.emptyTitle = QStringLiteral("等待解析");
    look.emptySubtitle = QStringLiteral("粘贴抖音分享文案后点击「开始解析」");
    return look;
}

} // namespace

HomePage::HomePage(ProviderScope &scope, QWidget *parent)
    : ToolPage(scope, homeLook(), parent) {
    setObjectName(QStringLiteral("homePage"));
    // Reading both holders starts the start-up sign-in and the saved-account read.
    connect(&scope.auth(), &AuthController::changed, this, &HomePage::_showSession);
    connect(&scope.account(), &AccountController::changed, this, &HomePage::_showSession);
    connect(input(), &QPlainTextEdit::textChanged, this, &HomePage::_showMode);
    _showSession();
}

// The count is of distinct texts, so one link pasted twice is still a single parse. A field that
// yields no text goes to _parse() too.
void HomePage::onAction() {
    const QStringList texts = distinctShareTexts(input()->toPlainText());
    if (texts.size() > 1)
        _parseBatch(texts);
    else
        _parse();
}

QCoro::Task<> HomePage::_parse() {
    const QPointer<HomePage> self(this);
    co_await runTool(m_state, &DouyinApi::parse, genericFailure);
    if (self)
        _showMode(); // the field may have changed meanwhile
}

// The list is taken by value: a coroutine keeps its parameters in its own frame, while
// onAction()'s local list is gone once this call first suspends and returns.
QCoro::Task<> HomePage::_parseBatch(QStringList shareTexts) {
    const QPointer<HomePage> self(this);
    m_state.start(shareTexts.join(QLatin1Char('\n')));
    showStatus(m_state);

    auto *batch = new BatchParse(shareTexts, this);
    connect(batch, &BatchParse::parsed, this, [this] { scope().toolActivity().recordSuccess(); });
    auto *view = new BatchView(*batch, [this] { _saveAll(); });
    showResult(view); // the earlier result goes, and with it the earlier batch's view
    // The old view was built on a reference to the old batch, so the batch may go only after the
    // view. Deleting it also nulls the `running` pointer in its own coroutine.
    delete m_batch;
    m_batch = batch;
    m_batchView = view;

    // By the time the wait ends, m_batch may point to a later batch. If this one was deleted,
    // m_state belongs to the later run and must be left alone.
    const QPointer<BatchParse> running = batch;
    co_await batch->run();
    if (!self || !running)
        co_return;
    // Once for the whole batch: the balance follows every charge at once.
    scope().auth().refresh();
    // A refusal comes back as a value, not as a throw, so it is wrapped in an exception pointer to
    // go through fail(). Without a refusal, settle() ends the busy state.
    if (batch->refusal())
        m_state.fail(std::make_exception_ptr(*batch->refusal()), genericFailure);
    else
        m_state.settle();
    showStatus(m_state);
    _showMode();
    notifyWhenInactive(this, QStringLiteral("批量解析完成"), batch->summary());
}

QCoro::Task<> HomePage::_saveAll() {
    if (!m_batch || m_saving)
        co_return;
    const QPointer<HomePage> self(this);
    // The view is held apart from m_batchView, since a new batch may replace that during the wait;
    // the saving mark must be cleared on the same view it was set on.
    const QPointer<BatchView> view = m_batchView;
    m_saving = true;
    if (view)
        view->setSaving(true);
    // Nothing may escape this block: the lines after it reset m_saving, and if they were skipped
    // every later call would return at the top.
    try {
        co_await saveAllWithDialog(this, m_batch->parsedWorks());
    } catch (...) {
        // A directory chooser that failed counts as a cancelled one.
    }
    if (!self)
        co_return;
    m_saving = false;
    if (view)
        view->setSaving(false);
}

QWidget *HomePage::buildResult() {
    return m_state.result() ? new ResultCard(*m_state.result()) : nullptr;
}

void HomePage::_toast() {
    showSnackBar(this, QStringLiteral("剪贴板没有内容"));
}

void HomePage::_showMode() {
    const int links = int(distinctShareTexts(input()->toPlainText()).size());
    // 1 link gives 0 and 3 links give 3, so a value above 0 is the test for batch mode in the code
    // below and in _showTags().
    m_batchSize = links > 1 ? links : 0;
    // This runs on each edit, so the flag keeps the connection single; a second one would call
    // _showTags() twice per change.
    if (m_batchSize > 0 && !m_watchingPrices) {
        // The price list is asked for once a batch is in view.
        m_watchingPrices = true;
        connect(&scope().pointsConfig(), &PointsConfigProvider::changed, this,
                &HomePage::_showTags);
    }
    // While a run is on, the label stays as it is; both parse paths call this method again when
    // they finish.
    if (!m_state.busy())
        setActionLabel(m_batchSize > 0 ? QStringLiteral("批量解析（%1 条）").arg(m_batchSize)
                                       : parseLabel);
    _showTags();
}

void HomePage::_showTags() {
    const std::optional<UserProfile> &profile = scope().auth().state().value();
    std::optional<qint64> price;
    if (m_watchingPrices) {
        if (const std::optional<PointsConfig> &config = scope().pointsConfig().state().value())
            price = config->douyinDetail;
    }
    const bool cost = m_batchSize > 0 && price;
    // A key of cost and balance: 3 links at 2 points with 50 left give "6/50", no cost gives
    // "-1/50", and no profile either gives "-1/". The -1 keeps a missing cost apart from a cost of
    // 0. As m_shownTags starts empty, the first call always gets past the test below.
    const QString shown = QStringLiteral("%1/%2")
                              .arg(cost ? m_batchSize * *price : -1)
                              .arg(profile ? QString::number(profile->remainCount) : QString());
    if (shown == m_shownTags)
        return;
    m_shownTags = shown;
    if (!profile && !cost) {
        setHeaderTag(nullptr);
        return;
    }
    auto *tags = new QWidget;
    tags->setObjectName(QStringLiteral("headerTags"));
    auto *row = new QHBoxLayout(tags);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (cost) {
        row->addWidget(new CostTag(m_batchSize * *price));
    }
    if (profile)
        row->addWidget(new RemainTag(profile->remainCount));
    setHeaderTag(tags);
}

void HomePage::_showSession() {
    _showTags();

    // No saved account (also while it is still being read) means a guest.
    const bool guest = !scope().account().state().value().has_value();
    // The notice is touched only when the guest state and the shown notice disagree, so repeated
    // signals do not rebuild it.
    if (guest != (toolLayout()->notice() != nullptr))
        toolLayout()->setNotice(guest ? _guestTip() : nullptr);
}

QWidget *HomePage::_guestTip() {
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("guestNotice"));
    QColor border = QColor::fromRgba(AppTheme::primary);
    border.setAlphaF(0.35f);
    // The selector names this frame by id because QLabel is itself a QFrame, so a plain QFrame
    // rule would also put the border on the labels inside.
    box->setStyleSheet(QStringLiteral("QFrame#guestNotice { background: %1; border: 1px solid "
                                      "rgba(%2, %3, %4, %5); border-radius: 16px; }")
                           .arg(QColor::fromRgba(AppTheme::fieldFill).name())
                           .arg(border.red())
                           .arg(border.green())
                           .arg(border.blue())
                           .arg(border.alpha()));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 10, 10, 10);
    row->setSpacing(0);

    auto *icon = new QLabel(box);
    icon->setPixmap(Icons::pixmap(QStringLiteral("person_outline"), 20,
                                  QColor::fromRgba(AppTheme::primary), devicePixelRatioF()));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addSpacing(10);

    auto *text = new QLabel(
        QStringLiteral("当前为游客身份，解析记录与积分余额仅绑定本机，登录后跨端同步。"), box);
    text->setObjectName(QStringLiteral("guestNoticeText"));
    text->setWordWrap(true);
    text->setFont(AppTheme::font(12));
    text->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                            .arg(QColor::fromRgba(AppTheme::textGrey).name()));
    row->addWidget(text, 1);

    auto *login = new QPushButton(QStringLiteral("登录"), box);
    login->setObjectName(QStringLiteral("guestLogin"));
    login->setProperty("variant", QStringLiteral("text"));
    login->setMinimumHeight(36);
    login->setCursor(Qt::PointingHandCursor);
    connect(login, &QPushButton::clicked, this, &HomePage::_openLoginPage);
    row->addWidget(login, 0, Qt::AlignVCenter);
    return box;
}

// Nothing waits for the login page's result: a sign-in reaches this page through the changed()
// signals of the session holders. Without a navigator the press does nothing.
void HomePage::_openLoginPage() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(createLoginPage(scope()));
}
