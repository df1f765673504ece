/*
 * Builds the input card that the tool pages share and gives it to ToolLayout, which places it with
 * the result area. The constructor creates the widgets first and calls showStatus and showResult
 * last, as both reach into them. From then on a derived page drives the frame: its onAction starts
 * a call through runTool, which shows the page's state in the card by showStatus and, after a
 * success, passes the widget from buildResult to showResult. Pasting and the way to the member
 * page run beside that path and leave the state alone.
 */
#include "pages/tool_page.h"

#include "pages/page_labels.h"
#include "pages/page_routes.h"
#include "pages/tool_layout.h"
#include "platform/platform_factory.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/app_card.h"
#include "widgets/empty_view.h"
#include "widgets/gradient_button.h"
#include "widgets/navigator.h"
#include "widgets/text_area.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Shared by the primary button and "粘贴", so that the two stand level in their row.
constexpr int buttonHeight = 50;

// A box whose only child sits `top` px below its top edge; hidden with its child.
QWidget *spacedBox(QWidget *child, int top, QWidget *parent) {
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    // The gap is a margin inside the box rather than a spacing in the card's column, so hiding the
    // box removes the gap with it.
    layout->setContentsMargins(0, top, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(child, 0, Qt::AlignLeft);
    return box;
}

} // namespace

ToolPage::ToolPage(ProviderScope &scope, const ToolPageLook &look, QWidget *parent)
    : PageScaffold(nullptr, parent)
    , m_scope(scope)
    , m_look(look) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_header = new QHBoxLayout;
    m_header->setContentsMargins(0, 0, 0, 0);
    auto *title = makeLabel(look.title, 16, QFont::DemiBold, AppTheme::textDark, content);
    title->setObjectName(QStringLiteral("toolTitle"));
    // The stretch of 1 gives the title the spare width, which pushes a tag added later by
    // setHeaderTag to the right end.
    m_header->addWidget(title, 1);
    column->addLayout(m_header);
    column->addSpacing(14);

    m_input = new TextArea(look.hint, 3, look.maxLines, content);
    m_input->setObjectName(QStringLiteral("toolInput"));
    column->addWidget(m_input);
    column->addSpacing(14);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(12);
    m_action = new GradientButton(look.actionLabel, look.actionIcon, content);
    m_action->setObjectName(QStringLiteral("toolAction"));
    m_action->setButtonHeight(buttonHeight);
    m_action->setOnPressed([this] { onAction(); });
    buttons->addWidget(m_action, 1);
    auto *paste = new QPushButton(QStringLiteral("粘贴"), content);
    paste->setObjectName(QStringLiteral("pasteButton"));
    paste->setProperty("variant", QStringLiteral("outlined"));
    paste->setIcon(
        Icons::icon(QStringLiteral("content_paste"), 18, QColor::fromRgba(AppTheme::textDark)));
    paste->setIconSize(QSize(18, 18));
    paste->setFixedHeight(buttonHeight);
    paste->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    paste->setCursor(Qt::PointingHandCursor);
    // The returned task is dropped and the coroutine runs on without it, so _paste itself has to
    // notice when the page is gone.
    connect(paste, &QPushButton::clicked, this, [this] { _paste(); });
    buttons->addWidget(paste);
    column->addLayout(buttons);

    m_error = makeLabel(QString(), 13, QFont::Normal, AppTheme::error, content);
    m_error->setObjectName(QStringLiteral("toolError"));
    m_error->setWordWrap(true);
    m_error->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_errorBox = spacedBox(m_error, 12, content);
    // spacedBox aligns its child to the left, which holds it to its preferred width; clearing the
    // alignment lets the label span the card, so that a long message wraps at the card's edge.
    static_cast<QVBoxLayout *>(m_errorBox->layout())->setAlignment(m_error, Qt::Alignment());
    column->addWidget(m_errorBox);

    m_recharge = new QPushButton(QStringLiteral("去充值"), content);
    m_recharge->setObjectName(QStringLiteral("rechargeButton"));
    m_recharge->setProperty("variant", QStringLiteral("text"));
    m_recharge->setIcon(
        Icons::icon(QStringLiteral("currency_exchange"), 18, QColor::fromRgba(AppTheme::primary)));
    m_recharge->setIconSize(QSize(18, 18));
    m_recharge->setCursor(Qt::PointingHandCursor);
    connect(m_recharge, &QPushButton::clicked, this, &ToolPage::_openMemberPage);
    m_rechargeBox = spacedBox(m_recharge, 6, content);
    column->addWidget(m_rechargeBox);

    auto *card = new AppCard(content, QMargins(18, 18, 18, 18));
    card->setObjectName(QStringLiteral("inputCard"));
    m_layout = new ToolLayout(card);
    setBody(m_layout);
    // A default status is idle and without an error, so this hides the error and recharge boxes;
    // the null result below puts up the empty view.
    showStatus(ToolPageStatus());
    showResult(nullptr);
}

