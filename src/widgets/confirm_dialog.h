#pragma once

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// Asks a yes-or-no question in a dialog over the window that holds `context`: a title, a
// text and two text buttons, `cancelLabel` (answer no) then `confirmLabel` (answer yes).
// The window behind is dimmed and takes no input meanwhile. Clicking beside the dialog or
// pressing Escape closes it without an answer, and so does the window going away.
// Nothing blocks: the dialog lives in the window and is answered like any other control.
QCoro::Task<std::optional<bool>> askConfirmation(QWidget *context, QString title, QString text,
                                                 QString cancelLabel, QString confirmLabel);
