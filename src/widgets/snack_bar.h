#pragma once

#include <functional>

#include <QString>

class QWidget;

// Messages at the bottom of the window that holds `context` (the window's message area).
// Every page shows its messages through these two calls.

// A transient message; it goes away by itself after 4 seconds.
void showSnackBar(QWidget *context, const QString &text);

// A message with an action; it stays until the action is pressed or the message is
// dismissed. Pressing the action runs `action` and closes the message.
void showSnackBar(QWidget *context, const QString &text, const QString &actionLabel,
                  std::function<void()> action);
