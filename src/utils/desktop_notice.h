#pragma once

#include <QString>

class QWidget;

// Desktop notifications that tell the user a long task has ended while they were busy in
// another program.

// True when the window that holds `context`, or a dialog over it, is the active window.
bool isInForeground(const QWidget *context);

// Shows a desktop notification; clicking it brings the window that holds `context` forward.
// Nothing when `context` is gone.
void notifyDesktop(QWidget *context, const QString &title, const QString &text);

// notifyDesktop, unless the window that holds `context` is in the foreground.
void notifyWhenInactive(QWidget *context, const QString &title, const QString &text);
