/*
 * Builds one form field by placing an icon and an optional control on top of a line edit as its
 * children, with the message label under it. As these children are in no layout, the edit's text
 * margins leave room for them, and an event filter places them anew whenever the edit changes
 * size.
 */
#include "pages/login_field.h"

#include "pages/page_labels.h"
#include "theme/app_theme.h"
#include "theme/icons.h"
#include "widgets/field_border.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

constexpr int iconSize = 20;
constexpr int iconLeft = 14;
constexpr int trailingRight = 6;

} // namespace

LoginField::LoginField(const QString &name, const QString &hint, const QString &icon,
                       QWidget *parent)
    : QWidget(parent) {
    setObjectName(name + QStringLiteral("Field"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    m_edit = new QLineEdit(this);
    drawFieldFocusBorder(m_edit);
    m_edit->setObjectName(name + QStringLiteral("Input"));
    m_edit->setPlaceholderText(hint);
    m_edit->setAccessibleName(hint);
    m_edit->setMinimumHeight(48);
    // Room for the leading icon, which is painted by a label inside the field.
    m_edit->setTextMargins(iconSize + 8, 0, 0, 0);
    m_leading = new QLabel(m_edit);
    m_leading->setPixmap(
        Icons::pixmap(icon, iconSize, QColor::fromRgba(AppTheme::textGrey), devicePixelRatioF()));
    m_leading->setFixedSize(iconSize, iconSize);
    // Lets a click on the icon fall through to the edit, which then takes the focus.
    m_leading->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_leading->setObjectName(QStringLiteral("fieldIcon"));
    m_edit->installEventFilter(this);
    column->addWidget(m_edit);

    m_message = makeLabel(QString(), 12, QFont::Normal, AppTheme::error, this);
    m_message->setObjectName(QStringLiteral("fieldMessage"));
    m_message->setContentsMargins(14, 0, 0, 0);
    m_message->hide();
    column->addWidget(m_message);
}

QString LoginField::text() const {
    return m_edit->text();
}

void LoginField::setTrailing(QWidget *control) {
    m_trailing = control;
    control->setParent(m_edit);
    control->show();
    // setTextMargins() replaces all four margins, so the left one for the icon has to be given
    // again.
    m_edit->setTextMargins(iconSize + 8, 0, control->sizeHint().width() + trailingRight, 0);
    _placeControls();
}

void LoginField::setMessage(const QString &message) {
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

QString LoginField::message() const {
    // isVisibleTo() asks only whether the label itself was hidden, so a set message is returned
    // even while the page is off screen.
    return m_message->isVisibleTo(this) ? m_message->text() : QString();
}

bool LoginField::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_edit && event->type() == QEvent::Resize)
        _placeControls();
    return QWidget::eventFilter(watched, event);
}

void LoginField::_placeControls() {
    m_leading->move(iconLeft, (m_edit->height() - iconSize) / 2);
    if (!m_trailing)
        return;
    const QSize size = m_trailing->sizeHint();
    // Flush right less the gap: in an edit 300 wide, a control 80 wide starts at 300 - 80 - 6 =
    // 214.
    m_trailing->setGeometry(m_edit->width() - size.width() - trailingRight,
                            (m_edit->height() - size.height()) / 2, size.width(), size.height());
}
