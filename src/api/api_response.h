#pragma once

#include "utils/json_ext.h"

#include <optional>

#include <QByteArray>
#include <QString>

// The envelope of every service answer.
struct ApiResponse {
    qint64 code = 0; // 1 success; -1/-2 token rejected; 2 points do not cover; 0 client-made
    QString msg;
    JsonValue data; // any decoded value, unchanged
    // Read from the service's own answer object; false for the substitute answer.
    bool fromService = false;

    // Reads the envelope from an answer object; never fails.
    static ApiResponse fromJson(const JsonMap &map);

    // An integer, a real truncated toward zero, or a whole-number text; nothing otherwise.
    static std::optional<qint64> _toInt(const JsonValue &value);

    // What an answer that is not a JSON object becomes.
    static ApiResponse badFormat();

    // The envelope of an answer body declared as JSON: read from it when it decodes to an
    // object, else the substitute answer. Never fails.
    static ApiResponse fromBody(const QByteArray &body);
};
