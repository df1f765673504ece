#pragma once

#include "platform/download_client.h"

#include <QString>
#include <qcoro/qcorotask.h>

// Downloads `url` to `targetPath` without ever putting an earlier file at risk: the body goes
// into a temporary file beside the target, which is checked with ensureDownloadOk and only
// then moved over the target in one step (an existing file is replaced without a question).
// On any failure the temporary file is removed and an earlier file stays as it was.
// Returns `targetPath`; throws SaveFailure.
QCoro::Task<QString> downloadToFile(DownloadClient &client, QString url, QString targetPath,
                                    DownloadProgress onProgress);
