#include "platform/byte_range.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

namespace {

// An HTTP date in its one current form ("Mon, 01 Jan 2024 08:00:00 GMT"); invalid for any
// other text.
QDateTime httpDate(const QByteArray &value) {
    QDateTime time = QLocale::c().toDateTime(QString::fromLatin1(value.trimmed()),
                                             QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"));
    time.setTimeSpec(Qt::UTC);
    return time;
}

} // namespace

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

QByteArray ifRangeValue(const QByteArray &etag, const QByteArray &lastModified,
                        const QByteArray &date) {
    const QByteArray tag = etag.trimmed();
    // A strong tag is a quoted string; a weak one ("W/...") may not be used for a range, and
    // where there is a tag of any kind its date may not either.
    if (tag.size() >= 2 && tag.startsWith('"') && tag.endsWith('"'))
        return tag;
    if (!tag.isEmpty())
        return {};
    const QDateTime modified = httpDate(lastModified);
    const QDateTime answered = httpDate(date);
    if (!modified.isValid() || !answered.isValid() || modified.secsTo(answered) < 60)
        return {};
    return lastModified.trimmed();
}
