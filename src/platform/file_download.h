#pragma once

#include "platform/download_client.h"

#include <functional>

#include <QString>
#include <qcoro/qcorotask.h>

// Marks a file hidden or visible again, as the platform does it (a leading dot is enough
// where the platform hides such names by itself).
using SetFileHidden = std::function<void(const QString &path, bool hidden)>;

// Downloads `url` to `targetPath` without ever putting an earlier file at risk: the body goes
// into a hidden temporary file beside the target, which is checked with ensureDownloadOk and
// only then moved over the target in one step (an existing file is replaced without a
// question). On any failure the temporary file is removed and an earlier file stays as it
// was. Temporary files for the same target left by a client that no longer runs (a crash, a
// kill, the end of the session) are removed first; those of a save in progress never are.
// Returns `targetPath`; throws SaveFailure.
QCoro::Task<QString> downloadToFile(DownloadClient &client, QString url, QString targetPath,
                                    DownloadProgress onProgress, SetFileHidden setHidden = {});
