#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QFileDevice;

// What makes a save survive a power loss, as each platform does it. The waits for the disk
// run on a worker thread: on a slow or busy disk they take seconds, and the window keeps
// running meanwhile.

// Writes what `file` holds in memory to the disk itself, past every cache of the system.
// Completes with the description of a failure, or an empty text. The worker holds its own
// handle of the file, so `file` may be closed before the write has ended.
QCoro::Task<QString> flushToDisk(QFileDevice &file);

// Puts the file at `from` in the place of `to` in one step, replacing a file there, and makes
// the change durable before it completes: a power loss leaves either the earlier file or the
// new one under `to`. Completes with the system's description of a failure, or an empty text.
QCoro::Task<QString> replaceFile(QString from, QString to);
