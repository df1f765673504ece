#include "platform/file_download.h"

#include "utils/file_check.h"
#include "utils/web_address.h"

#include <filesystem>
#include <system_error>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

namespace {

std::filesystem::path nativePath(const QString &path) {
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdU16String());
}

// A file beside the target that the body is written to. Removed when it goes away, unless
// it was moved over the target.
class PartFile {
public:
    PartFile(const QString &directory, const QString &fileName) {
        const QDir dir(directory);
        for (int attempt = 0; attempt < 8; ++attempt) {
            const QString suffix = QString::number(QRandomGenerator::global()->generate(), 16);
            m_file.setFileName(dir.filePath(QLatin1Char('.') + fileName + QLatin1Char('.') +
                                            suffix + QStringLiteral(".part")));
            if (m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return;
        }
        throw SaveFailure(QStringLiteral("无法创建文件：") + m_file.errorString());
    }
    ~PartFile() {
        m_file.close();
        if (!m_moved)
            QFile::remove(m_file.fileName());
    }
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    QFile &file() { return m_file; }

    void close() {
        if (!m_file.flush() || m_file.error() != QFileDevice::NoError)
            throw SaveFailure(QStringLiteral("写入文件失败：") + m_file.errorString());
        m_file.close();
    }

    void moveOver(const QString &target) {
        std::error_code error;
        std::filesystem::rename(nativePath(m_file.fileName()), nativePath(target), error);
        if (error)
            throw SaveFailure(QStringLiteral("无法保存文件：") +
                              QString::fromLocal8Bit(error.message()));
        m_moved = true;
    }

private:
    QFile m_file;
    bool m_moved = false;
};

} // namespace

QCoro::Task<QString> downloadToFile(DownloadClient &client, QString url, QString targetPath,
                                    DownloadProgress onProgress) {
    const QUrl address(url);
    if (!isWebAddress(address))
        throw SaveFailure(QStringLiteral("只能下载 http 或 https 地址"));

    const QFileInfo target(targetPath);
    const QString directory = target.absolutePath();
    if (!QDir().mkpath(directory))
        throw SaveFailure(QStringLiteral("无法创建文件夹：") + QDir::toNativeSeparators(directory));

    PartFile part(directory, target.fileName());
    co_await client.download(address, &part.file(), std::move(onProgress));
    part.close();
    ensureDownloadOk(part.file().fileName());
    part.moveOver(targetPath);
    co_return targetPath;
}
