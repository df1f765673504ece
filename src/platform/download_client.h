#pragma once

#include "utils/http_request.h"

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
    // 20 s to connect on each hop; 300 s for an answer's headers and for each silence of the
    // final body; no limit on a whole download.
    HttpDeadlines deadlines{std::chrono::seconds(20), std::chrono::seconds(300),
                            std::chrono::seconds(300), std::chrono::milliseconds(0)};
    // How often a body that broke or stalled after some of it was written is asked for again.
    int maxResumes = 3;
};

// The HTTP client that downloads media to disk, through the network layer (HttpCall: its
// limits and redirect policy). Sends "User-Agent: veldo-client" and the Douyin home page as
// `referer` on every hop and streams the final answer's body to a device chunk by chunk with
// a bounded read buffer, so a body of any size never sits in memory. The file begins with a
// 200, or with a 206 only when it holds the whole file.
//
// A body that breaks or stalls once some of it is in the file is asked for again, up to
// `maxResumes` times. When the answer the file began with carried a strong validator (a
// strong ETag, or else a Last-Modified at least a minute older than its Date), the rest is
// asked for with "Range: bytes=N-" (N the bytes in the file) and If-Range with that
// validator: a 206 of the same version that continues at N continues the file, a 200 fills it
// again from zero, a part of another version is refused and the whole file asked for again,
// anything else ends the download. Without such a validator (or for an answer sent
// compressed) the whole file is asked for again from zero: a part could belong to another
// version of the file.
class DownloadClient {
public:
    explicit DownloadClient(DownloadLimits limits = {});
    ~DownloadClient();
    DownloadClient(const DownloadClient &) = delete;
    DownloadClient &operator=(const DownloadClient &) = delete;

    const DownloadLimits &limits() const { return m_limits; }

    // Writes the body of `url` (http or https) to `file`, which is open for writing and empty.
    // Throws SaveFailure with a description of what went wrong (no connection, stalled data,
    // broken connection, a status outside 200-299, a part of the file, a redirect refused, a
    // failed write, "下载已取消" when this client goes first); when resuming could not mend a
    // break, the description of the break, or of what the retry itself ran into.
    QCoro::Task<void> download(QUrl url, QFileDevice *file, DownloadProgress onProgress);

private:
    DownloadLimits m_limits;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
