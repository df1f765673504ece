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

    // The back button sits 8 left of the content's edge, so its icon lines up with the body
    // (the button has 8 of padding), with 6 below it. Its row is hidden with it, so that a
    // page inside the shell starts 24 from the top.
    m_backRow = new QWidget(this);
    m_backRow->setObjectName(QStringLiteral("backRow"));
    auto *backRow = new QHBoxLayout(m_backRow);
    backRow->setContentsMargins(16, 0, 24, 6);
    m_back = new QPushButton(QStringLiteral("返回"), m_backRow);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_back->setProperty("variant", QStringLiteral("text"));
    m_back->setIcon(
        Icons::icon(QStringLiteral("arrow_back"), 18, QColor::fromRgba(AppTheme::primary)));
    m_back->setIconSize(QSize(18, 18));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_back, &QPushButton::clicked, this, [this] {
        if (auto *navigator = Navigator::of(this))
            navigator->maybePop();
    });
    backRow->addWidget(m_back);
    backRow->addStretch(1);
    m_backRow->hide();
    layout->addWidget(m_backRow);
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
    m_backRow->setVisible(below);
}
