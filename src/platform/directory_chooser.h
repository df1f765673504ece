#pragma once

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// Opens the directory chooser over the window of `parent` (no initial directory, titled
// "选择保存位置", confirm button "保存到此处") and waits for the user: the desktop's own chooser
// where the platform adapter finds one, else the toolkit's (native where the platform has
// one, else the toolkit's own dialog). Returns the chosen directory, or the empty
// text when the user cancelled, or `parent` or its window went away meanwhile (the chooser
// then closes).
QCoro::Task<QString> chooseDirectory(QWidget *parent);

// Tests answer the chooser themselves so that nothing modal blocks them: while a hook is set,
// chooseDirectory returns its answer instead of opening a dialog. An empty hook restores the
// real chooser.
using DirectoryChooserHook = std::function<QString(QWidget *parent)>;
void setDirectoryChooserHook(DirectoryChooserHook hook);
