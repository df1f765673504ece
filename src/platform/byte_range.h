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

// The If-Range value that asks for the rest of an answer with these headers only while it is
// still the same version: its ETag when that is strong; without any ETag, its Last-Modified
// when the answer's Date is at least a minute later (a date any closer may name two versions
// written within one second). Empty when the answer has no such validator: a range of it
// cannot be checked.
QByteArray ifRangeValue(const QByteArray &etag, const QByteArray &lastModified,
                        const QByteArray &date);
