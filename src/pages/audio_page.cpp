/*
 * Extracts the audio of a shared work and offers it for saving. onAction() starts the API call
 * through runTool(), which is given m_state; buildResult() makes a card from the result held
 * there, and the card's button leads back to _download(), which saves under the name from
 * fileNameFor(). m_state is thus the one link between extracting, showing and saving.
 */
#include "pages/audio_page.h"

#include "api/douyin_api.h"
#include "pages/page_labels.h"
#include "theme/app_theme.h"
#include "utils/file_saver.h"
#include "widgets/app_card.h"
#include "widgets/elided_label.h"
#include "widgets/gradient_button.h"
#include "widgets/icon_box.h"
#include "widgets/network_image.h"

#include <functional>

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int coverSize = 84;

ToolPageLook audioLook() {
    ToolPageLook look;
    look.title = QStringLiteral("提取视频音频");
    look.hint = QStringLiteral("粘贴抖音分享文案，提取其中的音频");
    look.maxLines = 4;
    look.actionLabel = QStringLiteral("提取音频");
    look.actionIcon = QStringLiteral("music_note");
    look.emptyIcon = QStringLiteral("outlined:music_note");
    look.emptyTitle = QStringLiteral("等待提取");
    look.emptySubtitle = QStringLiteral("粘贴抖音分享文案，消耗积分提取音频");
    return look;
}

// The extracted audio: cover, title and "下载音频".
class AudioResultCard : public AppCard {
public:
    // `result` is read only during construction; the card keeps no reference to it and reaches the
    // page through `onDownload` alone.
    AudioResultCard(const AudioResult &result, std::function<void()> onDownload)
        : AppCard(nullptr, QMargins(18, 18, 18, 18)) {
        setObjectName(QStringLiteral("audioResultCard"));
        auto *content = new QWidget;
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);

        auto *row = new QHBoxLayout;
        row->setSpacing(14);
        // Either kind of cover ends up in this pointer, so the name and the 84 by 84 size are set
        // once below and the row looks the same with or without a picture.
        QWidget *cover = nullptr;
        if (result.coverUrl.isEmpty()) {
            cover = new IconBox(QStringLiteral("music_note"), 32, content);
        } else {
            auto *image = new NetworkImage(content);
            image->setRadius(AppTheme::controlRadius);
            image->setFallback(new IconBox);
            image->setUrl(result.coverUrl);
            cover = image;
        }
        cover->setObjectName(QStringLiteral("audioCover"));
        cover->setFixedSize(coverSize, coverSize);
        row->addWidget(cover, 0, Qt::AlignTop);

        auto *title = new ElidedLabel(
            result.title.isEmpty() ? QStringLiteral("音频") : result.title, 2, content);
        title->setObjectName(QStringLiteral("audioTitle"));
        title->setFont(AppTheme::font(15, QFont::DemiBold));
        setLabelColor(title, AppTheme::textDark);
        row->addWidget(title, 1, Qt::AlignVCenter);
        column->addLayout(row);
        column->addSpacing(16);

        auto *download =
            new GradientButton(QStringLiteral("下载音频"), QStringLiteral("download"), content);
        download->setObjectName(QStringLiteral("downloadAudio"));
        download->setButtonHeight(50);
        download->setOnPressed(std::move(onDownload));
        column->addWidget(download);
        setChild(content);
    }
};

} // namespace

AudioPage::AudioPage(ProviderScope &scope, QWidget *parent)
    : ToolPage(scope, audioLook(), parent) {
    setObjectName(QStringLiteral("audioPage"));
    setHeaderTag(_priceTag());
}

QWidget *AudioPage::_priceTag() {
    auto *tag = new QLabel(QStringLiteral("2 积分/次"));
    tag->setObjectName(QStringLiteral("priceTag"));
    styleTag(tag);
    return tag;
}

// onAction() drops the returned task. QCoro tasks start at once and run on without an awaiter, so
// the extraction still completes.
QCoro::Task<> AudioPage::_extract() {
    return runTool(m_state, &DouyinApi::audio, QStringLiteral("提取失败，请稍后重试"));
}

QWidget *AudioPage::buildResult() {
    if (!m_state.result())
        return nullptr;
    // Captures the page, not the result: the download takes what m_state holds at the moment of
    // the click.
    return new AudioResultCard(*m_state.result(), [this] { _download(); });
}

QString AudioPage::fileNameFor(const AudioResult &result) {
    // Only the address is asked for an extension; a title such as "v1.2" does not lend its ".2".
    const QString ext = extensionOf(result.downloadUrl);
    return sanitizeFileName(result.title, ext.isEmpty() ? QStringLiteral(".mp3") : ext);
}

QCoro::Task<> AudioPage::_download() {
    if (!m_state.result())
        co_return;
    // A copy, because the save below can stay suspended while the user chooses a folder, and
    // another extraction may replace the result in m_state meanwhile.
    const AudioResult result = *m_state.result();
    try {
        co_await saveFileWithDialog(this, fileNameFor(result), result.downloadUrl);
    } catch (...) {
        // A directory chooser that failed counts as a cancelled one.
    }
}
