/*
 * Reads JSON values by testing the stored kind first and converting only on a match, so a wrong
 * kind ends in a default instead of an exception. Numbers meant as whole go through wholeNumberOf,
 * and texts are fetched by asString before they are parsed as a number, flag or date. parseJson
 * goes over a body twice: a depth check that builds nothing, then the real parse.
 */
#include "utils/json_ext.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <QRegularExpression>
#include <QTimeZone>

namespace {

// Whole number text: [white space][sign](digits | 0x hexdigits)[white space].
std::optional<qint64> parseWholeNumber(const QString &text) {
    QString s = text.trimmed();
    if (s.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (s.front() == u'+' || s.front() == u'-') {
        negative = s.front() == u'-';
        s.remove(0, 1);
    }
    int base = 10;
    // A bare "0x" is too short to count as hexadecimal, so it stays decimal and is refused at the
    // "x". "0x1F" loses its prefix and gives 31.
    if (s.size() > 2 && s.front() == u'0' && (s.at(1) == u'x' || s.at(1) == u'X')) {
        base = 16;
        s.remove(0, 2);
    }
    if (s.isEmpty())
        return std::nullopt;
    // The digits are checked here because toULongLong skips white space and takes a sign of its
    // own: without this loop "- 5" and "++5" would pass.
    for (const QChar c : s) {
        const bool ok = base == 10 ? (c >= u'0' && c <= u'9')
                                   : QStringLiteral("0123456789abcdefABCDEF").contains(c);
        if (!ok)
            return std::nullopt;
    }
    bool ok = false;
    // The magnitude is read unsigned so that it can hold 9223372036854775808, which is one more
    // than the largest qint64 but valid after a minus sign.
    const quint64 magnitude = s.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    constexpr quint64 maxPositive = quint64(std::numeric_limits<qint64>::max());
    if (negative) {
        if (magnitude > maxPositive + 1)
            return std::nullopt;
        // The minimum is returned directly, because its magnitude does not fit a qint64 and could
        // not be negated.
        return magnitude == maxPositive + 1 ? std::numeric_limits<qint64>::min()
                                            : -qint64(magnitude);
    }
    if (magnitude > maxPositive)
        return std::nullopt;
    return qint64(magnitude);
}

// A real truncated toward zero, when it fits a 64-bit integer.
std::optional<qint64> truncateReal(double d) {
    if (!std::isfinite(d))
        return std::nullopt;
    const double t = std::trunc(d);
    // Both bounds are exact doubles, -2^63 and 2^63. The upper one is excluded since the largest
    // qint64 is 2^63 - 1, and converting a double outside the range is undefined behaviour.
    if (t < -9223372036854775808.0 || t >= 9223372036854775808.0)
        return std::nullopt;
    return qint64(t);
}

// The unsigned test must come first: is_number_integer() is also true for unsigned values, and one
// above the qint64 maximum would then turn negative instead of giving nothing.
std::optional<qint64> wholeNumberOf(const JsonValue &value) {
    if (value.is_number_unsigned()) {
        const auto u = value.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float())
        return truncateReal(value.get<double>());
    return std::nullopt;
}

// Shortest text that reads back to the same double: plain notation for exponents in
// [-7, 21), exponent notation otherwise; whole values keep one fractional digit.
QString realToString(double d) {
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    if (d == 0)
        return std::signbit(d) ? QStringLiteral("-0.0") : QStringLiteral("0.0");

    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back to the same double.
    // It adds no terminating zero, so the length comes from res.ptr.
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const std::string sci(buf, res.ptr);
    // sci is "[-]d[.ddd]e[+-]xx"
    const auto ePos = sci.find('e');
    std::string mantissa = sci.substr(0, ePos);
    const int exponent = std::stoi(sci.substr(ePos + 1));
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    // The digits without their point, so the value is d.ddd times 10^exponent and the branches
    // below only place the point anew.
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits.push_back(c);

    std::string out;
    // 0.000001 (exponent -6) is still written plainly, while 0.0000001 becomes "1e-7" and 1.5
    // times 10^21 becomes "1.5e+21".
    if (exponent >= 21 || exponent < -6) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += "." + digits.substr(1);
        out += exponent >= 0 ? "e+" : "e-";
        out += std::to_string(std::abs(exponent));
    } else if (exponent >= 0) {
        // 1500 has digits "15" and exponent 3, so four integer digits are needed: two zeros are
        // added for "1500.0". 12.5 has digits "125" and exponent 1, so it is cut after two for
        // "12.5".
        const auto intLen = std::size_t(exponent) + 1;
        if (digits.size() <= intLen) {
            out = digits + std::string(intLen - digits.size(), '0') + ".0";
        } else {
            out = digits.substr(0, intLen) + "." + digits.substr(intLen);
        }
    } else {
        // 0.0015 has digits "15" and exponent -3, which puts two zeros after the point.
        out = "0." + std::string(std::size_t(-exponent - 1), '0') + digits;
    }
    if (negative)
        out.insert(0, "-");
    return QString::fromStdString(out);
}

constexpr qint64 secondsLimit = 100000000000LL;        // 10^11: above this, milliseconds
constexpr qint64 msecsRangeLimit = 8640000000000000LL; // 10^8 days

std::optional<QDateTime> dateTimeFromNumber(qint64 n) {
    // Zero and negative numbers count as no time, so the epoch itself cannot be expressed.
    if (n <= 0)
        return std::nullopt;
    // The multiplication cannot overflow: the largest seconds value gives 10^14, which is also
    // below the range limit, so the next check only refuses values taken as milliseconds.
    const qint64 msecs = n <= secondsLimit ? n * 1000 : n;
    if (msecs > msecsRangeLimit)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
}

std::optional<QDateTime> dateTimeFromText(const QString &text) {
    // Groups 1 to 3 are the date, 4 to 7 hour, minute, second and fraction, 8 the whole zone, and
    // 9 to 11 the offset's sign, hours and minutes. The dashes and colons are optional, so
    // "20240131T0830" matches, and a zone can only follow a time.
    static const QRegularExpression shape(
        QStringLiteral(R"(^([+-]?\d{4,6})-?(\d\d)-?(\d\d))"
                       R"((?:[ T](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"(( ?[zZ]| ?([-+])(\d\d)(?::?(\d\d))?)?)?$)"));
    const auto m = shape.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // A group that took no part in the match has length 0 and reads as the fallback, so a text
    // without minutes or seconds gets zeros there.
    auto number = [&m](int group, int fallback = 0) {
        return m.capturedLength(group) ? m.captured(group).toInt() : fallback;
    };
    const QDate date(number(1), number(2), number(3));
    if (!date.isValid())
        return std::nullopt;
    int msec = 0;
    if (m.capturedLength(7)) {
        // Padding and cutting to three digits makes ".5" 500 ms and ".123456" 123 ms, cut rather
        // than rounded.
        const QString fraction = QString(m.captured(7) + QStringLiteral("000")).left(3);
        msec = fraction.toInt();
    }
    const QTime time(number(4), number(5), number(6), msec);
    if (!time.isValid())
        return std::nullopt;
    if (!m.capturedLength(8))
        return QDateTime(date, time, Qt::LocalTime);
    int offsetSeconds = 0;
    // A "Z" fills group 8 but not group 9, which leaves the offset at zero.
    if (m.capturedLength(9)) {
        const int hours = number(10);
        const int minutes = number(11);
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        offsetSeconds = (hours * 3600 + minutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
    }
    // The offset is subtracted to reach UTC: 08:00 with +08:00 becomes 00:00 UTC. The result stays
    // in UTC, unlike a text without a zone, which is taken as local time.
    return QDateTime(date, time, Qt::UTC).addSecs(-offsetSeconds);
}

} // namespace

JsonMap asMap(const JsonValue &value) {
    if (value.is_object())
        return value.get<JsonMap>();
    return {};
}

// The shared static null lets a missing key return a valid reference. A found value is a reference
// into the map, so the map must outlive its use.
const JsonValue &valueAt(const JsonMap &map, std::string_view key) {
    static const JsonValue null;
    const auto it = map.find(std::string(key));
    return it == map.end() ? null : it->second;
}

QString asString(const JsonValue &value) {
    if (value.is_string())
        return QString::fromStdString(value.get_ref<const std::string &>());
    if (value.is_boolean())
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.is_number_unsigned())
        return QString::number(value.get<quint64>());
    if (value.is_number_integer())
        return QString::number(value.get<qint64>());
    if (value.is_number_float())
        return realToString(value.get<double>());
    return {};
}

qint64 asInt(const JsonValue &value, qint64 fallback) {
    return readWholeNumber(value).value_or(fallback);
}

// Reals and texts differ here: the number 2.9 gives 2, but the text "2.9" gives nothing because
// the point is not a digit.
std::optional<qint64> readWholeNumber(const JsonValue &value) {
    if (value.is_number())
        return wholeNumberOf(value);
    if (value.is_string())
        return parseWholeNumber(asString(value));
    return std::nullopt;
}

bool asBool(const JsonValue &value) {
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number_float())
        return value.get<double>() != 0.0;
    if (value.is_number())
        return value != 0;
    if (value.is_string()) {
        // The text is not trimmed and only these three words count, so " true" and "2" are false
        // although the number 2 is true.
        const QString text = asString(value).toLower();
        return text == u"1" || text == u"true" || text == u"yes";
    }
    return false;
}

