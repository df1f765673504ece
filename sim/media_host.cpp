/*
 * Answers the media URLs of the local service with bodies generated from a name, a size and a
 * revision, so no files are read. addRoutes binds each path or prefix to a serve function, and
 * what follows the prefix says which file, failure or hop count is meant. Video, audio and stream
 * requests meet in serveVideoLike, which picks the bytes, the validators and the way the body
 * ends, and asks readRange whether a Range header leads to 200, 206 or 416. Query values such as
 * `size` and `validators` adjust the answer. Revisions and the origin come from the service; the
 * state kept here is a cache of images.
 */
#include "media_host.h"

#include "media_bytes.h"
#include "sim_service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>

namespace sim {

namespace {

constexpr qint64 kStreamDefault = 1024 * 1024;
constexpr qint64 kStallAfter = 1024;

// The last path segment after `prefix`.
QString nameAfter(const QString &path, const QString &prefix) {
    // Takes everything behind the prefix, further slashes included, and relies on the caller for
    // the path really starting with it. "/media/fail/503" gives "503"; a path equal to its prefix
    // gives an empty name.
    return path.mid(prefix.size());
}

qint64 sizeOf(const RecordedRequest &request, qint64 fallback) {
    bool ok = false;
    // A missing or unreadable number leaves `ok` false, so "size=abc" and "size=-5" both give the
    // fallback, while "size=0" is accepted and asks for an empty body.
    const qint64 size = request.queryValue(QStringLiteral("size")).toLongLong(&ok);
    return ok && size >= 0 ? size : fallback;
}

// The validators of one revision of a file: a strong ETag and a Last-Modified date, both
// changing with the revision.
QByteArray etagOf(const QString &name, qint64 size, int revision) {
    // The slashes keep the numbers apart: without them size 12 with revision 3 and size 1 with
    // revision 23 would both end in "123" and share a tag.
    const QByteArray key =
        name.toUtf8() + '/' + QByteArray::number(size) + '/' + QByteArray::number(revision);
    // The quotes belong to the ETag value, so an If-Range header that repeats the tag can be
    // compared with it byte for byte.
    return '"' + QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(16) + '"';
}

QByteArray lastModifiedOf(int revision) {
    const QDateTime base(QDate(2024, 1, 1), QTime(8, 0), Qt::UTC);
    // Each revision is one hour later than the one before: revision 0 is dated 08:00 and revision
    // 2 is dated 10:00. The fixed base keeps the dates the same from run to run.
    return Exchange::httpDate(base.addSecs(qint64(revision) * 3600));
}

} // namespace

MediaHost::MediaHost(SimService &service)
    : m_service(service) {}

// `range` is written only when the answer is Part. Both of its ends are inclusive and lie inside
// the body.
MediaHost::RangeAnswer MediaHost::readRange(const QByteArray &header, qint64 size,
                                            ByteRange *range) {
    // Anchored at the start only, so whatever follows the first range is ignored:
    // "bytes=0-9,20-29" is read as 0-9.
    static const QRegularExpression pattern(
        QStringLiteral("^\\s*bytes\\s*=\\s*(\\d*)\\s*-\\s*(\\d*)"));
    const auto match = pattern.match(QString::fromLatin1(header));
    // "bytes=-" does match the pattern, but with both numbers empty, so it needs its own test to
    // count as no range.
    if (!match.hasMatch() || (match.captured(1).isEmpty() && match.captured(2).isEmpty()))
        return RangeAnswer::Whole;
    // For 1000 bytes "-200" gives 800-999, and "-5000" is held at 0 and gives 0-999. Zero bytes,
    // or an empty body, have no last byte to name and are refused first.
    if (match.captured(1).isEmpty()) { // the last n bytes
        const qint64 n = match.captured(2).toLongLong();
        if (n == 0 || size == 0)
            return RangeAnswer::Unsatisfiable;
        *range = {qMax<qint64>(0, size - n), size - 1};
        return RangeAnswer::Part;
    }
    const qint64 first = match.captured(1).toLongLong();
    qint64 last = match.captured(2).isEmpty() ? size - 1 : match.captured(2).toLongLong();
    // An empty body always ends here, since no `first` is below a size of 0.
    if (first >= size || last < first)
        return RangeAnswer::Unsatisfiable;
    // An end beyond the body is shortened, not refused: "900-2000" of 1000 bytes becomes 900-999.
    last = qMin(last, size - 1);
    *range = {first, last};
    return RangeAnswer::Part;
}

void MediaHost::addRoutes(Router &router) {
    router.add(QStringLiteral("/"), [this](const ExchangePtr &exchange) {
        exchange->respond(200, "text/html; charset=utf-8", media::sitePage(m_service.origin()));
    });
    router.addPrefix(QStringLiteral("/media/cover/"), [this](const ExchangePtr &exchange) {
        serveImage(exchange, QStringLiteral("/media/cover/"), 360, 480);
    });
    router.addPrefix(QStringLiteral("/media/avatar/"), [this](const ExchangePtr &exchange) {
        serveImage(exchange, QStringLiteral("/media/avatar/"), 128, 128);
    });
    // Each lambda keeps its own copy of the prefix, because it runs long after the loop variable
    // is gone. All the handlers also hold `this`, so this object must live as long as the router
    // can dispatch.
    for (const char *prefix :
         {"/media/video/", "/media/audio/", "/media/norange/", "/media/nolength/",
          "/media/chunked/", "/media/stall/", "/media/drop/"}) {
        const QString path = QString::fromLatin1(prefix);
        router.addPrefix(
            path, [this, path](const ExchangePtr &exchange) { serveVideoLike(exchange, path); });
    }
    router.add(QStringLiteral("/media/stream"), [this](const ExchangePtr &exchange) {
        serveVideoLike(exchange, QStringLiteral("/media/stream"));
    });
    router.addPrefix(QStringLiteral("/media/gzip/"),
                     [this](const ExchangePtr &exchange) { serveGzip(exchange); });
    router.addPrefix(QStringLiteral("/media/fail/"),
                     [this](const ExchangePtr &exchange) { serveFail(exchange); });
    router.addPrefix(QStringLiteral("/media/redirect/"),
                     [this](const ExchangePtr &exchange) { serveRedirect(exchange); });
}

void MediaHost::serveImage(const ExchangePtr &exchange, const QString &kind, int width,
                           int height) {
    const QString name = nameAfter(exchange->request().path, kind);
    if (name.isEmpty() || !name.endsWith(QLatin1String(".png"))) {
        exchange->respond(404, "text/plain; charset=utf-8", "Not Found");
        return;
    }
    // The kind is part of both the cache key and the image seed, so a cover and an avatar of the
    // same name stay separate images with their own dimensions.
    auto it = m_images.find(kind + name);
    if (it == m_images.end())
        it = m_images.insert(kind + name, media::png(kind + name, width, height));
    exchange->respond(200, "image/png", it.value());
}

// `prefix` does two jobs: it is cut off to find the name, and it selects the behaviour. A prefix
// that none of the tests below knows, such as the redirect one, is served as a plain video with
// range support.
void MediaHost::serveVideoLike(const ExchangePtr &exchange, const QString &prefix) {
    const RecordedRequest &request = exchange->request();
    const bool isAudio = prefix == QLatin1String("/media/audio/");
    const bool isStream = prefix == QLatin1String("/media/stream");
    const QString name = isStream ? QStringLiteral("stream") : nameAfter(request.path, prefix);
    if (name.isEmpty()) {
        exchange->respond(404, "text/plain; charset=utf-8", "Not Found");
        return;
    }
    const qint64 size = sizeOf(request, isStream ? kStreamDefault : media::kDefaultSize);
    // Another revision of the file has other bytes.
    const int revision = m_service.mediaRevision(request.path);
    // Revision 2 of "a.mp4" is generated from "a.mp4#2": the size stays the same while the bytes
    // and both validators change.
    const QString seed = revision == 0 ? name : name + QStringLiteral("#%1").arg(revision);
    const BodySource source = isAudio ? media::audio(seed, size) : media::video(seed, size);
    const QByteArray type = isAudio    ? "audio/mpeg"
                            : isStream ? "application/octet-stream"
                                       : "video/mp4";
    HeaderList headers{{"Content-Type", type}};
    // Without this query value both a strong ETag and a date are sent. "etag", "weak", "modified"
    // and "recent" send one validator each, and another word sends none. The "recent" date moves
    // with the clock, so a date from an earlier answer matches in If-Range only within the same
    // second.
    const QString validators = request.queryValue(QStringLiteral("validators"));
    const QByteArray etag = etagOf(name, size, revision);
    // "recent": modified a few seconds before this answer, too close to tell two versions
    // apart by the date.
    const QByteArray lastModified =
        validators == QLatin1String("recent")
            ? Exchange::httpDate(QDateTime::currentDateTimeUtc().addSecs(-5))
            : lastModifiedOf(revision);
    if (validators.isEmpty() || validators == QLatin1String("etag"))
        headers.emplaceBack("ETag", etag);
    // `etag` itself stays strong, so a client that returns this weak form in If-Range fails the
    // comparison below and gets the whole body.
    if (validators == QLatin1String("weak"))
        headers.emplaceBack("ETag", "W/" + etag);
    if (validators.isEmpty() || validators == QLatin1String("modified") ||
        validators == QLatin1String("recent"))
        headers.emplaceBack("Last-Modified", lastModified);
    // If-Range: the range only while the client's validator still names this revision (or
    // always, for a server that ignores If-Range).
    const bool sameRevision = !request.hasHeader("if-range") ||
                              request.header("if-range") == etag ||
                              request.header("if-range") == lastModified ||
                              request.queryValue(QStringLiteral("ifrange")) == u"ignore";

    // These defaults describe a plain download that supports ranges. The families below switch
    // ranges off and change how the body ends.
    BodyEnd end = BodyEnd::Complete;
    qint64 cutAt = -1;
    bool ranges = true;
    if (prefix == QLatin1String("/media/norange/")) {
        ranges = false;
    } else if (prefix == QLatin1String("/media/nolength/")) {
        ranges = false;
        end = BodyEnd::Close;
    } else if (prefix == QLatin1String("/media/chunked/")) {
        ranges = false;
        end = BodyEnd::Chunked;
    } else if (prefix == QLatin1String("/media/stall/")) {
        ranges = false;
        end = BodyEnd::Stall;
        // A body shorter than the stall point is cut at its own end: "size=100" gives 100, not
        // 1024.
        cutAt = qMin(kStallAfter, size);
    } else if (prefix == QLatin1String("/media/drop/")) {
        ranges = false;
        end = BodyEnd::Abort;
        // The default 512 KiB body breaks off after 262144 bytes; an odd size rounds down, so 5
        // gives 2.
        cutAt = size / 2;
    }
    // Accept-Ranges is announced only where a Range header would be honoured. The other families
    // ignore that header and send the full body with 200.
    if (!ranges || !request.hasHeader("range") || !sameRevision) {
        if (ranges)
            headers.emplaceBack("Accept-Ranges", "bytes");
        exchange->stream(200, headers, 0, size, source, end, cutAt);
        return;
    }
    headers.emplaceBack("Accept-Ranges", "bytes");
    ByteRange range;
    switch (readRange(request.header("range"), size, &range)) {
    case RangeAnswer::Whole:
        exchange->stream(200, headers, 0, size, source);
        return;
    case RangeAnswer::Unsatisfiable:
        exchange->respond(416, {}, {}, {{"Content-Range", "bytes */" + QByteArray::number(size)}});
        return;
    case RangeAnswer::Part:
        // Both ends are inclusive, hence the + 1 in the length below: 900-999 of 1000 bytes is
        // announced as "bytes 900-999/1000" and streams 100 bytes from offset 900.
        headers.append({"Content-Range", "bytes " + QByteArray::number(range.first) + '-' +
                                             QByteArray::number(range.last) + '/' +
                                             QByteArray::number(size)});
        exchange->stream(206, headers, range.first, range.last - range.first + 1, source);
        return;
    }
}

void MediaHost::serveGzip(const ExchangePtr &exchange) {
    const QString name = nameAfter(exchange->request().path, QStringLiteral("/media/gzip/"));
    const qint64 size = sizeOf(exchange->request(), media::kDefaultSize);
    // `size` counts the bytes before compression. The body is built whole in memory, and neither
    // ranges nor validators are offered for it.
    const QByteArray body = media::gzip(media::collect(media::video(name, size), size));
    exchange->respond(200, "video/mp4", body, {{"Content-Encoding", "gzip"}});
}

void MediaHost::serveFail(const ExchangePtr &exchange) {
    const QString what = nameAfter(exchange->request().path, QStringLiteral("/media/fail/"));
    if (what == QLatin1String("html")) {
        // A success status with a web page in place of the media, so the status alone does not
        // reveal the failure.
        exchange->respond(200, "text/html; charset=utf-8", media::errorPage());
    } else if (what == QLatin1String("empty")) {
        exchange->respond(200, "video/mp4", {});
    } else {
        bool ok = false;
        const int status = what.toInt(&ok);
        // Only error statuses can be asked for: "503" answers 503 with the error page, while "200"
        // and "abc" fall through to a plain 404.
        if (ok && status >= 400 && status <= 599)
            exchange->respond(status, "text/html; charset=utf-8", media::errorPage());
        else
            exchange->respond(404, "text/plain; charset=utf-8", "Not Found");
    }
}

void MediaHost::serveRedirect(const ExchangePtr &exchange) {
    const RecordedRequest &request = exchange->request();
    bool ok = false;
    const int hops = nameAfter(request.path, QStringLiteral("/media/redirect/")).toInt(&ok);
    if (!ok || hops < 0) {
        exchange->respond(404, "text/plain; charset=utf-8", "Not Found");
        return;
    }
    const bool chunkedEnd = request.queryValue(QStringLiteral("end")) == QLatin1String("chunked");
    // The number counts down by one per hop: 3 leads to 2, 2 to 1, and 1 to the final file, where
    // `end` chooses between the chunked and the plain path.
    const QString target = hops > 1     ? QStringLiteral("/media/redirect/%1").arg(hops - 1)
                           : chunkedEnd ? QStringLiteral("/media/chunked/redirected.mp4")
                                        : QStringLiteral("/media/video/redirected.mp4");
    // Reached only when a client asks for 0 itself, because hop 1 already points at a file path.
    // The name served is then "0".
    if (hops == 0) { // the end of the chain: a good video
        serveVideoLike(exchange, QStringLiteral("/media/redirect/"));
        return;
    }
    QString query;
    // The query travels along every hop, so values such as `size` still reach the final file. Keys
    // and values are encoded again, or an "&" inside a value would split it in two.
    for (const auto &[key, value] : request.query) {
        query += (query.isEmpty() ? u'?' : u'&') +
                 QString::fromLatin1(QUrl::toPercentEncoding(key)) + u'=' +
                 QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    const QString location = m_service.origin() + target + query;
    const qint64 page = request.queryValue(QStringLiteral("page")).toLongLong();
    exchange->respond(302, "text/html; charset=utf-8", redirectPage(location, page),
                      {{"Location", location.toUtf8()}});
}

} // namespace sim
