#pragma once

#include "api/models/douyin.h"

#include <optional>

#include <QList>
#include <qcoro/qcorotask.h>

class QWidget;

struct BatchSaveResult {
    int saved = 0;
    int failed = 0;
    bool cancelled = false;
};

// Saves the works of a batch with one directory choice for all: each work's first usable line
// in turn (BatchSaver), behind one modal progress dialog that shows the work's position
// ("第 k / N 个") and the file's progress and offers "取消", which stops after the file at hand.
// Ends with one message: "已保存 M 个" and, when some failed, "，失败 K 个", with "打开" to show
// the folder when something was saved. Returns nothing when the directory choice was
// cancelled. Waits for any other save flow to end first.
QCoro::Task<std::optional<BatchSaveResult>> saveAllWithDialog(QWidget *context,
                                                              QList<DouyinDetail> works);
