/*
 * Builds the card for one parsed work from top to bottom: cover, title, author and, for works of
 * type 1, a row per play line. Pressing a row's download button runs its PlayLineCheck; the
 * check's changed signal refreshes the row, its failed signal raises a message, and its callback
 * opens the save dialog. Rows are linked downwards, so that a failed line can offer the one below
 * it. Copying and saving are coroutines that can outlast the row, so nothing after an await
 * touches the row without a guard.
 */
#include "widgets/result_card.h"

#include "platform/platform_factory.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "utils/file_saver.h"
#include "utils/web_address.h"
#include "widgets/elided_label.h"
#include "widgets/icon_box.h"
#include "widgets/icon_button.h"
#include "widgets/network_image.h"
#include "widgets/plain_label.h"
#include "widgets/play_line_check.h"
#include "widgets/progress_spinner.h"
#include "widgets/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace {

// QColor::fromRgba keeps the alpha byte, so the leading FF is needed for an opaque mark.
constexpr QRgb okGreen = 0xFF22C55E;
constexpr int markSize = 16;
constexpr int spinnerSize = 15;

// Takes a label that already exists, so that an ElidedLabel can get the same look as a plain
// QLabel, and returns it so that creating and styling fit in one expression.
QLabel *styledLabel(const QString &text, int pixelSize, QFont::Weight weight, QRgb rgb,
                    QLabel *label) {
    label->setText(text);
    setLabelLook(label, pixelSize, weight, rgb);
    return label;
}

// One play line: "线路 N", its host, the mark of the last check, copy, and check-and-download.
class PlayUrlRow : public QWidget {
public:
    // `index` counts from 1, as the user sees it. The class is local to this source file, so its
    // object names and dynamic properties are what other code can find a row and read its state
    // by.
    PlayUrlRow(int index, const QString &url, const QString &fileName, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_index(index)
        , m_url(url)
        , m_fileName(fileName) {
        setObjectName(QStringLiteral("playUrlRow"));
        setProperty("index", index);
        setProperty("fileName", fileName);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(0);

        auto *label = styledLabel(QStringLiteral("线路 %1").arg(index), 12, QFont::DemiBold,
                                  AppTheme::primary, new QLabel(this));
        label->setObjectName(QStringLiteral("playUrlIndex"));
        row->addWidget(label);
        row->addSpacing(10);
        auto *host = new ElidedLabel(QString(), 1, this);
        styledLabel(_host(), 12, QFont::Normal, AppTheme::textGrey, host);
        host->setObjectName(QStringLiteral("playUrlHost"));
        row->addWidget(host, 1);

        m_mark = new QLabel(this);
        m_mark->setObjectName(QStringLiteral("playUrlMark"));
        // The 16 pixel mark sits at the left of a 20 pixel label, which leaves a gap of 4 before
        // the copy button. While the label is hidden the layout gives its room to the host.
        m_mark->setFixedSize(markSize + 4, markSize);
        m_mark->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(m_mark);

        auto *copy = makeIconButton(QStringLiteral("content_copy"), QStringLiteral("复制完整地址"),
                                    18, QColor::fromRgba(AppTheme::textGrey), this);
        copy->setObjectName(QStringLiteral("playUrlCopy"));
        connect(copy, &QToolButton::clicked, this, [this] { _copy(); });
        row->addWidget(copy);

        m_download = makeIconButton(QStringLiteral("download"), QStringLiteral("检测并下载该线路"),
                                    18, QColor::fromRgba(AppTheme::primary), this);
        m_download->setObjectName(QStringLiteral("playUrlDownload"));
        // Kept because _rebuild() takes the icon off the button during a check and has to put it
        // back afterwards.
        m_downloadIcon = m_download->icon();
        // A child of the button, not of the row: it is drawn over the button, outside the row's
        // layout, and is placed in the button's coordinates.
        m_spinner = new ProgressSpinner(spinnerSize, 2, m_download);
        m_spinner->setObjectName(QStringLiteral("playUrlSpinner"));
        m_spinner->hide();
        // The callback gets the line to save from the check and returns the save as a task, so the
        // check can await it.
        m_check = new PlayLineCheck(
            index, url, [this](QString line) { return _save(std::move(line)); }, this);
        connect(m_check, &PlayLineCheck::changed, this, [this] { _rebuild(); });
        connect(m_check, &PlayLineCheck::failed, this,
                [this](const QString &text) { _offerNext(text); });
        connect(m_download, &QToolButton::clicked, this, [this] { m_check->run(); });
        row->addWidget(m_download);
        // Sets the first state. It reads the check, mark, button and spinner, so it has to come
        // after all of them are created.
        _rebuild();
    }

    // The host part of the address, with its port; a text without "/" shows whole.
    QString _host() const { return playLineHost(m_url); }

    // The row below this one, offered when this line fails.
    void setNext(PlayUrlRow *next) { m_next = next; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppTheme::fieldFill));
        painter.drawRoundedRect(QRectF(rect()), AppTheme::controlRadius, AppTheme::controlRadius);
    }

