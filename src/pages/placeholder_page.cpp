#include "pages/placeholder_page.h"

#include "theme/app_theme.h"
#include "widgets/app_card.h"
#include "widgets/empty_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PlaceholderPage::PlaceholderPage(const QString &name, QWidget *parent)
    : PageScaffold(nullptr, parent)
    , m_name(name) {
    setObjectName(QStringLiteral("placeholderPage"));
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto *content = new QWidget;
    auto *cardColumn = new QVBoxLayout(content);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(14);
    auto *title = new QLabel(name, content);
    title->setObjectName(QStringLiteral("pageTitle"));
    title->setFont(AppTheme::font(18, QFont::DemiBold));
    cardColumn->addWidget(title);
    auto *input = new QLineEdit(content);
    input->setObjectName(QStringLiteral("placeholderInput"));
    input->setPlaceholderText(name);
    input->setAccessibleName(name);
    cardColumn->addWidget(input);
    column->addWidget(new AppCard(content, QMargins(18, 18, 18, 18), body));

    auto *empty =
        new AppCard(new EmptyView(QStringLiteral("outlined:auto_awesome"), name), QMargins(), body);
    // The stretch of 1 gives this card the height left over, while the card above keeps its own.
    column->addWidget(empty, 1);
    setBody(body);
}
