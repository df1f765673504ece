/*
 * Filters the window's drag and drop events and passes a share text to the parse page. While a
 * drag moves, _accepted decides whether the drop would be taken; at the drop it is asked again,
 * and the text then replaces the field's content. Events for other objects and of other types go
 * on to the base class.
 */
#include "pages/share_text_drop.h"

#include "pages/app_shell.h"
#include "pages/tool_page.h"
#include "utils/share_link.h"
#include "widgets/text_area.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace {

// The shell's page here must be a ToolPage; otherwise the cast in eventFilter gives null and the
// drop is ignored.
constexpr int parsePageIndex = 0;

} // namespace

ShareTextDrop::ShareTextDrop(QWidget *window, AppShell *shell)
    : QObject(window)
    , m_shell(shell) {
    setObjectName(QStringLiteral("shareTextDrop"));
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

QString ShareTextDrop::shareTextOf(const QMimeData *data) {
    if (!data)
        return {};
    if (data->hasText()) {
        const QString text = data->text().trimmed();
        if (containsDouyinShareLink(text))
            return text;
    }
    if (data->hasUrls()) {
        QStringList links;
        for (const QUrl &url : data->urls())
            links.append(url.toString());
        const QString text = links.join(QLatin1Char('\n')).trimmed();
        if (containsDouyinShareLink(text))
            return text;
    }
    return {};
}

// Asked for each drag event, so a shell that is hidden halfway through a drag stops the drop.
QString ShareTextDrop::_accepted(const QMimeData *data) const {
    if (!m_shell || !m_shell->isVisible())
        return {};
    return shareTextOf(data);
}

bool ShareTextDrop::eventFilter(QObject *watched, QEvent *event) {
    if (watched != parent())
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Qt's drag enter and drag move events both derive from QDropEvent, so one cast serves the
        // two cases.
        auto *drag = static_cast<QDropEvent *>(event);
        if (_accepted(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        // Returning true keeps the window's own handler from running, even for a refused drag.
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        const QString text = _accepted(drop->mimeData());
        auto *page = m_shell ? qobject_cast<ToolPage *>(m_shell->page(parsePageIndex)) : nullptr;
        if (text.isEmpty() || !page) {
            drop->ignore();
            return true;
        }
        page->input()->replaceText(text);
        m_shell->showPage(parsePageIndex);
        drop->acceptProposedAction();
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
