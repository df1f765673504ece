#pragma once

#include "utils/single_flight.h"

#include <memory>
#include <optional>

#include <QCache>
#include <QHash>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

// The cache behind every network image: decoded images in memory, the fetched bytes on
// disk under the cache location, and its own network access. Only http and https
// addresses are fetched. Overlapping loads of one address share one fetch and one decode;
// images are decoded off the UI thread.
class ImageCache : public QObject {
    Q_OBJECT
public:
    // The one cache that every image view shares.
    static ImageCache &shared();

    // The image at `url`, from memory, disk or the network; a null image when the address
    // is not http(s), the fetch fails, the body is too large or the bytes are no image.
    QCoro::Task<QImage> load(QUrl url);
    // The same image scaled, keeping its aspect, until it covers `size` (device pixels), for
    // a view that only ever draws it that small: memory keeps the scaled image alone, under
    // its own entry. An empty `size` is load(url).
    QCoro::Task<QImage> load(QUrl url, QSize size);

    // True when `url` is served from memory without waiting.
    bool isInMemory(const QUrl &url) const;
    // Forgets the decoded images (the disk copies stay).
    void clearMemory();
    // Where the disk copy of `url` lives.
    QString diskPath(const QUrl &url) const;

private:
    explicit ImageCache(QObject *parent = nullptr);
    void _remember(const QString &key, const QImage &image);
    // The disk copy, else the network, scaled to `size` unless it is empty; one run per
    // address and size at a time.
    QCoro::Task<QImage> _fetch(QUrl url, QSize size);
    // The body at `url`, read as it arrives; nothing when the fetch fails or the body passes
    // the size cap.
    QCoro::Task<std::optional<QByteArray>> _download(QUrl url);

    QCache<QString, QImage> m_memory;
    QHash<QString, std::shared_ptr<SingleFlight<QImage>>> m_flights;
    QNetworkAccessManager m_network;
};
