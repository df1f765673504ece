#include "platform/file_download.h"

#include "platform/durable_file.h"
#include "utils/file_check.h"
#include "utils/web_address.h"

#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSet>

namespace {

// Names of the temporary files for a target "a.mp4": ".a.mp4.<token>.part", and the lock
// ".a.mp4.<token>.part.lock" that its save holds while it runs. The lock is taken first and
// given up last, so a part whose lock can be taken belongs to no running save.
const QString partSuffix = QStringLiteral(".part");
const QString lockSuffix = QStringLiteral(".lock");

QString partPrefix(const QString &fileName) {
    return QLatin1Char('.') + fileName + QLatin1Char('.');
}

bool isToken(QStringView text) {
    if (text.isEmpty() || text.size() > 16)
        return false;
    for (const QChar c : text) {
        if (!(c.isDigit() || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    }
    return true;
}

// A lock that counts as held only while the process that took it runs; its age never makes
// it stale.
std::unique_ptr<QLockFile> lockFor(const QString &partPath) {
    auto lock = std::make_unique<QLockFile>(partPath + lockSuffix);
    lock->setStaleLockTime(0);
    return lock;
}

// Removes the temporary files for `fileName` in `directory` whose save no longer runs.
void removeStaleParts(const QString &directory, const QString &fileName) {
    const QDir dir(directory);
    const QString prefix = partPrefix(fileName);
    QSet<QString> tokens;
    for (const QString &entry : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.startsWith(prefix))
            continue;
        QStringView rest = QStringView(entry).mid(prefix.size());
        if (rest.endsWith(lockSuffix))
            rest.chop(lockSuffix.size());
        if (!rest.endsWith(partSuffix))
            continue;
        rest.chop(partSuffix.size());
        if (isToken(rest))
            tokens.insert(rest.toString());
    }
    for (const QString &token : tokens) {
        const QString part = dir.filePath(prefix + token + partSuffix);
        const auto lock = lockFor(part);
        if (!lock->tryLock(0))
            continue; // a save in progress, here or in another running client
        QFile::remove(part);
    } // each lock file goes with its lock
}

// A hidden file beside the target that the body is written to, with the lock its save holds.
// Removed when it goes away, unless it was moved over the target.
class PartFile {
public:
    PartFile(const QString &directory, const QString &fileName, SetFileHidden setHidden)
        : m_setHidden(std::move(setHidden)) {
        const QDir dir(directory);
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QString token = QString::number(QRandomGenerator::global()->generate(), 16);
            const QString path = dir.filePath(partPrefix(fileName) + token + partSuffix);
            m_lock = lockFor(path);
            if (!m_lock->tryLock(0)) {
                if (m_lock->error() == QLockFile::LockFailedError)
                    continue; // the name is taken
                throw SaveFailure(QStringLiteral("无法创建文件：") +
                                  creationError(path + lockSuffix));
            }
            hide(path + lockSuffix, true);
            m_file.setFileName(path);
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                hide(path, true);
                return;
            }
            m_lock->unlock();
        }
        throw SaveFailure(QStringLiteral("无法创建文件：") + m_file.errorString());
    }
    ~PartFile() {
        m_file.close();
        if (!m_moved)
            QFile::remove(m_file.fileName());
        if (m_lock)
            m_lock->unlock();
    }
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    QFile &file() { return m_file; }

    // Closes the file once all of it is on the disk, so that it never replaces an earlier
    // file while some of it is only in the system's cache.
    QCoro::Task<void> close() {
        QString error = m_file.error() != QFileDevice::NoError ? m_file.errorString() : QString();
        if (error.isEmpty())
            error = co_await flushToDisk(m_file);
        if (!error.isEmpty())
            throw SaveFailure(QStringLiteral("写入文件失败：") + error);
        m_file.close();
    }

    QCoro::Task<void> moveOver(QString target) {
        hide(m_file.fileName(), false); // the saved file keeps the part's attributes
        const QString error = co_await replaceFile(m_file.fileName(), target);
        if (!error.isEmpty()) {
            hide(m_file.fileName(), true);
            throw SaveFailure(QStringLiteral("无法保存文件：") + error);
        }
        m_moved = true;
    }

private:
    void hide(const QString &path, bool hidden) const {
        if (m_setHidden)
            m_setHidden(path, hidden);
    }

    // Why a file cannot be created at `path`, in the file system's words.
    static QString creationError(const QString &path) {
        QFile probe(path);
        if (probe.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            probe.remove();
            return QStringLiteral("无法锁定临时文件");
        }
        return probe.errorString();
    }

    SetFileHidden m_setHidden;
    std::unique_ptr<QLockFile> m_lock;
    QFile m_file;
    bool m_moved = false;
};

} // namespace

QCoro::Task<QString> downloadToFile(DownloadClient &client, QString url, QString targetPath,
                                    DownloadProgress onProgress, SetFileHidden setHidden) {
    const QUrl address(url);
    if (!isWebAddress(address))
        throw SaveFailure(QStringLiteral("只能下载 http 或 https 地址"));

    const QFileInfo target(targetPath);
    const QString directory = target.absolutePath();
    if (!QDir().mkpath(directory))
        throw SaveFailure(QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(directory));

    removeStaleParts(directory, target.fileName());
    PartFile part(directory, target.fileName(), std::move(setHidden));
    co_await client.download(address, &part.file(), std::move(onProgress));
    co_await part.close();
    ensureDownloadOk(part.file().fileName());
    co_await part.moveOver(targetPath);
    co_return targetPath;
}
