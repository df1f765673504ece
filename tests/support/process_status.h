#pragma once

#include <QByteArray>
#include <QFile>

// This process's memory as the kernel reports it (Linux).

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 where it cannot be read.
inline qint64 statusBytes(const QByteArray &field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// The resident size in MiB; negative where it cannot be read.
inline double residentMb() {
    return double(statusBytes("VmRSS")) / (1024.0 * 1024.0);
}

// Starts the peak resident size (VmHWM) again from the current one; false where the kernel
// does not allow it.
inline bool resetPeak() {
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    return clearRefs.open(QIODevice::WriteOnly) && clearRefs.write("5") == 1;
}
