#include "widgets/image_cache.h"

#include "utils/app_lifetime.h"
#include "utils/http_request.h"
#include "utils/log.h"
#include "utils/web_address.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

namespace {

constexpr int memoryBudgetKb = 64 * 1024;
// 20 s for connecting, for the headers and for each silence of the body; a minute in all.
constexpr HttpDeadlines fetchDeadlines{std::chrono::seconds(20), std::chrono::seconds(20),
                                       std::chrono::seconds(20), std::chrono::seconds(60)};
constexpr qint64 maxImageBytes = 20 * 1024 * 1024;
// How much of a body the network stack may hold before it is read.
constexpr qint64 readBufferBytes = 256 * 1024;
// Covers and avatars are far smaller; a larger image is refused before its pixels are
// allocated.
constexpr int maxImageSide = 4096;

QString keyOf(const QUrl &url) {
    return url.toString(QUrl::FullyEncoded);
}

// The memory entry of `url` at `size`; the address alone for the image as decoded.
QString keyOf(const QUrl &url, const QSize &size) {
    if (size.isEmpty())
        return keyOf(url);
    return keyOf(url) + QStringLiteral(" @%1x%2").arg(size.width()).arg(size.height());
}

QImage scaledToCover(const QImage &image, const QSize &size) {
    if (image.isNull() || size.isEmpty())
        return image;
    return image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

bool fitsSide(const QSize &size) {
    return size.width() <= maxImageSide && size.height() <= maxImageSide;
}

QImage decode(QImageReader &reader) {
    const QSize announced = reader.size();
    if (announced.isValid() && !fitsSide(announced))
        return QImage();
    const QImage image = reader.read();
    return fitsSide(image.size()) ? image : QImage();
}

// Runs on a worker thread.
QImage decodeFile(const QString &path, const QSize &size) {
    QImageReader reader(path);
    return scaledToCover(decode(reader), size);
}

// Runs on a worker thread: decodes the fetched bytes and, when they are an image, keeps
// them as the disk copy; the image scaled to `size` unless it is empty.
QImage decodeAndStore(const QByteArray &bytes, const QString &path, const QSize &size) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QImage image = decode(reader);
    if (image.isNull())
        return image;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(bytes);
        file.commit();
    }
    return scaledToCover(image, size);
}

} // namespace

ImageCache &ImageCache::shared() {
    static QPointer<ImageCache> cache;
    if (!cache) {
        cache = new ImageCache;
        deleteBeforeAppEnds(cache);
    }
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
    return load(std::move(url), QSize());
}

QCoro::Task<QImage> ImageCache::load(QUrl url, QSize size) {
    if (!isWebAddress(url))
        co_return QImage();
    const QString key = keyOf(url, size);
    if (const QImage *image = m_memory.object(key))
        co_return *image;
    if (const QImage *whole = size.isEmpty() ? nullptr : m_memory.object(keyOf(url))) {
        const QImage scaled = scaledToCover(*whole, size);
        _remember(key, scaled);
        co_return scaled;
    }

    std::shared_ptr<SingleFlight<QImage>> &slot = m_flights[key];
    if (!slot)
        slot = std::make_shared<SingleFlight<QImage>>();
    const std::shared_ptr<SingleFlight<QImage>> flight = slot;
    QPointer<ImageCache> self(this);
    QCoro::Task<QImage> running = flight->run([this, url, size] { return _fetch(url, size); });
    const QImage image = co_await running;
    // The first call to land forgets the flight; a later load of the address starts afresh.
    if (self && m_flights.value(key) == flight)
        m_flights.remove(key);
    co_return image;
}

QCoro::Task<QImage> ImageCache::_fetch(QUrl url, QSize size) {
    QPointer<ImageCache> self(this);
    const QString key = keyOf(url, size);
    const QString path = diskPath(url);
    if (QFile::exists(path)) {
        QFuture<QImage> reading = QtConcurrent::run(decodeFile, path, size);
        const QImage image = co_await reading;
        if (!self)
            co_return QImage();
        if (!image.isNull()) {
            _remember(key, image);
            co_return image;
        }
    }

    QCoro::Task<std::optional<QByteArray>> downloading = _download(url);
    const std::optional<QByteArray> body = co_await downloading;
    if (!self || !body)
        co_return QImage();
    QFuture<QImage> decoding = QtConcurrent::run(decodeAndStore, *body, path, size);
    const QImage image = co_await decoding;
    if (!self || image.isNull())
        co_return QImage();
    _remember(key, image);
    co_return image;
}

QCoro::Task<std::optional<QByteArray>> ImageCache::_download(QUrl url) {
    HttpRequest request;
    request.url = url;
    request.readBufferSize = readBufferBytes;
    // The call ends as cancelled when the cache goes, with its network access.
    HttpCall call(m_network, std::move(request), fetchDeadlines);
    co_await call.answer();
    if (call.failure() != HttpFailure::None) {
        qCDebug(lcVeldo) << "image fetch failed: no answer";
        co_return std::nullopt;
    }
    // Read as the body arrives and stop as soon as it is known to pass the cap, so that
    // neither this buffer nor the network stack's grows with a huge or endless body.
    const std::optional<QByteArray> body = co_await call.readBody(maxImageBytes);
    if (!body) {
        qCDebug(lcVeldo) << "image refused: body passes" << maxImageBytes << "bytes";
        co_return std::nullopt;
    }
    if (call.failure() != HttpFailure::None || call.reply()->error() != QNetworkReply::NoError) {
        qCDebug(lcVeldo) << "image fetch failed";
        co_return std::nullopt;
    }
    co_return body;
}
