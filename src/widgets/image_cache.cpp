#include "widgets/image_cache.h"

#include "utils/log.h"
#include "utils/reply_handle.h"
#include "utils/web_address.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <qcoro/qcoronetworkreply.h>

namespace {

constexpr int memoryBudgetKb = 64 * 1024;
constexpr int transferTimeoutMs = 30000;
constexpr qint64 maxImageBytes = 20 * 1024 * 1024;

QString keyOf(const QUrl &url) {
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

ImageCache &ImageCache::shared() {
    // Owned by the application, so that its network access ends before the application does.
    static QPointer<ImageCache> cache;
    if (!cache)
        cache = new ImageCache(QCoreApplication::instance());
    return *cache;
}

ImageCache::ImageCache(QObject *parent)
    : QObject(parent)
    , m_memory(memoryBudgetKb) {}

bool ImageCache::isInMemory(const QUrl &url) const {
    return m_memory.contains(keyOf(url));
}

void ImageCache::clearMemory() {
    m_memory.clear();
}

QString ImageCache::diskPath(const QUrl &url) const {
    const QByteArray hash =
        QCryptographicHash::hash(keyOf(url).toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
           QStringLiteral("/images/") + QString::fromLatin1(hash);
}

void ImageCache::_remember(const QString &key, const QImage &image) {
    const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    m_memory.insert(key, new QImage(image), cost);
}

QCoro::Task<QImage> ImageCache::load(QUrl url) {
    if (!isWebAddress(url))
        co_return QImage();
    const QString key = keyOf(url);
    if (const QImage *image = m_memory.object(key))
        co_return *image;

    const QString path = diskPath(url);
    if (QFile::exists(path)) {
        const QImage image(path);
        if (!image.isNull()) {
            _remember(key, image);
            co_return image;
        }
    }

    QNetworkRequest request(url);
    request.setTransferTimeout(transferTimeoutMs);
    ReplyHandle reply(m_network.get(request));
    QPointer<ImageCache> self(this);
    co_await reply.get();
    if (!self)
        co_return QImage();
    if (reply->error() != QNetworkReply::NoError) {
        qCDebug(lcVeldo) << "image fetch failed:" << reply->error();
        co_return QImage();
    }
    const QByteArray bytes = reply->read(maxImageBytes);
    const QImage image = QImage::fromData(bytes);
    if (image.isNull())
        co_return QImage();

    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
    _remember(key, image);
    co_return image;
}
