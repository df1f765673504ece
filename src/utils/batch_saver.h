#pragma once

#include "api/models/douyin.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

class PlatformAdapter;

// Saves the works of a batch into one directory, one file at a time, in the batch's order.
// For each work its play lines are tried in turn as a row does it by hand: a line is checked
// with a two-byte request and, when it answers, saved through the adapter with the downloaded
// file's check; a line that fails either way falls through to the next line of the same work.
// A work saved through one line is done; a work whose lines all failed (or that has none: an
// image set) counts as failed. A name already taken in the directory gets " (2)", " (3)" and so
// on, so no file there is ever replaced.
class BatchSaver : public QObject {
    Q_OBJECT
public:
    BatchSaver(PlatformAdapter &adapter, QString directory, QList<DouyinDetail> works,
               QObject *parent = nullptr);

    // Runs once; completes when every work has been tried, or after cancel() once the file
    // at hand has ended.
    QCoro::Task<> run();
    // Stops after the file at hand: no further line or work is tried. What was saved stays.
    void cancel() { m_cancelled = true; }

    bool isCancelled() const { return m_cancelled; }
    int workCount() const { return int(m_works.size()); }
    // Full paths of the saved files, in the batch's order.
    const QStringList &savedPaths() const { return m_saved; }
    int failedCount() const { return m_failed; }

signals:
    // Work `position` (1-based) of `count` is next.
    void workStarted(int position, int count, const QString &title);
    // A line's download starts: its progress starts again from nothing.
    void fileStarted();
    // Bytes of the file at hand written so far and its whole length (0 or less: unknown).
    void progress(qint64 received, qint64 total);

private:
    // True when the work was saved through one of its lines.
    QCoro::Task<bool> _saveWork(const DouyinDetail &work);
    // `name`, or the first of "name (2)", "name (3)"... that no file in the directory has.
    QString _freeName(const QString &name) const;

    PlatformAdapter &m_adapter;
    QString m_directory;
    QList<DouyinDetail> m_works;
    bool m_started = false;
    bool m_cancelled = false;
    QStringList m_saved;
    int m_failed = 0;
};
