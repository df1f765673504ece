#include "widgets/batch_entry_card.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "utils/share_link.h"
#include "widgets/elided_label.h"
#include "widgets/focus_ring.h"
#include "widgets/icon_box.h"
#include "widgets/network_image.h"
#include "widgets/progress_spinner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr QRgb okGreen = 0xFF22C55E;
constexpr int markSize = 18;
constexpr int coverRadius = 8;

QWidget *coverPlaceholder() {
    auto *box = new IconBox(QStringLiteral("image"), 22);
    box->setObjectName(QStringLiteral("batchCoverPlaceholder"));
    return box;
}

// The second line: the author and the play lines of a parsed work, else the state.
QString detailText(const BatchEntry &entry) {
    switch (entry.status) {
    case BatchEntry::Status::Waiting:
        return QStringLiteral("等待解析");
    case BatchEntry::Status::Parsing:
        return QStringLiteral("正在解析…");
    case BatchEntry::Status::Skipped:
        return QStringLiteral("未解析");
    case BatchEntry::Status::Failed:
    case BatchEntry::Status::Refused:
        return entry.failure;
    case BatchEntry::Status::Parsed:
        break;
    }
    const DouyinDetail &detail = *entry.detail;
    const QString lines = detail.type != 1 ? QStringLiteral("图集")
                          : detail.playUrlList.isEmpty()
                              ? QStringLiteral("无视频直链")
                              : QStringLiteral("%1 条线路").arg(detail.playUrlList.size());
    return detail.nickname.isEmpty() ? lines : detail.nickname + QStringLiteral(" · ") + lines;
}

} // namespace

// The status mark, painted in its own colour whether or not the card takes clicks (a disabled
// label would grey it).
class BatchEntryCard::Mark : public QWidget {
public:
    explicit Mark(QWidget *parent)
        : QWidget(parent) {
        setFixedSize(markSize, markSize);
    }
    void setIcon(const QString &icon, QRgb rgb) {
        m_icon = icon;
        m_rgb = rgb;
        setVisible(!icon.isEmpty());
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        Icons::paint(painter, QRectF(rect()), m_icon, markSize, QColor::fromRgba(m_rgb));
    }

private:
    QString m_icon;
    QRgb m_rgb = 0;
};

BatchEntryCard::BatchEntryCard(const BatchEntry &entry, QWidget *parent)
    : QAbstractButton(parent) {
    setObjectName(QStringLiteral("batchEntry"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 12, 10);
    row->setSpacing(12);

    m_cover = new NetworkImage(this);
    m_cover->setObjectName(QStringLiteral("batchEntryCover"));
    m_cover->setFixedSize(coverWidth, coverHeight);
    m_cover->setRadius(coverRadius);
    m_cover->setKeepsDrawnSizeOnly(true);
    m_cover->setPlaceholder(coverPlaceholder());
    m_cover->setFallback(coverPlaceholder());
    row->addWidget(m_cover, 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addStretch(1);
    m_title = new ElidedLabel(QString(), 2, this);
    m_title->setObjectName(QStringLiteral("batchEntryTitle"));
    m_title->setFont(AppTheme::font(14, QFont::DemiBold));
    m_title->setTextColor(AppTheme::textDark);
    column->addWidget(m_title);
    m_detail = new ElidedLabel(QString(), 2, this);
    m_detail->setObjectName(QStringLiteral("batchEntryDetail"));
    m_detail->setFont(AppTheme::font(12, QFont::Normal));
    column->addWidget(m_detail);
    column->addStretch(1);
    row->addLayout(column, 1);

    m_spinner = new ProgressSpinner(markSize, 2, this);
    m_spinner->setObjectName(QStringLiteral("batchEntrySpinner"));
    row->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_mark = new Mark(this);
    m_mark->setObjectName(QStringLiteral("batchEntryMark"));
    row->addWidget(m_mark, 0, Qt::AlignVCenter);
    m_open = new QLabel(this);
    m_open->setPixmap(Icons::pixmap(QStringLiteral("chevron_right"), 20,
                                    QColor::fromRgba(AppTheme::textGrey), devicePixelRatioF()));
    row->addWidget(m_open, 0, Qt::AlignVCenter);

    // The card takes every click itself.
    for (QWidget *child : findChildren<QWidget *>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    setEntry(entry);
}

void BatchEntryCard::setEntry(const BatchEntry &entry) {
    const bool parsed = entry.status == BatchEntry::Status::Parsed && entry.detail;
    const bool failed =
        entry.status == BatchEntry::Status::Failed || entry.status == BatchEntry::Status::Refused;
    QString title;
    if (parsed)
        title = entry.detail->title.isEmpty() ? QStringLiteral("未命名作品") : entry.detail->title;
    else
        title = firstDouyinShareLink(entry.shareText);
    m_title->setText(title);
    m_detail->setText(detailText(entry));
    m_detail->setTextColor(failed ? AppTheme::error : AppTheme::textGrey);
    m_cover->setUrl(parsed ? entry.detail->coverUrl : QString());
    setText(title);
    setProperty("status", int(entry.status));
    _showMark(entry.status);
    m_open->setVisible(parsed);
    setEnabled(parsed);
    setCursor(parsed ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(parsed ? Qt::StrongFocus : Qt::NoFocus);
    update();
}

void BatchEntryCard::_showMark(BatchEntry::Status status) {
    const bool parsing = status == BatchEntry::Status::Parsing;
    m_spinner->setVisible(parsing);
    QString icon;
    QRgb rgb = AppTheme::textGrey;
    QString mark = QStringLiteral("none");
    switch (status) {
    case BatchEntry::Status::Parsed:
        icon = QStringLiteral("check_circle");
        rgb = okGreen;
        mark = QStringLiteral("ok");
        break;
    case BatchEntry::Status::Failed:
    case BatchEntry::Status::Refused:
        icon = QStringLiteral("cancel");
        rgb = AppTheme::error;
        mark = QStringLiteral("failed");
        break;
    case BatchEntry::Status::Waiting:
        icon = QStringLiteral("hourglass_empty");
        mark = QStringLiteral("waiting");
        break;
    case BatchEntry::Status::Parsing:
        mark = QStringLiteral("parsing");
        break;
    case BatchEntry::Status::Skipped:
        mark = QStringLiteral("skipped");
        break;
    }
    m_mark->setProperty("mark", mark);
    m_mark->setIcon(icon, rgb);
}

void BatchEntryCard::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QColor fill = QColor::fromRgba(AppTheme::fieldFill);
    if (isEnabled() && (m_hovered || isDown()))
        fill = fill.darker(isDown() ? 106 : 103);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), AppTheme::controlRadius, AppTheme::controlRadius);
    paintFocusRing(painter, *this, QRectF(rect()), AppTheme::controlRadius);
}

void BatchEntryCard::enterEvent(QEnterEvent *event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BatchEntryCard::leaveEvent(QEvent *event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}
