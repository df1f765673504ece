#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <qcoro/qcorotask.h>

class AppShell;
class QWidget;
class TextArea;

// Notices a Douyin share text on the clipboard when `window` becomes active while the parse
// page's field is empty, and offers it once per text in a run: the message "检测到抖音分享文案"
// with "粘贴", which puts the text in the parse page's field and shows that page. Only while the
// shell itself shows: the offer is not made while a page is pushed over the shell, and goes
// when one is pushed. Nothing is sent to the service from here; the clipboard is read only
// while the field is empty.
class ShareTextWatcher : public QObject {
    Q_OBJECT
public:
    // Watches `window` (its parent) and fills the field of `shell`'s parse page.
    ShareTextWatcher(QWidget *window, AppShell *shell);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QCoro::Task<> _check();
    // True while no page is pushed over the shell.
    bool _shellShown() const;
    // The parse page's field while it is empty; else null.
    TextArea *_emptyField() const;

    QPointer<AppShell> m_shell;
    QSet<QString> m_offered;
    bool m_reading = false;
};
