/*
 * Tries a work's addresses in order until one download succeeds, and tallies the outcome. run()
 * awaits _saveWork(), which probes an address and then hands it to the adapter. Other code can run
 * during each wait, so the saver may be deleted there: a QPointer is tested before members are
 * used again. A cancel is noticed at the next check of m_cancelled.
 */
#include "utils/batch_saver.h"

#include "platform/line_probe.h"
#include "platform/platform_adapter.h"
#include "utils/file_names.h"
#include "utils/log.h"
#include "utils/save_failure.h"

#include <QFileInfo>
#include <QPointer>

BatchSaver::BatchSaver(PlatformAdapter &adapter, QString directory, QList<DouyinDetail> works,
                       QObject *parent)
    : QObject(parent)
    , m_adapter(adapter)
    , m_directory(std::move(directory))
    , m_works(std::move(works)) {}

QCoro::Task<> BatchSaver::run() {
    if (m_started)
        co_return;
    m_started = true;
    const QPointer<BatchSaver> self(this);
    for (int i = 0; i < m_works.size() && !m_cancelled; ++i) {
        // A copy, because _saveWork() holds it by reference across waits during which m_works may
        // be destroyed.
        const DouyinDetail work = m_works[i];
        emit workStarted(i + 1, int(m_works.size()), work.title);
        const bool saved = co_await _saveWork(work);
        if (!self)
            co_return;
        // A work cut short by cancel() is neither saved nor failed.
        if (!saved && !m_cancelled)
            ++m_failed;
    }
}

QCoro::Task<bool> BatchSaver::_saveWork(const DouyinDetail &work) {
    const QPointer<BatchSaver> self(this);
    const QStringList lines = work.type == 1 ? work.playUrlList : QStringList();
    for (const QString &url : lines) {
        if (m_cancelled)
            co_return false;
        const std::optional<int> status = co_await probeLine(url);
        if (!self || m_cancelled)
            co_return false;
        // An empty status differs from both numbers, so it skips the address as well.
        if (status != 200 && status != 206)
            continue;

        emit fileStarted();
        // Chosen anew for each address, since the extension depends on it, and just before the
        // save, so that files this batch has already written count as taken.
        const QString name = _freeName(safeFileName(sanitizeFileName(work.title, videoExtOf(url))));
        const auto onProgress = [self](qint64 received, qint64 total) {
            if (self)
                emit self->progress(received, total);
        };
        try {
            const QString path = co_await m_adapter.saveFile(name, onProgress, m_directory, url);
            if (self)
                m_saved.append(path);
            // Also reached when cancel() came during the download: a finished file still counts as
            // saved.
            co_return true;
        } catch (const SaveFailure &failure) {
            qCDebug(lcVeldo).noquote() << "batch save: line failed:" << failure.message();
        } catch (const std::exception &failure) {
            qCDebug(lcVeldo) << "batch save: line failed:" << failure.what();
        }
        if (!self)
            co_return false;
    }
    co_return false;
}

QString BatchSaver::_freeName(const QString &name) const {
    for (int n = 1;; ++n) {
        const QString candidate = numberedFileName(name, n);
        if (!QFileInfo::exists(m_adapter.targetPath(m_directory, candidate)))
            return candidate;
    }
}
