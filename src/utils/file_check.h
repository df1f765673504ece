#pragma once

#include "utils/save_failure.h"

#include <QString>

// Examines a file that has just been downloaded. Returns when it looks like real content;
// otherwise removes it (where it exists) and throws SaveFailure with one of:
// "下载失败，未生成文件", "下载失败，文件内容为空",
// "下载被拒绝（返回的是网页），请换一条线路重试".
void ensureDownloadOk(const QString &file);
