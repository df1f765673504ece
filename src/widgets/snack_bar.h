#pragma once

#include <functional>

#include <QString>

class QWidget;

// Messages at the bottom of the window that holds `context` (the window's message area).
// Every page shows its messages through these two calls. The area shows one message at a
// time, in the order they were asked for; the next shows once the shown one has gone.

// A transient message; it goes away by itself 4 seconds after it shows.
void showSnackBar(QWidget *context, const QString &text);

// A message with an action; it stays until the action is pressed or the message is
// dismissed. Pressing the action runs `action` and closes the message. A message of a
// non-empty `kind` replaces the message of the same kind that is shown or waiting (a newer
// offer makes the older one pointless) instead of waiting behind it.
void showSnackBar(QWidget *context, const QString &text, const QString &actionLabel,
                  std::function<void()> action, const QString &kind = QString());

// Withdraws the messages of `kind` in the window of `context`, shown or waiting (an offer that
// no longer fits what the window shows).
void dismissSnackBars(QWidget *context, const QString &kind);
