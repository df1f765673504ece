#include "widgets/result_card.h"

#include "platform/line_probe.h"
#include "platform/platform_factory.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "utils/file_saver.h"
#include "utils/web_address.h"
#include "widgets/elided_label.h"
#include "widgets/icon_box.h"
#include "widgets/icon_button.h"
#include "widgets/network_image.h"
#include "widgets/snack_bar.h"

#include <optional>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <qcoro/qcorotask.h>

namespace {

constexpr QRgb okGreen = 0xFF22C55E;
constexpr int markSize = 16;
constexpr int spinnerSize = 15;

QString colour(QRgb rgb) {
    return QColor::fromRgba(rgb).name(QColor::HexRgb);
}

QLabel *styledLabel(const QString &text, int pixelSize, QFont::Weight weight, QRgb rgb,
                    QLabel *label) {
    label->setText(text);
    label->setFont(AppTheme::font(pixelSize, weight));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour(rgb)));
    return label;
}

// A small circular spinner drawn over the download button while it checks.
class Spinner : public QWidget {
public:
    explicit Spinner(QWidget *parent)
        : QWidget(parent) {
        setFixedSize(spinnerSize, spinnerSize);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        m_turn = new QVariantAnimation(this);
        m_turn->setStartValue(0);
        m_turn->setEndValue(360);
        m_turn->setDuration(900);
        m_turn->setLoopCount(-1);
        connect(m_turn, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_angle = value.toInt();
            update();
        });
    }

    void setSpinning(bool spinning) {
        setVisible(spinning);
        if (spinning)
            m_turn->start();
        else
            m_turn->stop();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPen pen(QColor::fromRgba(AppTheme::primary), 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        painter.drawArc(QRectF(rect()).adjusted(1, 1, -1, -1), -m_angle * 16, 270 * 16);
    }

private:
    QVariantAnimation *m_turn;
    int m_angle = 0;
};

// One play line: "线路 N", its host, the mark of the last check, copy, and check-and-download.
class PlayUrlRow : public QWidget {
public:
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
        m_downloadIcon = m_download->icon();
        m_spinner = new Spinner(m_download);
        connect(m_download, &QToolButton::clicked, this, [this] { _checkAndDownload(); });
        row->addWidget(m_download);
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
        if (!_ok) {
            m_mark->clear();
            m_mark->hide();
            m_mark->setProperty("mark", QStringLiteral("none"));
            return;
        }
        const QRgb rgb = *_ok ? okGreen : AppTheme::error;
        m_mark->setPixmap(
            Icons::pixmap(*_ok ? QStringLiteral("check_circle") : QStringLiteral("cancel"),
                          markSize, QColor::fromRgba(rgb), devicePixelRatioF()));
        m_mark->setProperty("mark", *_ok ? QStringLiteral("ok") : QStringLiteral("failed"));
        m_mark->show();
    }

    void _rebuild() {
        setProperty("checking", _checking);
        _statusIcon();
        m_download->setEnabled(!_checking);
        m_download->setIcon(_checking ? QIcon() : m_downloadIcon);
        m_spinner->move((m_download->sizeHint().width() - spinnerSize) / 2,
                        (m_download->sizeHint().height() - spinnerSize) / 2);
        m_spinner->setSpinning(_checking);
    }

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

    QCoro::Task<> _checkAndDownload() {
        const QPointer<PlayUrlRow> self(this);
        _checking = true;
        _ok.reset();
        _rebuild();
        const std::optional<int> status = co_await probeLine(m_url);
        if (!self)
            co_return;
        const bool usable = status == 200 || status == 206;
        _checking = false;
        _ok = usable;
        _rebuild();
        if (!usable) {
            _offerNext(status ? QStringLiteral("线路 %1 不可用（HTTP %2），请换下一条")
                                    .arg(m_index)
                                    .arg(*status)
                              : QStringLiteral("线路 %1 连接失败，请换下一条").arg(m_index));
            co_return;
        }
        try {
            co_await saveFileWithDialog(this, m_fileName, m_url);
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
                if (next)
                    next->m_download->click();
            },
            QStringLiteral("nextLineOffer"));
    }

    int m_index;
    QString m_url;
    QString m_fileName;
    bool _checking = false;
    std::optional<bool> _ok;
    QLabel *m_mark = nullptr;
    QToolButton *m_download = nullptr;
    QIcon m_downloadIcon;
    Spinner *m_spinner = nullptr;
    QPointer<PlayUrlRow> m_next;
};

} // namespace

QWidget *ResultCard::_placeholder() {
    auto *box = new IconBox(QStringLiteral("image"), 40);
    box->setObjectName(QStringLiteral("coverPlaceholder"));
    return box;
}

ResultCard::ResultCard(const DouyinDetail &detail, QWidget *parent)
    : AppCard(nullptr, QMargins(18, 18, 18, 18), parent)
    , m_detail(detail) {
    setObjectName(QStringLiteral("resultCard"));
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
    styledLabel(detail.title.isEmpty() ? QStringLiteral("未命名作品") : detail.title, 16,
                QFont::DemiBold, AppTheme::textDark, title);
    title->setObjectName(QStringLiteral("resultTitle"));
    column->addWidget(title);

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
            auto *row = new PlayUrlRow(i + 1, url, sanitizeFileName(detail.title, videoExtOf(url)),
                                       content);
            if (previous)
                previous->setNext(row);
            previous = row;
            column->addWidget(row);
            column->addSpacing(6);
        }
    }
    setChild(content);
}
