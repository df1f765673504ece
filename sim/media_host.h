#pragma once

#include "router.h"

#include <QHash>

namespace sim {

class SimService;

// The media the API's answers point at, the media failures a client must handle, and the stand-in
// web site page. Paths are listed in sim/README.md.
class MediaHost {
public:
    explicit MediaHost(SimService &service);
    void addRoutes(Router &router);

    // Bytes [first, last] of a `size`-byte body asked for by a Range header.
    struct ByteRange {
        qint64 first = 0;
        qint64 last = 0;
    };
    enum class RangeAnswer { Whole, Part, Unsatisfiable };
    // Reads "bytes=a-b", "bytes=a-" and "bytes=-n" (the first range of a list); anything else
    // means the whole body.
    static RangeAnswer readRange(const QByteArray &header, qint64 size, ByteRange *range);

private:
    void serveImage(const ExchangePtr &exchange, const QString &kind, int width, int height);
    void serveVideoLike(const ExchangePtr &exchange, const QString &prefix);
    void serveFail(const ExchangePtr &exchange);
    void serveRedirect(const ExchangePtr &exchange);
    void serveGzip(const ExchangePtr &exchange);

    SimService &m_service;
    QHash<QString, QByteArray> m_images;
};

} // namespace sim