private:
    // The mark of the last check: none, a green check or a red cross.
    void _statusIcon() {
        // The outcome is also written to the "mark" property as "none", "ok" or "failed", which
        // has to change together with the picture.
        const PlayLineCheck::Outcome outcome = m_check->outcome();
        if (outcome == PlayLineCheck::Outcome::None) {
            m_mark->clear();
            m_mark->hide();
            m_mark->setProperty("mark", QStringLiteral("none"));
            return;
        }
        const bool ok = outcome == PlayLineCheck::Outcome::Usable;
        m_mark->setPixmap(
            Icons::pixmap(ok ? QStringLiteral("check_circle") : QStringLiteral("cancel"), markSize,
                          QColor::fromRgba(ok ? okGreen : AppTheme::error), devicePixelRatioF()));
        m_mark->setProperty("mark", ok ? QStringLiteral("ok") : QStringLiteral("failed"));
        m_mark->show();
    }

    // Brings the whole row in line with the check's state. It keeps no state of its own, so it can
    // run at any time and as often as the check reports a change.
    void _rebuild() {
        const bool checking = m_check->checking();
        setProperty("checking", checking);
        _statusIcon();
        // A disabled button ignores clicks, those made by click() too, so neither the user nor the
        // offer of a failed row above can start a second check here.
        m_download->setEnabled(!checking);
        m_download->setIcon(checking ? QIcon() : m_downloadIcon);
        // Centres the spinner by the size hint, which is known before the layout has given the
        // button its size. With a hint of 35 pixels the offset is (35 - 15) / 2 = 10.
        m_spinner->move((m_download->sizeHint().width() - spinnerSize) / 2,
                        (m_download->sizeHint().height() - spinnerSize) / 2);
        m_spinner->setVisible(checking);
    }

    // The row may be deleted while the clipboard call is awaited, for instance when its card is
    // replaced. The guard is therefore taken before the await and tested before `this` is used
    // again.
    QCoro::Task<> _copy() {
        const QPointer<PlayUrlRow> self(this);
        try {
            co_await platform().setClipboard(m_url);
        } catch (...) {
            co_return; // nothing was copied: no message
        }
        if (self)
            showSnackBar(this, QStringLiteral("线路 %1 地址已复制").arg(m_index));
    }

    // `url` is taken by value so that the coroutine holds its own copy while it is suspended. No
    // member is used after the await, so no guard is needed here.
    QCoro::Task<> _save(QString url) {
        try {
            co_await saveFileWithDialog(this, m_fileName, std::move(url));
        } catch (...) {
            // A directory chooser that failed counts as a cancelled one.
        }
    }

    // The message about this failed line; below it a next line is offered with "试下一条",
    // which presses that row's download button (nothing while it is checking itself).
    void _offerNext(const QString &text) {
        const QPointer<PlayUrlRow> next = m_next;
        if (!next) {
            showSnackBar(this, text);
            return;
        }
        // A newer failed line's offer replaces this one.
        showSnackBar(
            this, text, QStringLiteral("试下一条"),
            [next] {
                // Tested again at the press, because the message can stay up longer than the row
                // it points to.
                if (next)
                    next->m_download->click();
            },
            QStringLiteral("nextLineOffer"));
    }

    int m_index;
    QString m_url;
    QString m_fileName;
    PlayLineCheck *m_check = nullptr;
    QLabel *m_mark = nullptr;
    QToolButton *m_download = nullptr;
    QIcon m_downloadIcon;
    ProgressSpinner *m_spinner = nullptr;
    // Rows are siblings and do not own each other, so the link is a guarded pointer. It is null in
    // the last row.
    QPointer<PlayUrlRow> m_next;
};

} // namespace