void ToolPage::setHeaderTag(QWidget *tag) {
    // Without this check, setting the current tag again would delete it and then add the deleted
    // widget to the header.
    if (tag == m_tag)
        return;
    delete m_tag;
    m_tag = tag;
    if (tag)
        m_header->addWidget(tag, 0, Qt::AlignVCenter);
}

void ToolPage::setActionLabel(const QString &label) {
    m_action->setText(label);
}

void ToolPage::styleTag(QLabel *tag) {
    tag->setFont(AppTheme::font(12, QFont::DemiBold));
    QColor fill = QColor::fromRgba(AppTheme::primary);
    fill.setAlphaF(0.10f);
    // The alpha is written on the 0 to 255 scale like the colour channels, so a tenth opaque comes
    // out as about 25.
    tag->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, %5);"
                                      " border-radius: 11px; padding: 3px 10px; }")
                           .arg(QColor::fromRgba(AppTheme::primary).name())
                           .arg(fill.red())
                           .arg(fill.green())
                           .arg(fill.blue())
                           .arg(fill.alpha()));
    tag->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Sets every part from the status as a whole, so it can follow any transition, and calling it
// twice changes nothing.
void ToolPage::showStatus(const ToolPageStatus &status) {
    m_action->setLoading(status.busy());
    m_error->setText(status.error().value_or(QString()));
    m_errorBox->setVisible(status.error().has_value());
    m_rechargeBox->setVisible(status.error().has_value() && status.needsRecharge());
}

void ToolPage::showResult(QWidget *result) {
    if (result) {
        m_layout->setResult(result, false);
        return;
    }
    // Here `fill` is true, so the empty view takes the area's whole height, while a result above
    // sits at the top.
    m_layout->setResult(new EmptyView(m_look.emptyIcon, m_look.emptyTitle, m_look.emptySubtitle),
                        true);
}

QString ToolPage::_trimmedInput() const {
    return m_input->toPlainText().trimmed();
}

QCoro::Task<> ToolPage::_paste() {
    // The page may be destroyed while the clipboard is being read. This pointer lives in the
    // coroutine's frame, not in the page, so it can still be asked afterwards; no member may be
    // touched before that check.
    const QPointer<ToolPage> self(this);
    QString text;
    try {
        text = co_await platform().getClipboard();
    } catch (...) {
        // A clipboard that cannot be read counts as an empty one.
        text.clear();
    }
    if (!self)
        co_return;
    // The text is not trimmed here: a clipboard of three spaces replaces the field's text, and
    // only runTool trims it to nothing, which start then refuses.
    if (text.isEmpty())
        onEmptyClipboard();
    else
        m_input->replaceText(text);
}

void ToolPage::_openMemberPage() {
    if (Navigator *navigator = Navigator::of(this))
        navigator->push(createMemberPage(m_scope));
}