QStringList asStringList(const JsonValue &value) {
    QStringList list;
    if (!value.is_array())
        return list;
    for (const auto &element : value) {
        // Null, nested arrays and objects read as empty text, so they are dropped along with empty
        // strings.
        QString text = asString(element);
        if (!text.isEmpty())
            list.append(std::move(text));
    }
    return list;
}

// The kind decides the reading: the number 20240131 is seconds since the epoch, while the text
// "20240131" is the date 31 January 2024.
std::optional<QDateTime> asDateTime(const JsonValue &value) {
    if (value.is_number()) {
        const auto n = wholeNumberOf(value);
        return n ? dateTimeFromNumber(*n) : std::nullopt;
    }
    if (value.is_string())
        return dateTimeFromText(asString(value));
    return std::nullopt;
}

namespace {

// Walks a text as JSON without building anything, and stops at the first value nested
// deeper than the readers may go.
class NestingCheck {
public:
    using json = JsonValue;
    // Each handler's result steers the parser: true goes on, false makes sax_parse stop and return
    // false. Bad syntax and excess depth therefore reach parseJson the same way.
    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(json::number_integer_t) { return true; }
    bool number_unsigned(json::number_unsigned_t) { return true; }
    bool number_float(json::number_float_t, const json::string_t &) { return true; }
    bool string(json::string_t &) { return true; }
    bool binary(json::binary_t &) { return true; }
    bool key(json::string_t &) { return true; }
    bool start_object(std::size_t) { return enter(); }
    bool end_object() { return leave(); }
    bool start_array(std::size_t) { return enter(); }
    bool end_array() { return leave(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) {
        return false;
    }

private:
    // The limit itself is allowed: 256 open arrays and objects pass, and opening one more stops
    // the walk.
    bool enter() { return ++m_depth <= maxJsonDepth; }
    bool leave() {
        --m_depth;
        return true;
    }
    std::size_t m_depth = 0;
};

} // namespace

JsonValue parseJson(const QByteArray &body) {
    // Copying, comparing and printing a decoded value recurse once per level, so a value
    // nested deeper than any answer needs is refused before it is built.
    NestingCheck check;
    if (!JsonValue::sax_parse(body.cbegin(), body.cend(), &check))
        return JsonValue(JsonValue::value_t::discarded);
    // The last argument turns exceptions off, so a failure here would also come back as a
    // discarded value.
    return JsonValue::parse(body.cbegin(), body.cend(), nullptr, false);
}
