#pragma once

#include "http_exchange.h"

#include <QByteArray>
#include <QString>

namespace sim {

// Deterministic media bodies: the same name and size always give the same bytes.
namespace media {

constexpr qint64 kDefaultSize = 512 * 1024;

// Starts with an MP4 `ftyp` box and an `mdat` box header; every byte after them has its high
// bit set, so the body never contains ASCII text such as "<html".
BodySource video(const QString &name, qint64 size);
// Starts with an ID3v2 tag header and an MPEG audio frame header; then bytes as above.
BodySource audio(const QString &name, qint64 size);
// The whole body at once (for small sizes).
QByteArray collect(const BodySource &source, qint64 size);

// A PNG image of `width` x `height` whose colours follow from `name`.
QByteArray png(const QString &name, int width, int height);
// `data` as a gzip member (RFC 1952).
QByteArray gzip(const QByteArray &data);

// The stand-in for the service's web site (GET /).
QByteArray sitePage(const QString &origin);
// A web page where a file was expected.
QByteArray errorPage();

} // namespace media
} // namespace sim
