// The lenient readers and the models built with them, over whatever the decoder makes of the
// fuzz bytes: nothing may fail, and each reader keeps its promise.
#include "api/models/douyin.h"
#include "api/models/points.h"
#include "api/models/user.h"
#include "fuzz_support.h"
#include "utils/json_ext.h"

namespace {

// Holds each reader to the JSON type of the value it was given: a type the reader cannot use must
// come back as the empty result or the default, not as a failure.
void readAll(const JsonValue &value) {
    const JsonMap map = asMap(value);
    FUZZ_CHECK(value.is_object() ? map.size() == value.size() : map.empty());
    const QString text = asString(value);
    FUZZ_CHECK(!value.is_structured() || text.isEmpty());
    FUZZ_CHECK(!value.is_null() || text.isEmpty());

    const std::optional<qint64> whole = readWholeNumber(value);
    // Two different defaults are tried because a value that really reads as 7 would hide a wrong
    // fallback; it cannot match both 7 and -7 by accident.
    FUZZ_CHECK(asInt(value, 7) == whole.value_or(7));
    FUZZ_CHECK(asInt(value, -7) == whole.value_or(-7));
    if (value.is_boolean() || value.is_null() || value.is_structured())
        FUZZ_CHECK(!whole);

    const bool flag = asBool(value);
    if (value.is_null() || value.is_structured())
        FUZZ_CHECK(!flag);

    const QStringList list = asStringList(value);
    FUZZ_CHECK(value.is_array() || list.isEmpty());
    // The list may be shorter than the array, so entries can be left out, but none may be added or
    // be empty.
    FUZZ_CHECK(list.size() <= qsizetype(value.is_array() ? value.size() : 0));
    for (const QString &entry : list)
        FUZZ_CHECK(!entry.isEmpty());

    const std::optional<QDateTime> time = asDateTime(value);
    if (time)
        FUZZ_CHECK(time->isValid());
    if (value.is_null() || value.is_boolean() || value.is_structured())
        FUZZ_CHECK(!time);
}

// A value that is not an object becomes an empty map here, so the models are also built with every
// field absent.
void buildModels(const JsonValue &value) {
    const JsonMap map = asMap(value);
    const DouyinDetail detail = DouyinDetail::fromJson(map);
    for (const QString &line : detail.playUrlList)
        FUZZ_CHECK(!line.isEmpty());
    (void)AudioResult::fromJson(map);
    (void)TranscribeResult::fromJson(map);
    (void)UserProfile::fromJson(map);
    (void)LoginResult::fromJson(map);
    (void)HistoryItem::fromJson(map);
    (void)PointsConfig::fromJson(map);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const JsonValue value = parseJson(fuzz::bytes(data, size));
    if (value.is_discarded())
        return 0;
    readAll(value);
    buildModels(value);
    if (value.is_structured()) {
        // Iterating an object gives its values, so members and array entries are both read, one
        // level deep.
        for (const JsonValue &element : value) {
            readAll(element);
            buildModels(element);
        }
    }
    return 0;
}
