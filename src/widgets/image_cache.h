#pragma once

#include <QCache>
#include <QImage>
#include <QNetworkAccessManager>
#include <QObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

// The cache behind every network image: decoded images in memory, the fetched bytes on
// disk under the cache location, and its own network access. Only http and https
// addresses are fetched.
class ImageCache : public QObject {
    Q_OBJECT
public:
    // The one cache that every image view shares.
    static ImageCache &shared();

    // The image at `url`, from memory, disk or the network; a null image when the address
    // is not http(s), the fetch fails or the bytes are no image.
    QCoro::Task<QImage> load(QUrl url);

    // True when `url` is served from memory without waiting.
    bool isInMemory(const QUrl &url) const;
    // Forgets the decoded images (the disk copies stay).
    void clearMemory();
    // Where the disk copy of `url` lives.
    QString diskPath(const QUrl &url) const;

private:
    explicit ImageCache(QObject *parent = nullptr);
    void _remember(const QString &key, const QImage &image);

    QCache<QString, QImage> m_memory;
    QNetworkAccessManager m_network;
};
