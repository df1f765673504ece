#include "api/api_response.h"

ApiResponse ApiResponse::fromJson(const JsonMap &map) {
    ApiResponse response;
    response.code = _toInt(valueAt(map, "code")).value_or(0);
    const JsonValue &msg = valueAt(map, "msg");
    response.msg = msg.is_structured() ? QString::fromStdString(msg.dump()) : asString(msg);
    response.data = valueAt(map, "data");
    return response;
}

std::optional<qint64> ApiResponse::_toInt(const JsonValue &value) {
    if (!value.is_number() && !value.is_string())
        return std::nullopt;
    // The lenient reader applies the same rules; two different fallbacks tell "no number" apart.
    const qint64 a = asInt(value, 0);
    if (a != 0)
        return a;
    return asInt(value, 1) == 0 ? std::optional<qint64>(0) : std::nullopt;
}

ApiResponse ApiResponse::badFormat() {
    ApiResponse response;
    response.code = 0;
    response.msg = QStringLiteral("服务端返回格式异常");
    return response;
}
