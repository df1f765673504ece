#pragma once

#include <QString>

class VeldoApp;

// The parse page with several share texts: the batch list, a work opened from it and the
// progress dialog of "全部保存", at each window size; and a batch refused for points.
namespace batch_scenes {

// Runs a batch against the run's local service and renders it. The guest needs 4 points.
bool render(VeldoApp &window, const QString &folder);
// A batch the service refuses at once (the guest's points are used up).
bool renderRefused(VeldoApp &window, const QString &folder);

} // namespace batch_scenes
