#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

class QFileDevice;
class QNetworkAccessManager;

// Called after each chunk of a body has been written: bytes in the file so far and the file's
// whole length as the answers state it (0 or less when they state none or it is sent
// compressed). A download that starts again from zero counts from zero again.
using DownloadProgress = std::function<void(qint64 received, qint64 total)>;

struct DownloadLimits {
    // Longest wait for a connection (and the request sent) on each hop.
    std::chrono::milliseconds connectTimeout = std::chrono::seconds(20);
    // Longest wait for an answer's headers once its request is sent, and for each next data of
    // the final answer's body.
    std::chrono::milliseconds receiveTimeout = std::chrono::seconds(300);
    int maxRedirects = 5;
    // How often a body that broke or stalled after some of it was written is asked for again
    // from where it stopped.
    int maxResumes = 3;
};

// The HTTP client that downloads media to disk. Sends "User-Agent: veldo-client" and the
// Douyin home page as `referer` on every hop, follows at most `maxRedirects` redirects by hand
// (followRedirects: never from https to http, never to another scheme, each hop with its own
// limits) and streams the final answer's body to a device chunk by chunk with a bounded read
// buffer, so a body of any size never sits in memory.
//
// A body that breaks or stalls once some of it is in the file is asked for again, up to
// `maxResumes` times, with "Range: bytes=N-" (N the bytes in the file) and If-Range with the
// validator of the answer the file began with: a 206 that continues at N continues the file,
// a 200 fills it again from zero, anything else ends the download. An answer sent compressed
// is never resumed.
class DownloadClient {
public:
    explicit DownloadClient(DownloadLimits limits = {});
    ~DownloadClient();
    DownloadClient(const DownloadClient &) = delete;
    DownloadClient &operator=(const DownloadClient &) = delete;

    const DownloadLimits &limits() const { return m_limits; }

    // Writes the body of `url` (http or https) to `file`, which is open for writing and empty.
    // Throws SaveFailure with a description of what went wrong (no connection, stalled data,
    // broken connection, a status outside 200-299, a redirect refused, a failed write); when
    // resuming could not mend a break, the description of the break, or of what the retry
    // itself ran into.
    QCoro::Task<void> download(QUrl url, QFileDevice *file, DownloadProgress onProgress);

private:
    DownloadLimits m_limits;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
