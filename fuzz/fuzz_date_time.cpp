// asDateTime over the shapes a service sends a time in: a text (read as ISO 8601) and a number
// (seconds or milliseconds, integer or real), each taken straight from the fuzz bytes.
#include "fuzz_support.h"
#include "utils/json_ext.h"

#include <cmath>
#include <cstring>

namespace {

void check(const JsonValue &value) {
    const std::optional<QDateTime> time = asDateTime(value);
    if (time)
        FUZZ_CHECK(time->isValid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A text, as far as it is valid UTF-8 (the decoder lets nothing else through).
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QDateTime> fromText = asDateTime(JsonValue(text.toStdString()));
    if (fromText) {
        FUZZ_CHECK(fromText->isValid());
        // A date-time text is at least a year of 4 digits, a month and a day.
        FUZZ_CHECK(text.size() >= 8);
    }

    // The first 8 bytes as a signed, an unsigned and a real number.
    if (size >= 8) {
        qint64 integer = 0;
        quint64 unsignedInteger = 0;
        double real = 0;
        std::memcpy(&integer, data, 8);
        std::memcpy(&unsignedInteger, data, 8);
        std::memcpy(&real, data, 8);
        check(JsonValue(integer));
        check(JsonValue(unsignedInteger));
        if (std::isfinite(real))
            check(JsonValue(real));
        // Positive counts up to 10^11 are seconds; beyond 10^11, the same instant in
        // milliseconds reads the same.
        if (integer > 0 && integer <= 100000000000LL) {
            const auto seconds = asDateTime(JsonValue(integer));
            FUZZ_CHECK(seconds && seconds->toMSecsSinceEpoch() == integer * 1000);
            if (integer * 1000 > 100000000000LL) {
                const auto millis = asDateTime(JsonValue(integer * 1000));
                FUZZ_CHECK(millis && *millis == *seconds);
            }
        }
        if (integer <= 0)
            FUZZ_CHECK(!asDateTime(JsonValue(integer)));
    }
    return 0;
}
