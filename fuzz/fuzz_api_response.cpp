// The envelope of an answer from arbitrary bytes, as the API client reads a body declared as
// JSON: it never fails, and a body that is not an object is the substitute answer.
#include "api/api_client.h"
#include "api/api_response.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray body = fuzz::bytes(data, size);
    const ApiResponse response = ApiResponse::fromBody(body);
    if (!response.fromService) {
        FUZZ_CHECK(response.code == 0);
        FUZZ_CHECK(response.msg == QStringLiteral("服务端返回格式异常"));
        FUZZ_CHECK(response.data.is_null());
    }
    // What callers make of it: a failure with a text to show, never an empty one.
    const ApiException failure = ApiException::fromResponse(response, QStringLiteral("请求失败"));
    FUZZ_CHECK(failure.code == response.code);
    FUZZ_CHECK(!failure.message.isEmpty());
    FUZZ_CHECK(!failure.toString().isEmpty());
    return 0;
}
