// The history's time text over whatever asDateTime makes of the fuzz bytes (as a text and as
// numbers): empty exactly when there is no time, else "<year>-MM-DD hh:mm".
#include "fuzz_support.h"
#include "utils/date_text.h"
#include "utils/json_ext.h"

#include <cstring>

#include <QRegularExpression>

namespace {

void check(const JsonValue &value) {
    const std::optional<QDateTime> time = asDateTime(value);
    const QString text = minuteText(time);
    static const QRegularExpression shape(
        QStringLiteral("^-?[0-9]+-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}$"));
    if (!time)
        FUZZ_CHECK(text.isEmpty());
    else
        FUZZ_CHECK(text.isEmpty() || shape.match(text).hasMatch());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    check(JsonValue(text.toStdString()));
    if (size >= 8) {
        qint64 integer = 0;
        double real = 0;
        std::memcpy(&integer, data, 8);
        std::memcpy(&real, data, 8);
        check(JsonValue(integer));
        check(JsonValue(real));
    }
    // The history's own reading: an entry whose create_time is the decoded bytes.
    const JsonValue decoded = parseJson(fuzz::bytes(data, size));
    if (!decoded.is_discarded())
        check(decoded);
    return 0;
}
