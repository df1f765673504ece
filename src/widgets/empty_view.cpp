/*
 * Builds the whole placeholder once, in the constructor, as a single column; there are no setters,
 * so other content needs a new view. Equal stretches above and below keep the column in the
 * vertical middle. The layout's own spacing is 0 and each gap is added by hand together with the
 * part it precedes, so a part that is left out leaves no gap behind.
 */
#include "widgets/empty_view.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/plain_label.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// The 76 x 76 tile in the text fields' pink tint with the icon in its centre.
class IconTile : public QWidget {
public:
    // The fixed size keeps the tile square whatever room the column has, and the corner radius of
    // 24 in paintEvent() is chosen against these 76 px.
    IconTile(const QString &icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon) {
        setObjectName(QStringLiteral("emptyIcon"));
        setFixedSize(76, 76);
    }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would outline the tile.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(AppTheme::fieldFill));
        painter.drawRoundedRect(QRectF(rect()), 24, 24);
        // Painted after the fill, which would otherwise cover it; both use the full tile
        // rectangle, so the icon is centred in it.
        Icons::paint(painter, QRectF(rect()), m_icon, 34, QColor::fromRgba(AppTheme::secondary));
    }

private:
    QString m_icon;
};

} // namespace

EmptyView::EmptyView(const QString &icon, const QString &title, const QString &subtitle,
                     QWidget *action, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyView"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 40, 32, 40);
    outer->setSpacing(0);
    outer->addStretch(1);

    outer->addWidget(new IconTile(icon, this), 0, Qt::AlignHCenter);
    outer->addSpacing(16);

    auto *titleLabel = new PlainLabel(title, this);
    titleLabel->setObjectName(QStringLiteral("emptyTitle"));
    titleLabel->setFont(AppTheme::font(15, QFont::DemiBold));
    // name() gives "#rrggbb", so the colour's alpha is not carried into the style sheet.
    titleLabel->setStyleSheet(
        QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::textDark).name()));
    titleLabel->setAlignment(Qt::AlignCenter);
    outer->addWidget(titleLabel);

    if (!subtitle.isEmpty()) {
        outer->addSpacing(6);
        auto *subtitleLabel = new PlainLabel(subtitle, this);
        subtitleLabel->setObjectName(QStringLiteral("emptySubtitle"));
        subtitleLabel->setFont(AppTheme::font(13));
        subtitleLabel->setStyleSheet(
            QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::textGrey).name()));
        subtitleLabel->setAlignment(Qt::AlignCenter);
        // The subtitle may run over several lines; the title keeps wrapping off.
        subtitleLabel->setWordWrap(true);
        outer->addWidget(subtitleLabel);
    }
    // Adding the action to the layout makes this view its parent and so its owner. The horizontal
    // alignment keeps it at its own width instead of stretching it across the column.
    if (action) {
        outer->addSpacing(18);
        outer->addWidget(action, 0, Qt::AlignHCenter);
    }
    outer->addStretch(1);
}
