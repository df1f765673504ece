#pragma once

#include "pages/tool_page_state.h"
#include "store/auth_provider.h"
#include "store/provider_scope.h"
#include "store/tool_activity.h"
#include "widgets/page_scaffold.h"

#include <QPointer>
#include <qcoro/qcorotask.h>

class GradientButton;
class QHBoxLayout;
class QLabel;
class QPushButton;
class TextArea;
class ToolLayout;

// What sets the tool pages apart on screen.
struct ToolPageLook {
    QString title;    // of the input card
    QString hint;     // of the input field
    int maxLines = 4; // the field shows 3 to maxLines lines
    QString actionLabel;
    QString actionIcon;
    QString emptyIcon;
    QString emptyTitle;
    QString emptySubtitle;
};

// The frame the parse, audio and transcription pages share: the input card (title and tag,
// the field, the primary button and "粘贴", the error line and "去充值") and the result area,
// placed by ToolLayout. A page keeps its own ToolPageState and runs its calls through
// runTool, which follows the shared transitions.
class ToolPage : public PageScaffold {
    Q_OBJECT
public:
    TextArea *input() const { return m_input; }
    ToolLayout *toolLayout() const { return m_layout; }

    // The pill look of the header's tags: pale pink, pink 12 px semi-bold text.
    static void styleTag(QLabel *tag);

protected:
    ToolPage(ProviderScope &scope, const ToolPageLook &look, QWidget *parent = nullptr);

    ProviderScope &scope() const { return m_scope; }

    // The tag at the right end of the card's header; nullptr removes it.
    void setHeaderTag(QWidget *tag);
    // The primary button's label.
    void setActionLabel(const QString &label);
    // Brings the input card in line with `status`.
    void showStatus(const ToolPageStatus &status);
    // The result area: `result`, or the page's empty view when nullptr.
    void showResult(QWidget *result);

    // The primary button's action and the page's new result widget after a success.
    virtual void onAction() = 0;
    virtual QWidget *buildResult() = 0;
    // "粘贴": the clipboard's text replaces the field; an empty (or unreadable) clipboard
    // calls onEmptyClipboard.
    QCoro::Task<> _paste();
    virtual void onEmptyClipboard() {}

    // One call of the page's tool with the field's trimmed text, through the shared
    // transitions. After a success the profile refresh starts (not awaited) and the success
    // is recorded before the result is stored. Every failure lands in the state.
    template<typename Result, typename Call>
    QCoro::Task<> runTool(ToolPageState<Result> &state, Call call, QString genericText);

private:
    QString _trimmedInput() const;
    void _openMemberPage();

    ProviderScope &m_scope;
    ToolPageLook m_look;
    ToolLayout *m_layout = nullptr;
    TextArea *m_input = nullptr;
    QHBoxLayout *m_header = nullptr;
    QPointer<QWidget> m_tag;
    GradientButton *m_action = nullptr;
    QWidget *m_errorBox = nullptr;
    QLabel *m_error = nullptr;
    QWidget *m_rechargeBox = nullptr;
    QPushButton *m_recharge = nullptr;
};

template<typename Result, typename Call>
QCoro::Task<> ToolPage::runTool(ToolPageState<Result> &state, Call call, QString genericText) {
    const QPointer<ToolPage> self(this);
    const QString text = _trimmedInput();
    if (!state.start(text)) {
        showStatus(state);
        co_return;
    }
    showStatus(state);
    Outcome<Result> outcome = co_await capture(call(text));
    if (!self)
        co_return;
    const bool succeeded = !outcome.error && outcome.value;
    if (succeeded) {
        m_scope.auth().refresh();
        m_scope.toolActivity().recordSuccess();
    }
    state.finish(std::move(outcome), genericText);
    showStatus(state);
    if (succeeded)
        showResult(buildResult());
}
