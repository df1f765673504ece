/*
 * Turns an answer body, or an object already decoded, into an ApiResponse. Code 0 results from a
 * missing or unreadable code as well as from the substitute answer, so fromService is what tells
 * those two apart.
 */
#include "api/api_response.h"

ApiResponse ApiResponse::fromJson(const JsonMap &map) {
    ApiResponse response;
    response.code = _toInt(valueAt(map, "code")).value_or(0);
    const JsonValue &msg = valueAt(map, "msg");
    // An object or array sent as msg is kept as its JSON text, so ["a","b"] is shown in exactly
    // that form.
    response.msg = msg.is_structured() ? QString::fromStdString(msg.dump()) : asString(msg);
    response.data = valueAt(map, "data");
    response.fromService = true;
    return response;
}

std::optional<qint64> ApiResponse::_toInt(const JsonValue &value) {
    return readWholeNumber(value);
}

ApiResponse ApiResponse::badFormat() {
    ApiResponse response;
    response.code = 0;
    response.msg = QStringLiteral("服务端返回格式异常");
    return response;
}

ApiResponse ApiResponse::fromBody(const QByteArray &body) {
    const JsonValue decoded = parseJson(body);
    // get_ref throws on a value that is not an object, so this test has to come first.
    if (!decoded.is_object())
        return badFormat();
    return fromJson(decoded.get_ref<const JsonMap &>());
}
