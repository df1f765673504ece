#pragma once

#include "utils/file_names.h"

#include <memory>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

// The download-and-save flow; the file-name rules it and its callers use are in file_names.h.

// The start every save flow shares: its turn among the save flows (one at a time, in order),
// then the directory the user chose. Nothing when the caller went meanwhile or the user
// cancelled the choice. The turn lasts until the last copy of `turn` goes.
struct SaveFlowStart {
    QString directory;
    std::shared_ptr<void> turn;
};
QCoro::Task<std::optional<SaveFlowStart>> beginSaveFlow(QWidget *context);

// Asks for a directory, downloads `url` into it as `fileName` behind a modal progress dialog
// and tells the user how it went ("已保存：…" with "打开", or "保存失败：…"). Returns the saved
// file's full path, or nothing when the user cancelled or the save failed.
QCoro::Task<std::optional<QString>> saveFileWithDialog(QWidget *context, QString fileName,
                                                       QString url);
