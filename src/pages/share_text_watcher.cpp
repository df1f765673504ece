/*
 * Watches the window for activation and offers a share text from the clipboard in a snack bar.
 * Activation starts _check, which reads the clipboard asynchronously, tests the conditions again
 * and remembers the text before showing the offer. The field changes only when the offer's action
 * runs. A page pushed over the shell dismisses an open offer through the Navigator's signal.
 */
#include "pages/share_text_watcher.h"

#include "pages/app_shell.h"
#include "pages/tool_page.h"
#include "platform/platform_factory.h"
#include "utils/share_link.h"
#include "widgets/navigator.h"
#include "widgets/snack_bar.h"
#include "widgets/text_area.h"

#include <QEvent>

namespace {

constexpr int parsePageIndex = 0;
const QString offerKind = QStringLiteral("shareTextOffer");

} // namespace

ShareTextWatcher::ShareTextWatcher(QWidget *window, AppShell *shell)
    : QObject(window)
    , m_shell(shell) {
    setObjectName(QStringLiteral("shareTextWatcher"));
    window->installEventFilter(this);
    // A page pushed over the shell hides the parse page: its offer goes.
    if (auto *navigator = Navigator::of(shell)) {
        connect(navigator, &Navigator::stackChanged, this, [this] {
            if (!_shellShown())
                dismissSnackBars(m_shell, offerKind);
        });
    }
}

// Without a Navigator nothing can be pushed over the shell, so it counts as shown.
bool ShareTextWatcher::_shellShown() const {
    const Navigator *navigator = m_shell ? Navigator::of(m_shell) : nullptr;
    return m_shell && (!navigator || navigator->top() == m_shell);
}

bool ShareTextWatcher::eventFilter(QObject *watched, QEvent *event) {
    if (watched == parent() && event->type() == QEvent::WindowActivate)
        _check();
    // The event is only observed, so the window still handles its activation.
    return QObject::eventFilter(watched, event);
}

TextArea *ShareTextWatcher::_emptyField() const {
    auto *page = m_shell ? qobject_cast<ToolPage *>(m_shell->page(parsePageIndex)) : nullptr;
    TextArea *field = page ? page->input() : nullptr;
    return field && field->toPlainText().trimmed().isEmpty() ? field : nullptr;
}

QCoro::Task<> ShareTextWatcher::_check() {
    // m_reading keeps a second activation from starting another read while one is pending.
    if (m_reading || !_shellShown() || !_emptyField())
        co_return;
    const QPointer<ShareTextWatcher> self(this);
    m_reading = true;
    QString text;
    try {
        text = co_await platform().getClipboard(); // trimmed
    } catch (...) {
        text.clear(); // an unreadable clipboard holds nothing to offer
    }
    // The watcher may be gone after the wait, so no member is touched before this test.
    if (!self)
        co_return;
    m_reading = false;
    // Tested again because the user may have typed or opened a page during the read.
    if (!_shellShown() || !_emptyField() || m_offered.contains(text) ||
        !containsDouyinShareLink(text))
        co_return;
    m_offered.insert(text);

    // The action holds a guarded shell pointer and its own copy of the text, not `this`, so it
    // does not depend on the watcher still existing.
    const QPointer<AppShell> shell = m_shell;
    showSnackBar(
        shell, QStringLiteral("检测到抖音分享文案"), QStringLiteral("粘贴"),
        [shell, text] {
            auto *page = shell ? qobject_cast<ToolPage *>(shell->page(parsePageIndex)) : nullptr;
            if (!page)
                return;
            page->input()->replaceText(text);
            shell->showPage(parsePageIndex);
        },
        offerKind);
}
