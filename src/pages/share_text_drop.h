#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AppShell;
class QMimeData;
class QWidget;

// Takes a share text dropped onto `window` (from a browser or a chat, as text or as links)
// into the parse page's field, as "粘贴" does, and shows that page. Only a text that holds a
// Douyin share link is taken, and only while the shell is shown (no page open over it). A text
// field under the pointer takes a drop itself, as it always does.
class ShareTextDrop : public QObject {
    Q_OBJECT
public:
    ShareTextDrop(QWidget *window, AppShell *shell);

    // The text a drop carries, trimmed: its plain text when that holds a share link, else its
    // links one per line; empty when neither holds a share link.
    static QString shareTextOf(const QMimeData *data);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The text `data` would put in the field, or empty when the drop is not taken.
    QString _accepted(const QMimeData *data) const;

    QPointer<AppShell> m_shell;
};
