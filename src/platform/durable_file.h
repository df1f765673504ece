#pragma once

#include <QString>

class QFileDevice;

// What makes a save survive a power loss, as each platform does it.

// Writes what `file` holds in memory to the disk itself, past every cache of the system.
// Returns the description of a failure, or an empty text.
QString flushToDisk(QFileDevice &file);

// Puts the file at `from` in the place of `to` in one step, replacing a file there, and makes
// the change durable before it returns: a power loss leaves either the earlier file or the
// new one under `to`. Returns the system's description of a failure, or an empty text.
QString replaceFile(const QString &from, const QString &to);
