#pragma once

#include "utils/file_names.h"

#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// The download-and-save flow; the file-name rules it and its callers use are in file_names.h.

// Asks for a directory, downloads `url` into it as `fileName` behind a modal progress dialog
// and tells the user how it went ("已保存：…" with "打开", or "保存失败：…"). Returns the saved
// file's full path, or nothing when the user cancelled or the save failed.
QCoro::Task<std::optional<QString>> saveFileWithDialog(QWidget *context, QString fileName,
                                                       QString url);
