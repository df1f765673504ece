#include "platform/byte_range.h"

#include <QRegularExpression>

std::optional<ContentRange> parseContentRange(const QByteArray &value) {
    static const QRegularExpression pattern(
        QStringLiteral(
            "^\\s*bytes\\s+(\\d{1,18})\\s*-\\s*(\\d{1,18})\\s*/\\s*(\\d{1,18}|\\*)\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromLatin1(value));
    if (!match.hasMatch())
        return std::nullopt;
    ContentRange range;
    range.first = match.captured(1).toLongLong();
    range.last = match.captured(2).toLongLong();
    if (match.captured(3) != QLatin1String("*"))
        range.complete = match.captured(3).toLongLong();
    if (range.last < range.first || (range.complete >= 0 && range.last >= range.complete))
        return std::nullopt;
    return range;
}

QByteArray ifRangeValue(const QByteArray &etag, const QByteArray &lastModified) {
    const QByteArray tag = etag.trimmed();
    // A weak tag ("W/...") may not be used for a range; a strong one is a quoted string.
    if (tag.size() >= 2 && tag.startsWith('"') && tag.endsWith('"'))
        return tag;
    return lastModified.trimmed();
}
