#include "pages/home_page.h"

#include "api/douyin_api.h"
#include "pages/page_routes.h"
#include "pages/tool_layout.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/navigator.h"
#include "widgets/result_card.h"
#include "widgets/snack_bar.h"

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

ToolPageLook homeLook() {
    ToolPageLook look;
    look.title = QStringLiteral("解析抖音分享文案");
    look.hint = QStringLiteral("打开抖音 → 分享 → 复制链接，粘贴到这里");
    look.maxLines = 5;
    look.actionLabel = QStringLiteral("开始解析");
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
    _showSession();
}

QCoro::Task<> HomePage::_parse() {
    return runTool(m_state, &DouyinApi::parse, QStringLiteral("解析失败，请稍后重试"));
}

QWidget *HomePage::buildResult() {
    return m_state.result() ? new ResultCard(*m_state.result()) : nullptr;
}

void HomePage::_toast() {
    showSnackBar(this, QStringLiteral("剪贴板没有内容"));
}

void HomePage::_showSession() {
    const std::optional<UserProfile> &profile = scope().auth().state().value();
    setHeaderTag(profile ? new RemainTag(profile->remainCount) : nullptr);

    // No saved account (also while it is still being read) means a guest.
    const bool guest = !scope().account().state().value().has_value();
    if (guest != (toolLayout()->notice() != nullptr))
        toolLayout()->setNotice(guest ? _guestTip() : nullptr);
}

QWidget *HomePage::_guestTip() {
    auto *box = new QFrame;
    box->setObjectName(QStringLiteral("guestNotice"));
    QColor border = QColor::fromRgba(AppTheme::primary);
    border.setAlphaF(0.35f);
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

void HomePage::_openLoginPage() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(createLoginPage(scope()));
}