// Returns a new box without a parent on each call, for the caller to hand on. The cover needs two
// of them, since one widget cannot serve as both placeholder and fallback.
QWidget *ResultCard::_placeholder() {
    auto *box = new IconBox(QStringLiteral("image"), 40);
    box->setObjectName(QStringLiteral("coverPlaceholder"));
    return box;
}

ResultCard::ResultCard(const DouyinDetail &detail, QWidget *parent)
    : AppCard(nullptr, QMargins(18, 18, 18, 18), parent)
    , m_detail(detail) {
    setObjectName(QStringLiteral("resultCard"));
    // Has no parent while it is being filled; setChild() at the end hands it to the card.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *cover = new NetworkImage(content);
    cover->setObjectName(QStringLiteral("resultCover"));
    cover->setFixedHeight(coverHeight);
    cover->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    cover->setRadius(AppTheme::controlRadius);
    cover->setPlaceholder(_placeholder());
    cover->setFallback(_placeholder());
    cover->setUrl(detail.coverUrl);
    column->addWidget(cover);
    column->addSpacing(14);

    auto *title = new ElidedLabel(QString(), 2, content);
    // The substitute title is for the label only: the file names below are made from the title as
    // it came, even if it is empty.
    styledLabel(detail.title.isEmpty() ? QStringLiteral("未命名作品") : detail.title, 16,
                QFont::DemiBold, AppTheme::textDark, title);
    title->setObjectName(QStringLiteral("resultTitle"));
    column->addWidget(title);

    // Without a nickname the spacing is left out along with the line, so no gap remains under the
    // title.
    if (!detail.nickname.isEmpty()) {
        column->addSpacing(6);
        auto *author = new QHBoxLayout;
        author->setSpacing(5);
        auto *icon = new QLabel(content);
        icon->setPixmap(Icons::pixmap(QStringLiteral("person_outline"), 14,
                                      QColor::fromRgba(AppTheme::textGrey), devicePixelRatioF()));
        author->addWidget(icon);
        auto *nickname = new ElidedLabel(QString(), 1, content);
        styledLabel(detail.nickname, 13, QFont::Normal, AppTheme::textGrey, nickname);
        nickname->setObjectName(QStringLiteral("resultAuthor"));
        author->addWidget(nickname, 1);
        column->addLayout(author);
    }

    // The list is tested as well, so that the heading does not stand there without rows.
    if (detail.type == 1 && !detail.playUrlList.isEmpty()) {
        column->addSpacing(16);
        auto *heading = styledLabel(QStringLiteral("视频直链（某条失效时换下一条试试）"), 13,
                                    QFont::DemiBold, AppTheme::textDark, new QLabel(content));
        heading->setObjectName(QStringLiteral("playUrlHeading"));
        heading->setWordWrap(true);
        column->addWidget(heading);
        column->addSpacing(8);
        PlayUrlRow *previous = nullptr;
        for (int i = 0; i < detail.playUrlList.size(); ++i) {
            const QString &url = detail.playUrlList[i];
            // The extension is taken from each line's own address, so rows of one work can save
            // under different extensions.
            auto *row = new PlayUrlRow(i + 1, url, sanitizeFileName(detail.title, videoExtOf(url)),
                                       content);
            // A row can only be linked once the one below it exists, so each pass links the row
            // made before. For three lines this gives 1 to 2 and 2 to 3.
            if (previous)
                previous->setNext(row);
            previous = row;
            column->addWidget(row);
            column->addSpacing(6);
        }
    }
    setChild(content);
}
