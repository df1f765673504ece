/*
 * Turns the shared tool page into one that extracts the speech of a video: it supplies the
 * wording, a fixed price tag, the call and the card for the result. A press on the primary button
 * reaches _extract, which gives m_state and DouyinApi::transcribe to runTool. After a success
 * runTool stores the result in m_state and asks buildResult for a new TranscribeCard, which the
 * result area then shows.
 */
#include "pages/transcribe_page.h"

#include "api/douyin_api.h"
#include "pages/page_labels.h"
#include "platform/platform_factory.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/app_card.h"
#include "widgets/elided_label.h"
#include "widgets/plain_label.h"
#include "widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A function, so that the finished look can be passed to the base constructor before the page's
// own members exist.
ToolPageLook transcribeLook() {
    ToolPageLook look;
    look.title = QStringLiteral("提取视频文案");
    look.hint = QStringLiteral("粘贴抖音分享文案，识别视频中的语音内容");
    look.maxLines = 4;
    look.actionLabel = QStringLiteral("提取文案");
    look.actionIcon = QStringLiteral("text_fields");
    look.emptyIcon = QStringLiteral("outlined:text_fields");
    look.emptyTitle = QStringLiteral("等待提取");
    look.emptySubtitle = QStringLiteral("粘贴抖音分享文案，消耗积分提取文案");
    return look;
}

// The recognised speech: title and "复制", the information line, a divider and the text.
class TranscribeCard : public AppCard {
public:
    explicit TranscribeCard(const TranscribeResult &result)
        : AppCard(nullptr, QMargins(18, 18, 18, 18))
        , m_text(result.text) {
        setObjectName(QStringLiteral("transcribeCard"));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        auto *title = new ElidedLabel(
            result.title.isEmpty() ? QStringLiteral("文案内容") : result.title, 2, content);
        title->setObjectName(QStringLiteral("transcribeTitle"));
        title->setFont(AppTheme::font(15, QFont::DemiBold));
        setLabelColor(title, AppTheme::textDark);
        // The title takes the spare width, and "复制" keeps to the top edge of the row when the
        // title is the taller of the two.
        row->addWidget(title, 1, Qt::AlignVCenter);
        auto *copy = new QPushButton(QStringLiteral("复制"), content);
        copy->setObjectName(QStringLiteral("copyTranscript"));
        copy->setProperty("variant", QStringLiteral("text"));
        copy->setIcon(
            Icons::icon(QStringLiteral("content_copy"), 16, QColor::fromRgba(AppTheme::primary)));
        copy->setIconSize(QSize(16, 16));
        copy->setCursor(Qt::PointingHandCursor);
        QObject::connect(copy, &QPushButton::clicked, this, [this] { _copy(); });
        row->addWidget(copy, 0, Qt::AlignTop);
        column->addLayout(row);

        const QString information = TranscribePage::informationLine(result);
        if (!information.isEmpty()) {
            // The spacing is added together with the line; outside this branch a result without
            // information would have 20 px (8 + 12) above the divider instead of 12.
            column->addSpacing(8);
            auto *info = new PlainLabel(information, content);
            info->setObjectName(QStringLiteral("transcribeInfo"));
            info->setFont(AppTheme::font(12));
            setLabelColor(info, AppTheme::textGrey);
            column->addWidget(info);
        }

        column->addSpacing(12);
        auto *divider = new QWidget(content);
        divider->setObjectName(QStringLiteral("transcribeDivider"));
        divider->setFixedHeight(1);
        // A plain child widget paints no background of its own; this makes it fill itself with the
        // palette's Window colour, which is what draws the line.
        divider->setAutoFillBackground(true);
        QPalette palette = divider->palette();
        palette.setColor(QPalette::Window, QColor::fromRgba(AppTheme::divider));
        divider->setPalette(palette);
        column->addWidget(divider);
        column->addSpacing(12);

        // Rich text only for the 1.7 line height; the text itself is escaped and kept as is.
        const QString shown = result.text.isEmpty() ? QStringLiteral("未识别到内容") : result.text;
        auto *text = new QLabel(content);
        text->setObjectName(QStringLiteral("transcribeText"));
        text->setTextFormat(Qt::RichText);
        // pre-wrap keeps the transcript's line breaks and runs of spaces, which rich text would
        // otherwise fold into single spaces.
        text->setText(QStringLiteral("<div style=\"line-height:170%; white-space:pre-wrap;\">") +
                      shown.toHtmlEscaped() + QStringLiteral("</div>"));
        // The label's text() returns the markup, so the words as shown are kept here in plain
        // form.
        text->setProperty("plainText", shown);
        text->setWordWrap(true);
        text->setFont(AppTheme::font(14));
        setLabelColor(text, AppTheme::textDark);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        text->setContextMenuPolicy(Qt::DefaultContextMenu);
        text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(text);
        setChild(content);
    }

private:
    // Copies the text as the service sent it, even when empty.
    QCoro::Task<> _copy() {
        // The card may be deleted while the clipboard is being written, for instance when a new
        // result replaces it. The copy still counts then, but there is no widget left to show the
        // message on.
        const QPointer<TranscribeCard> self(this);
        try {
            co_await platform().setClipboard(m_text);
        } catch (...) {
            co_return; // nothing was copied: no message
        }
        if (self)
            showSnackBar(this, QStringLiteral("文案已复制"));
    }

    // Kept apart from the label, which holds escaped markup and, for an empty transcript, a
    // placeholder that must not be copied.
    QString m_text;
};

} // namespace

TranscribePage::TranscribePage(ProviderScope &scope, QWidget *parent)
    : ToolPage(scope, transcribeLook(), parent) {
    setObjectName(QStringLiteral("transcribePage"));
    // Created without a parent: the header's layout gives it one in setHeaderTag, and the page
    // deletes it if another tag takes its place.
    auto *tag = new QLabel(QStringLiteral("5 积分/次"));
    tag->setObjectName(QStringLiteral("priceTag"));
    styleTag(tag);
    setHeaderTag(tag);
}

QString TranscribePage::informationLine(const TranscribeResult &result) {
    // A duration of "01:20" and a processing time of "3s" give "时长 01:20 · 耗时 3s"; without the
    // processing time the line ends after "01:20".
    if (result.duration.isEmpty() && result.processingTime.isEmpty())
        return {};
    QString line = QStringLiteral("时长 ") + result.duration;
    if (!result.processingTime.isEmpty())
        line += QStringLiteral(" · 耗时 ") + result.processingTime;
    return line;
}

QCoro::Task<> TranscribePage::_extract() {
    // m_state is passed by reference and lives as long as the page; after the call runTool checks
    // that the page still exists before it writes to the state again.
    return runTool(m_state, &DouyinApi::transcribe, QStringLiteral("提取失败，请稍后重试"));
}

QWidget *TranscribePage::buildResult() {
    // runTool calls this after storing a result, so there is a value by then; a null return would
    // make showResult put up the empty view.
    return m_state.result() ? new TranscribeCard(*m_state.result()) : nullptr;
}
