#pragma once

#include "utils/json_ext.h"

#include <optional>

#include <QByteArray>
#include <QString>

// The envelope codes the client acts on; any other code is a failure with the service's
// message. 0 is also the code of answers the client makes itself (a bad format) and of
// transport failures.
namespace EnvelopeCode {
inline constexpr qint64 success = 1;
// The request's token was rejected: missing or unknown, or expired.
inline constexpr qint64 notSignedIn = -1;
inline constexpr qint64 tokenExpired = -2;
// The user's points do not cover the tool call.
inline constexpr qint64 pointsShort = 2;

// True for the two codes with which the service rejects a request's token.
constexpr bool rejectsToken(qint64 code) {
    return code == notSignedIn || code == tokenExpired;
}
} // namespace EnvelopeCode

// The envelope of every service answer.
struct ApiResponse {
    qint64 code = 0; // see EnvelopeCode
    QString msg;
    JsonValue data; // any decoded value, unchanged
    // Read from the service's own answer object; false for the substitute answer.
    bool fromService = false;

    bool isSuccess() const { return code == EnvelopeCode::success; }

    // Reads the envelope from an answer object; never fails.
    static ApiResponse fromJson(const JsonMap &map);

    // What an answer that is not a JSON object becomes.
    static ApiResponse badFormat();

    // The envelope of an answer body declared as JSON: read from it when it decodes to an
    // object, else the substitute answer. Never fails.
    static ApiResponse fromBody(const QByteArray &body);

private:
    // An integer, a real truncated toward zero, or a whole-number text; nothing otherwise.
    static std::optional<qint64> _toInt(const JsonValue &value);
};
