#include "widgets/page_scaffold.h"

#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/navigator.h"

#include <QPushButton>
#include <QVBoxLayout>

PageScaffold::PageScaffold(QWidget *body, QWidget *parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pageScaffold"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 24);
    layout->setSpacing(0);

    m_back = new QPushButton(QStringLiteral("返回"), this);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setProperty("variant", QStringLiteral("text"));
    m_back->setIcon(
        Icons::icon(QStringLiteral("arrow_back"), 18, QColor::fromRgba(AppTheme::primary)));
    m_back->setIconSize(QSize(18, 18));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_back->hide();
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (auto *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    // The back button sits 8 left of the content's edge, so its icon lines up with the body
    // (the button has 8 of padding).
    auto *backRow = new QHBoxLayout;
    backRow->setContentsMargins(16, 0, 24, 6);
    backRow->addWidget(m_back);
    backRow->addStretch(1);
    layout->addLayout(backRow);
    m_bodyRow = new QHBoxLayout;
    m_bodyRow->setContentsMargins(24, 0, 24, 0);
    layout->addLayout(m_bodyRow, 1);
    setBody(body);
}

void PageScaffold::setBody(QWidget *body) {
    if (m_body == body)
        return;
    if (m_body) {
        m_bodyRow->removeWidget(m_body);
        delete m_body;
    }
    m_body = body;
    if (m_body)
        m_bodyRow->addWidget(m_body, 1);
}

void PageScaffold::showEvent(QShowEvent *event) {
    _updateBackButton();
    QWidget::showEvent(event);
}

void PageScaffold::_updateBackButton() {
    const Navigator *navigator = Navigator::of(this);
    const bool below = navigator && navigator->hasPageBelow(this);
    m_back->setVisible(below);
}
