#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

class QIODevice;
class QNetworkAccessManager;

// Called after each chunk of a body has been written: bytes written so far and the answer's
// declared length (0 or less when it states none or is sent compressed).
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

struct DownloadLimits {
    // Longest wait for a connection (and the request sent) on each hop.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(20);
    // Longest wait for an answer's headers once its request is sent, and for each next data of
    // the final answer's body.
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(300);
    int maxRedirects = 5;
};

// The HTTP client that downloads media to disk. Sends "User-Agent: veldo-client" and the
// Douyin home page as `referer` on every hop, follows at most `maxRedirects` redirects by hand
// (followRedirects: never from https to http, never to another scheme, each hop with its own
// limits) and streams the final answer's body to a device chunk by chunk with a bounded read
// buffer, so a body of any size never sits in memory.
class DownloadClient {
public:
    explicit DownloadClient(DownloadLimits limits = {});
    ~DownloadClient();
    DownloadClient(const DownloadClient &) = delete;
    DownloadClient &operator=(const DownloadClient &) = delete;

    const DownloadLimits &limits() const { return m_limits; }

    // Writes the body of `url` (http or https) to `file`, which is open for writing.
    // Throws SaveFailure with a description of what went wrong (no connection, stalled data,
    // broken connection, a status outside 200-299, a redirect refused, a failed write).
    QCoro::Task<void> download(QUrl url, QIODevice *file, DownloadProgress onProgress);

private:
    DownloadLimits m_limits;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
