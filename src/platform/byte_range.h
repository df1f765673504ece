#pragma once

#include <optional>

#include <QByteArray>

// What resuming a download reads from and writes into its HTTP headers.

// A Content-Range "bytes first-last/complete" of a partial answer; `complete` is -1 when the
// server wrote "*" (a length it does not know).
struct ContentRange {
    qint64 first = 0;
    qint64 last = 0;
    qint64 complete = -1;
};

// The byte range of a Content-Range value, or nothing when it names none (another unit, an
// unsatisfied range "*/n", a range that ends before it starts or past the complete length).
std::optional<ContentRange> parseContentRange(const QByteArray &value);

// The If-Range value that asks for the rest of the answer with these validators only while it
// is still the same: its ETag when that is strong, else its Last-Modified, else empty (ask
// without If-Range).
QByteArray ifRangeValue(const QByteArray &etag, const QByteArray &lastModified);
