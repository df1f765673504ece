#pragma once

#include <optional>
#include <string_view>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

// Lenient readers of decoded service answers. Each reads one JSON value as the wanted type
// and never fails: a value of the wrong kind yields the reader's default.
//
// The decoded value keeps integers (signed or unsigned 64-bit) and reals apart, so 2.0 stays
// a real and 7 an integer.
using JsonValue = nlohmann::json;
using JsonMap = nlohmann::json::object_t;

// An object as a map; anything else gives an empty map.
JsonMap asMap(const JsonValue &value);

// The value under `key`, or null when the map has no such key.
const JsonValue &valueAt(const JsonMap &map, std::string_view key);

// Text of a value: null gives "", numbers their decimal form (reals keep ".0" when whole),
// booleans "true"/"false", arrays and objects "".
QString asString(const JsonValue &value);

// A whole number: integers unchanged, reals truncated toward zero, texts parsed as a whole
// decimal (or 0x hexadecimal) number with optional sign and surrounding white space.
qint64 asInt(const JsonValue &value, qint64 fallback = 0);

// The whole number asInt reads, or nothing where asInt falls back.
std::optional<qint64> readWholeNumber(const JsonValue &value);

// A flag: booleans unchanged, numbers true when not zero, texts true for "1", "true", "yes"
// in any case; everything else false.
bool asBool(const JsonValue &value);

// Each element of an array as text, dropping the empty ones; anything else gives [].
QStringList asStringList(const JsonValue &value);

// A point in time: seconds (up to 10^11) or milliseconds since the epoch, or an ISO 8601
// date-time text; nothing for anything else.
std::optional<QDateTime> asDateTime(const JsonValue &value);

// How deeply arrays and objects may nest in a decoded answer (real answers use a few levels).
inline constexpr std::size_t maxJsonDepth = 256;

// Parses an answer body, keeping the kinds of numbers. A body that is not JSON, or nests
// deeper than maxJsonDepth, gives a discarded value (`is_discarded()`).
JsonValue parseJson(const QByteArray &body);
